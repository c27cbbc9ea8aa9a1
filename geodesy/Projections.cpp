// Grid zones and the projections between geographic coordinates and UTM/UPS.
//
// Transverse Mercator: Krueger's series to sixth order in the third
// flattening n, in the form of Karney (2011), "Transverse Mercator with an
// accuracy of a few nanometers", J. Geodesy 85 (2011) 475-485:
// geodetic latitude -> conformal latitude -> spherical Transverse Mercator
// (xi', eta') -> the ellipsoid's (xi, eta) through the series
// xi + i eta = zeta' + sum alpha_j sin(2j zeta'), and back with beta_j and a
// Newton iteration for the latitude. Both sums are taken by Clenshaw's
// recurrence in complex arithmetic. The truncated series grow with the
// distance from the meridian (the neglected terms like cosh(14 eta)), so a
// point is projected only while it stays within 1 mm of the exact mapping:
// |eta| <= kMaxEta, about 10,180 km of easting either side of the meridian
// (67 degrees of longitude on the equator, more towards the poles).
//
// Where the processor has AVX2 the Transverse Mercator arithmetic runs in
// FourLanes.cpp, four points at once, for every point: a pass prepares its
// rows four at a time (prepareProjections, prepareInverses), a point alone
// fills the other lanes with itself.
//
// Polar stereographic: Snyder's formulas, with short series where they are
// exact to the last bit.
//
// Angles are taken in degrees to the last step, so that longitudes can be
// reduced exactly, and turned into radians with the exact pi.
#include "Korvane.h"
#include "Internal.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Korvane {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = kPi / 2;
constexpr double kRadiansPerDegree = kPi / 180;
constexpr double kDegreesPerRadian = 180 / kPi;

using detail::kMaxEta;
using detail::kUtmScale;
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

// Bound on e below which the short series of the power ((1+x)/(1-x))^p are
// exact to the last bit; every datum of the table has e below 0.083.
constexpr double kSmallE = 0.1;

// A northing beyond the opposite equator (|xi| > pi) names no point the
// forward mapping gives.
constexpr double kMaxXi = kPi * (1 + 1e-15);

// Everything the projections derive from the axes alone, computed once per
// ellipsoid; the cache is keyed on the exact bits of a and b.
struct Ellipsoid {
    bool valid = false;
    std::uint64_t aBits = 0, bBits = 0;
    double e2 = 0, e = 0, e2m = 0;  // e2m = 1 - e2
    // Transverse Mercator
    double scaledRectifying = 0;    // 0.9996 A
    double alpha[7] = {}, beta[7] = {};  // [1] to [6]
    // polar stereographic
    double rhoPerT = 0;             // 2 a 0.994 / sqrt((1+e)^(1+e) (1-e)^(1-e))
    double tPerRho = 0;
    double halfE = 0;
    double ch2 = 0, ch4 = 0, ch6 = 0, ch8 = 0;  // conformal to geodetic latitude
    double contraction = 0;  // e2 / (1 - e2): bound on the polar pass's derivative
    bool smallE = false;     // e small enough for the short power series
    detail::SeriesTerms series;  // for four points at once
};

// A polynomial in n with coefficients from the highest power down to n^1.
template<std::size_t N>
constexpr double powerSeries(double n, const double (&c)[N])
{
    double sum = 0;
    for (double coefficient : c)
        sum = (sum + coefficient) * n;
    return sum;
}

