#include "TextTable.h"

#include "CoordinateList.h"
#include "Korvane.h"
#include "NumberText.h"
#include "Parallel.h"

#include <algorithm>
#include <charconv>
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
    case Delimiter::Semicolon:
        return ';';
    case Delimiter::Comma:
        return ',';
    case Delimiter::Space:
        return ' ';
    case Delimiter::None:
        break;
    }
    return '\0';
}

std::size_t findChar(std::string_view line, std::size_t from, char c) noexcept
{
    if (from >= line.size())
        return line.size();
    const void *hit = std::memchr(line.data() + from, c, line.size() - from);
    return hit ? std::size_t(static_cast<const char *>(hit) - line.data()) : line.size();
}

struct Field {
    std::string_view text;
    std::size_t end;    // the delimiter after the field, or the line's end
    bool open = false;  // its quote was still open at the line's end
};

// The field that starts at `pos`, up to the next `d` outside its quotes. A
// field whose first non-blank character is a double quote is quoted: it runs
// to the next lone quote ("" is one quote) or to the line's end, and text
// after its closing quote is kept. Without `scratch` only the end is found.
Field nextField(std::string_view line, std::size_t pos, char d, std::string *scratch)
{
    std::size_t i = pos;
    while (i < line.size() && line[i] != d && isBlank(line[i]))
        ++i;
    if (i >= line.size() || line[i] != '"') {
        const std::size_t end = findChar(line, pos, d);
        return {trimmed(line.substr(pos, end - pos)), end};
    }
    const std::size_t open = i + 1;
    std::size_t close = line.size();
    std::size_t after = line.size();
    bool doubled = false;
    bool closed = false;
    for (std::size_t j = open; j < line.size();) {
        const std::size_t k = findChar(line, j, '"');
        if (k + 1 < line.size() && line[k + 1] == '"') {
            doubled = true;
            j = k + 2;
            continue;
        }
        closed = k < line.size();
        close = k;
        after = std::min(k + 1, line.size());
        break;
    }
    const std::size_t end = findChar(line, after, d);
    if (!scratch)
        return {{}, end, !closed};
    const std::string_view content = line.substr(open, close - open);
    const std::string_view tail = trimmed(line.substr(after, end - after));
    if (!doubled && tail.empty())
        return {trimmed(content), end, !closed};
    const std::size_t from = scratch->size();
    for (std::size_t j = 0; j < content.size(); ++j) {
        scratch->push_back(content[j]);
        if (content[j] == '"')
            ++j;  // the second of a doubled quote
    }
    scratch->append(tail);
    return {trimmed(std::string_view(*scratch).substr(from)), end, !closed};
}

// Calls `field(text)` for each field of the line, in order, until it returns
// false; the space delimiter gives the non-empty pieces only.
template<class Sink>
void forEachField(std::string_view line, char d, std::string *scratch, Sink &&field)
{
    std::size_t pos = 0;
    for (;;) {
        if (d == ' ') {
            while (pos < line.size() && line[pos] == ' ')
                ++pos;
            if (pos >= line.size())
                return;
        }
        const Field f = nextField(line, pos, d, scratch);
        if (!field(f.text) || f.end >= line.size())
            return;
        pos = f.end + 1;
    }
}

// The first lone double quote from `from` on ("" is a quote inside the
// text), or npos.
std::size_t loneQuote(std::string_view line, std::size_t from) noexcept
{
    for (;;) {
        const std::size_t k = line.find('"', from);
        if (k == npos || k + 1 >= line.size() || line[k + 1] != '"')
            return k;
        from = k + 2;
    }
}

// Which of tab, semicolon, comma and space the line holds outside quotes.
// A quote opens a quoted part at the start of the line or after one of them.
Delimiter firstDelimiterOutsideQuotes(std::string_view line) noexcept
{
    bool seen[4] = {};
    bool fieldStart = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"' && fieldStart) {
            const std::size_t k = line.find('"', i + 1);
            std::size_t j = k;
            while (j != npos && j + 1 < line.size() && line[j + 1] == '"')
                j = line.find('"', j + 2);
            if (j == npos)
                break;
            i = j;
            fieldStart = false;
            continue;
        }
        const int slot = c == '\t' ? 0 : c == ';' ? 1 : c == ',' ? 2 : c == ' ' ? 3 : -1;
        if (slot >= 0) {
            seen[slot] = true;
            fieldStart = true;
        } else if (!isBlank(c)) {
            fieldStart = false;
        }
    }
    constexpr Delimiter order[4] = {Delimiter::Tab, Delimiter::Semicolon, Delimiter::Comma,
                                    Delimiter::Space};
    for (int k = 0; k < 4; ++k) {
        if (seen[k])
            return order[k];
    }
    return Delimiter::None;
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

