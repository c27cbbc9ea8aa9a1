/*
 * Writes table rows as tab-separated lines and turns pasted lines back into table rows. Pasting
 * goes line by line: each line is given its own separator, cut into trimmed fields, and appended
 * as a row if at least one used field reads as a coordinate. The new row is numbered, checked and
 * then converted in place. The fields are views into the pasted text, so that text must stay alive
 * until the paste returns.
 */
#include "ClipboardText.h"

#include "CoordinateList.h"
#include "CoordinateText.h"
#include "EntryRows.h"
#include "ListboxModel.h"
#include "PointRows.h"

#include <array>
#include <charconv>

namespace ClipboardText {

namespace {

bool isBlank(char c) noexcept { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) noexcept
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

void appendRow(std::string &out, const ListboxModel &table, int row, std::span<const int> columns)
{
    bool first = true;
    for (const int column : columns) {
        if (!first)
            out += '\t';
        first = false;
        const std::size_t start = out.size();
        out += table.cellUtf8(row, column);
        // Only the cell just added is scanned, from `start` on, so the tabs already written
        // between fields stay.
        for (std::size_t i = start; i < out.size(); ++i)
            if (out[i] == '\t' || out[i] == '\r' || out[i] == '\n')
                out[i] = ' ';
    }
    out += '\n';
}

char separatorOf(std::string_view line) noexcept
{
    if (line.find('\t') != std::string_view::npos)
        return '\t';
    if (line.find(';') != std::string_view::npos)
        return ';';
    return ',';
}

void splitLine(std::string_view line, char separator, std::span<std::string_view> fields) noexcept
{
    for (std::string_view &field : fields) {
        // A missing separator gives npos, the largest value, which the minimum turns into the end
        // of the line.
        const std::size_t end = std::min(line.find(separator), line.size());
        std::string_view piece = trimmed(line.substr(0, end));
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (piece.size() >= 2 && piece.front() == '"' && piece.back() == '"')
            piece = trimmed(piece.substr(1, piece.size() - 2));
        field = piece;
        // The separator goes with its field. Once the line is used up it stays empty, so the
        // remaining fields come out empty: "12,5;48" cut at ';' into three fields gives "12,5",
        // "48" and "".
        line.remove_prefix(end == line.size() ? end : end + 1);
    }
}

PasteCount pasteEntryRows(ListboxModel &table, std::string_view text, EntryMode mode,
                          const std::function<void(int row)> &beforeRow, int rowOffset)
{
    const ListboxModel::Batch batch(table);
    const bool geographic = mode == EntryMode::Geographic;
    PasteCount count;
    CoordinateList::LineSplitter lines(text);
    std::array<std::string_view, 3> fields;
    const std::span<std::string_view> used(fields.data(), geographic ? 2 : 3);
    char number[24];
    while (!lines.atEnd()) {
        const std::string_view line = lines.next();
        if (trimmed(line).empty())
            continue;
        splitLine(line, separatorOf(line), used);
        // A line with no coordinate at all (a heading) is no point.
        bool holdsNumber = false;
        // One readable field is enough, so a half-filled line still becomes a row and its
        // conversion reports what is wrong.
        if (geographic) {
            holdsNumber = CoordinateText::readNumber(fields[0], CoordinateText::Kind::Longitude).ok()
                || CoordinateText::readNumber(fields[1], CoordinateText::Kind::Latitude).ok();
        } else {
            holdsNumber = CoordinateText::readZone(fields[0]).ok()
                || CoordinateText::readNumber(fields[1], CoordinateText::Kind::Metres).ok()
                || CoordinateText::readNumber(fields[2], CoordinateText::Kind::Metres).ok();
        }
        if (!holdsNumber) {
            ++count.skipped;
            continue;
        }

        const int row = appendEntryRow(table);
        ++count.rows;
        // Widened to 64 bits before adding, so the sum cannot overflow. Row 4 with an offset of 10
        // is numbered 15, while `beforeRow` gets 14. The 24 characters hold any 64-bit number, so
        // the error code is not looked at.
        const char *numberEnd = std::to_chars(number, number + sizeof number, std::int64_t(row) + rowOffset + 1).ptr;
        const std::string_view numberText(number, std::size_t(numberEnd - number));
        // Cells are set from column 0, the row number. Utm input leaves columns 1 and 2 empty for
        // the conversion to fill and starts at column 3.
        if (geographic)
            table.setCellsUtf8(row, 0, {numberText, fields[0], fields[1]});
        else
            table.setCellsUtf8(row, 0, {numberText, {}, {}, fields[0], fields[1], fields[2]});
        table.setCellCheck(row, 0, true);

        if (beforeRow)
            beforeRow(row + rowOffset);
        if (geographic)
            geographicToUtm(table, entryTablePoint, row, Report::Lines);
        else
            utmToGeographic(table, entryTablePoint, row, ZoneSign::Drop, Report::Lines);
    }
    return count;
}

} // namespace ClipboardText
