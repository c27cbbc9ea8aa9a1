// The Transverse Mercator arithmetic of Projections.cpp on four points at
// once, in AVX2, with the vector sine, cosine, log1p and atan2 of the C
// library (glibc's libmvec, within 4 units in the last place). Built with
// -mavx2 -mfma and called only where the processor has both.
//
// Only intrinsics and functions of this file: no inline function of a shared
// header may come out of here built for AVX2.
#include "Internal.h"

#include <immintrin.h>

extern "C" {
__m256d _ZGVdN4v_sin(__m256d);
__m256d _ZGVdN4v_cos(__m256d);
__m256d _ZGVdN4v_log1p(__m256d);
__m256d _ZGVdN4vv_atan2(__m256d, __m256d);
}

namespace Korvane::detail {
namespace {

using D = __m256d;

constexpr double kRadiansPerDegree = 3.141592653589793 / 180;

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

} // namespace

bool hasFourLanes() noexcept
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has;
}

void transverseMercator4(const ForwardTerms &t, const double *latitude, const double *dl,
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

    // Clenshaw's sum of alpha_j sin(2j zeta') in complex arithmetic, as clenshawSin.
    const D ar = 2 * c2 * ch2, ai = -2 * s2 * sh2;
    D y0r = splat(0), y0i = splat(0), y1r = splat(0), y1i = splat(0);
    for (int j = 6; j >= 1; --j) {
        const D re = ar * y0r - ai * y0i - y1r + t.alpha[j];
        const D im = ar * y0i + ai * y0r - y1i;
        y1r = y0r;
        y1i = y0i;
        y0r = re;
        y0i = im;
    }
    const D sr = s2 * ch2, si = c2 * sh2;
    const D sumRe = sr * y0r - si * y0i, sumIm = sr * y0i + si * y0r;

    const D eta = etaP + sumIm;
    const D reached = _mm256_and_pd(atMost(magnitude(etaP), kMaxEta + 0.01),
                                    atMost(magnitude(eta), kMaxEta));
    out.reached = _mm256_movemask_pd(reached);
    _mm256_storeu_pd(out.x, t.scaledRectifying * eta);
    _mm256_storeu_pd(out.y, t.scaledRectifying * (xiP + sumRe));
}

} // namespace Korvane::detail