LineShape lineShape(std::string_view line) noexcept
{
    if (line.find('"') == npos) {
        if (line.find('\t') != npos)
            return {Delimiter::Tab, countChar(line, '\t') + 1};
        if (line.find(';') != npos)
            return {Delimiter::Semicolon, countChar(line, ';') + 1};
        if (line.find(',') != npos)
            return {Delimiter::Comma, countChar(line, ',') + 1};
        if (line.find(' ') != npos)
            return {Delimiter::Space, countSpacePieces(line)};
        return {};
    }
    const Delimiter delimiter = firstDelimiterOutsideQuotes(line);
    if (delimiter == Delimiter::None)
        return {};
    std::int64_t fields = 0;
    forEachField(line, delimiterChar(delimiter), nullptr, [&fields](std::string_view) {
        ++fields;
        return true;
    });
    return {delimiter, fields};
}

namespace {

// A piece of the text cut at line boundaries: the first pass tells what the
// pieces after it need (its lines, delimiter and widest line), the second
// builds its rows.
struct alignas(Parallel::kPieceAlignment) Piece {
    std::string_view text;
    std::int64_t lines = 0;
    Delimiter delimiter = Delimiter::None;  // of its last line that had one
    std::int64_t widest = 0;                // fields + 1 of its widest line

    std::int64_t firstLine = 1;
    RowStore rows;
    bool endsInside = false;
    std::int64_t cut = 0;
    std::vector<std::int64_t> firstCut;
};

void scanPiece(Piece &piece)
{
    CoordinateList::LineSplitter lines(piece.text);
    while (!lines.atEnd()) {
        const LineShape line = lineShape(lines.next());
        ++piece.lines;
        if (line.delimiter == Delimiter::None)
            continue;
        piece.delimiter = line.delimiter;
        piece.widest = std::max(piece.widest, line.fields + 1);
    }
}

// Counts a piece's bytes as done and leaves the work once it is cancelled.
void pieceDone(WorkProgress *progress, const Piece &piece)
{
    if (!progress)
        return;
    progress->advance(std::int64_t(piece.text.size()));
    progress->check();
}

std::vector<Piece> scanPieces(std::string_view text, TableShape &shape, WorkProgress *progress)
{
    // One thread reads the text in one piece, unless someone waits for it
    // and may cancel.
    std::size_t count = Parallel::threads() > 1 ? Parallel::piecesFor(text.size(), 64 * 1024) : 1;
    if (progress)
        count = std::max(count, (text.size() + kProgressPieceBytes - 1) / kProgressPieceBytes);
    const std::vector<std::string_view> cut = Parallel::cutAtLines(text, count);
    std::vector<Piece> pieces(cut.size());
    for (std::size_t i = 0; i < cut.size(); ++i)
        pieces[i].text = cut[i];
    Parallel::forEach(pieces.size(), [&pieces, progress](std::size_t i) {
        scanPiece(pieces[i]);
        pieceDone(progress, pieces[i]);
    });
    std::int64_t widest = 0;
    for (Piece &piece : pieces) {
        piece.firstLine = shape.lines + 1;
        shape.lines += piece.lines;
        if (piece.delimiter != Delimiter::None)
            shape.delimiter = piece.delimiter;
        widest = std::max(widest, piece.widest);
    }
    shape.capped = widest > kMaxColumns;
    shape.nFields = int(std::min<std::int64_t>(widest, kMaxColumns));
    return pieces;
}

std::size_t digits(std::int64_t n) noexcept
{
    std::size_t count = 1;
    for (; n >= 10; n /= 10)
        ++count;
    return count;
}

// The rows of one piece, its first line starting inside a quoted field or not.
void buildPiece(Piece &piece, const TableShape &shape, bool startsInside, std::size_t shown)
{
    piece.rows.clear();
    piece.cut = 0;
    piece.firstCut.clear();
    const std::size_t maxFields = std::size_t(std::max(shape.nFields - 1, 0));
    // No row holds more than its line and its number, plus what a record
    // of every column costs; the spare end of the block goes back at the end.
    const std::size_t columns = maxFields + 1;
    const std::size_t perRow = digits(piece.firstLine + piece.lines) + 1 + (columns + 7) / 8 + columns;
    piece.rows.reserve(std::size_t(piece.lines),
                       piece.text.size() + std::size_t(piece.lines) * perRow);

    std::vector<std::string_view> cells(maxFields + 1);
    std::vector<std::string> scratch(maxFields + 1);
    const std::span<std::string_view> fields = std::span(cells).subspan(1);
    std::string unquoted;
    char number[24];
    bool inside = startsInside;
    std::int64_t k = piece.firstLine - 1;
    CoordinateList::LineSplitter lines(piece.text);
    while (!lines.atEnd()) {
        const std::string_view line = lines.next();
        ++k;
        const bool startsHere = inside;
        inside = endsInsideQuotes(line, shape.delimiter, startsHere);
        const bool whole = !startsHere && !inside;
        if (!whole && ++piece.cut <= std::int64_t(shown))
            piece.firstCut.push_back(k);
        const int kept = maxFields > 0 ? splitLine(line, shape.delimiter, fields, unquoted) : 0;
        // The line holds no CR or LF; a tab is in a field only where it is
        // no delimiter, or inside quotes.
        if (line.find('\t') != npos
            && (shape.delimiter != Delimiter::Tab || line.find('"') != npos)) {
            for (int f = 1; f <= kept; ++f)
                cells[std::size_t(f)] = cellText(cells[std::size_t(f)], scratch[std::size_t(f)]);
        }
        cells[0] = {number, std::size_t(std::to_chars(number, number + sizeof number, k).ptr - number)};
        // A row over the most a row holds keeps its number only.
        if (!piece.rows.append(std::span(cells.data(), std::size_t(kept) + 1), whole ? 1 : 0))
            piece.rows.append({cells[0]}, whole ? 1 : 0);
    }
    piece.endsInside = inside;
    piece.rows.shrinkToFit();
}

} // namespace

