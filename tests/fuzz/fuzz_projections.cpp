// The projections with any doubles and zone arrays: no undefined behaviour
// anywhere; every call either computes a finite point or refuses and writes
// nothing.
#include "Korvane.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

// Any bit pattern (NaN and infinities too), or a value inside [low, high].
double anyDouble(FuzzedDataProvider &in, double low, double high)
{
    if (in.ConsumeBool())
        return std::bit_cast<double>(in.ConsumeIntegral<std::uint64_t>());
    return in.ConsumeFloatingPointInRange(low, high);
}

std::int64_t anyZoneNumber(FuzzedDataProvider &in)
{
    if (in.ConsumeBool())
        return in.ConsumeIntegral<std::int64_t>();
    return in.ConsumeIntegralInRange<std::int64_t>(-62, 62);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    Korvane::selectDatum(in.ConsumeIntegralInRange(0, 4));
    Korvane::FixedUTMZone = in.ConsumeBool();
    Korvane::ZoneArray zone{in.ConsumeIntegral<std::int64_t>(), anyZoneNumber(in),
                            in.ConsumeBool() ? in.ConsumeIntegral<std::int64_t>()
                                             : in.ConsumeIntegralInRange<std::int64_t>(-2, 22)};
    const double longitude = anyDouble(in, -180, 180);
    const double latitude = anyDouble(in, -90, 90);
    // Well beyond any grid coordinate, yet small enough that the series stay finite.
    const double easting = anyDouble(in, -1e8, 1e8);
    const double northing = anyDouble(in, -1e8, 1e8);
    const bool inDomain = std::fabs(longitude) <= 180 && std::fabs(latitude) <= 90;

    Korvane::ZoneArray given = zone;
    double lambda0 = 0;
    Korvane::get_grid_zone(longitude, latitude, given, lambda0);
    if (inDomain)
        check(std::isfinite(lambda0), "get_grid_zone: finite meridian");

    std::int64_t error = 0;
    lambda0 = 0;
    Korvane::get_lambda0(zone, lambda0, error);
    check(error == 0 || error == -1, "get_lambda0: error code");
    if (error == 0)
        check(std::isfinite(lambda0), "get_lambda0: finite meridian");

    // A computed point is a point on the globe; a refused one writes nothing.
    constexpr double unwritten = -12345.5;
    double lon = unwritten, lat = unwritten;
    if (Korvane::utm2ll(easting, northing, lon, lat, zone)) {
        check(error == 0, "utm2ll: only valid zones convert");
        check(std::isfinite(lon) && std::isfinite(lat), "utm2ll: finite result");
        check(lon >= -180 && lon < 180 && std::fabs(lat) <= 90, "utm2ll: on the globe");
    } else {
        check(lon == unwritten && lat == unwritten, "utm2ll: refused writes nothing");
    }

    Korvane::ZoneArray projected = zone;
    double x = unwritten, y = unwritten;
    if (Korvane::ll2utm(longitude, latitude, x, y, projected)) {
        check(std::isfinite(longitude) && std::fabs(latitude) <= 90, "ll2utm: only points project");
        check(std::isfinite(x) && std::isfinite(y), "ll2utm: finite result");
        // Within the reach of the series, or in the polar grid.
        check(std::fabs(x - 500000) <= Korvane::maxGridDistance() || Korvane::inPolarGrid(latitude),
              "ll2utm: within reach");
        // And back through the zone the point was given: what is projected
        // converts back.
        lon = lat = unwritten;
        const bool back = Korvane::utm2ll(x, y, lon, lat, projected);
        if (projected[1] == 0 || !Korvane::FixedUTMZone)
            check(back, "round trip: converts back");
        if (back)
            check(std::isfinite(lon) && std::isfinite(lat), "round trip: finite result");
    } else {
        check(x == unwritten && y == unwritten, "ll2utm: refused writes nothing");
    }

    // The same points prepared in a run beside others give the same bits as
    // alone, both ways.
    const auto same = [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    };
    const double longitudes[3] = {anyDouble(in, -180, 180), longitude, anyDouble(in, -180, 180)};
    const double latitudes[3] = {anyDouble(in, -90, 90), latitude, anyDouble(in, -90, 90)};
    Korvane::PreparedPoint points[3];
    Korvane::prepareProjections(longitudes, latitudes, 3, zone, points);
    Korvane::ZoneArray inRun = zone;
    double px = unwritten, py = unwritten;
    const bool projectedInRun =
        Korvane::ll2utm(longitude, latitude, px, py, inRun, nullptr, points[1]);
    projected = zone;
    x = y = unwritten;
    check(Korvane::ll2utm(longitude, latitude, x, y, projected) == projectedInRun
              && same(x, px) && same(y, py) && projected == inRun,
          "prepared: ll2utm the same");
    const double eastings[2] = {easting, anyDouble(in, -1e8, 1e8)};
    const double northings[2] = {northing, anyDouble(in, -1e8, 1e8)};
    const Korvane::ZoneArray zones[2] = {zone, zone};
    Korvane::PreparedInverse inverses[2];
    Korvane::prepareInverses(eastings, northings, zones, 2, inverses);
    double plon = unwritten, plat = unwritten;
    const bool convertedInRun = Korvane::utm2ll(easting, northing, plon, plat, zone, inverses[0]);
    lon = lat = unwritten;
    check(Korvane::utm2ll(easting, northing, lon, lat, zone) == convertedInRun && same(lon, plon)
              && same(lat, plat),
          "prepared: utm2ll the same");
    return 0;
}
