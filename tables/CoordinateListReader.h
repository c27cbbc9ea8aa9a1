// Fills the entry table from the data lines of a coordinate list.
#pragma once

#include "CoordinateList.h"
#include "CoordinateText.h"

#include <cstdint>
#include <functional>
#include <string>

class ListboxModel;

class WorkProgress;

namespace CoordinateList {

// What reading a list carries from one line to the next. A list cut at line
// boundaries can be read piece by piece, each piece starting from the state
// the one before it left.
struct ReadState {
    std::int64_t line = 1;  // number in the file of the line read last; 1: the header
    // The zone in force for UTM lines without one of their own: the zone
    // asked for, then the zone of the last line that held one (whether it
    // read or not). Invalid while the list has given none.
    CoordinateText::Zone zoneInForce{CoordinateText::Status::Invalid, {0, 0, 0}};
};

// Reads the lines up to the end, adding one numbered, checked row per line
// that is not blank (appendEntryRow) and converting it as the header says.
// A line that does not convert keeps its texts, gets empty computed cells and
// is told through the core's message handler (Report::Lines). `beforeLine`,
// when set, is called with each line's number in the file before the line is
// converted, so that a caller can tell which line a message belongs to.
// Unknown layouts add nothing: such a file is no coordinate list.
// With `progress`, the lines are read in pieces of at most
// kProgressPieceBytes, each counted as its bytes once read, and Cancel is
// looked at before each (WorkProgress::Cancelled leaves `table` as it was).
void readDataLines(ListboxModel &table, LineSplitter &lines, const HeaderLayout &layout,
                   ReadState &state,
                   const std::function<void(std::int64_t line)> &beforeLine = {},
                   WorkProgress *progress = nullptr);

// The same lines read straight into the lines a list saved in `mode` holds,
// appended to `out` (korvane-convert): no table is built. Korvane::npts is
// left alone; messages, line numbers and Korvane::utmZone are as above.
void readDataLinesAsText(std::string &out, LineSplitter &lines, const HeaderLayout &layout,
                         ReadState &state, SaveMode mode,
                         const std::function<void(std::int64_t line)> &beforeLine = {});

// The number in the file of the first data line whose row would hold more
// than `rowTextLimit` bytes of text (ListboxModel::rowTextLimit), or 0 when
// every row fits. `lines` stands after the header and is not moved.
std::int64_t findOverlongLine(const LineSplitter &lines, const HeaderLayout &layout,
                              std::size_t rowTextLimit);

} // namespace CoordinateList
