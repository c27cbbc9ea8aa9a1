// The one reader of coordinate text: what a user typed into a cell, pasted,
// or a file held. It reads the whole text or nothing: a text with anything
// left over after its number is unreadable, never read in part, and no
// reading is ever NaN or infinity.
//
//   plain decimals     -70.6693   6297700.156   +1.5e3   (blanks around ignored)
//   decimal comma      -70,6693          (one comma and no dot)
//   thousands          6,297,700.156     (groups of three; "344,846" is 344.846)
//   degrees (lon/lat)  33°26'56.1"S   33 26 56.1 S   S33 26.935   33:26:56.1S
//                      -33°26.935'   70.5W
//   zones              19  -19  19S  19 N  19H (band letter)  UPS N  UPS S  n  s
#pragma once

#include "Korvane.h"

#include <QStringView>

#include <string_view>

namespace CoordinateText {

// What a cell holds; it decides which hemisphere letters a text may carry
// (N and S in a latitude, E and W in a longitude, none in metres).
enum class Kind { Longitude, Latitude, Metres };

enum class Status {
    Empty,       // nothing but white space: not typed yet
    Unreadable,  // not a number of this kind
    Invalid,     // zones only: a zone's shape, but no such zone
    Ok,
};

struct Number {
    Status status = Status::Empty;
    double value = 0;  // finite; 0 unless status is Ok
    bool ok() const noexcept { return status == Status::Ok; }
};

// Zone in the core's form: [1] the zone number, negative in the south, 0 for
// the polar grid; [2] the band index 5 (south) or 15 (north).
struct Zone {
    Status status = Status::Empty;
    Korvane::ZoneArray zone{0, 0, 0};
    bool ok() const noexcept { return status == Status::Ok; }
};

// Cell texts are UTF-8; the QStringView forms are for text fields.
Number readNumber(std::string_view text, Kind kind) noexcept;
Number readNumber(QStringView text, Kind kind) noexcept;
Zone readZone(std::string_view text) noexcept;
Zone readZone(QStringView text) noexcept;

// Why a value cannot be used, as messages and tooltips say it.
inline constexpr const char *kNotACoordinate = "Not a coordinate";
inline constexpr const char *kNoSuchPoint = "No point has these coordinates";
inline constexpr const char *kLatitudeRange = "Latitude beyond 90 degrees";
inline constexpr const char *kOutsideGrid = "Outside the grid of this zone";
inline constexpr const char *kInvalidZone = "Invalid grid zone format";

// Values that a point has: latitudes within ±90 degrees; eastings and
// northings within the grid's limits for the zone's hemisphere, which reach
// 100 km beyond the grid's own (UTM: easting 0 to 1,000 km, northing -9,100
// to 9,600 km north and 900 to 19,600 km south; polar grid: 1,200 to 2,800 km
// north and 700 to 3,300 km south).
bool latitudeInRange(double latitude) noexcept;
bool gridInRange(const Korvane::ZoneArray &zone, double easting, double northing) noexcept;
bool eastingInRange(const Korvane::ZoneArray &zone, double easting) noexcept;
bool northingInRange(const Korvane::ZoneArray &zone, double northing) noexcept;

} // namespace CoordinateText
