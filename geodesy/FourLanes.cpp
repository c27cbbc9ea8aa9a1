// The Transverse Mercator arithmetic of Projections.cpp on four points at
// once, in AVX2, with the vector sine, cosine, exp, log1p, atan and atan2 of
// the C library (glibc's libmvec, within 4 units in the last place). Built
// with -mavx2 -mfma and called only where the processor has both
// (hasFourLanes, in Projections.cpp, which any processor runs).
//
// Only intrinsics and functions of this file: no inline function of a shared
// header may come out of here built for AVX2.
#include "Internal.h"

#include <immintrin.h>

extern "C" {
__m256d _ZGVdN4v_sin(__m256d);
__m256d _ZGVdN4v_cos(__m256d);
__m256d _ZGVdN4v_log1p(__m256d);
__m256d _ZGVdN4v_exp(__m256d);
__m256d _ZGVdN4v_atan(__m256d);
__m256d _ZGVdN4vv_atan2(__m256d, __m256d);
}

namespace Korvane::detail {
namespace {

using D = __m256d;

constexpr double kRadiansPerDegree = 3.141592653589793 / 180;
constexpr double kDegreesPerRadian = 180 / 3.141592653589793;
constexpr double kMaxXi = 3.141592653589793 * (1 + 1e-15);

inline D splat(double v)
{
    return _mm256_set1_pd(v);
}

inline D magnitude(D v)
{
    return _mm256_andnot_pd(splat(-0.0), v);
}

inline D withSignOf(D magnitudeOf, D sign)
{
    return _mm256_or_pd(magnitude(magnitudeOf), _mm256_and_pd(splat(-0.0), sign));
}

inline D squareRoot(D v)
{
    return _mm256_sqrt_pd(v);
}

// All lanes where v <= bound (false for NaN).
inline D atMost(D v, double bound)
{
    return _mm256_cmp_pd(v, splat(bound), _CMP_LE_OQ);
}

// exp(e atanh(e sin phi)): ratioPower's short series, the same steps.
inline D ratioPower(D x, double p)
{
    const D z = x * x, z2 = z * z, z4 = z2 * z2;
    const D atanhOverX = (1 + z * (1.0 / 3)) + z2 * (1.0 / 5 + z * (1.0 / 7))
        + z4 * ((1.0 / 9 + z * (1.0 / 11)) + z2 * (1.0 / 13 + z * (1.0 / 15)));
    const D y = 2 * p * x * atanhOverX;
    const D y2 = y * y, y4 = y2 * y2;
    return (1 + y) + y2 * (1.0 / 2 + y * (1.0 / 6))
        + y4 * ((1.0 / 24 + y * (1.0 / 120)) + y2 * (1.0 / 720 + y * (1.0 / 5040)));
}

// Clenshaw's sum of c_j sin(2j zeta) in complex arithmetic, as clenshawSin.
struct ComplexSum {
    D re, im;
};
inline ComplexSum clenshawSin(const double (&c)[7], D s2, D c2, D sh2, D ch2)
{
    const D ar = 2 * c2 * ch2, ai = -2 * s2 * sh2;
    D y0r = splat(0), y0i = splat(0), y1r = splat(0), y1i = splat(0);
    for (int j = 6; j >= 1; --j) {
        const D re = ar * y0r - ai * y0i - y1r + c[j];
        const D im = ar * y0i + ai * y0r - y1i;
        y1r = y0r;
        y1i = y0i;
        y0r = re;
        y0i = im;
    }
    const D sr = s2 * ch2, si = c2 * sh2;
    return {sr * y0r - si * y0i, sr * y0i + si * y0r};
}

// tan chi of tan phi, as conformalTan.
inline D conformalTan(const SeriesTerms &t, D tau)
{
    const D secant = squareRoot(1 + tau * tau);
    const D r = ratioPower(t.e * tau / secant, t.halfE);
    const D rInv = 1 / r;
    return tau * (0.5 * (r + rInv)) - secant * (0.5 * (r - rInv));
}

} // namespace

void transverseMercator4(const SeriesTerms &t, const double *latitude, const double *dl,
                         FourPoints &out) noexcept
{
    const D phi = _mm256_loadu_pd(latitude) * kRadiansPerDegree;
    const D lam = _mm256_loadu_pd(dl) * kRadiansPerDegree;
    const D s = _ZGVdN4v_sin(phi), c = _ZGVdN4v_cos(phi);
    const D sl = _ZGVdN4v_sin(lam), cl = _ZGVdN4v_cos(lam);
    const D r = ratioPower(t.e * s, t.halfE);
    const D rInv = 1 / r;
    const D tc = s * (0.5 * (r + rInv)) - 0.5 * (r - rInv);
    const D ccl = c * cl, csl = c * sl;
    _mm256_storeu_pd(out.scale, kUtmScale / squareRoot(1 - csl * csl));
    const D q = squareRoot(tc * tc + ccl * ccl);
    const D sinhEta = csl / q;
    const D coshEta = squareRoot(tc * tc + c * c) / q;
    const D ash = magnitude(sinhEta);
    const D etaP = withSignOf(_ZGVdN4v_log1p(ash + ash * (ash / (1 + coshEta))), sinhEta);
    const D xiP = _ZGVdN4vv_atan2(tc, ccl);
    const D sinXi = tc / q, cosXi = ccl / q;
    const D s2 = 2 * sinXi * cosXi, c2 = (cosXi - sinXi) * (cosXi + sinXi);
    const D sh2 = 2 * sinhEta * coshEta, ch2 = coshEta * coshEta + sinhEta * sinhEta;

    const ComplexSum sum = clenshawSin(t.alpha, s2, c2, sh2, ch2);
    const D eta = etaP + sum.im;
    const D reached = _mm256_and_pd(atMost(magnitude(etaP), kMaxEta + 0.01),
                                    atMost(magnitude(eta), kMaxEta));
    out.reached = _mm256_movemask_pd(reached);
    _mm256_storeu_pd(out.x, t.scaledRectifying * eta);
    _mm256_storeu_pd(out.y, t.scaledRectifying * (xiP + sum.re));
}

void inverseTransverseMercator4(const SeriesTerms &t, const double *x, const double *y,
                                FourInverses &out) noexcept
{
    // The steps of inverseTransverseMercator, lane by lane.
    const D xi = _mm256_loadu_pd(y) / t.scaledRectifying;
    const D eta = _mm256_loadu_pd(x) / t.scaledRectifying;
    out.reached = _mm256_movemask_pd(
        _mm256_and_pd(atMost(magnitude(eta), kMaxEta), atMost(magnitude(xi), kMaxXi)));
    const D sx = _ZGVdN4v_sin(xi), cx = _ZGVdN4v_cos(xi);
    const D ex = _ZGVdN4v_exp(eta), exInv = 1 / ex;
    const D she = 0.5 * (ex - exInv), che = 0.5 * (ex + exInv);
    const D s2 = 2 * sx * cx, c2 = (cx - sx) * (cx + sx);
    const D sh2 = 2 * she * che, ch2 = che * che + she * she;
    const ComplexSum sum = clenshawSin(t.beta, s2, c2, sh2, ch2);
    const D dx = sum.re, dy = sum.im;
    const D dx2 = dx * dx, dy2 = dy * dy;
    const D sinD = dx * (1 - dx2 / 6 * (1 - dx2 / 20 * (1 - dx2 / 42)));
    const D cosD = 1 - dx2 / 2 * (1 - dx2 / 12 * (1 - dx2 / 30));
    const D sinhD = dy * (1 + dy2 / 6 * (1 + dy2 / 20 * (1 + dy2 / 42)));
    const D coshD = 1 + dy2 / 2 * (1 + dy2 / 12 * (1 + dy2 / 30));
    const D sinXi = sx * cosD - cx * sinD, cosXi = cx * cosD + sx * sinD;
    const D sinhEta = she * coshD - che * sinhD;
    const D q = squareRoot(sinhEta * sinhEta + cosXi * cosXi);
    _mm256_storeu_pd(out.dl, _ZGVdN4vv_atan2(sinhEta, cosXi) * kDegreesPerRadian);
    const D tauP = sinXi / q;
    // At the pole q is 0 and the latitude is +-90 exactly.
    const D pole = _mm256_cmp_pd(magnitude(tauP), splat(1e150), _CMP_NLT_UQ);

    // Newton's method for tan phi; a lane stops after the step that is below
    // the tolerance, as the loop of one point does.
    const D plain = tauP / t.e2m;
    const D sin2 = plain * plain / (1 + plain * plain);
    D tau = tauP / (t.e2m + t.e2 * t.e2 * sin2 / 6);
    D active = _mm256_andnot_pd(pole, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)));
    for (int pass = 0; pass < 6 && _mm256_movemask_pd(active) != 0; ++pass) {
        const D tauPa = conformalTan(t, tau);
        const D step = (tauP - tauPa) * (1 + t.e2m * tau * tau)
            / (t.e2m * squareRoot((1 + tau * tau) * (1 + tauPa * tauPa)));
        tau = _mm256_blendv_pd(tau, tau + step, active);
        // max_pd gives its second operand where one is NaN, as fmax(1, NaN) gives 1.
        const D bound = 1e-6 * _mm256_max_pd(magnitude(tau), splat(1));
        active = _mm256_and_pd(active, _mm256_cmp_pd(magnitude(step), bound, _CMP_GT_OQ));
    }
    const D latitude = _ZGVdN4v_atan(tau) * kDegreesPerRadian;
    const D poleLatitude = _mm256_blendv_pd(splat(90), splat(-90),
                                            _mm256_cmp_pd(sinXi, splat(0), _CMP_LT_OQ));
    _mm256_storeu_pd(out.latitude, _mm256_blendv_pd(latitude, poleLatitude, pole));
}

} // namespace Korvane::detail
