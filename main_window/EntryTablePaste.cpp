// Edit > Paste into the entry table: the lines a spreadsheet or a text editor
// copied become rows, as if the user had typed each of them.
#include "Window1.h"

#include "ClipboardText.h"
#include "Listbox.h"
#include "PassMessages.h"
#include "UiServices.h"

#include <QRadioButton>

#include <string_view>

void Window1::Listbox1_Paste(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto mode = RadioButton1->isChecked() ? ClipboardText::EntryMode::Geographic
                                                : ClipboardText::EntryMode::Utm;
    ClipboardText::PasteCount count;
    {
        // The core's messages are told once per text when the rows are in.
        const PassMessages messages(PassMessages::Unit::Rows);
        count = ClipboardText::pasteEntryRows(
            Listbox1->tableModel(), std::string_view(utf8.constData(), std::size_t(utf8.size())),
            mode, messages.rowHook());
    }
    if (count.rows > 0)
        Listbox1->scrollToBottom();

    if (count.skipped == 1)
        UiServices::instance().message(
            QStringLiteral("1 pasted line holds no number and was skipped"));
    else if (count.skipped > 1)
        UiServices::instance().message(
            QStringLiteral("%1 pasted lines hold no numbers and were skipped").arg(count.skipped));
}
