// "Okay" of the import as data: the Parsed File table made from the preview,
// with where its points stand and what could not be converted. The window
// only shows the result and its messages.
#pragma once

#include "ListboxModel.h"
#include "PointRows.h"
#include "TextTable.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ImportTable {

// What the user chose in the import window. Columns are preview columns; 0
// (the row-number column) means not chosen.
struct Choices {
    std::int64_t firstRow = 0;  // preview row index of the first data row (r)
    TextTable::Kind kind = TextTable::Kind::Geographic;
    std::int64_t p = 0;  // longitude or easting column of the preview
    std::int64_t q = 0;  // latitude or northing column
    // UTM: the zone of each row from this preview column, or, without one,
    // the typed zone for every row.
    std::int64_t zoneColumn = 0;
    std::string typedZone;
    // Pixels of one character of a number in the table's font, and the room
    // around a cell's text: computed columns are made wide enough for theirs.
    int charWidth = 7;
    int cellPadding = 12;
};

// What the user still has to choose before Okay can convert, as a sentence
// ("Choose the latitude column."); empty when the choices are complete.
// `previewColumns` counts the row-number column too.
QString missingChoice(const Choices &choices, int previewColumns);

// A text told for some rows, as PassMessages shows it: Parsed File row
// numbers as the table shows them, the first few of them.
struct Message {
    std::string text;
    std::int64_t count = 0;
    std::vector<std::int64_t> first;
};

struct ParsedTable {
    int columns = 0;
    RowStore rows;  // every row checked
    std::vector<int> widths;     // pixels, one per column
    // Headings of the five columns of the coordinate block, which starts at
    // column s; every other column but the row number has none.
    int s = 0;
    std::array<const char *, 5> headings{};
    // Parsed File column of [1] longitude, [2] latitude, [3] easting,
    // [4] northing, [5] zone; [0] is not used.
    std::array<std::int64_t, 6> locColumns{};
    bool hasHeaderLine = false;
    PointColumns point{};  // the same columns, and the first row of a point
    std::vector<Message> messages;
};

// Converts the checked preview rows from firstRow on whose two coordinate
// cells are not empty, numbered from 0 (from 1 after a header row, which
// firstRow 1 makes of preview row 0), in the current datum and zone mode.
// A row whose point cannot be read or converted keeps its own cells and gets
// empty computed ones, and is told once per text in `messages`; so are the
// core's messages. Korvane::utmZone and the message handler are left as they
// were. Choices that missingChoice refuses still give a complete table.
// Rows are converted in pieces on every core and each is built once; the
// table and its messages are the same whatever the number of threads.
// With `progress`, the preview rows from firstRow on are counted as they are
// converted and Cancel is looked at between pieces (WorkProgress::check
// throws).
ParsedTable convert(const ListboxModel &preview, const Choices &choices,
                    WorkProgress *progress = nullptr);

// Kept in a message: as many row numbers as a pass shows.
inline constexpr std::size_t kShownNumbers = 3;

} // namespace ImportTable
