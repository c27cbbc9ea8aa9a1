// Fills the entry table from the data lines of a coordinate list.
#pragma once

#include "CoordinateList.h"

#include <cstdint>
#include <functional>

class ListboxModel;

namespace CoordinateList {

// Reads at least one line, then on until the end, adding one numbered,
// checked row per line (appendEntryRow) and converting it as the header says
// with the row conversions of the entry table; in UTM input Korvane::utmZone[1] is the zone in force at
// the start (0, or the zone that was asked for). `beforeLine`, when set, is
// called with each line's number in the file (the first data line is line 2)
// before the line is read, so that a caller can tell which line a message of
// the core belongs to.
void readDataLines(ListboxModel &table, LineSplitter &lines, const HeaderLayout &layout,
                   const std::function<void(std::int64_t line)> &beforeLine = {});

// The number in the file of the first data line whose row would hold more
// than `rowTextLimit` bytes of text (ListboxModel::rowTextLimit), or 0 when
// every row fits. `lines` stands after the header and is not moved.
std::int64_t findOverlongLine(const LineSplitter &lines, const HeaderLayout &layout,
                              std::size_t rowTextLimit);

} // namespace CoordinateList
