// Edit > Paste into the entry table: the lines a spreadsheet or a text editor
// copied become rows, as if the user had typed each of them.
#include "Window1.h"

#include "ClipboardText.h"
#include "Korvane.h"
#include "Listbox.h"
#include "ListboxModel.h"
#include "MemoryBudget.h"
#include "PassMessages.h"
#include "UiServices.h"

#include <QRadioButton>

#include <string_view>

void Window1::Listbox1_Paste(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const auto mode = RadioButton1->isChecked() ? ClipboardText::EntryMode::Geographic
                                                : ClipboardText::EntryMode::Utm;
    const std::string_view pasted(utf8.constData(), std::size_t(utf8.size()));
    const QString named = QStringLiteral("The pasted text");
    if (const QString no = MemoryBudget::refusal(
            named, MemoryBudget::rowsNeed(pasted.size(), MemoryBudget::countLines(pasted), false));
        !no.isEmpty()) {
        UiServices::instance().message(no);
        return;
    }
    ListboxModel &table = Listbox1->tableModel();
    const int rowsBefore = table.rowCount();
    const Korvane::State stateBefore = Korvane::saveState();
    ClipboardText::PasteCount count;
    try {
        // The core's messages are told once per text when the rows are in.
        PassMessages messages(PassMessages::Unit::Rows);
        try {
            count = ClipboardText::pasteEntryRows(table, pasted, mode, messages.rowHook());
        } catch (const std::bad_alloc &) {
            messages.discard();
            throw;
        }
    } catch (const std::bad_alloc &) {
        // The rows pasted so far go again; the table and the core are as before.
        table.removeRowRuns({{rowsBefore, table.rowCount() - rowsBefore}});
        Korvane::restoreState(stateBefore);
        UiServices::instance().message(
            QStringLiteral("%1 could not be pasted: there is not enough memory. Nothing was "
                           "changed.")
                .arg(named));
        return;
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
