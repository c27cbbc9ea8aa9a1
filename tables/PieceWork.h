// The long passes of the window with their progress told and Cancel looked
// at between two pieces (WorkProgress); a pass that runs to its end gives
// what the pass without progress gives.
#pragma once

#include "ClipboardText.h"
#include "CoordinateList.h"
#include "CoordinateListReader.h"
#include "PointRows.h"
#include "WorkProgress.h"

#include <string_view>

class ListboxModel;

namespace PieceWork {

// readDataLines over `text` (the data lines); progress counts bytes, and
// the line of each message goes to progress.at().
void readDataLines(ListboxModel &table, std::string_view text,
                   const CoordinateList::HeaderLayout &layout, CoordinateList::ReadState &state,
                   WorkProgress &progress);

// reprojectRows over rows point.firstRow up to endRow; progress counts
// rows, and the row (from 1) of each message goes to progress.at().
void reprojectRows(ListboxModel &table, const PointColumns &point, PointSource source,
                   int endRow, WorkProgress &progress, FixedZoneStretch *stretch = nullptr);

// pasteEntryRows over `text`, a piece at a time, into `table` (a table of
// its own, taken to follow `rowOffset` rows); progress counts bytes, and the
// row (from 1) of each message goes to progress.at().
ClipboardText::PasteCount pasteEntryRows(ListboxModel &table, std::string_view text,
                                         ClipboardText::EntryMode mode, int rowOffset,
                                         WorkProgress &progress);

} // namespace PieceWork
