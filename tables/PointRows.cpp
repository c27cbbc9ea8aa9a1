#include "PointRows.h"

#include "CoordinateText.h"
#include "Korvane.h"
#include "ListboxModel.h"
#include "NumberText.h"
#include "Parallel.h"
#include "VectorState.h"
#include "WorkProgress.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Writes cells in one step where they stand side by side, in any order (the
// entry table's zone, easting, northing; the Parsed File table's easting,
// northing, zone), so that the row is rebuilt once, not once per cell.
// `write(first, texts)` writes cells first, first + 1, ...
template<std::size_t N, class Write>
void setCells(const std::array<int, N> &columns, const std::array<std::string_view, N> &texts,
              Write &&write)
{
    const int first = *std::min_element(columns.begin(), columns.end());
    std::array<std::string_view, N> ordered{};
    std::array<bool, N> taken{};
    bool adjacent = first >= 0;
    for (std::size_t i = 0; adjacent && i < N; ++i) {
        const auto slot = std::size_t(columns[i] - first);
        adjacent = slot < N && !taken[slot];
        if (adjacent) {
            taken[slot] = true;
            ordered[slot] = texts[i];
        }
    }
    if (adjacent) {
        write(first, std::span<const std::string_view>(ordered.data(), N));
        return;
    }
    for (std::size_t i = 0; i < N; ++i)
        write(columns[i], std::span<const std::string_view>(&texts[i], 1));
}

} // namespace

void PointTexts::setGeographic(double longitudeValue, double latitudeValue)
{
    longitude = {m_chars[0], std::size_t(numberToChars(longitudeValue, m_chars[0]))};
    latitude = {m_chars[1], std::size_t(numberToChars(latitudeValue, m_chars[1]))};
}

void PointTexts::setUtm(std::int64_t zoneValue, double eastingValue, double northingValue)
{
    char *out = m_chars[2];
    zone = {out, std::size_t(std::to_chars(out, out + kNumberTextMax, zoneValue).ptr - out)};
    easting = {m_chars[3], std::size_t(numberToChars(eastingValue, m_chars[3]))};
    northing = {m_chars[4], std::size_t(numberToChars(northingValue, m_chars[4]))};
}

void PointTexts::setZone(const Korvane::ZoneArray &zoneValue)
{
    if (zoneValue[1] == 0) {
        zone = zoneValue[2] < 10 ? "UPS S" : "UPS N";
        return;
    }
    char *out = m_chars[2];
    zone = {out, std::size_t(std::to_chars(out, out + kNumberTextMax, zoneValue[1]).ptr - out)};
}

const char *rowStatusMessage(RowStatus status) noexcept
{
    switch (status) {
    case RowStatus::Missing:
    case RowStatus::Unreadable:
        return CoordinateText::kNotACoordinate;
    case RowStatus::OutsideGrid:
        return CoordinateText::kNoSuchPoint;
    case RowStatus::InvalidZone:
        return CoordinateText::kInvalidZone;
    case RowStatus::Converted:
    case RowStatus::Failed:
        break;
    }
    return nullptr;
}

void reportRow(RowStatus status, Report report)
{
    if (status == RowStatus::Converted || status == RowStatus::Failed)
        return;
    if (report == Report::Typing && status != RowStatus::InvalidZone)
        return;  // the cell is marked instead
    if (report == Report::Pass && status == RowStatus::Missing)
        return;  // rows not typed yet
    const auto handler = Korvane::messageHandler();
    if (!handler)
        return;
    handler(rowStatusMessage(status));
    // As the inverse says it when it meets such a zone.
    if (status == RowStatus::InvalidZone)
        handler("Unable to translate UTM to LL");
}