Ellipsoid derive(double a, double b)
{
    Ellipsoid el;
    el.valid = true;
    el.aBits = std::bit_cast<std::uint64_t>(a);
    el.bBits = std::bit_cast<std::uint64_t>(b);

    // (a - b) is exact, so f keeps every bit that a and b define.
    const double f = (a - b) / a;
    const double e2 = f * (2 - f);
    const double e = std::sqrt(e2);
    el.e2 = e2;
    el.e = e;
    el.e2m = 1 - e2;

    // Third flattening, rectifying radius A and Krueger's coefficients alpha
    // (forward) and beta (inverse), each to n^6 (Karney 2011).
    const double n = f / (2 - f);
    const double n2 = n * n;
    const double A = a / (1 + n) * (1 + n2 * (1.0 / 4 + n2 * (1.0 / 64 + n2 / 256)));
    el.scaledRectifying = kUtmScale * A;
    el.alpha[1] = powerSeries(n, {7891.0 / 37800, -127.0 / 288, 41.0 / 180, 5.0 / 16, -2.0 / 3, 1.0 / 2});
    el.alpha[2] = powerSeries(n, {-1983433.0 / 1935360, 281.0 / 630, 557.0 / 1440, -3.0 / 5, 13.0 / 48, 0.0}) ;
    el.alpha[3] = powerSeries(n, {167603.0 / 181440, 15061.0 / 26880, -103.0 / 140, 61.0 / 240, 0.0, 0.0});
    el.alpha[4] = powerSeries(n, {6601661.0 / 7257600, -179.0 / 168, 49561.0 / 161280, 0.0, 0.0, 0.0});
    el.alpha[5] = powerSeries(n, {-3418889.0 / 1995840, 34729.0 / 80640, 0.0, 0.0, 0.0, 0.0});
    el.alpha[6] = powerSeries(n, {212378941.0 / 319334400, 0.0, 0.0, 0.0, 0.0, 0.0});
    el.beta[1] = powerSeries(n, {96199.0 / 604800, -81.0 / 512, -1.0 / 360, 37.0 / 96, -2.0 / 3, 1.0 / 2});
    el.beta[2] = powerSeries(n, {-1118711.0 / 3870720, 46.0 / 105, -437.0 / 1440, 1.0 / 15, 1.0 / 48, 0.0});
    el.beta[3] = powerSeries(n, {5569.0 / 90720, -209.0 / 4480, -37.0 / 840, 17.0 / 480, 0.0, 0.0});
    el.beta[4] = powerSeries(n, {-830251.0 / 7257600, -11.0 / 504, 4397.0 / 161280, 0.0, 0.0, 0.0});
    el.beta[5] = powerSeries(n, {-108847.0 / 3991680, 4583.0 / 161280, 0.0, 0.0, 0.0, 0.0});
    el.beta[6] = powerSeries(n, {20648693.0 / 638668800, 0.0, 0.0, 0.0, 0.0, 0.0});

    const double e4 = e2 * e2;
    const double e6 = e2 * e4;
    const double e8 = e4 * e4;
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
    el.series.e = e;
    el.series.halfE = e / 2;
    el.series.e2 = e2;
    el.series.e2m = el.e2m;
    el.series.scaledRectifying = el.scaledRectifying;
    for (int j = 1; j <= 6; ++j) {
        el.series.alpha[j] = el.alpha[j];
        el.series.beta[j] = el.beta[j];
    }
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
    // (1 - s) / (1 + s) as (cos phi / (1 + s))^2: 1 - s cancels near the
    // pole, where it would cost micrometres.
    const double s = std::sin(phi), c = std::cos(phi);
    return c / (1 + s) * std::sqrt(ratioPower(el, el.e * s, el.e));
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

// Sine and cosine of pi/2 - 2 atan u without calling them: they are the
// cosine and sine of 2 atan u, rational in u (in 1/u beyond 1, so that no
// huge u overflows into NaN).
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
    return {cos2, sin2};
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

// sum_{j=1..6} c_j sin(j w) for complex w = 2 zeta, by Clenshaw's recurrence
// b_j = c_j + 2 cos(w) b_{j+1} - b_{j+2}, sum = sin(w) b_1; sin and cos of w
// are given through sin/cos 2xi and sinh/cosh 2eta.
struct Complex {
    double re, im;
};
inline Complex clenshawSin(const double (&c)[7], double s2, double c2, double sh2, double ch2)
{
    // cos w = c2 ch2 - i s2 sh2; sin w = s2 ch2 + i c2 sh2.
    const double ar = 2 * c2 * ch2, ai = -2 * s2 * sh2;
    double y0r = 0, y0i = 0, y1r = 0, y1i = 0;
    for (int j = 6; j >= 1; --j) {
        const double r = ar * y0r - ai * y0i - y1r + c[j];
        const double i = ar * y0i + ai * y0r - y1i;
        y1r = y0r;
        y1i = y0i;
        y0r = r;
        y0i = i;
    }
    const double sr = s2 * ch2, si = c2 * sh2;
    return {sr * y0r - si * y0i, sr * y0i + si * y0r};
}

// The sphere's point scale where cos(latitude) sin(dl) is b.
inline double sphericalScale(double b)
{
    return kUtmScale / std::sqrt(1 - b * b);
}

// Whether the four-lane arithmetic serves this ellipsoid. Where it does,
// every point takes it, one alone too, so that a point typed into a cell
// and the same point in a pass over many rows give the same bits.
inline bool fourLanes(const Ellipsoid &el)
{
    return el.smallE && detail::hasFourLanes();
}

// Transverse Mercator of a latitude and a longitude difference dl in
// (-180, 180], degrees; x and y in metres, scaled by 0.9996, no false
// origin. False where the series would leave the millimetre. `scale`, when
// given, gets sphericalScale of the point.
bool transverseMercator(const Ellipsoid &el, double latitude, double dl, double &x, double &y,
                        double *scale = nullptr)
{
    if (fourLanes(el)) {
        const double latitudes[4] = {latitude, latitude, latitude, latitude};
        const double dls[4] = {dl, dl, dl, dl};
        detail::FourPoints out;
        detail::transverseMercator4(el.series, latitudes, dls, out);
        if (scale)
            *scale = out.scale[0];
        if (!(out.reached & 1))
            return false;
        x = out.x[0];
        y = out.y[0];
        return true;
    }
    const double phi = latitude * kRadiansPerDegree;
    const double lam = dl * kRadiansPerDegree;
    const double s = std::sin(phi), c = std::cos(phi);
    const double sl = std::sin(lam), cl = std::cos(lam);
    // Conformal latitude: tan chi = tau sqrt(1 + sigma^2) - sigma sqrt(1 + tau^2)
    // with sigma = sinh(e atanh(e sin phi)), all times cos phi so the pole
    // stays finite.
    const double r = ratioPower(el, el.e * s, el.halfE);  // exp(e atanh(e sin phi))
    const double rInv = 1 / r;
    const double tc = s * (0.5 * (r + rInv)) - 0.5 * (r - rInv);
    // Spherical Transverse Mercator: tan xi' = tan chi / cos l,
    // sinh eta' = sin l / sqrt(tan^2 chi + cos^2 l).
    const double ccl = c * cl, csl = c * sl;
    if (scale)
        *scale = sphericalScale(csl);
    const double q = std::sqrt(tc * tc + ccl * ccl);
    const double sinhEta = csl / q;
    const double coshEta = std::sqrt(tc * tc + c * c) / q;
    // asinh through the cosh at hand: log1p(|s| + s^2 / (1 + cosh)) has no
    // cancellation, and saves asinh its own square root.
    const double ash = std::fabs(sinhEta);
    const double etaP = std::copysign(std::log1p(ash + ash * (ash / (1 + coshEta))), sinhEta);
    // Near the singular points of the mapping (on the equator 90 degrees
    // from the meridian) eta' runs off; nothing there is within reach.
    if (!(std::fabs(etaP) <= kMaxEta + 0.01))
        return false;
    const double xiP = quadrantAtan(tc, ccl);
    const double sinXi = tc / q, cosXi = ccl / q;
    const double s2 = 2 * sinXi * cosXi, c2 = (cosXi - sinXi) * (cosXi + sinXi);
    const double sh2 = 2 * sinhEta * coshEta, ch2 = coshEta * coshEta + sinhEta * sinhEta;
    const Complex sum = clenshawSin(el.alpha, s2, c2, sh2, ch2);
    const double eta = etaP + sum.im;
    if (!(std::fabs(eta) <= kMaxEta))
        return false;
    x = el.scaledRectifying * eta;
    y = el.scaledRectifying * (xiP + sum.re);
    return true;
}

// tan chi of tan phi: the conformal latitude (Karney 2011).
inline double conformalTan(const Ellipsoid &el, double tau)
{
    const double secant = std::sqrt(1 + tau * tau);
    const double r = ratioPower(el, el.e * tau / secant, el.halfE);
    const double rInv = 1 / r;
    return tau * (0.5 * (r + rInv)) - secant * (0.5 * (r - rInv));
}

// The inverse: x and y in metres (scaled, no false origin) to a latitude and
// a longitude difference in degrees. False outside the series' reach.
bool inverseTransverseMercator(const Ellipsoid &el, double x, double y, double &latitude,
                               double &dl)
{
    if (fourLanes(el)) {
        const double xs[4] = {x, x, x, x}, ys[4] = {y, y, y, y};
        detail::FourInverses out;
        detail::inverseTransverseMercator4(el.series, xs, ys, out);
        if (!(out.reached & 1))
            return false;
        latitude = out.latitude[0];
        dl = out.dl[0];
        return true;
    }
    const double xi = y / el.scaledRectifying;
    const double eta = x / el.scaledRectifying;
    if (!(std::fabs(eta) <= kMaxEta) || !(std::fabs(xi) <= kMaxXi))
        return false;
    // sin/cos xi and sinh/cosh eta once; the double angles and xi', eta'
    // (a small correction d away) follow from them through the addition
    // theorems, with sin, cos, sinh and cosh of d as short series (|d| < 0.02
    // within kMaxEta, where the dropped terms are below 1e-22).
    const double sx = std::sin(xi), cx = std::cos(xi);
    const double ex = std::exp(eta), exInv = 1 / ex;
    const double she = 0.5 * (ex - exInv), che = 0.5 * (ex + exInv);
    const double s2 = 2 * sx * cx, c2 = (cx - sx) * (cx + sx);
    const double sh2 = 2 * she * che, ch2 = che * che + she * she;
    const Complex sum = clenshawSin(el.beta, s2, c2, sh2, ch2);
    const double dx = sum.re, dy = sum.im;
    const double dx2 = dx * dx, dy2 = dy * dy;
    const double sinD = dx * (1 - dx2 / 6 * (1 - dx2 / 20 * (1 - dx2 / 42)));
    const double cosD = 1 - dx2 / 2 * (1 - dx2 / 12 * (1 - dx2 / 30));
    const double sinhD = dy * (1 + dy2 / 6 * (1 + dy2 / 20 * (1 + dy2 / 42)));
    const double coshD = 1 + dy2 / 2 * (1 + dy2 / 12 * (1 + dy2 / 30));
    const double sinXi = sx * cosD - cx * sinD, cosXi = cx * cosD + sx * sinD;
    const double sinhEta = she * coshD - che * sinhD;
    const double q = std::sqrt(sinhEta * sinhEta + cosXi * cosXi);
    dl = std::atan2(sinhEta, cosXi) * kDegreesPerRadian;
    // tan chi; at the pole q is 0 and the latitude is +-90 exactly.
    const double tauP = sinXi / q;
    if (!(std::fabs(tauP) < 1e150)) {
        latitude = sinXi < 0 ? -90 : 90;
        return true;
    }
    // Newton's method for tan phi (as Karney 2011 solves it). Convergence is
    // quadratic with a small constant: a relative step s leaves an error of
    // about 2e-5 s^2, so once a step is below 1e-6 the next one could only
    // confirm the last bit. It starts from tan chi over 1 - e2 + e^4 sin^2 phi
    // / 6, the expansion of tan chi / tan phi to e^4 (sin phi taken from the
    // plain start tan chi / (1 - e2)): within 2e-8 of the root on the Earth's
    // ellipsoids, where the plain start is 8e-6 away and mostly takes a
    // second step.
    const double plain = tauP / el.e2m;
    const double sin2 = plain * plain / (1 + plain * plain);
    double tau = tauP / (el.e2m + el.e2 * el.e2 * sin2 / 6);
    for (int pass = 0; pass < 6; ++pass) {
        const double tauPa = conformalTan(el, tau);
        const double step = (tauP - tauPa) * (1 + el.e2m * tau * tau)
            / (el.e2m * std::sqrt((1 + tau * tau) * (1 + tauPa * tauPa)));
        tau += step;
        if (!(std::fabs(step) > 1e-6 * std::fmax(1, std::fabs(tau))))
            break;
    }
    latitude = std::atan(tau) * kDegreesPerRadian;
    return true;
}

// Central meridian of a zone number, degrees; exact for every zone.
inline double zoneMeridianDegrees(std::int64_t number)
{
    return 6 * static_cast<double>(number) - 183;
}

inline bool isGridZone(std::int64_t number)
{
    // 61 is the meridian 183, that is -177, of zone 1: lists written when
    // longitude 180 was given zone 61 still read.
    return number >= -61 && number <= 61 && number != 0;
}

// The zone number of a point (longitude in [-180, 180)): the 6-degree column,
// except where official UTM widens a zone (32V in southwest Norway,
// 31X/33X/35X/37X over Svalbard).
inline std::int64_t variableZone(double longitude, double latitude)
{
    if (latitude >= 56 && latitude < 64 && longitude >= 3 && longitude < 12)
        return 32;
    if (latitude >= 72 && latitude <= 84 && longitude >= 0 && longitude < 42)
        return longitude < 9 ? 31 : longitude < 21 ? 33 : longitude < 33 ? 35 : 37;
    // A boundary meridian belongs to the zone east of it.
    const std::int64_t zone = detail::truncate((longitude + 180) / 6 + 1);
    return zone > 60 ? 60 : zone;  // a longitude a hair below 180 rounds up
}

// get_grid_zone with the longitude already on the circle; the meridian in degrees.
[[gnu::always_inline]] inline void gridZone(double longitude, double latitude, ZoneArray &zone,
                                            double &meridian)
{
    std::int64_t band = detail::truncate((latitude + 80) * 0.125);
    // Just below the equator latitude + 80 rounds to 80: the band must still
    // be a southern one, as the northing and the zone sign are.
    if (latitude < 0 && band > 9)
        band = 9;
    zone[2] = band;
    const bool polar = inPolarGrid(latitude);
    // A fixed zone is the user's choice: no exception overrides it.
    if (!FixedUTMZone)
        zone[1] = polar ? kPolarZone : variableZone(longitude, latitude);
    meridian = polar ? 0 : zoneMeridianDegrees(zone[1]);
}

// get_lambda0 in degrees: 0 for the polar grid (zone 0, or a band beyond
// 84N or 80S).
[[gnu::always_inline]] inline bool zoneMeridian(const ZoneArray &zone, double &meridian)
{
    const std::int64_t signedNumber = zone[1];
    if (signedNumber == kPolarZone) {
        meridian = 0;
        return true;
    }
    // The sign only tells the hemisphere. The range is checked on the signed
    // value, so no zone (the most negative integer included) is ever negated.
    if (!isGridZone(signedNumber)) {
        detail::report("Invalid grid zone format");
        return false;
    }
    const double south = bandSouthEdge(zone[2]);
    meridian = south < -80 || south > 84
        ? 0
        : zoneMeridianDegrees(signedNumber < 0 ? -signedNumber : signedNumber);
    return true;
}

// Which grid utm2ll reads: zone 0 is the polar grid, its hemisphere the band
// (below 10 south); a polar band (southern edge beyond 84N or 80S) is polar
// whatever the zone.
enum class Grid { North, South, Utm };
inline Grid gridOf(const ZoneArray &zone)
{
    if (zone[1] == kPolarZone)
        return zone[2] < 10 ? Grid::South : Grid::North;
    const double south = bandSouthEdge(zone[2]);
    return south > 84 ? Grid::North : south < -80 ? Grid::South : Grid::Utm;
}

// Reports a point beyond the series' reach; the reach goes into the text in
// whole tens of kilometres ("6,460").
void reportFar(const char *format, double reach, std::int64_t zone)
{
    // A fixed zone far from the points refuses many of them in the same
    // words: the last text is kept, per thread, rather than formatted again.
    struct Said {
        const char *format = nullptr;
        double reach = 0;
        std::int64_t zone = 0;
        char text[300] = {};
    };
    constinit thread_local Said said;
    if (format != said.format || reach != said.reach || zone != said.zone) {
        const long long tens = std::llround(reach / 10000);
        char km[32];
        std::snprintf(km, sizeof km, "%lld,%03lld", tens / 100, tens % 100 * 10);
        std::snprintf(said.text, sizeof said.text, format, km, static_cast<long long>(zone));
        said.format = format;
        said.reach = reach;
        said.zone = zone;
    }
    detail::report(said.text);
}

// std::remainder(x, 360), exact, without its library call for the longitudes
// that are already on the circle (nearly all of them).
double remainder360(double x) noexcept
{
    return x > -180 && x < 180 ? x : std::remainder(x, 360.0);
}

} // namespace

