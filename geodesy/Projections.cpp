// Grid zones and the projections between geographic coordinates and UTM/UPS.
//
// The Transverse Mercator series are those of USGS Professional Paper 1395 as
// the program has always used them, with its own rounded constants (degrees
// per radian 57.2957795131, pi 3.1415926536): results must stay the ones users
// know, so the constants are not "improved". What is arranged for speed only
// changes the last bits: one sine/cosine pair per angle with the multiple
// angles from the double-angle identities, products in place of pow, the
// quantities that depend only on the axes computed once per ellipsoid, and in
// the polar grids short series for the e-th powers, atan in place of atan2 and
// no pass of the iteration whose only use would be to confirm the last one.
// tests/geodesy keeps the formulas written out plainly; the two agree to
// 1e-6 m and 1e-12 degrees.
#include "Korvane.h"
#include "Internal.h"

#include <bit>
#include <cmath>
#include <limits>

namespace Korvane {
namespace {

constexpr double kDegreesPerRadian = 57.2957795131;  // the forward divides by this
constexpr double kPi = 3.1415926536;                 // the inverse's pi
constexpr double kHalfPi = kPi / 2;
constexpr double kInverseDegrees = 180 / kPi;
// How far the inverse's pi/2 lies above the exact one; lets the polar inverse
// take sine and cosine of its conformal latitude from tan without a call.
constexpr double kHalfPiExcess = kHalfPi - 1.5707963267948966;

constexpr double kUtmScale = 0.9996;
constexpr double kUtmFalseEasting = 500000;
constexpr double kUtmSouthFalseNorthing = 10000000;
constexpr double kUpsScale = 0.994;
constexpr double kUpsFalseOrigin = 2000000;
constexpr double kPolarTolerance = 1e-14;  // radians
// The polar iteration settles in one or two passes; the cap only guards
// against inputs for which the differences never fall below the tolerance.
constexpr int kPolarMaxPasses = 64;
// A bound on the next difference below this lets the polar iteration stop early.
constexpr double kPolarConfirmed = 5e-15;

// Bound on e below which the polar short series are exact to the last bit;
// every datum of the table has e below 0.083.
constexpr double kSmallE = 0.1;

// Everything the projections derive from the axes alone. Derived in the
// order the formulas give, so a cached value is the value a fresh derivation
// would give; the cache is keyed on the exact bits of a and b.
struct Ellipsoid {
    bool valid = false;
    std::uint64_t aBits = 0, bBits = 0;
    double e2 = 0, e = 0, ep2 = 0;
    // forward Transverse Mercator: meridian distance
    double A0 = 0, A2 = 0, A4 = 0, A6 = 0;
    // inverse Transverse Mercator
    double muPerNorthing = 0;       // 1 / (0.9996 a A0)
    double fp2 = 0, fp4 = 0, fp6 = 0, fp8 = 0;  // footpoint series
    double inverseOneMinusE2 = 0;   // 1 / (1 - e2)
    double inverseAScaled = 0;      // 1 / (a 0.9996)
    // polar stereographic
    double rhoPerT = 0;             // 2 a 0.994 / sqrt((1+e)^(1+e) (1-e)^(1-e))
    double tPerRho = 0;
    double halfE = 0;
    double ch2 = 0, ch4 = 0, ch6 = 0, ch8 = 0;  // conformal to geodetic latitude
    double contraction = 0;  // e2 / (1 - e2): bound on the polar pass's derivative
    bool smallE = false;     // e small enough for the polar Taylor series
};

Ellipsoid derive(double a, double b)
{
    Ellipsoid el;
    el.valid = true;
    el.aBits = std::bit_cast<std::uint64_t>(a);
    el.bBits = std::bit_cast<std::uint64_t>(b);

    const double f = 1 - b / a;
    const double e2 = 2 * f - f * f;
    const double e = std::sqrt(e2);
    const double e4 = e2 * e2;
    const double e6 = e2 * e4;
    const double e8 = e4 * e4;
    el.e2 = e2;
    el.e = e;
    el.ep2 = e2 / (1 - e2);

    el.A0 = 1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256;
    el.A2 = 3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024;
    el.A4 = 15 * e4 / 256 + 45 * e6 / 1024;
    el.A6 = 35 * e6 / 3072;

    el.muPerNorthing = 1 / (kUtmScale * (a * el.A0));
    const double r = std::sqrt(1 - e2);
    const double e1 = (1 - r) / (1 + r);
    const double e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_2 * e1_2;
    el.fp2 = 3 * e1 / 2 - 27 * e1_3 / 32;
    el.fp4 = 21 * e1_2 / 16 - 55 * e1_4 / 32;
    el.fp6 = 151 * e1_3 / 96;
    el.fp8 = 1097 * e1_4 / 512;
    el.inverseOneMinusE2 = 1 / (1 - e2);
    el.inverseAScaled = 1 / (a * kUtmScale);

    const double k = std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e));
    el.rhoPerT = 2 * a * kUpsScale / k;
    el.tPerRho = k / (2 * a * kUpsScale);
    el.halfE = e / 2;
    el.ch2 = e2 / 2 + 5 * e4 / 24 + e6 / 12 + 13 * e8 / 360;
    el.ch4 = 7 * e4 / 48 + 29 * e6 / 240 + 811 * e8 / 11520;
    el.ch6 = 7 * e6 / 120 + 81 * e8 / 1120;
    el.ch8 = 4279 * e8 / 161280;
    el.contraction = e2 / (1 - e2);
    el.smallE = e <= kSmallE;
    return el;
}

