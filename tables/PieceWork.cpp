/*
 * Adapters that run a long pass over a table and feed a WorkProgress. Reading and re-projecting
 * hand it down to the functions that do the work, while pasting cuts its text and reports between
 * pieces itself.
 */
#include "PieceWork.h"

#include "ListboxModel.h"
#include "Parallel.h"

#include <algorithm>

namespace PieceWork {

void readDataLines(ListboxModel &table, std::string_view text,
                   const CoordinateList::HeaderLayout &layout, CoordinateList::ReadState &state,
                   WorkProgress &progress)
{
    CoordinateList::LineSplitter lines(text);
    CoordinateList::readDataLines(table, lines, layout, state, progress.numberHook(), &progress);
}

void reprojectRows(ListboxModel &table, const PointColumns &point, PointSource source,
                   int endRow, WorkProgress &progress, FixedZoneStretch *stretch)
{
    // Table rows count from 0, so row 0 is told as 1.
    const auto at = [&progress](int row) { progress.at(row + 1); };
    ::reprojectRows(table, point, source, endRow, at, &progress, stretch);
}

ClipboardText::PasteCount pasteEntryRows(ListboxModel &table, std::string_view text,
                                         ClipboardText::EntryMode mode, int rowOffset,
                                         WorkProgress &progress)
{
    ClipboardText::PasteCount count;
    const auto at = [&progress](int row) { progress.at(std::int64_t(row) + 1); };
    // The + 1 asks for one piece even when the text is shorter than kProgressPieceBytes.
    for (const std::string_view piece :
         Parallel::cutAtLines(text, text.size() / kProgressPieceBytes + 1)) {
        const ClipboardText::PasteCount more = ClipboardText::pasteEntryRows(
            table, piece, mode, at, rowOffset);
        count.rows += more.rows;
        count.skipped += more.skipped;
        progress.advance(std::int64_t(piece.size()));
        // Cancelled leaves from here, after the piece is counted: the totals are lost, but rows
        // already pasted stay in the table.
        progress.check();
    }
    return count;
}

} // namespace PieceWork