double reduceLongitude(double longitude) noexcept
{
    // remainder is exact; it leaves +180 as it is, which belongs to -180.
    const double r = remainder360(longitude);
    return r >= 180 ? r - 360 : r;
}

bool inPolarGrid(double latitude) noexcept
{
    return latitude > 84 || latitude < -80;
}

double maxGridDistance()
{
    return currentEllipsoid().scaledRectifying * kMaxEta;
}

double transverseMercatorScale(double longitude, double latitude, std::int64_t zone)
{
    // The difference as ll2utm takes it, so that both give the same scale.
    const double dl = remainder360(reduceLongitude(longitude) - zoneMeridianDegrees(zone));
    const Ellipsoid &el = currentEllipsoid();
    if (fourLanes(el)) {
        double x = 0, y = 0, scale = 0;
        transverseMercator(el, latitude, dl == -180 ? 180 : dl, x, y, &scale);
        return scale;
    }
    const double phi = latitude * kRadiansPerDegree;
    return sphericalScale(std::cos(phi) * std::sin(dl * kRadiansPerDegree));
}

void get_grid_zone(double longitude, double latitude, ZoneArray &zone, double &lambda0)
{
    double meridian = 0;
    gridZone(reduceLongitude(longitude), latitude, zone, meridian);
    lambda0 = meridian * kRadiansPerDegree;
}

