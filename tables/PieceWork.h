// The long passes of the window cut into pieces, with the progress told and
// Cancel looked at between two pieces (WorkProgress): each piece is a call of
// the one-call pass, so the result is the same.
#pragma once

#include "ClipboardText.h"
#include "CoordinateList.h"
#include "CoordinateListReader.h"
#include "PointRows.h"
#include "WorkProgress.h"

#include <string_view>

class ListboxModel;

namespace PieceWork {

// Bytes of a list read between two looks at Cancel.
inline constexpr std::size_t kListPieceBytes = std::size_t(1) << 20;
// Rows of a pass between two looks at Cancel.
inline constexpr int kPassPieceRows = 1 << 15;

// readDataLines over `text` (the data lines), a piece at a time; progress
// counts bytes, and the line of each message goes to progress.at().
void readDataLines(ListboxModel &table, std::string_view text,
                   const CoordinateList::HeaderLayout &layout, CoordinateList::ReadState &state,
                   WorkProgress &progress);

// reprojectRows over rows point.firstRow up to endRow, a piece at a time;
// progress counts rows, and the row (from 1) of each message goes to
// progress.at().
void reprojectRows(ListboxModel &table, const PointColumns &point, PointSource source,
                   int endRow, WorkProgress &progress);

// pasteEntryRows over `text`, a piece at a time, into `table` (a table of
// its own, taken to follow `rowOffset` rows); progress counts bytes, and the
// row (from 1) of each message goes to progress.at().
ClipboardText::PasteCount pasteEntryRows(ListboxModel &table, std::string_view text,
                                         ClipboardText::EntryMode mode, int rowOffset,
                                         WorkProgress &progress);

} // namespace PieceWork