namespace {

using CoordinateText::Kind;
using CoordinateText::Status;

RowStatus readGeographic(std::string_view longitudeText, std::string_view latitudeText,
                         double &longitude, double &latitude)
{
    const CoordinateText::Number lon = CoordinateText::readNumber(longitudeText, Kind::Longitude);
    const CoordinateText::Number lat = CoordinateText::readNumber(latitudeText, Kind::Latitude);
    if (lon.status == Status::Unreadable || lat.status == Status::Unreadable)
        return RowStatus::Unreadable;
    if (lon.status == Status::Empty || lat.status == Status::Empty)
        return RowStatus::Missing;
    if (!CoordinateText::latitudeInRange(lat.value))
        return RowStatus::OutsideGrid;
    longitude = lon.value;
    latitude = lat.value;
    return RowStatus::Converted;
}

RowStatus readUtm(std::string_view zoneText, std::string_view eastingText,
                  std::string_view northingText, Korvane::ZoneArray &zone, double &easting,
                  double &northing)
{
    const CoordinateText::Zone z = CoordinateText::readZone(zoneText);
    const CoordinateText::Number e = CoordinateText::readNumber(eastingText, Kind::Metres);
    const CoordinateText::Number n = CoordinateText::readNumber(northingText, Kind::Metres);
    if (z.status == Status::Unreadable || e.status == Status::Unreadable
        || n.status == Status::Unreadable)
        return RowStatus::Unreadable;
    if (z.status == Status::Empty || e.status == Status::Empty || n.status == Status::Empty)
        return RowStatus::Missing;
    if (z.status == Status::Invalid)
        return RowStatus::InvalidZone;
    if (!CoordinateText::gridInRange(z.zone, e.value, n.value))
        return RowStatus::OutsideGrid;
    zone = z.zone;
    easting = e.value;
    northing = n.value;
    return RowStatus::Converted;
}

} // namespace

namespace {

// geographicToUtm of texts already read into `status`, `longitude` and
// `latitude`, taking what `prepared` holds for the point.
RowStatus projectRead(PointTexts &point, RowStatus status, double longitude, double latitude,
                      Korvane::ZoneArray &state, bool *projected, double *scale,
                      const Korvane::PreparedPoint &prepared)
{
    cleanVectorState();
    double easting = 0, northing = 0;
    if (status == RowStatus::Converted) {
        if (projected)
            *projected = true;
        if (!Korvane::ll2utm(longitude, latitude, easting, northing, state, scale, prepared))
            status = RowStatus::Failed;
    }
    if (status != RowStatus::Converted) {
        point.zone = point.easting = point.northing = {};
        return status;
    }
    point.longitudeValue = longitude;
    point.latitudeValue = latitude;
    point.setUtm(Korvane::signedZone(state[1], latitude), easting, northing);
    // A polar row says so in its zone, in fixed-zone mode too.
    if (Korvane::inPolarGrid(latitude))
        point.setZone({0, Korvane::kPolarZone, latitude > 0 ? 15 : 5});
    return status;
}

} // namespace

RowStatus geographicToUtm(PointTexts &point, Korvane::ZoneArray &state, bool *projected,
                          double *scale)
{
    cleanVectorState();
    double longitude = 0, latitude = 0;
    const RowStatus status = readGeographic(point.longitude, point.latitude, longitude, latitude);
    return projectRead(point, status, longitude, latitude, state, projected, scale, {});
}

RowStatus readGeographicTexts(const PointTexts &point, double &longitude, double &latitude)
{
    cleanVectorState();
    return readGeographic(point.longitude, point.latitude, longitude, latitude);
}

RowStatus geographicToUtm(PointTexts &point, RowStatus read, double longitude, double latitude,
                          Korvane::ZoneArray &state, bool *projected, double *scale,
                          const Korvane::PreparedPoint &prepared)
{
    return projectRead(point, read, longitude, latitude, state, projected, scale, prepared);
}