void get_lambda0(const ZoneArray &zone, double &lambda0, std::int64_t &error)
{
    double meridian = 0;
    if (!zoneMeridian(zone, meridian)) {
        error = -1;
        return;
    }
    lambda0 = meridian * kRadiansPerDegree;
    error = 0;
}

namespace {

// Points 0 to count - 1 four at a time: `take(i, u, v)` gives point i's
// two inputs, or false for a point the four-lane arithmetic does not serve;
// `compute(us, vs, four)` runs four; `keep(i, lane, us, vs, four)` takes
// point i's result. Lanes left over repeat a point of the same four.
template<class Four, class Take, class Compute, class Keep>
void inFours(std::size_t count, Take &&take, Compute &&compute, Keep &&keep)
{
    std::size_t point[4];
    double us[4], vs[4];
    int used = 0;
    const auto run = [&] {
        for (int j = used; j < 4; ++j) {
            us[j] = us[0];
            vs[j] = vs[0];
        }
        Four four;
        compute(us, vs, four);
        for (int j = 0; j < used; ++j)
            keep(point[j], j, us, vs, four);
        used = 0;
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (!take(i, us[used], vs[used]))
            continue;
        point[used] = i;
        if (++used == 4)
            run();
    }
    if (used > 0)
        run();
}

bool sameBits(double x, double y)
{
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
}

// The longitude difference from the meridian that project() takes, or false
// where it takes none (no such point, a polar point, no zone).
inline bool projectedDl(double lon, double latitude, const ZoneArray &zone, double &dl)
{
    if (!std::isfinite(lon) || !(std::fabs(latitude) <= 90) || inPolarGrid(latitude))
        return false;
    const std::int64_t number = FixedUTMZone ? zone[1] : variableZone(lon, latitude);
    if (!isGridZone(number))
        return false;
    dl = remainder360(lon - zoneMeridianDegrees(number));
    if (dl == -180)
        dl = 180;
    return true;
}

bool project(double longitude, double latitude, double &easting, double &northing,
             ZoneArray &zone, double *scale, const PreparedPoint *prepared)
{
    if (!std::isfinite(longitude) || !(std::fabs(latitude) <= 90)) {
        detail::report(std::isnan(latitude) || std::fabs(latitude) <= 90
                           ? "The point has no longitude."
                           : "The latitude lies outside -90 to 90 degrees.");
        return false;
    }
    const Ellipsoid &el = currentEllipsoid();
    const double lon = reduceLongitude(longitude);
    double meridian = 0;
    gridZone(lon, latitude, zone, meridian);

    if (inPolarGrid(latitude)) {
        // South: the north formulas on the mirrored point; the two sign flips
        // of the longitude difference cancel in the easting.
        const bool north = latitude > 84;
        const double phi = latitude * kRadiansPerDegree;
        const double rho = el.rhoPerT * polarT(el, north ? phi : -phi);
        const double dl = lon * kRadiansPerDegree;
        const double s = std::sin(dl), c = std::cos(dl);
        easting = kUpsFalseOrigin + rho * s;
        northing = north ? kUpsFalseOrigin - rho * c : kUpsFalseOrigin + rho * c;
        if (scale)
            *scale = 0;
        return true;
    }

    if (!isGridZone(zone[1])) {  // only a fixed zone can be out of range
        detail::report("Invalid grid zone format");
        return false;
    }
    // On the circle: the difference from the meridian in (-180, 180].
    double dl = remainder360(lon - meridian);
    if (dl == -180)
        dl = 180;
    double x = 0, y = 0;
    bool reached = false;
    if (prepared && prepared->ready && sameBits(prepared->latitude, latitude)
        && sameBits(prepared->dl, dl) && sameBits(prepared->a, a) && sameBits(prepared->b, b)) {
        x = prepared->x;
        y = prepared->y;
        if (scale)
            *scale = prepared->scale;
        reached = prepared->reached;
    } else {
        reached = transverseMercator(el, latitude, dl, x, y, scale);
    }
    if (!reached) {
        reportFar("Points more than %s km from the central meridian of zone %lld cannot be "
                  "projected in that zone.",
                  el.scaledRectifying * kMaxEta, zone[1]);
        return false;
    }
    easting = x + kUtmFalseEasting;
    // The hemisphere is the latitude's sign in degrees, the test the band and
    // the zone sign use: y would lose it where the radians underflow to -0.
    northing = latitude < 0 ? y + kUtmSouthFalseNorthing : y + 0.0;
    return true;
}

} // namespace