// Per thread so that a conversion on another thread (a test, a benchmark)
// can never see a half-written entry.
constinit thread_local Ellipsoid cachedEllipsoid;

[[gnu::noinline]] void refreshEllipsoid()
{
    cachedEllipsoid = derive(a, b);
}

inline const Ellipsoid &currentEllipsoid()
{
    const Ellipsoid &cache = cachedEllipsoid;
    if (!cache.valid || cache.aBits != std::bit_cast<std::uint64_t>(a)
        || cache.bBits != std::bit_cast<std::uint64_t>(b)) [[unlikely]]
        refreshEllipsoid();
    return cachedEllipsoid;
}

// Southern edge of a band in degrees. In double so that no band index a caller
// can put into a zone array overflows.
double bandSouthEdge(std::int64_t band)
{
    return 8 * static_cast<double>(band) - 80;
}

// sin and cos of 2x, 4x, 6x and 8x from sin x and cos x.
struct MultipleAngles {
    double s2, s4, s6, s8;
};
MultipleAngles multipleAngles(double s, double c)
{
    const double s2 = 2 * s * c, c2 = (c - s) * (c + s);
    const double s4 = 2 * s2 * c2, c4 = (c2 - s2) * (c2 + s2);
    return {s2, s4, s4 * c2 + c4 * s2, 2 * s4 * c4};
}

// ((1 + x) / (1 - x))^p, the power of the polar formulas, with x = +-e sin phi
// and p = e or e/2. While e <= 0.1 it is exp(2p atanh x) with both functions
// as Taylor polynomials, evaluated in Estrin's scheme so the chain is short:
// |x| <= 0.1 and |2p atanh x| <= 0.021 leave dropped terms below 1e-17 of the
// result, which agrees with pow to a few units in the last place.
inline double ratioPower(const Ellipsoid &el, double x, double p)
{
    if (!el.smallE) [[unlikely]]
        return std::pow((1 + x) / (1 - x), p);
    const double z = x * x, z2 = z * z, z4 = z2 * z2;
    const double atanhOverX = (1 + z * (1.0 / 3)) + z2 * (1.0 / 5 + z * (1.0 / 7))
        + z4 * ((1.0 / 9 + z * (1.0 / 11)) + z2 * (1.0 / 13 + z * (1.0 / 15)));
    const double y = 2 * p * x * atanhOverX;
    const double y2 = y * y, y4 = y2 * y2;
    return (1 + y) + y2 * (1.0 / 2 + y * (1.0 / 6))
        + y4 * ((1.0 / 24 + y * (1.0 / 120)) + y2 * (1.0 / 720 + y * (1.0 / 5040)));
}

