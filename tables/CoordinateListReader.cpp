#include "CoordinateListReader.h"

#include "EntryRows.h"
#include "Korvane.h"
#include "ListboxModel.h"
#include "NumberText.h"
#include "Parallel.h"
#include "PointRows.h"
#include "RowStore.h"
#include "WorkProgress.h"

#include <array>
#include <initializer_list>
#include <limits>
#include <span>

namespace CoordinateList {

namespace {

// The row's number; its other cells come from PointTexts.
class RowNumber {
public:
    std::string_view text(std::int64_t k)
    {
        return {m_buffer, std::size_t(rowNumberChars(k, m_buffer))};
    }

private:
    char m_buffer[kNumberTextMax];
};

bool isBlankLine(std::string_view line) noexcept
{
    for (const char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

// The line without the empty fields after its last one (trailing tabs, as
// spreadsheets and editors leave them), which are no fields of the layout.
std::string_view withoutTrailingFields(std::string_view line) noexcept
{
    while (!line.empty() && (line.back() == '\t' || line.back() == ' '))
        line.remove_suffix(1);
    return line;
}

// A UTM line of three fields carries its own zone, which stays in force.
bool zoneOfLine(std::string_view line, bool zoneFirst, std::array<std::string_view, 3> &f,
                std::string_view &zone) noexcept
{
    if (splitFields(withoutTrailingFields(line), f) != 3)
        return false;
    zone = zoneFirst ? f[0] : f[2];
    return true;
}

// One piece of the data lines, read on any thread into rows of its own. The
// core's messages are kept with their line numbers, to be told in order
// when the pieces are joined.
struct alignas(Parallel::kPieceAlignment) Piece {
    std::string_view text;
    // First pass: what the pieces before need to know of this one.
    std::int64_t lines = 0;
    std::int64_t rows = 0;
    bool hasZone = false;
    std::string_view lastZone;  // of its last line of three fields
    // Where reading starts: the state the pieces before leave.
    ReadState start;
    std::int64_t firstNumber = 1;
    std::int64_t rowsInAll = 0;  // of every piece
    // Second pass. Rows go into `rowStore`, or, when `columns` names the columns
    // of a saved list, straight into `lineText` as its lines.
    std::span<const int> columns;
    RowStore rowStore;
    std::string lineText;
    std::vector<std::pair<std::int64_t, std::string>> told;
    Korvane::ZoneArray zone{};  // the piece's copy of Korvane::utmZone
    bool zoneSet = false;        // a line set it
    ReadState end;
};

void countPiece(Piece &piece, const HeaderLayout &layout)
{
    LineSplitter lines(piece.text);
    std::vector<std::size_t> starts;
    while (!lines.atEnd()) {
        const std::size_t start = piece.text.size() - lines.remaining();
        const std::string_view line = lines.next();
        ++piece.lines;
        if (isBlankLine(line))
            continue;
        ++piece.rows;
        if (layout.kind == InputKind::UTM)
            starts.push_back(start);
    }
    // The zone in force after the piece: that of its last line of three
    // fields, found from the end.
    std::array<std::string_view, 3> f;
    for (auto start = starts.rbegin(); start != starts.rend(); ++start) {
        LineSplitter line(piece.text.substr(*start));
        if (zoneOfLine(line.next(), layout.zoneFirst, f, piece.lastZone)) {
            piece.hasZone = true;
            break;
        }
    }
}

constexpr std::uint64_t kChecked = 1;  // the row-number column

// A row over the table's limit takes what it would have taken written in two
// steps, the file's texts first: only these, or nothing (then its point is
// missing).
RowStatus appendRow(Piece &piece, std::size_t limit,
                    std::initializer_list<std::string_view> cells, RowStatus status,
                    std::initializer_list<std::string_view> fallback)
{
    if (!piece.columns.empty()) {
        // A line as the writer writes a checked row.
        std::string &out = piece.lineText;
        const std::string_view *cell = cells.begin();
        bool first = true;
        for (const int column : piece.columns) {
            if (!first)
                out += '\t';
            out += cell[column];
            first = false;
        }
        out += kLineEnding;
        return status;
    }
    RowStore &rows = piece.rowStore;
    if (rows.append(cells, kChecked, limit))
        return status;
    if (rows.append(fallback, kChecked, limit))
        return status;
    rows.append({std::string_view()}, kChecked, limit);
    return RowStatus::Missing;
}

// A line of a run: what reading it found, before it is converted.
struct RunLine {
    std::int64_t line = 0;    // its number in the file
    std::int64_t number = 0;  // its row's number
    PointTexts point;
    RowStatus status = RowStatus::Missing;
    // What it read: longitude and latitude, or the zone, easting and northing.
    double first = 0, second = 0;
    Korvane::ZoneArray zone{};
};

// Lines are read a run at a time: their numbers are read first, the run's
// points prepared together (the projections take several at once), then
// each line is converted and appended in order.
constexpr int kRunLines = 64;

void readGeographic(RunLine &run, std::string_view line, bool latitudeFirst)
{
    std::array<std::string_view, 2> f;
    splitFields(line, f);
    run.point.longitude = latitudeFirst ? f[1] : f[0];
    run.point.latitude = latitudeFirst ? f[0] : f[1];
    run.status = readGeographicTexts(run.point, run.first, run.second);
    if (run.status != RowStatus::Converted)
        run.first = run.second = std::numeric_limits<double>::quiet_NaN();
}

RowStatus convertGeographic(Piece &piece, std::size_t limit, std::string_view number,
                            RunLine &run, const Korvane::PreparedPoint &prepared)
{
    PointTexts &point = run.point;
    bool projected = false;
    const RowStatus status = geographicToUtm(point, run.status, run.first, run.second,
                                             piece.zone, &projected, nullptr, prepared);
    piece.zoneSet = piece.zoneSet || projected;
    return appendRow(piece, limit,
                     {number, point.longitude, point.latitude, point.zone, point.easting,
                      point.northing},
                     status, {number, point.longitude, point.latitude});
}

void readUtm(RunLine &run, std::string_view line, bool zoneFirst, ReadState &state)
{
    using namespace CoordinateText;
    std::array<std::string_view, 3> f;
    std::string_view zoneText, eastingText, northingText;
    if (zoneOfLine(line, zoneFirst, f, zoneText)) {
        eastingText = zoneFirst ? f[1] : f[0];
        northingText = zoneFirst ? f[2] : f[1];
        state.zoneInForce = readZone(zoneText);
    } else {
        eastingText = f[0];
        northingText = f[1];
    }
    const Zone zone = state.zoneInForce;
    const Number easting = readNumber(eastingText, Kind::Metres);
    const Number northing = readNumber(northingText, Kind::Metres);

    // Numbers that read are shown as numbers, the rest as the file has them.
    PointTexts &point = run.point;
    point.setUtm(0, easting.value, northing.value);
    point.zone = zoneText;
    if (zone.ok())
        point.setZone(zone.zone);
    if (!easting.ok())
        point.easting = eastingText;
    if (!northing.ok())
        point.northing = northingText;

    RowStatus status = RowStatus::Converted;
    if (easting.status == Status::Unreadable || northing.status == Status::Unreadable
        || zone.status == Status::Unreadable)
        status = RowStatus::Unreadable;
    else if (easting.status == Status::Empty || northing.status == Status::Empty
             || zone.status == Status::Empty)
        status = RowStatus::Missing;
    else if (zone.status == Status::Invalid)
        status = RowStatus::InvalidZone;
    else if (!gridInRange(zone.zone, easting.value, northing.value))
        status = RowStatus::OutsideGrid;
    point.longitude = point.latitude = {};
    run.status = status;
    run.zone = zone.zone;
    run.first = status == RowStatus::Converted ? easting.value
                                               : std::numeric_limits<double>::quiet_NaN();
    run.second = status == RowStatus::Converted ? northing.value
                                                : std::numeric_limits<double>::quiet_NaN();
}

RowStatus convertUtm(Piece &piece, std::size_t limit, std::string_view number, RunLine &run,
                     const Korvane::PreparedInverse &prepared)
{
    PointTexts &point = run.point;
    RowStatus status = run.status;
    if (status == RowStatus::Converted) {
        // The zone keeps its sign, as it stays in force.
        double longitude = 0, latitude = 0;
        piece.zoneSet = piece.zoneSet || run.zone[1] != Korvane::kPolarZone;
        if (utmToGeographic(run.zone, run.first, run.second, longitude, latitude, piece.zone,
                            prepared))
            point.setGeographic(longitude, latitude);
        else
            status = RowStatus::Failed;
    }
    return appendRow(piece, limit,
                     {number, point.longitude, point.latitude, point.zone, point.easting,
                      point.northing},
                     status, {number, {}, {}, point.zone, point.easting, point.northing});
}

// Puts the calling thread's message handler back when the piece is done.
class CollectMessages {
public:
    CollectMessages(Piece &piece, const std::int64_t &line)
        : m_previous(Korvane::messageHandler())
    {
        Korvane::setMessageHandler(
            [&piece, &line](const std::string &text) { piece.told.emplace_back(line, text); });
    }
    ~CollectMessages() { Korvane::setMessageHandler(std::move(m_previous)); }
    CollectMessages(const CollectMessages &) = delete;
    CollectMessages &operator=(const CollectMessages &) = delete;

private:
    std::function<void(const std::string &)> m_previous;
};

void readPiece(Piece &piece, const HeaderLayout &layout, std::size_t limit)
{
    ReadState state = piece.start;
    const CollectMessages collect(piece, state.line);
    if (piece.columns.empty())
        piece.rowStore.reserve(std::size_t(piece.rows),
                            piece.text.size() + std::size_t(piece.rows) * 40);
    else
        piece.lineText.reserve(piece.text.size() + std::size_t(piece.rows) * 40);
    RowNumber rowNumber;
    std::int64_t number = piece.firstNumber;
    LineSplitter lines(piece.text);
    const bool geographic = layout.kind == InputKind::LL;
    std::array<RunLine, kRunLines> run;
    std::array<double, kRunLines> first, second;
    std::array<Korvane::ZoneArray, kRunLines> zones;
    std::array<Korvane::PreparedPoint, kRunLines> points;
    std::array<Korvane::PreparedInverse, kRunLines> inverses;
    std::int64_t lineRead = state.line;
    while (!lines.atEnd()) {
        int count = 0;
        while (count < kRunLines && !lines.atEnd()) {
            const std::string_view line = lines.next();
            ++lineRead;
            if (isBlankLine(line))
                continue;
            RunLine &next = run[std::size_t(count)];
            next.line = lineRead;
            next.number = number++;
            if (geographic)
                readGeographic(next, line, layout.latitudeFirst);
            else
                readUtm(next, line, layout.zoneFirst, state);
            first[std::size_t(count)] = next.first;
            second[std::size_t(count)] = next.second;
            zones[std::size_t(count)] = next.zone;
            ++count;
        }
        if (geographic)
            Korvane::prepareProjections(first.data(), second.data(), std::size_t(count),
                                        piece.zone, points.data());
        else
            Korvane::prepareInverses(first.data(), second.data(), zones.data(),
                                     std::size_t(count), inverses.data());
        for (std::size_t i = 0; i < std::size_t(count); ++i) {
            state.line = run[i].line;  // the line the core's messages belong to
            const std::string_view numberText = rowNumber.text(run[i].number);
            const RowStatus status =
                geographic ? convertGeographic(piece, limit, numberText, run[i], points[i])
                           : convertUtm(piece, limit, numberText, run[i], inverses[i]);
            reportRow(status, Report::Lines);
        }
    }
    state.line = lineRead;
    piece.end = state;
    // The room reserved from the piece's size and not used goes back.
    piece.rowStore.shrinkToFit();
}

} // namespace

// What a row of the entry table holds besides the file's own texts: the row
// number and the computed numbers, each at most kNumberTextMax characters.
constexpr std::size_t kComputedTexts = 6 * kNumberTextMax;

namespace {

// Both readers: the pieces, their first pass, their reading on every core.
// `join` takes each piece in order.
void readPieces(LineSplitter &lines, const HeaderLayout &layout, ReadState &state,
                std::span<const int> columns, std::size_t limit,
                const std::function<void(Piece &)> &join, WorkProgress *progress = nullptr)
{
    const std::string_view text = lines.rest();
    lines.skipToEnd();
    if (text.empty())
        return;

    // First pass: lines, rows and the last zone of each piece, so that each
    // knows its first line, row number and zone in force before it starts.
    // Pieces for every core, and small enough for the progress to move.
    const std::size_t count =
        std::max(Parallel::piecesFor(text.size(), 256 * 1024),
                 progress ? text.size() / kProgressPieceBytes + 1 : std::size_t(1));
    const std::vector<std::string_view> cut = Parallel::cutAtLines(text, count);
    std::vector<Piece> pieces(cut.size());
    for (std::size_t i = 0; i < cut.size(); ++i) {
        pieces[i].text = cut[i];
        pieces[i].columns = columns;
    }
    Parallel::forEach(pieces.size(), [&](std::size_t i) { countPiece(pieces[i], layout); });
    ReadState next = state;
    std::int64_t number = Korvane::npts + 1;
    for (Piece &piece : pieces) {
        piece.start = next;
        piece.firstNumber = number;
        piece.zone = Korvane::utmZone;
        next.line += piece.lines;
        number += piece.rows;
        if (piece.hasZone)
            next.zoneInForce = CoordinateText::readZone(piece.lastZone);
    }

    for (Piece &piece : pieces)
        piece.rowsInAll = number - Korvane::npts - 1;
    Parallel::forEach(pieces.size(), [&](std::size_t i) {
        if (progress)
            progress->check();
        readPiece(pieces[i], layout, limit);
        if (progress)
            progress->advance(std::int64_t(pieces[i].text.size()));
    });
    if (progress)
        progress->check();  // a Cancel after the last piece: nothing is joined

    // Joined in order: the zone the last line left and the messages, as one
    // thread reading line by line would have left them.
    for (Piece &piece : pieces) {
        join(piece);
        if (piece.zoneSet)
            Korvane::utmZone = piece.zone;
        state = piece.end;
    }
}

void tell(const Piece &piece, const std::function<void(std::int64_t line)> &beforeLine)
{
    const auto handler = Korvane::messageHandler();
    for (const auto &[line, message] : piece.told) {
        if (beforeLine)
            beforeLine(line);
        if (handler)
            handler(message);
    }
}

} // namespace

void readDataLines(ListboxModel &table, LineSplitter &lines, const HeaderLayout &layout,
                   ReadState &state, const std::function<void(std::int64_t line)> &beforeLine,
                   WorkProgress *progress)
{
    if (layout.kind == InputKind::Unknown)
        return;
    const ListboxModel::Batch batch(table);
    bool first = true;
    readPieces(lines, layout, state, {}, table.rowTextLimit(), [&](Piece &piece) {
        if (std::exchange(first, false))
            table.reserveRows(std::size_t(piece.rowsInAll));
        Korvane::npts += std::int64_t(piece.rowStore.size());
        table.appendRows(std::move(piece.rowStore));
        tell(piece, beforeLine);
    }, progress);
}

void readDataLinesAsText(std::string &out, LineSplitter &lines, const HeaderLayout &layout,
                         ReadState &state, SaveMode mode,
                         const std::function<void(std::int64_t line)> &beforeLine)
{
    if (layout.kind == InputKind::Unknown)
        return;
    readPieces(lines, layout, state, savedColumns(mode), RowStore::kMaxText, [&](Piece &piece) {
        out += piece.lineText;
        tell(piece, beforeLine);
    });
}

std::int64_t findOverlongLine(const LineSplitter &lines, const HeaderLayout &layout,
                              std::size_t rowTextLimit)
{
    // Only geographic rows keep texts of the file; no line can be longer
    // than what is left of it.
    if (layout.kind != InputKind::LL || lines.remaining() + kComputedTexts <= rowTextLimit)
        return 0;
    LineSplitter scan = lines;
    std::int64_t lineNumber = 1;
    while (!scan.atEnd()) {
        ++lineNumber;
        std::array<std::string_view, 2> f;
        splitFields(scan.next(), f);
        if (f[0].size() + f[1].size() + kComputedTexts > rowTextLimit)
            return lineNumber;
    }
    return 0;
}

} // namespace CoordinateList