bool ll2utm(double longitude, double latitude, double &easting, double &northing,
            ZoneArray &zone)
{
    return project(longitude, latitude, easting, northing, zone, nullptr, nullptr);
}

bool ll2utm(double longitude, double latitude, double &easting, double &northing,
            ZoneArray &zone, double &scale)
{
    return project(longitude, latitude, easting, northing, zone, &scale, nullptr);
}

bool ll2utm(double longitude, double latitude, double &easting, double &northing,
            ZoneArray &zone, double *scale, const PreparedPoint &prepared)
{
    return project(longitude, latitude, easting, northing, zone, scale, &prepared);
}

void prepareProjections(const double *longitude, const double *latitude, std::size_t count,
                        const ZoneArray &zone, PreparedPoint *out)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i].ready = false;
    const Ellipsoid &el = currentEllipsoid();
    if (!fourLanes(el))
        return;  // one at a time costs the same
    inFours<detail::FourPoints>(
        count,
        [&](std::size_t i, double &latitudeIn, double &dl) {
            latitudeIn = latitude[i];
            return projectedDl(reduceLongitude(longitude[i]), latitude[i], zone, dl);
        },
        [&](const double *latitudes, const double *dls, detail::FourPoints &four) {
            detail::transverseMercator4(el.series, latitudes, dls, four);
        },
        [&](std::size_t i, int j, const double *latitudes, const double *dls,
            const detail::FourPoints &four) {
            out[i] = {latitudes[j], dls[j], four.x[j], four.y[j], four.scale[j], a, b, true,
                      ((four.reached >> j) & 1) != 0};
        });
}