namespace {

bool unprojectZone(const Korvane::ZoneArray &zone, double easting, double northing,
                   double &longitude, double &latitude, Korvane::ZoneArray &state,
                   const Korvane::PreparedInverse &prepared)
{
    if (zone[1] == Korvane::kPolarZone) {
        // The polar grid has no zone to fix: the state keeps its zone.
        return Korvane::utm2ll(easting, northing, longitude, latitude, zone, prepared);
    }
    state[1] = zone[1];
    state[2] = zone[2];
    return Korvane::utm2ll(easting, northing, longitude, latitude, state, prepared);
}

// readUtm with the zone's sign dropped where `sign` says so: the zone the
// inverse takes.
RowStatus readUtm(std::string_view zoneText, std::string_view eastingText,
                  std::string_view northingText, ZoneSign sign, Korvane::ZoneArray &zone,
                  double &easting, double &northing)
{
    const RowStatus status = readUtm(zoneText, eastingText, northingText, zone, easting, northing);
    if (status == RowStatus::Converted && sign == ZoneSign::Drop)
        zone[1] = Korvane::zoneNumber(zone[1]);
    return status;
}

// utmToGeographic of texts already read into `status`, `zone`, `easting`
// and `northing`, taking what `prepared` holds for the point.
RowStatus unprojectRead(PointTexts &point, RowStatus status, const Korvane::ZoneArray &zone,
                        double easting, double northing, Korvane::ZoneArray &state,
                        bool *zoneSet, Korvane::ZoneArray *zoneRead,
                        const Korvane::PreparedInverse &prepared)
{
    cleanVectorState();
    double longitude = 0, latitude = 0;
    if (status == RowStatus::Converted) {
        if (zoneSet && zone[1] != Korvane::kPolarZone)
            *zoneSet = true;
        if (!unprojectZone(zone, easting, northing, longitude, latitude, state, prepared))
            status = RowStatus::Failed;
    }
    if (status != RowStatus::Converted) {
        point.longitude = point.latitude = {};
        return status;
    }
    if (zoneRead)
        *zoneRead = zone;
    point.setGeographic(longitude, latitude);
    return status;
}

} // namespace

bool utmToGeographic(const Korvane::ZoneArray &zone, double easting, double northing,
                     double &longitude, double &latitude, Korvane::ZoneArray &state)
{
    return unprojectZone(zone, easting, northing, longitude, latitude, state, {});
}

bool utmToGeographic(const Korvane::ZoneArray &zone, double easting, double northing,
                     double &longitude, double &latitude, Korvane::ZoneArray &state,
                     const Korvane::PreparedInverse &prepared)
{
    return unprojectZone(zone, easting, northing, longitude, latitude, state, prepared);
}

RowStatus readUtmTexts(const PointTexts &point, ZoneSign sign, Korvane::ZoneArray &zone,
                       double &easting, double &northing)
{
    cleanVectorState();
    return readUtm(point.zone, point.easting, point.northing, sign, zone, easting, northing);
}

RowStatus utmToGeographic(PointTexts &point, RowStatus read, const Korvane::ZoneArray &zone,
                          double easting, double northing, Korvane::ZoneArray &state,
                          bool *zoneSet, Korvane::ZoneArray *zoneRead,
                          const Korvane::PreparedInverse &prepared)
{
    return unprojectRead(point, read, zone, easting, northing, state, zoneSet, zoneRead,
                         prepared);
}

RowStatus utmToGeographic(PointTexts &point, ZoneSign sign, Korvane::ZoneArray &state,
                          bool *zoneSet, Korvane::ZoneArray *zoneRead)
{
    cleanVectorState();
    Korvane::ZoneArray zone{};
    double easting = 0, northing = 0;
    const RowStatus status =
        readUtm(point.zone, point.easting, point.northing, sign, zone, easting, northing);
    return unprojectRead(point, status, zone, easting, northing, state, zoneSet, zoneRead, {});
}

namespace {

// A pass leaves a row with no valid input as it is; a failure of the core
// (a row that did read) still empties its computed cells.
bool keepsCells(RowStatus status, Report report) noexcept
{
    return report == Report::Pass && status != RowStatus::Converted && status != RowStatus::Failed;
}

} // namespace

