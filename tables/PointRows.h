// Where a table keeps its point, and the conversions of its rows: one set for
// the entry table, the Parsed File table and any other table of points.
#pragma once

#include "Korvane.h"
#include "NumberText.h"

#include <cstdint>
#include <functional>
#include <string_view>

class ListboxModel;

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

// The zone cell of a row in the polar (UPS) grid.
inline constexpr std::string_view kNorthPolarZoneText = "UPS N";
inline constexpr std::string_view kSouthPolarZoneText = "UPS S";

// Projects the row's longitude and latitude in the current state
// (Korvane::utmZone, the datum, fixed or variable zones) and writes its zone,
// negative south of the equator or "UPS N"/"UPS S" in the polar grid, easting
// and northing; all three empty when the core refuses the point.
void geographicToUtm(ListboxModel &table, const PointColumns &point, int row);

// Takes the row's zone, easting and northing into Korvane::utmZone and the
// inverse projection and writes its longitude and latitude. When the inverse
// fails they are written as 0, never as the coordinates of another point.
void utmToGeographic(ListboxModel &table, const PointColumns &point, int row, ZoneSign sign);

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
    // "UPS N" or "UPS S", easting and northing.
    void setPolarUtm(bool north, double eastingValue, double northingValue);

    std::string_view longitude, latitude, zone, easting, northing;

private:
    void setGrid(double eastingValue, double northingValue);
    char m_chars[5][kNumberTextMax];
};

// The inverse of a zone read from a cell or a file. A grid zone goes into
// Korvane::utmZone first (in fixed-zone mode it becomes the fixed zone); the
// polar grid (zone 0) is converted on its own and leaves Korvane::utmZone as
// it is. False when the core refused.
bool utmToGeographic(const Korvane::ZoneArray &zone, double easting, double northing,
                     double &longitude, double &latitude);

// geographicToUtm from the texts: sets zone, easting and northing.
void geographicToUtm(PointTexts &point);
// utmToGeographic from the texts: sets longitude and latitude.
void utmToGeographic(PointTexts &point, ZoneSign sign);

// Which cells of a row a whole-table pass converts from.
enum class PointSource { Geographic, Utm };

// Converts rows point.firstRow up to (not including) `endRow`, or the table's
// end if that comes first, from `source`; UTM rows keep their zone's sign.
// `beforeRow`, when set, is called with each row before it is converted, so
// that a caller can tell which row a message of the core belongs to.
// The views hear of the pass once, when it ends.
void reprojectRows(ListboxModel &table, const PointColumns &point, PointSource source,
                   int endRow, const std::function<void(int row)> &beforeRow = {});
// The same over every row of the table.
void reprojectTable(ListboxModel &table, const PointColumns &point, PointSource source,
                    const std::function<void(int row)> &beforeRow = {});
