// The text side of File > Import Data Table, free of any window: which
// delimiter a line uses, how wide the table is, how a line splits into
// fields, and where each column of the preview lands in the Parsed File
// table. Texts are UTF-8 bytes, as the reader decodes them.
//
// Quoted fields are read as spreadsheets write them: a field that starts with
// a double quote runs to the next lone double quote; a delimiter inside it
// belongs to the field, "" stands for one ", and the quotes are not part of
// the cell. Every line of the file stays one row, so that the preview's row
// numbers are the file's line numbers and a stray quote cannot swallow the
// lines after it: a quote still open at the end of its line closes there,
// and endsInsideQuotes finds the lines of such a cell.
#pragma once

#include "RowStore.h"
#include "WorkProgress.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace TextTable {

enum class Delimiter { None, Tab, Semicolon, Comma, Space };

// The preview keeps its row-number column and at most 60 fields.
inline constexpr int kMaxColumns = 61;

struct LineShape {
    Delimiter delimiter = Delimiter::None;
    std::int64_t fields = 0;  // 0 when the line has no delimiter
};

// Tab, then semicolon, then comma, then space: the first of them the line
// holds outside quotes is its delimiter (a file written where the comma is
// the decimal mark separates with semicolons). Tab, semicolon and comma count
// every field, empty ones too; for space, runs of spaces are one separator
// and the ends give no field.
LineShape lineShape(std::string_view line) noexcept;

struct TableShape {
    // The delimiter of the last line that had one.
    Delimiter delimiter = Delimiter::None;
    // Preview columns: the row number plus the fields of the widest line,
    // at most kMaxColumns.
    int nFields = 0;
    // The widest line had more fields than the preview can show.
    bool capped = false;
    std::int64_t lines = 0;
};

// The first pass over the whole text: lines end with CR LF, LF or CR.
TableShape scanTable(std::string_view text);

// The preview of a whole text: one row per line, its number in column 0,
// checked unless a quoted field runs over its line break (endsInsideQuotes),
// then its fields as splitLine and cellText make them, at most
// shape.nFields - 1. Rows are built once each, in pieces on every core, and
// come out the same whatever the number of threads.
struct Preview {
    TableShape shape;
    RowStore rows;
    // The lines left unchecked, and the first `shown` of their numbers.
    std::int64_t cutLines = 0;
    std::vector<std::int64_t> firstCut;
};
// With `progress`, the text's bytes are counted twice over (the first pass,
// then the rows) and Cancel is looked at between pieces
// (WorkProgress::check throws).
Preview readPreview(std::string_view text, std::size_t shown, WorkProgress *progress = nullptr);

// Spaces, tabs and the other ASCII white space removed from both ends.
std::string_view trimmed(std::string_view text) noexcept;

// Splits `line` at `delimiter` into trimmed fields and keeps the first
// `out.size()` of them; returns how many it kept. Tab, semicolon and comma
// split at every occurrence outside quotes and keep empty fields; space takes
// the non-empty pieces between spaces (none for a line of spaces); a line
// without the delimiter is one field, the whole line; Delimiter::None leaves
// the line as it is, quotes too. A field point into the line or, where its
// quotes had to be taken out, into `scratch`, which it overwrites.
int splitLine(std::string_view line, Delimiter delimiter, std::span<std::string_view> out,
              std::string &scratch);

// Whether a quoted field is still open at the end of `line`, the line read
// as `splitLine` reads it; `startsInside` when an earlier line left one open
// (the line then starts inside that field, which its first lone quote ends).
// Spreadsheets write a cell with a line break that way; the import keeps
// each line a row and leaves such lines unchecked, since their fields do not
// stand in their columns.
bool endsInsideQuotes(std::string_view line, Delimiter delimiter, bool startsInside) noexcept;

// A cell must not hold a tab or a line break: a saved table would gain fields
// or lines. Returns `text` itself when it has none, else a copy in `scratch`
// with each of them turned into a space.
std::string_view cellText(std::string_view text, std::string &scratch);

// ---- The Parsed File table made by "Okay" ---------------------------------

enum class Kind { Geographic, Utm };

// Where the Parsed File table takes each of its columns from.
struct ParsedLayout {
    // What a Parsed File column holds: a preview column (>= 0) or one of these.
    static constexpr int kRowNumber = -1;
    static constexpr int kComputed1 = -2;  // easting (geographic) or zone (UTM)
    static constexpr int kComputed2 = -3;  // northing or longitude
    static constexpr int kComputed3 = -4;  // zone or latitude

    int s = 0;                 // first column of the coordinate block
    std::vector<int> source;   // one entry per Parsed File column
    // Parsed File column of [1] longitude, [2] latitude, [3] easting,
    // [4] northing, [5] zone; [0] is not used.
    std::array<std::int64_t, 6> locColumns{};
    // Headings of the block's five columns, and the labels of the three
    // computed columns in a header row.
    std::array<const char *, 5> headings{};
    std::array<const char *, 3> headerLabels{};
};

// `previewColumns` counts the preview's row-number column too; `p` and `q`
// are the chosen coordinate columns (a column the preview does not have is
// read as column 0). The block of five starts at s = min(p, q): the preview
// columns before s stay before it, every other preview column but p and q
// follows it once, in order. With p and q side by side the table has
// previewColumns + 3 columns.
ParsedLayout parsedLayout(int previewColumns, std::int64_t p, std::int64_t q, Kind kind);

// The preview row index of the first data row, from the text of "First row
// with data": its number minus 1, truncated, never below 0.
std::int64_t firstDataRow(std::string_view text) noexcept;

} // namespace TextTable
