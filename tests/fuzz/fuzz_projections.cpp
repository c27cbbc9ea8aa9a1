// The projections with any doubles and zone arrays: no undefined behaviour
// anywhere, finite results for points inside -90..90, -180..180.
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

    double x = 0, y = 0, lon = 0, lat = 0;
    Korvane::utm2ll(easting, northing, lon, lat, zone);
    if (error == 0 && std::fabs(easting) <= 1e8 && std::fabs(northing) <= 1e8)
        check(std::isfinite(lon) && std::isfinite(lat), "utm2ll: finite result");

    Korvane::ZoneArray projected = zone;
    Korvane::ll2utm(longitude, latitude, x, y, projected);
    if (inDomain) {
        check(std::isfinite(x) && std::isfinite(y), "ll2utm: finite result");
        // And back through the zone the point was given.
        error = 0;
        Korvane::get_lambda0(projected, lambda0, error);
        if (error == 0 && std::fabs(x) <= 1e8 && std::fabs(y) <= 1e8) {
            Korvane::utm2ll(x, y, lon, lat, projected);
            check(std::isfinite(lon) && std::isfinite(lat), "round trip: finite result");
        }
    }
    return 0;
}
