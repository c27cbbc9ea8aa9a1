// Fills the entry table from the data lines of a coordinate list.
#pragma once

#include "CoordinateList.h"

class ListboxModel;

namespace CoordinateList {

// Reads at least one line, then on until the end, adding one numbered,
// checked row per line (appendEntryRow) and converting it as the header says
// with the row conversions of the entry table; in UTM input Korvane::utmZone[1] is the zone in force at
// the start (0, or the zone that was asked for).
void readDataLines(ListboxModel &table, LineSplitter &lines, const HeaderLayout &layout);

} // namespace CoordinateList
