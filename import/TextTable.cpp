/*
 * Finds out how lines of text divide into fields, cuts them up, and plans where each preview
 * column goes in the Parsed File table. scanTable measures a whole text through lineShape, which
 * gives a caller the delimiter and width to use with splitLine. parsedLayout works on column
 * numbers alone and reads no text. Split and trimmed fields are views into the caller's text, so
 * that text must outlive them.
 */
#include "TextTable.h"

#include "CoordinateList.h"
#include "Korvane.h"
#include "NumberText.h"

#include <algorithm>
#include <cstring>

namespace TextTable {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

char delimiterChar(Delimiter delimiter) noexcept
{
    switch (delimiter) {
    case Delimiter::Tab:
        return '\t';
    case Delimiter::Comma:
        return ',';
    case Delimiter::Space:
        return ' ';
    case Delimiter::None:
        break;
    }
    return '\0';
}

std::int64_t countChar(std::string_view line, char c) noexcept
{
    return std::int64_t(std::count(line.begin(), line.end(), c));
}

// Non-empty pieces between spaces.
std::int64_t countSpacePieces(std::string_view line) noexcept
{
    std::int64_t pieces = 0;
    bool inPiece = false;
    for (char c : line) {
        const bool space = c == ' ';
        if (!space && !inPiece)
            ++pieces;
        inPiece = !space;
    }
    return pieces;
}

} // namespace

// A tab beats a comma and a comma beats a space, however many there are of each. Every tab or
// comma parts two fields, so "a,,b" counts three, while a run of spaces parts only once and " a  b
// " counts two.
LineShape lineShape(std::string_view line) noexcept
{
    if (line.find('\t') != npos)
        return {Delimiter::Tab, countChar(line, '\t') + 1};
    if (line.find(',') != npos)
        return {Delimiter::Comma, countChar(line, ',') + 1};
    if (line.find(' ') != npos)
        return {Delimiter::Space, countSpacePieces(line)};
    return {};
}

TableShape scanTable(std::string_view text)
{
    TableShape shape;
    std::int64_t widest = 0;
    CoordinateList::LineSplitter lines(text);
    while (!lines.atEnd()) {
        const LineShape line = lineShape(lines.next());
        ++shape.lines;
        // Such a line is counted but changes neither width nor delimiter; a text made only of them
        // keeps a width of 0.
        if (line.delimiter == Delimiter::None)
            continue;
        // The last line with a delimiter decides for the whole text.
        shape.delimiter = line.delimiter;
        // One more than the fields, for the row-number column: three fields need four columns.
        widest = std::max(widest, line.fields + 1);
    }
    // Tested before the cut below, since afterwards a table of exactly kMaxColumns and a wider one
    // look the same.
    shape.capped = widest > kMaxColumns;
    shape.nFields = int(std::min<std::int64_t>(widest, kMaxColumns));
    return shape;
}

std::string_view trimmed(std::string_view text) noexcept
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Fills `out` from the front and returns how many entries it wrote. Fields beyond its room are
// dropped, and entries past the returned count keep their old values.
int splitLine(std::string_view line, Delimiter delimiter,
              std::span<std::string_view> out) noexcept
{
    const std::size_t room = out.size();
    if (room == 0)
        return 0;
    const char d = delimiterChar(delimiter);
    std::size_t kept = 0;
    if (delimiter == Delimiter::Space) {
        std::size_t pos = 0;
        while (kept < room) {
            pos = line.find_first_not_of(' ', pos);
            if (pos == npos)
                break;
            std::size_t end = line.find(' ', pos);
            if (end == npos)
                end = line.size();
            out[kept++] = trimmed(line.substr(pos, end - pos));
            pos = end;
        }
        return int(kept);
    }
    if (d == '\0') {
        out[0] = trimmed(line);
        return 1;
    }
    std::size_t start = 0;
    for (;;) {
        // After a trailing delimiter `start` equals the line's size: "a," has nothing left to
        // search, and its second field comes out empty.
        const void *hit = line.size() > start
                              ? std::memchr(line.data() + start, d, line.size() - start)
                              : nullptr;
        const std::size_t end =
            hit ? std::size_t(static_cast<const char *>(hit) - line.data()) : line.size();
        out[kept++] = trimmed(line.substr(start, end - start));
        if (!hit || kept == room)
            return int(kept);
        start = end + 1;
    }
}

// The result is `text` itself or a view of `scratch`, so it holds only while both stay unchanged.
std::string_view cellText(std::string_view text, std::string &scratch)
{
    if (text.find_first_of("\t\r\n") == npos)
        return text;
    scratch.assign(text);
    for (char &c : scratch) {
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    }
    return scratch;
}

// With six columns, p 4 and q 2, s is 2 and the sources run: row number, 1, 4, 2, the three
// computed ones, 3, 5. The pair stands at s in the order p, q, whichever came first in the
// preview.
ParsedLayout parsedLayout(int previewColumns, std::int64_t p, std::int64_t q, Kind kind)
{
    const int m = std::max(previewColumns, 1);
    // A column out of range falls back to 0 instead of indexing past the preview.
    const auto column = [m](std::int64_t c) { return c >= 0 && c < m ? int(c) : 0; };
    const int pc = column(p);
    const int qc = column(q);
    ParsedLayout layout;
    const int s = std::min(pc, qc);
    layout.s = s;

    auto &source = layout.source;
    source.reserve(std::size_t(m) + 4);
    source.push_back(ParsedLayout::kRowNumber);
    for (int j = 1; j < s; ++j)
        source.push_back(j);
    // With s = 0 the block starts on the row-number column itself.
    if (s == 0)
        source.clear();
    source.push_back(pc);
    source.push_back(qc);
    source.push_back(ParsedLayout::kComputed1);
    source.push_back(ParsedLayout::kComputed2);
    source.push_back(ParsedLayout::kComputed3);
    for (int j = s + 1; j < m; ++j) {
        if (j != pc && j != qc)
            source.push_back(j);
    }

    // The given pair comes first in the block and the computed three follow, so for UTM the
    // longitude stands at s + 3. locColumns keeps its own fixed order either way.
    if (kind == Kind::Geographic) {
        layout.locColumns = {0, s, s + 1, s + 2, s + 3, s + 4};
        layout.headings = {"Longitude", "Latitude", "Easting", "Northing", "Zone"};
        layout.headerLabels = {"Eastings", "Northings", "UTM Zone"};
    } else {
        layout.locColumns = {0, s + 3, s + 4, s, s + 1, s + 2};
        layout.headings = {"Easting", "Northing", "Zone", "Longitude", "Latitude"};
        layout.headerLabels = {"UTM Zone", "Longitude", "Latitude"};
    }
    return layout;
}

std::int64_t firstDataRow(std::string_view text) noexcept
{
    // "3" gives row index 2; "0" would give -1 and is held at 0.
    return std::max<std::int64_t>(Korvane::truncateToInt64(textToNumber(text) - 1), 0);
}

} // namespace TextTable
