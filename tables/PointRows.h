// Where a table keeps its point, and the conversions of its rows: one set for
// the entry table, the Parsed File table and any other table of points.
#pragma once

#include "Korvane.h"
#include "NumberText.h"

#include <cstdint>
#include <functional>
#include <string_view>

class ListboxModel;
class WorkProgress;

// The columns of a point's coordinates, and the first row that holds a point
// (rows above it hold a header). Columns need not be next to each other.
struct PointColumns {
    int longitude;
    int latitude;
    int zone;
    int easting;
    int northing;
    int firstRow;
};

// Reading a UTM row: a negative zone always means the southern band; the zone
// put into Korvane::utmZone either keeps that sign or becomes the zone number.
enum class ZoneSign { Keep, Drop };

// How a row's conversion went. Every outcome but Converted leaves the computed
// cells empty (0,0 is a real place), except in a Pass.
enum class RowStatus {
    Converted,
    Missing,      // an input cell is empty
    Unreadable,   // an input cell is no coordinate of its kind
    OutsideGrid,  // a latitude beyond 90 degrees, or a grid value beyond the grid
    InvalidZone,  // a zone's shape, but no such zone
    Failed,       // the core computed no point and has said why
};

// Who hears of a row that did not convert, through the core's message handler.
enum class Report {
    Typing,  // a cell being typed: only an invalid zone is told, as it comes
    Pass,    // a datum change or re-projection: rows with no valid input are
             // left as they are and told, except those still empty
    Lines,   // a file or a paste: every line that did not convert is told
};

// The message a row's status is told with ("Not a coordinate", ...); nullptr
// for Converted and Failed (the core has spoken).
const char *rowStatusMessage(RowStatus status) noexcept;
// Tells the status through the core's message handler, as `report` wants.
void reportRow(RowStatus status, Report report);

// Projects the row's longitude and latitude in the current state
// (Korvane::utmZone, the datum, fixed or variable zones) and writes its zone,
// negative south of the equator, easting and northing.
RowStatus geographicToUtm(ListboxModel &table, const PointColumns &point, int row,
                          Report report = Report::Typing);

// Takes the row's zone, easting and northing into Korvane::utmZone and the
// inverse projection and writes its longitude and latitude.
RowStatus utmToGeographic(ListboxModel &table, const PointColumns &point, int row, ZoneSign sign,
                          Report report = Report::Typing);

// Why a cell of the point cannot be used, for marking it while it is typed:
// nullptr when it reads (or is empty, or is no point column).
const char *pointCellProblem(const ListboxModel &table, const PointColumns &point, int row,
                             int column);

// What a fixed zone costs: the rows projected in `zone` (not polar, not
// refused) that lie more than 6 degrees from its central meridian, 3 degrees
// outside the zone's own 6-degree column, and the largest scale factor among
// them. A pass in a fixed zone gathers it as it goes.
struct FixedZoneStretch {
    std::int64_t farRows = 0;
    double largestScale = 0;
    // Counts a point projected in `zone` (not polar) if it lies that far;
    // `scale` is its Korvane::transverseMercatorScale there.
    void add(double longitude, std::int64_t zone, double scale) noexcept;
    void add(const FixedZoneStretch &other) noexcept;
};

// A point's texts as its cells hold them, for a row that is not written yet:
// a reader converts first and then builds the row once with every cell.
// The computed texts live in the object, which therefore stays where it is.
class PointTexts {
public:
    PointTexts() = default;
    PointTexts(const PointTexts &) = delete;
    PointTexts &operator=(const PointTexts &) = delete;

    // Formats numbers into longitude and latitude, or zone, easting and northing.
    void setGeographic(double longitudeValue, double latitudeValue);
    void setUtm(std::int64_t zoneValue, double eastingValue, double northingValue);
    // The zone as its cell shows it: the signed number, or "UPS N"/"UPS S".
    void setZone(const Korvane::ZoneArray &zoneValue);

    std::string_view longitude, latitude, zone, easting, northing;
    // What geographicToUtm read, once it has converted.
    double longitudeValue = 0, latitudeValue = 0;

private:
    char m_chars[5][kNumberTextMax];
};