// Polar stereographic factor t of a latitude phi (radians) in the hemisphere
// of the pole.
double polarT(const Ellipsoid &el, double phi)
{
    const double s = std::sin(phi);
    return std::sqrt((1 - s) / (1 + s) * ratioPower(el, el.e * s, el.e));
}

// atan2 through atan of the smaller ratio and the quadrant: the same angle
// to a few units in the last place, at a good part of atan2's cost. Zeros,
// infinities and NaN take atan2 itself.
inline double quadrantAtan(double y, double x)
{
    const double ax = std::fabs(x), ay = std::fabs(y);
    if (!(ax + ay < std::numeric_limits<double>::infinity()) || (ax == 0 && ay == 0))
        [[unlikely]]
        return std::atan2(y, x);
    constexpr double pi = 3.141592653589793;  // atan2's own pi
    const bool steep = ay > ax;
    const double r = std::atan(steep ? x / y : y / x);
    if (steep)
        return std::copysign(pi / 2, y) - r;
    return x < 0 ? r + std::copysign(pi, y) : r;
}

// Sine and cosine of pi/2 - 2 atan u with the inverse's pi, without calling
// them: sine and cosine of 2 atan u are rational in u (in 1/u beyond 1, so no
// huge u overflows into NaN), and the inverse's pi/2 exceeds the exact one by
// a few 1e-12, a rotation small enough for its first-order terms.
struct SinCos {
    double s, c;
};
inline SinCos sinCosHalfPiMinusTwoAtan(double u)
{
    const bool large = u > 1;
    const double v = large ? 1 / u : u;
    const double q = 1 / (1 + v * v);
    const double sin2 = 2 * v * q;
    const double cos2 = large ? (v * v - 1) * q : (1 - v * v) * q;
    return {cos2 + kHalfPiExcess * sin2, sin2 - kHalfPiExcess * cos2};
}

// Geodetic latitude (radians, unsigned) of the polar factor t: a series start
// from the conformal latitude chi and then the fixed-point iteration
// phi = g(phi), as long as successive values differ by more than the
// tolerance. The result is the second-to-last value; a NaN difference ends the
// loop at once.
//
// Each pass needs the sine of the last value: it comes from the same rational
// forms as chi's, and for the start from the small series correction d, whose
// sine and cosine are short Taylor series (|d| < 0.005 while e <= 0.1).
//
// |g'| <= e2 / (1 - e2) everywhere, so after a pass the next difference is at
// most that times this one. The series start is good to about 1e-13, so after
// the first pass the bound is far below the tolerance: the second pass could
// only confirm, and its value would be dropped anyway. It is skipped when the
// bound leaves room for the rounding of the differences (about 1e-15).
double polarLatitude(const Ellipsoid &el, double t)
{
    const double chi = kHalfPi - 2 * std::atan(t);
    const SinCos sc = sinCosHalfPiMinusTwoAtan(t);
    const MultipleAngles m = multipleAngles(sc.s, sc.c);
    const double d = el.ch2 * m.s2 + el.ch4 * m.s4 + el.ch6 * m.s6 + el.ch8 * m.s8;
    double phi = chi + d;
    double sinPhi;
    if (el.smallE) [[likely]] {
        const double d2 = d * d;
        const double sinD = d * (1 - d2 / 6 * (1 - d2 / 20 * (1 - d2 / 42)));
        const double cosD = 1 - d2 / 2 * (1 - d2 / 12 * (1 - d2 / 30));
        sinPhi = sc.s * cosD + sc.c * sinD;
    } else {
        sinPhi = std::sin(phi);
    }

    double previous = 0;
    for (int pass = 0; std::fabs(previous - phi) > kPolarTolerance && pass < kPolarMaxPasses;
         ++pass) {
        previous = phi;
        const double u = t * ratioPower(el, -el.e * sinPhi, el.halfE);
        phi = kHalfPi - 2 * std::atan(u);
        sinPhi = sinCosHalfPiMinusTwoAtan(u).s;
        const double step = std::fabs(previous - phi);
        if (step > kPolarTolerance && step * el.contraction < kPolarConfirmed
            && pass + 1 < kPolarMaxPasses)
            return phi;  // the next pass would end the loop with this value
    }
    return previous;
}