namespace {

// Rows a pass reads before it projects them.
constexpr int kRunRows = 64;

// Rows `current` up to `end` a run at a time: readRow(i, row) reads a row
// into slot i of the run, prepare(count) prepares the run's points, then
// convertRow(i) converts slot i's row with `current` at its row.
template<class ReadRow, class Prepare, class ConvertRow>
void inRuns(int &current, int end, ReadRow &&readRow, Prepare &&prepare, ConvertRow &&convertRow)
{
    while (current < end) {
        const int run = std::min(kRunRows, end - current);
        cleanVectorState();
        for (int i = 0; i < run; ++i)
            readRow(i, current + i);
        prepare(std::size_t(run));
        for (int i = 0; i < run; ++i, ++current)
            convertRow(i);
    }
}

// The rest of projectRow once the row's texts are read into `texts`,
// `status`, `longitude` and `latitude`, taking what `prepared` holds.
// `stretch`, when given, measures the row against the zone `stretchZone`.
template<class Write>
RowStatus projectReadRow(const PointColumns &point, PointTexts &texts, RowStatus status,
                         double longitude, double latitude,
                         const Korvane::PreparedPoint &prepared, Report report,
                         Korvane::ZoneArray &state, bool &zoneSet, Write &&write,
                         FixedZoneStretch *stretch, std::int64_t stretchZone)
{
    double scale = 0;
    status = projectRead(texts, status, longitude, latitude, state, &zoneSet,
                         stretch ? &scale : nullptr, prepared);
    if (stretch && status == RowStatus::Converted && !Korvane::inPolarGrid(texts.latitudeValue))
        stretch->add(texts.longitudeValue, stretchZone, scale);
    reportRow(status, report);
    if (!keepsCells(status, report))
        setCells<3>({point.zone, point.easting, point.northing},
                    {texts.zone, texts.easting, texts.northing}, write);
    return status;
}

// One row's conversion, its report and its cells written through `write`.
// `state` and `zoneSet` as for the conversions of texts.
template<class Write>
RowStatus projectRow(const ListboxModel &table, const PointColumns &point, int row,
                     Report report, Korvane::ZoneArray &state, bool &zoneSet, Write &&write)
{
    PointTexts texts;
    texts.longitude = table.cellUtf8(row, point.longitude);
    texts.latitude = table.cellUtf8(row, point.latitude);
    cleanVectorState();
    double longitude = 0, latitude = 0;
    const RowStatus status = readGeographic(texts.longitude, texts.latitude, longitude, latitude);
    return projectReadRow(point, texts, status, longitude, latitude, {}, report, state, zoneSet,
                          write, nullptr, 0);
}

// The rest of unprojectRow once the row's texts are read.
template<class Write>
RowStatus unprojectReadRow(const PointColumns &point, PointTexts &texts, RowStatus status,
                           const Korvane::ZoneArray &zone, double easting, double northing,
                           const Korvane::PreparedInverse &prepared, Report report,
                           Korvane::ZoneArray &state, bool &zoneSet, Write &&write)
{
    status = unprojectRead(texts, status, zone, easting, northing, state, &zoneSet, nullptr,
                           prepared);
    reportRow(status, report);
    if (!keepsCells(status, report))
        setCells<2>({point.longitude, point.latitude}, {texts.longitude, texts.latitude}, write);
    return status;
}

template<class Write>
RowStatus unprojectRow(const ListboxModel &table, const PointColumns &point, int row,
                       ZoneSign sign, Report report, Korvane::ZoneArray &state, bool &zoneSet,
                       Write &&write)
{
    PointTexts texts;
    texts.zone = table.cellUtf8(row, point.zone);
    texts.easting = table.cellUtf8(row, point.easting);
    texts.northing = table.cellUtf8(row, point.northing);
    cleanVectorState();
    Korvane::ZoneArray zone{};
    double easting = 0, northing = 0;
    const RowStatus status =
        readUtm(texts.zone, texts.easting, texts.northing, sign, zone, easting, northing);
    return unprojectReadRow(point, texts, status, zone, easting, northing, {}, report, state,
                            zoneSet, write);
}

// Writes a single cell as setCellUtf8 does (no word to the views when it is
// unchanged), neighbours together.
auto tableWriter(ListboxModel &table, int row)
{
    return [&table, row](int first, std::span<const std::string_view> texts) {
        if (texts.size() == 1)
            table.setCellUtf8(row, first, texts[0]);
        else
            table.setCellsUtf8(row, first, texts);
    };
}

} // namespace

RowStatus geographicToUtm(ListboxModel &table, const PointColumns &point, int row, Report report)
{
    bool zoneSet = false;
    return projectRow(table, point, row, report, Korvane::utmZone, zoneSet,
                      tableWriter(table, row));
}

RowStatus utmToGeographic(ListboxModel &table, const PointColumns &point, int row, ZoneSign sign,
                          Report report)
{
    bool zoneSet = false;
    return unprojectRow(table, point, row, sign, report, Korvane::utmZone, zoneSet,
                        tableWriter(table, row));
}

