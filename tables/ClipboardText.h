// Rows as spreadsheets and text editors copy and paste them: one line per row,
// fields separated by tabs (pasted text may use commas or semicolons instead).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

class ListboxModel;

namespace ClipboardText {

// Appends the row's cells in `columns`, joined by tabs, and a line feed. A tab
// or line break inside a cell becomes a space, so that the row stays one line
// of the same fields wherever it is pasted.
void appendRow(std::string &out, const ListboxModel &table, int row, std::span<const int> columns);

// The field separator of a pasted line: a tab if the line holds one, else a
// semicolon if it holds one (decimal commas stay inside their fields), else a
// comma. Decided line by line, so that lines put together from several
// sources each split as they were written.
char separatorOf(std::string_view line) noexcept;

// Fills `fields` with the leading fields of a pasted line (missing ones empty),
// each without the blanks around it and without one pair of double quotes
// around it, as CSV writes them.
void splitLine(std::string_view line, char separator, std::span<std::string_view> fields) noexcept;

// The entry table's two entry modes: what the first pasted fields are.
enum class EntryMode { Geographic, Utm };

struct PasteCount {
    int rows = 0;     // rows added
    int skipped = 0;  // lines with text but no number in the fields used
};

// Appends one row per line of `text` (lines ended by CR LF, LF or CR) to the
// entry table: numbered with the row count, checked, its fields put into
// longitude and latitude (Geographic) or zone, easting and northing (Utm) and
// converted as typing them would (entryTablePoint, ZoneSign::Drop); a row
// that does not convert gets empty computed cells and is told through the
// core's message handler. Korvane::npts counts every added row. Lines whose
// fields used hold no coordinate add no row; blank lines are passed over
// without counting. `beforeRow`, when set, is called with
// each new row before it is converted, so that a caller can tell which row a
// message of the core belongs to. The views hear of the pass once, at its end.
// `rowOffset` rows are taken to stand before the first row of `table` in the
// numbers and in `beforeRow` (rows pasted into a table of their own, to be
// appended to the entry table afterwards).
PasteCount pasteEntryRows(ListboxModel &table, std::string_view text, EntryMode mode,
                          const std::function<void(int row)> &beforeRow = {},
                          int rowOffset = 0);

} // namespace ClipboardText