// Central meridian of a zone number, radians. In double so that any integer
// a caller put into a zone array gives a number, never an overflow.
inline double zoneMeridianOf(std::int64_t number)
{
    return ((static_cast<double>(number) - 1) * 6 - 180 + 3) / kDegreesPerRadian;
}

// The zone number of a point: the 6-degree column, except where official UTM
// widens a zone (32V in southwest Norway, 31X/33X/35X/37X over Svalbard).
inline std::int64_t variableZone(double longitude, double latitude)
{
    if (latitude >= 56 && latitude < 64 && longitude >= 3 && longitude < 12)
        return 32;
    if (latitude >= 72 && latitude <= 84 && longitude >= 0 && longitude < 42)
        return longitude < 9 ? 31 : longitude < 21 ? 33 : longitude < 33 ? 35 : 37;
    // A boundary meridian belongs to the zone east of it; 180 gives 61.
    return detail::truncate((longitude + 180) / 6 + 1);
}

// get_grid_zone and get_lambda0, inlined into the projections.
[[gnu::always_inline]] inline void gridZone(double longitude, double latitude, ZoneArray &zone,
                                            double &lambda0)
{
    std::int64_t band = detail::truncate((latitude + 80) * 0.125);
    // Just below the equator latitude + 80 rounds to 80: the band must still
    // be a southern one, as the northing and the zone sign are.
    if (latitude < 0 && band > 9)
        band = 9;
    zone[2] = band;
    // A fixed zone is the user's choice: no exception overrides it.
    if (!FixedUTMZone)
        zone[1] = variableZone(longitude, latitude);
    lambda0 = latitude < -80 || latitude > 84 ? 0 : zoneMeridianOf(zone[1]);
}

[[gnu::always_inline]] inline void zoneMeridian(const ZoneArray &zone, double &lambda0,
                                                std::int64_t &error)
{
    const std::int64_t signedNumber = zone[1];
    // The sign only tells the hemisphere. The range is checked on the signed
    // value, so no zone (the most negative integer included) is ever negated.
    if (signedNumber == 0 || signedNumber < -61 || signedNumber > 61) {
        detail::report("Invalid grid zone format");
        error = -1;
        return;
    }
    const double south = bandSouthEdge(zone[2]);
    lambda0 = south < -80 || south > 84
        ? 0
        : zoneMeridianOf(signedNumber < 0 ? -signedNumber : signedNumber);
    error = 0;
}

} // namespace

void get_grid_zone(double longitude, double latitude, ZoneArray &zone, double &lambda0)
{
    gridZone(longitude, latitude, zone, lambda0);
}

void get_lambda0(const ZoneArray &zone, double &lambda0, std::int64_t &error)
{
    zoneMeridian(zone, lambda0, error);
}

