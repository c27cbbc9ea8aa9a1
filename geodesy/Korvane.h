// The Korvane module: the one process-wide conversion state, the datum table
// and the projections between geographic coordinates and UTM/UPS.
// Links nothing but the standard library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Korvane {

// Grid zone exchanged with the projections: [1] zone number, [2] band index
// ((latitude + 80) / 8 truncated toward zero); [0] is never used.
// Zone number 0 is the polar (UPS) grid: north when the band is 10 or more,
// south below; kNorthBand and kSouthBand stand for the two hemispheres.
using ZoneArray = std::array<std::int64_t, 3>;
inline constexpr std::int64_t kPolarZone = 0;
inline constexpr std::int64_t kNorthBand = 15;
inline constexpr std::int64_t kSouthBand = 5;

// Conversion state, read and written directly by the program.
extern double a;                 // semi-major axis of the current ellipsoid, metres
extern double b;                 // semi-minor axis, metres
extern ZoneArray utmZone;
extern bool FixedUTMZone;        // true: project every point into utmZone[1]
extern std::int64_t npts;        // rows of the entry table
extern std::string DataAsEntered;  // "LL", "UTM" or "?" after a list file was opened

// Each datum by its ellipsoid's defining parameters: b is derived from the
// inverse flattening where that is what defines the ellipsoid.
struct Datum {
    const char *name;
    double a;
    double b;
};
// In the order of the datum popups: the list index is the row.
extern const std::array<Datum, 5> datums;

// Sets a and b from row `index` of the datum table and remembers the row;
// other indices change nothing.
void selectDatum(int index);

// The whole conversion state as one value: refused commands, undo and tests
// take it before a change and put it back, never field by field.
struct State {
    double a = 0;
    double b = 0;
    int datum = -1;  // the datum table row selectDatum chose last, -1 before any
    ZoneArray utmZone{};  // [1] is also the fixed zone while FixedUTMZone holds
    bool FixedUTMZone = false;
    std::int64_t npts = 0;
    std::string DataAsEntered;

    bool operator==(const State &) const = default;
};
State saveState();
void restoreState(const State &state);

// Truncation toward zero that is defined for every double: NaN gives 0,
// values beyond the range clamp to its ends.
std::int64_t truncateToInt64(double value) noexcept;

// The zone and band rules of the whole program. A zone is written negative
// south of the equator (the equator counts as north) and a negative zone
// stands for the southern band 5, any other for band 15.
//
// `zone` with the sign of `latitude`. The most negative integer has no
// opposite: it turns into the largest one.
std::int64_t signedZone(std::int64_t zone, double latitude) noexcept;
// The zone number of a signed zone, its sign dropped (the most negative
// integer gives the largest one).
std::int64_t zoneNumber(std::int64_t signedZone) noexcept;
// {0, signedZone, 5 for a negative zone or 15}.
ZoneArray zoneArrayFromSigned(std::int64_t signedZone) noexcept;

// Longitude on the circle: the same meridian in [-180, 180). Exact.
double reduceLongitude(double longitude) noexcept;
// Beyond 84N and 80S every point is projected in the polar grid.
bool inPolarGrid(double latitude) noexcept;
// How far from the central meridian (metres of easting) the Transverse
// Mercator series still hold to the millimetre on the current ellipsoid:
// a point beyond it is not projected, and such coordinates not converted.
double maxGridDistance();
// Point scale of the Transverse Mercator of `zone` (0.9996 on its central
// meridian), for telling how much a fixed zone stretches distances. A
// spherical approximation: its stretch (scale - 1) is within about 1% of the
// ellipsoid's, plenty for a message in tenths of a percent.
double transverseMercatorScale(double longitude, double latitude, std::int64_t zone);

// Messages of the projections ("Invalid grid zone format", ...) go here.
// The default handler discards them. The handler is the calling thread's:
// work on other threads sets its own there.
void setMessageHandler(std::function<void(const std::string &)> handler);
// The handler in force, so that a caller can put it back after its own.
std::function<void(const std::string &)> messageHandler();

void get_grid_zone(double longitude, double latitude, ZoneArray &zone, double &lambda0);
void get_lambda0(const ZoneArray &zone, double &lambda0, std::int64_t &error);
// Both return false when no point was computed: the message handler has then
// been told why and the outputs are not written.
//
// ll2utm projects the longitude reduced to [-180, 180) (180 is zone 1); zone
// number 0 and the polar formulas beyond 84N and 80S, in both zone modes.
// It refuses a latitude outside -90..90, a fixed zone that is not a zone,
// and a point beyond maxGridDistance() from the meridian.
bool ll2utm(double longitude, double latitude, double &easting, double &northing,
            ZoneArray &zone);
// The same, and for a point it projects in a UTM zone (not polar) also
// transverseMercatorScale of the point in that zone, from what the
// projection works out anyway; 0 for a polar point.
bool ll2utm(double longitude, double latitude, double &easting, double &northing,
            ZoneArray &zone, double &scale);

// The Transverse Mercator arithmetic of ll2utm worked out ahead for many
// points, four at a time where the processor can: a pass reads a run of
// rows, prepares their points, then converts each with ll2utm as usual,
// which takes the prepared result where it was prepared for the same point
// on the same ellipsoid (bit for bit what it would compute itself) and
// computes it elsewhere. Preparing says nothing and changes no state.
struct PreparedPoint {
    double latitude = 0, dl = 0;  // the point as the projection takes it
    double x = 0, y = 0, scale = 0;
    double a = 0, b = 0;  // the ellipsoid
    bool ready = false;   // false: ll2utm computes the point itself
    bool reached = false;
};
// Prepares point i (longitude[i], latitude[i]) as ll2utm would project it
// with the zone state `zone` and the zone mode in force.
void prepareProjections(const double *longitude, const double *latitude, std::size_t count,
                        const ZoneArray &zone, PreparedPoint *out);
// ll2utm with `scale` optional, taking what `prepared` holds for the point.
bool ll2utm(double longitude, double latitude, double &easting, double &northing,
            ZoneArray &zone, double *scale, const PreparedPoint &prepared);

// utm2ll reads zone 0 as the polar grid and gives longitudes in [-180, 180).
bool utm2ll(double easting, double northing, double &longitude, double &latitude,
            const ZoneArray &zone);

// The same ahead of utm2ll: the inverse Transverse Mercator of many points.
struct PreparedInverse {
    double x = 0, y = 0;  // the point as the inverse takes it
    double latitude = 0, dl = 0;
    double a = 0, b = 0;  // the ellipsoid
    bool ready = false;   // false: utm2ll computes the point itself
    bool reached = false;
};
// Prepares point i as utm2ll(easting[i], northing[i], ..., zone[i]) takes it.
void prepareInverses(const double *easting, const double *northing, const ZoneArray *zone,
                     std::size_t count, PreparedInverse *out);
// utm2ll taking what `prepared` holds for the point.
bool utm2ll(double easting, double northing, double &longitude, double &latitude,
            const ZoneArray &zone, const PreparedInverse &prepared);

} // namespace Korvane
