// Fills the entry table from the data lines of a coordinate list.
#pragma once

#include "files/CoordinateList.h"

class Listbox;

namespace CoordinateList {

// Reads at least one line, then on until the end, adding one numbered,
// checked row per line and converting it as the header says. Korvane::npts
// counts the rows; in UTM input Korvane::utmZone[1] is the zone in force at
// the start (0, or the zone that was asked for).
void readDataLines(Listbox &table, LineSplitter &lines, const HeaderLayout &layout);

} // namespace CoordinateList