TableShape scanTable(std::string_view text)
{
    TableShape shape;
    scanPieces(text, shape, nullptr);
    return shape;
}

Preview readPreview(std::string_view text, std::size_t shown, WorkProgress *progress)
{
    Preview preview;
    std::vector<Piece> pieces = scanPieces(text, preview.shape, progress);
    const TableShape &shape = preview.shape;
    // Each piece is built as if no quoted field were open where it starts;
    // the rare piece after one that ends inside quotes is built again.
    Parallel::forEach(pieces.size(), [&](std::size_t i) {
        buildPiece(pieces[i], shape, false, shown);
        pieceDone(progress, pieces[i]);
    });
    preview.rows.reserveRows(std::size_t(shape.lines));
    bool inside = false;
    for (Piece &piece : pieces) {
        if (inside) {
            buildPiece(piece, shape, true, shown);
            if (progress)
                progress->check();
        }
        inside = piece.endsInside;
        preview.rows.append(std::move(piece.rows));
        preview.cutLines += piece.cut;
        for (std::int64_t k : piece.firstCut) {
            if (preview.firstCut.size() < shown)
                preview.firstCut.push_back(k);
        }
    }
    return preview;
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

bool endsInsideQuotes(std::string_view line, Delimiter delimiter, bool startsInside) noexcept
{
    const char d = delimiterChar(delimiter);
    std::size_t pos = 0;
    if (startsInside) {
        const std::size_t k = loneQuote(line, 0);
        if (k == npos)
            return true;
        pos = findChar(line, k + 1, d);
        if (d == '\0' || pos >= line.size())
            return false;
        ++pos;
    }
    if (d == '\0' || line.find('"', pos) == npos)
        return false;
    for (;;) {
        if (d == ' ') {
            while (pos < line.size() && line[pos] == ' ')
                ++pos;
            if (pos >= line.size())
                return false;
        }
        const Field f = nextField(line, pos, d, nullptr);
        if (f.open)
            return true;
        if (f.end >= line.size())
            return false;
        pos = f.end + 1;
    }
}

int splitLine(std::string_view line, Delimiter delimiter, std::span<std::string_view> out,
              std::string &scratch)
{
    const std::size_t room = out.size();
    if (room == 0)
        return 0;
    const char d = delimiterChar(delimiter);
    if (d == '\0') {
        out[0] = trimmed(line);
        return 1;
    }
    std::size_t kept = 0;
    if (line.find('"') == npos) {
        // Most lines: no quotes, every field a piece of the line.
        if (delimiter == Delimiter::Space) {
            std::size_t pos = 0;
            while (kept < room) {
                pos = line.find_first_not_of(' ', pos);
                if (pos == npos)
                    break;
                const std::size_t end = findChar(line, pos, ' ');
                out[kept++] = trimmed(line.substr(pos, end - pos));
                pos = end;
            }
            return int(kept);
        }
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = findChar(line, start, d);
            out[kept++] = trimmed(line.substr(start, end - start));
            if (end >= line.size() || kept == room)
                return int(kept);
            start = end + 1;
        }
    }
    // Unquoted texts are never longer than the line: the views into the
    // scratch buffer stay valid.
    scratch.clear();
    scratch.reserve(line.size());
    forEachField(line, d, &scratch, [&](std::string_view text) {
        out[kept++] = text;
        return kept < room;
    });
    return int(kept);
}

std::string_view cellText(std::string_view text, std::string &scratch)
{
    const auto isBreak = [](char c) { return c == '\t' || c == '\r' || c == '\n'; };
    const auto first = std::find_if(text.begin(), text.end(), isBreak);
    if (first == text.end())
        return text;
    scratch.assign(text);
    for (auto c = scratch.begin() + (first - text.begin()); c != scratch.end(); ++c) {
        if (isBreak(*c))
            *c = ' ';
    }
    return scratch;
}

ParsedLayout parsedLayout(int previewColumns, std::int64_t p, std::int64_t q, Kind kind)
{
    const int m = std::max(previewColumns, 1);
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
    return std::max<std::int64_t>(Korvane::truncateToInt64(textToNumber(text) - 1), 0);
}

} // namespace TextTable