const char *pointCellProblem(const ListboxModel &table, const PointColumns &point, int row,
                             int column)
{
    using namespace CoordinateText;
    const std::string_view text = table.cellUtf8(row, column);
    if (row < point.firstRow || text.empty())
        return nullptr;
    if (column == point.longitude || column == point.latitude) {
        const Number n = readNumber(text, column == point.longitude ? Kind::Longitude : Kind::Latitude);
        if (n.status == Status::Unreadable)
            return kNotACoordinate;
        if (n.ok() && column == point.latitude && !latitudeInRange(n.value))
            return kLatitudeRange;
        return nullptr;
    }
    if (column == point.zone) {
        const Zone z = readZone(text);
        return z.status == Status::Unreadable ? kNotACoordinate
             : z.status == Status::Invalid    ? kInvalidZone
                                              : nullptr;
    }
    if (column == point.easting || column == point.northing) {
        const Number n = readNumber(text, Kind::Metres);
        if (n.status == Status::Unreadable)
            return kNotACoordinate;
        const Zone z = readZone(table.cellUtf8(row, point.zone));
        if (n.ok() && z.ok()
            && !(column == point.easting ? eastingInRange(z.zone, n.value)
                                         : northingInRange(z.zone, n.value)))
            return kOutsideGrid;
    }
    return nullptr;
}

namespace {

// Rows begin to end - 1 of a pass, converted on one thread with a zone and a
// message handler of their own.
struct alignas(Parallel::kPieceAlignment) PassPiece {
    PassPiece(ListboxModel &table, int beginRow, int endRow, const Korvane::ZoneArray &start)
        : begin(beginRow), end(endRow), zone(start), writer(table)
    {
    }

    int begin;
    int end;
    Korvane::ZoneArray zone;
    bool zoneSet = false;  // a row put its zone into `zone`
    ListboxModel::Writer writer;
    ToldMessages told;  // by row
    FixedZoneStretch stretch;
};

void convertPiece(ListboxModel &table, const PointColumns &point, PointSource source,
                  PassPiece &piece, WorkProgress *progress, bool measure, std::int64_t zone)
{
    int current = piece.begin;
    piece.writer.planForRows(piece.begin, piece.end);
    const auto previous = Korvane::messageHandler();
    Korvane::setMessageHandler(
        [&piece, &current](const std::string &text) { piece.told.keep(current, text); });
    struct Restore {
        std::function<void(const std::string &)> handler;
        ~Restore() { Korvane::setMessageHandler(std::move(handler)); }
    } restore{previous};
    const auto write = [&piece, &current](int first, std::span<const std::string_view> texts) {
        piece.writer.setCellsUtf8(current, first, texts);
    };
    // Progress is counted, and Cancel looked at, every so many rows: the
    // pieces stay as large as without it.
    PieceCounter counted(progress);
    // A run of rows is read first and its points prepared together: the
    // projection works on several at once. Then row by row as ever, so the
    // messages and the zone state go in the rows' order.
    struct Read {
        PointTexts texts;
        RowStatus status;
    };
    std::array<Read, kRunRows> read;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    if (source == PointSource::Utm) {
        std::array<Korvane::ZoneArray, kRunRows> zones;
        std::array<double, kRunRows> eastings, northings;
        std::array<Korvane::PreparedInverse, kRunRows> prepared;
        inRuns(
            current, piece.end,
            [&](int i, int row) {
                PointTexts &texts = read[i].texts;  // its computed texts are all set anew
                texts.zone = table.cellUtf8(row, point.zone);
                texts.easting = table.cellUtf8(row, point.easting);
                texts.northing = table.cellUtf8(row, point.northing);
                read[i].status = readUtm(texts.zone, texts.easting, texts.northing,
                                         ZoneSign::Keep, zones[i], eastings[i], northings[i]);
                if (read[i].status != RowStatus::Converted) {
                    zones[i] = {};
                    eastings[i] = northings[i] = kNaN;
                }
            },
            [&](std::size_t count) {
                Korvane::prepareInverses(eastings.data(), northings.data(), zones.data(), count,
                                         prepared.data());
            },
            [&](int i) {
                counted.add(1);
                unprojectReadRow(point, read[i].texts, read[i].status, zones[i], eastings[i],
                                 northings[i], prepared[i], Report::Pass, piece.zone,
                                 piece.zoneSet, write);
            });
    } else {
        std::array<double, kRunRows> longitudes, latitudes;
        std::array<Korvane::PreparedPoint, kRunRows> prepared;
        inRuns(
            current, piece.end,
            [&](int i, int row) {
                PointTexts &texts = read[i].texts;  // its computed texts are all set anew
                texts.longitude = table.cellUtf8(row, point.longitude);
                texts.latitude = table.cellUtf8(row, point.latitude);
                read[i].status = readGeographic(texts.longitude, texts.latitude, longitudes[i],
                                                latitudes[i]);
                if (read[i].status != RowStatus::Converted)
                    longitudes[i] = latitudes[i] = kNaN;
            },
            [&](std::size_t count) {
                Korvane::prepareProjections(longitudes.data(), latitudes.data(), count,
                                            piece.zone, prepared.data());
            },
            [&](int i) {
                counted.add(1);
                projectReadRow(point, read[i].texts, read[i].status, longitudes[i],
                               latitudes[i], prepared[i], Report::Pass, piece.zone,
                               piece.zoneSet, write, measure ? &piece.stretch : nullptr, zone);
            });
    }
    counted.flush();
}

} // namespace

