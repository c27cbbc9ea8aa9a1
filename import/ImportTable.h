// "Okay" of the import: the Parsed File table made from the preview.
#pragma once

#include "TextTable.h"

#include <array>
#include <cstdint>

class Listbox;

namespace ImportTable {

// What the user chose in the import window, read as numbers.
struct Choices {
    std::int64_t firstRow = 0;  // preview row index of the first data row (r)
    TextTable::Kind kind = TextTable::Kind::Geographic;
    std::int64_t p = 0;  // longitude or easting column of the preview
    std::int64_t q = 0;  // latitude or northing column
    // UTM: the zone of each row from this preview column, or, without one,
    // the typed zone for every row.
    bool zoneFromColumn = false;
    std::int64_t zoneColumn = 0;
    std::int64_t typedZone = 0;
};

struct Result {
    // Parsed File column of [1] longitude, [2] latitude, [3] easting,
    // [4] northing, [5] zone.
    std::array<std::int64_t, 6> locColumns{};
    bool hasHeaderLine = false;
};

// Replaces the rows, column count, widths and the coordinate block's headings
// of `parsed` with the converted table: the checked preview rows from
// firstRow on whose two coordinate cells are not empty, numbered from 0 (from
// 1 after a header row, which firstRow 1 makes of preview row 0). Rows go
// through the shared row conversions in the current datum and zone mode;
// their messages go to the core's message handler. Korvane::utmZone is left
// as it was.
Result fillParsedTable(const Listbox &preview, const Choices &choices, Listbox &parsed);

} // namespace ImportTable