bool ll2utm(double longitude, double latitude, double &easting, double &northing,
            ZoneArray &zone)
{
    const Ellipsoid &el = currentEllipsoid();
    // Divided, not multiplied by the reciprocal: near the poles the polar
    // formula turns one unit in the last place of phi into micrometres.
    const double phi = latitude / kDegreesPerRadian;
    const double lambda = longitude / kDegreesPerRadian;
    double lambda0 = 0;
    gridZone(longitude, latitude, zone, lambda0);

    if (latitude > 84 || latitude < -80) {
        // South: the north formulas on the mirrored point; the two sign flips
        // of the longitude difference cancel in the easting.
        const bool north = latitude > 84;
        const double rho = el.rhoPerT * polarT(el, north ? phi : -phi);
        const double dl = lambda - lambda0;
        const double s = std::sin(dl), c = std::cos(dl);
        easting = kUpsFalseOrigin + rho * s;
        northing = north ? kUpsFalseOrigin - rho * c : kUpsFalseOrigin + rho * c;
        return true;
    }

    const double s = std::sin(phi), c = std::cos(phi);
    const MultipleAngles m = multipleAngles(s, c);
    const double M = a * (el.A0 * phi - el.A2 * m.s2 + el.A4 * m.s4 - el.A6 * m.s6);
    const double tanPhi = s / c;
    const double T = tanPhi * tanPhi;
    const double C = el.ep2 * c * c;
    const double N = a / std::sqrt(1 - el.e2 * s * s);
    const double A = (lambda - lambda0) * c;
    const double A2 = A * A;

    const double x = kUtmScale * N
        * (A + (1 - T + C) * A * A2 / 6
           + (5 - 18 * T + T * T + 72 * C - 58 * el.ep2) * A * A2 * A2 / 120);
    const double y = kUtmScale
        * (M + N * tanPhi
                   * (A2 / 2 + (5 - T + 9 * C + 4 * C * C) * A2 * A2 / 24
                      + (61 - 58 * T + T * T + 600 * C - 330 * el.ep2) * A2 * A2 * A2 / 720));
    easting = x + kUtmFalseEasting;
    // The hemisphere is the latitude's sign in degrees, the test the band and
    // the zone sign use: y would lose it where the radians underflow to -0.
    northing = latitude < 0 ? y + kUtmSouthFalseNorthing : y + 0.0;
    return true;
}

bool utm2ll(double easting, double northing, double &longitude, double &latitude,
            const ZoneArray &zone)
{
    const Ellipsoid &el = currentEllipsoid();
    double lambda0 = 0;
    std::int64_t error = 0;
    zoneMeridian(zone, lambda0, error);
    if (error != 0) {
        detail::report("Unable to translate UTM to LL");
        return false;
    }
    const double south = bandSouthEdge(zone[2]);

    if (south > 84 || south < -80) {
        const bool north = south > 84;
        // The south pole is read as the north pole of the point turned half way.
        double x = easting - kUpsFalseOrigin;
        double y = northing - kUpsFalseOrigin;
        if (!north) {
            x = -x;
            y = -y;
        }
        const double rho = std::sqrt(x * x + y * y);
        const double phi = polarLatitude(el, rho * el.tPerRho);
        const double turn = quadrantAtan(x, -y);
        latitude = (north ? phi : -phi) * kInverseDegrees;
        longitude = (north ? turn + lambda0 : lambda0 - turn) * kInverseDegrees;
        return true;
    }

    const double x = easting - kUtmFalseEasting;
    const double y = south < 0 ? northing - kUtmSouthFalseNorthing : northing;
    // Footpoint latitude: the latitude whose meridian distance is the northing.
    const double mu = y * el.muPerNorthing;
    const MultipleAngles m = multipleAngles(std::sin(mu), std::cos(mu));
    const double phi1 = mu + el.fp2 * m.s2 + el.fp4 * m.s4 + el.fp6 * m.s6 + el.fp8 * m.s8;

    const double s1 = std::sin(phi1), c1 = std::cos(phi1);
    const double secPhi1 = 1 / c1;
    const double tanPhi1 = s1 * secPhi1;
    const double T1 = tanPhi1 * tanPhi1;
    const double C1 = el.ep2 * c1 * c1;
    const double w = 1 - el.e2 * s1 * s1;
    // D = x / (0.9996 N1) with N1 = a / sqrt(w); N1 / R1 = w / (1 - e2).
    const double D = x * std::sqrt(w) * el.inverseAScaled;
    const double D2 = D * D;

    const double phi = phi1
        - tanPhi1 * w * el.inverseOneMinusE2
              * (D2 / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * el.ep2) * D2 * D2 / 24
                 + (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * el.ep2 - 3 * C1 * C1)
                       * D2 * D2 * D2 / 720);
    const double lambda = lambda0
        + (D - (1 + 2 * T1 + C1) * D * D2 / 6
           + (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * el.ep2 + 24 * T1 * T1) * D * D2 * D2 / 120)
              * secPhi1;
    latitude = phi * kInverseDegrees;
    longitude = lambda * kInverseDegrees;
    return true;
}

} // namespace Korvane
