// Edit > Paste into the entry table: the lines a spreadsheet or a text editor
// copied become rows, as if the user had typed each of them.
#include "Window1.h"

#include "ClipboardText.h"
#include "Korvane.h"
#include "Listbox.h"
#include "ListboxModel.h"
#include "LongWork.h"
#include "MemoryBudget.h"
#include "PassMessages.h"
#include "PieceWork.h"
#include "RowStore.h"
#include "UiServices.h"

#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

#include <string_view>

void Window1::Listbox1_Paste(const QString &text)
{
    m_pasteCancelled = false;
    const QByteArray utf8 = text.toUtf8();
    const std::string_view lines(utf8.constData(), std::size_t(utf8.size()));
    const auto mode = RadioButton1->isChecked() ? ClipboardText::EntryMode::Geographic
                                                : ClipboardText::EntryMode::Utm;
    const QString named = QStringLiteral("The pasted text");
    if (const QString no = MemoryBudget::refusal(
            named, MemoryBudget::rowsNeed(lines.size(), MemoryBudget::countLines(lines), false));
        !no.isEmpty()) {
        UiServices::instance().message(no);
        return;
    }
    ListboxModel &table = Listbox1->tableModel();
    const Korvane::State before = Korvane::saveState();
    ClipboardText::PasteCount count;
    try {
        // The core's messages are told once per text when the rows are in.
        const PassMessages messages(PassMessages::Unit::Rows);
        // The lines become rows of a table of their own on other threads,
        // and join the entry table at once when all are in.
        ListboxModel pasted;
        pasted.setColumns(table.columnCount());
        pasted.setRowTextLimit(table.rowTextLimit());
        WorkProgress progress(std::int64_t(lines.size()));
        const QSignalBlocker noCopies(recoveryTimer);
        const int rowOffset = table.rowCount();
        if (!runLongWork(tr("Pasting"), progress, [&](WorkProgress &p) {
                count = PieceWork::pasteEntryRows(pasted, lines, mode, rowOffset, p);
            })) {
            // The count and the zone the rows moved go back.
            Korvane::restoreState(before);
            m_pasteCancelled = true;
            return;
        }
        RowStore rows;
        pasted.swapRows(rows);
        table.appendRows(std::move(rows));
        progress.tellAgain([&messages](std::int64_t row) { messages.at(row); });
    } catch (const std::bad_alloc &) {
        // The rows were built apart: the table is as it was; the core goes back.
        Korvane::restoreState(before);
        m_pasteCancelled = true;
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