void reprojectRows(ListboxModel &table, const PointColumns &point, PointSource source,
                   int endRow, const std::function<void(int row)> &beforeRow,
                   WorkProgress *progress, FixedZoneStretch *stretch)
{
    const int begin = std::max(point.firstRow, 0);
    const int end = std::min(endRow, table.rowCount());
    if (begin >= end)
        return;

    // Each row's conversion depends on no other row: pieces of rows run on
    // every core, each with its own copy of the zone in force, its own
    // messages and its own blocks for the rewritten rows.
    const auto rows = std::size_t(end - begin);
    // One thread: one piece, row by row.
    const std::size_t count = Parallel::threads() > 1 ? Parallel::piecesFor(rows, 1024) : 1;
    std::vector<PassPiece> pieces;
    pieces.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        pieces.emplace_back(table, begin + int(rows * i / count),
                            begin + int(rows * (i + 1) / count), Korvane::utmZone);
    const std::int64_t zone = Korvane::utmZone[1];  // what a stretch is measured against
    std::exception_ptr failure;
    try {
        Parallel::forEach(count, [&](std::size_t i) {
            if (progress)
                progress->check();
            convertPiece(table, point, source, pieces[i], progress, stretch != nullptr, zone);
        });
        if (progress)
            progress->check();
    } catch (...) {
        failure = std::current_exception();
    }

    // Joined in order: the rows, the zone the last row left and the
    // messages, as one thread going row by row would have left them. The
    // rewritten rows join even after a failure: they point into the pieces'
    // blocks.
    const ListboxModel::Batch batch(table);
    for (PassPiece &piece : pieces)
        table.join(piece.writer);
    if (failure)
        std::rethrow_exception(failure);
    if (stretch)
        for (const PassPiece &piece : pieces)
            stretch->add(piece.stretch);
    const auto tell = Korvane::messageHandler();
    for (const PassPiece &piece : pieces) {
        if (piece.zoneSet)
            Korvane::utmZone = piece.zone;
        std::int64_t named = -1;
        piece.told.forEach([&](std::int64_t row, const std::string &message) {
            if (beforeRow && row != named)
                beforeRow(int(row));
            named = row;
            if (tell)
                tell(message);
        });
    }
}

void reprojectTable(ListboxModel &table, const PointColumns &point, PointSource source,
                    const std::function<void(int row)> &beforeRow)
{
    reprojectRows(table, point, source, INT_MAX, beforeRow);
}

void FixedZoneStretch::add(double longitude, std::int64_t zone, double scale) noexcept
{
    // The difference from the meridian on the circle, as the projection takes it.
    if (!(std::fabs(Korvane::reduceLongitude(longitude - (6 * double(zone) - 183))) > 6))
        return;
    farRows += 1;
    largestScale = std::max(largestScale, scale);
}

void FixedZoneStretch::add(const FixedZoneStretch &other) noexcept
{
    farRows += other.farRows;
    largestScale = std::max(largestScale, other.largestScale);
}