namespace {

bool unproject(double easting, double northing, double &longitude, double &latitude,
               const ZoneArray &zone, const PreparedInverse *prepared)
{
    const Ellipsoid &el = currentEllipsoid();
    double meridian = 0;
    if (!zoneMeridian(zone, meridian)) {
        detail::report("Unable to translate UTM to LL");
        return false;
    }
    if (!std::isfinite(easting) || !std::isfinite(northing)) {
        detail::report("Unable to translate UTM to LL");
        return false;
    }
    const Grid grid = gridOf(zone);

    if (grid != Grid::Utm) {
        const bool north = grid == Grid::North;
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
        latitude = (north ? phi : -phi) * kDegreesPerRadian;
        longitude = reduceLongitude((north ? turn : -turn) * kDegreesPerRadian + meridian);
        return true;
    }

    const double x = easting - kUtmFalseEasting;
    const double y = bandSouthEdge(zone[2]) < 0 ? northing - kUtmSouthFalseNorthing : northing;
    double dl = 0;
    bool reached = false;
    if (prepared && prepared->ready && sameBits(prepared->x, x) && sameBits(prepared->y, y)
        && sameBits(prepared->a, a) && sameBits(prepared->b, b)) {
        reached = prepared->reached;
        if (reached) {
            latitude = prepared->latitude;
            dl = prepared->dl;
        }
    } else {
        reached = inverseTransverseMercator(el, x, y, latitude, dl);
    }
    if (!reached) {
        const std::int64_t number = zone[1] < 0 ? -zone[1] : zone[1];
        reportFar("Eastings and northings more than %s km from the central meridian of zone "
                  "%lld, or beyond its opposite equator, cannot be converted.",
                  el.scaledRectifying * kMaxEta, number);
        return false;
    }
    longitude = reduceLongitude(meridian + dl);
    return true;
}

} // namespace

