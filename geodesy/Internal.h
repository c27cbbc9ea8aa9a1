// Helpers shared by the files of the conversion core; not part of its interface.
#pragma once

#include <cstdint>
#include <limits>

namespace Korvane::detail {

// The one truncation rule of the program, inline so the projections pay no call
// for it. A double-to-integer cast is undefined for NaN and for values outside
// the range, so those are settled before the cast.
inline std::int64_t truncate(double value) noexcept
{
    constexpr double two63 = 9223372036854775808.0;  // 2^63, exact in a double
    if (value != value)
        return 0;
    if (value >= two63)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -two63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);  // -2^63 itself fits
}

// Hands a text to the installed message handler.
void report(const char *text);

inline constexpr double kUtmScale = 0.9996;
// Farthest the series are taken from the meridian, in the units of eta
// (distance / (0.9996 A), A the rectifying radius). Measured against the
// exact mapping on the five ellipsoids at every latitude: the forward error
// stays below 0.91 mm up to here (1 um out to eta 1.1, 10 nm within 35
// degrees of the meridian) and doubles with every 0.05 beyond it.
inline constexpr double kMaxEta = 1.6;

// What the Transverse Mercator of four points at once needs of an ellipsoid
// whose e is at most 0.1 (the short series of the power hold there).
struct SeriesTerms {
    double e = 0, halfE = 0, e2 = 0, e2m = 0;  // e2m = 1 - e2
    double scaledRectifying = 0;  // 0.9996 A
    double alpha[7] = {}, beta[7] = {};  // [1] to [6]
};
struct FourPoints {
    double x[4], y[4];  // metres, scaled by 0.9996, no false origin
    double scale[4];    // the sphere's point scale
    int reached = 0;    // bit i: point i lies within the series' reach
};
struct FourInverses {
    double latitude[4], dl[4];  // degrees
    int reached = 0;            // bit i: point i lies within the series' reach
};
// Whether this processor runs transverseMercator4 (AVX2 and FMA), and the
// projections take it.
bool hasFourLanes() noexcept;
// For the tests: false has every point take the one-point arithmetic, as on
// a processor without AVX2.
void allowFourLanes(bool allowed) noexcept;
// The Transverse Mercator of four latitudes and longitude differences from
// the meridian, degrees, dl in (-180, 180]. Each point's result depends on
// that point alone, whatever the other lanes hold.
void transverseMercator4(const SeriesTerms &terms, const double *latitude, const double *dl,
                         FourPoints &out) noexcept;
// The inverse of four x and y (metres, scaled, no false origin).
void inverseTransverseMercator4(const SeriesTerms &terms, const double *x, const double *y,
                                FourInverses &out) noexcept;

} // namespace Korvane::detail