// The inverse of a zone read from a cell or a file. A grid zone goes into
// Korvane::utmZone first (in fixed-zone mode it becomes the fixed zone); the
// polar grid (zone 0) is converted on its own and leaves Korvane::utmZone as
// it is. False when the core refused.
// `state` stands for Korvane::utmZone where a pass runs on several threads,
// each with a copy of its own.
bool utmToGeographic(const Korvane::ZoneArray &zone, double easting, double northing,
                     double &longitude, double &latitude,
                     Korvane::ZoneArray &state = Korvane::utmZone);

// geographicToUtm from the texts: sets zone, easting and northing (empty
// unless Converted). Reports nothing. `state` as above; `projected`, when
// given, is set when the core was asked, which sets the zone in `state`;
// `scale`, when given, gets the point's transverseMercatorScale in the zone
// it was projected in (0 when polar), once Converted.
RowStatus geographicToUtm(PointTexts &point, Korvane::ZoneArray &state = Korvane::utmZone,
                          bool *projected = nullptr, double *scale = nullptr);
// geographicToUtm in two steps, for a run of points prepared together
// (Korvane::prepareProjections): the texts read into numbers, then the
// conversion of what they read, taking the prepared point.
RowStatus readGeographicTexts(const PointTexts &point, double &longitude, double &latitude);
RowStatus geographicToUtm(PointTexts &point, RowStatus read, double longitude, double latitude,
                          Korvane::ZoneArray &state, bool *projected, double *scale,
                          const Korvane::PreparedPoint &prepared);
// utmToGeographic from the texts in two steps likewise, for a run prepared
// by Korvane::prepareInverses.
RowStatus readUtmTexts(const PointTexts &point, ZoneSign sign, Korvane::ZoneArray &zone,
                       double &easting, double &northing);
RowStatus utmToGeographic(PointTexts &point, RowStatus read, const Korvane::ZoneArray &zone,
                          double easting, double northing, Korvane::ZoneArray &state,
                          bool *zoneSet, Korvane::ZoneArray *zoneRead,
                          const Korvane::PreparedInverse &prepared);
// utmToGeographic of a zone and numbers taking a point prepared by
// Korvane::prepareInverses.
bool utmToGeographic(const Korvane::ZoneArray &zone, double easting, double northing,
                     double &longitude, double &latitude, Korvane::ZoneArray &state,
                     const Korvane::PreparedInverse &prepared);
// utmToGeographic from the texts: sets longitude and latitude (empty unless
// Converted). Reports nothing but what the core itself says. `state` as
// above; `zoneSet`, when given, is set when the row's zone went into
// `state`; `zone`, when given, is set to the zone converted in (the polar
// grid's too, which leaves `state` as it was).
RowStatus utmToGeographic(PointTexts &point, ZoneSign sign,
                          Korvane::ZoneArray &state = Korvane::utmZone, bool *zoneSet = nullptr,
                          Korvane::ZoneArray *zone = nullptr);

// Which cells of a row a whole-table pass converts from.
enum class PointSource { Geographic, Utm };

// Converts rows point.firstRow up to (not including) `endRow`, or the table's
// end if that comes first, from `source`; UTM rows keep their zone's sign.
// Rows with no valid input are left as they are and told (Report::Pass).
// The rows are converted in pieces on every core (Parallel); the messages
// are told afterwards on the calling thread, in the order of the rows, and
// Korvane::utmZone is left as the last row that set it left it: all as one
// thread going row by row would. `beforeRow`, when set, is called with each
// row that has messages before they are told, so that a caller can tell which
// row a message belongs to. The views hear of the pass once, when it ends.
// With `progress`, the pieces hold at most kProgressPieceRows rows, each
// counted once converted, and Cancel is looked at before each: its
// WorkProgress::Cancelled comes out after the rows converted so far have
// been written, and no message has been told. With `stretch`, the rows
// converted from their longitudes and latitudes are measured against the
// zone in force (Korvane::utmZone, a fixed zone) and added to it.
void reprojectRows(ListboxModel &table, const PointColumns &point, PointSource source,
                   int endRow, const std::function<void(int row)> &beforeRow = {},
                   WorkProgress *progress = nullptr, FixedZoneStretch *stretch = nullptr);
// The same over every row of the table.
void reprojectTable(ListboxModel &table, const PointColumns &point, PointSource source,
                    const std::function<void(int row)> &beforeRow = {});