bool utm2ll(double easting, double northing, double &longitude, double &latitude,
            const ZoneArray &zone)
{
    return unproject(easting, northing, longitude, latitude, zone, nullptr);
}

bool utm2ll(double easting, double northing, double &longitude, double &latitude,
            const ZoneArray &zone, const PreparedInverse &prepared)
{
    return unproject(easting, northing, longitude, latitude, zone, &prepared);
}

void prepareInverses(const double *easting, const double *northing, const ZoneArray *zone,
                     std::size_t count, PreparedInverse *out)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i].ready = false;
    const Ellipsoid &el = currentEllipsoid();
    if (!fourLanes(el))
        return;
    inFours<detail::FourInverses>(
        count,
        [&](std::size_t i, double &x, double &y) {
            // Only what utm2ll takes through the Transverse Mercator.
            if (!isGridZone(zone[i][1]) || gridOf(zone[i]) != Grid::Utm
                || !std::isfinite(easting[i]) || !std::isfinite(northing[i]))
                return false;
            x = easting[i] - kUtmFalseEasting;
            y = bandSouthEdge(zone[i][2]) < 0 ? northing[i] - kUtmSouthFalseNorthing
                                              : northing[i];
            return true;
        },
        [&](const double *xs, const double *ys, detail::FourInverses &four) {
            detail::inverseTransverseMercator4(el.series, xs, ys, four);
        },
        [&](std::size_t i, int j, const double *xs, const double *ys,
            const detail::FourInverses &four) {
            out[i] = {xs[j], ys[j], four.latitude[j], four.dl[j], a, b, true,
                      ((four.reached >> j) & 1) != 0};
        });
}

namespace detail {
namespace {
std::atomic<bool> fourLanesAllowed{true};
} // namespace

bool hasFourLanes() noexcept
{
#ifdef KORVANE_FOUR_LANES
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has && fourLanesAllowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void allowFourLanes(bool allowed) noexcept
{
    fourLanesAllowed.store(allowed, std::memory_order_relaxed);
}
} // namespace detail

#ifndef KORVANE_FOUR_LANES
// Without FourLanes.cpp hasFourLanes is false and nothing calls these.
namespace detail {
void transverseMercator4(const SeriesTerms &, const double *, const double *, FourPoints &) noexcept
{
}
void inverseTransverseMercator4(const SeriesTerms &, const double *, const double *,
                                FourInverses &) noexcept
{
}
} // namespace detail
#endif

} // namespace Korvane
