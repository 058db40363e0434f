#include "analysis/WindowBlocks.h"

#include <cstring>
#include <immintrin.h>

// Vectors live only inside these functions; none is passed by value, so the ABI note GCC gives for wide
// vector types in a baseline build does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace sorvik {
namespace {

using TFloats = float __attribute__((vector_size(32))); // 8 singles

[[gnu::always_inline]] inline TFloats Floats(const float* p) {
    TFloats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The conversions between singles and doubles are written with intrinsics: the generic vector conversions
// go lane pair by lane pair through memory. Only AVX2 is enabled for the wide copies, not FMA: a fused
// multiply-add would round a product and a sum once instead of twice.

// Rounded to single precision and widened again: the value a single variable would hold.
inline __m128d Single(__m128d x) {
    return _mm_cvtps_pd(_mm_cvtpd_ps(x));
}
[[gnu::target("avx2")]] inline __m256d Single(__m256d x) {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(x));
}

// Four singles from p widened to two pairs of doubles.
inline void Widen(const float* p, __m128d& low, __m128d& high) {
    const __m128 v = _mm_loadu_ps(p);
    low = _mm_cvtps_pd(v);
    high = _mm_cvtps_pd(_mm_movehl_ps(v, v));
}
inline void Narrow(float* p, __m128d low, __m128d high) {
    _mm_storeu_ps(p, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
}

constexpr std::size_t kBandPairs = kBandBlock / 2;

void BandsBase(const float* x, const float* mid, std::size_t p, float width, float* upper, float* lower) {
    __m128d m[kBandPairs], acc[kBandPairs];
    for (std::size_t q = 0; q < kBandPairs; q += 2) {
        Widen(mid + 2 * q, m[q], m[q + 1]);
        acc[q] = acc[q + 1] = _mm_setzero_pd();
    }
    for (std::size_t k = 0; k < p; ++k)
        for (std::size_t q = 0; q < kBandPairs; q += 2) {
            __m128d low, high;
            Widen(x + k + 2 * q, low, high);
            low = _mm_sub_pd(low, m[q]);
            high = _mm_sub_pd(high, m[q + 1]);
            acc[q] = Single(_mm_add_pd(acc[q], _mm_mul_pd(low, low)));
            acc[q + 1] = Single(_mm_add_pd(acc[q + 1], _mm_mul_pd(high, high)));
        }
    const __m128d count = _mm_set1_pd(static_cast<double>(p)), factor = _mm_set1_pd(width);
    __m128d w[kBandPairs];
    for (std::size_t q = 0; q < kBandPairs; ++q)
        w[q] = Single(_mm_mul_pd(_mm_sqrt_pd(_mm_div_pd(acc[q], count)), factor));
    for (std::size_t q = 0; q < kBandPairs; q += 2) {
        Narrow(upper + 2 * q, _mm_add_pd(m[q], w[q]), _mm_add_pd(m[q + 1], w[q + 1]));
        Narrow(lower + 2 * q, _mm_sub_pd(m[q], w[q]), _mm_sub_pd(m[q + 1], w[q + 1]));
    }
}

[[gnu::target("avx2")]] void BandsAvx2(const float* x, const float* mid, std::size_t p, float width,
                                       float* upper, float* lower) {
    constexpr std::size_t kChains = kBandBlock / 4;
    __m256d m[kChains], acc[kChains];
    for (std::size_t q = 0; q < kChains; ++q) {
        m[q] = _mm256_cvtps_pd(_mm_loadu_ps(mid + 4 * q));
        acc[q] = _mm256_setzero_pd();
    }
    for (std::size_t k = 0; k < p; ++k)
        for (std::size_t q = 0; q < kChains; ++q) {
            const __m256d d = _mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(x + k + 4 * q)), m[q]);
            acc[q] = Single(_mm256_add_pd(acc[q], _mm256_mul_pd(d, d)));
        }
    const __m256d count = _mm256_set1_pd(static_cast<double>(p)), factor = _mm256_set1_pd(width);
    for (std::size_t q = 0; q < kChains; ++q) {
        const __m256d w = Single(_mm256_mul_pd(_mm256_sqrt_pd(_mm256_div_pd(acc[q], count)), factor));
        _mm_storeu_ps(upper + 4 * q, _mm256_cvtpd_ps(_mm256_add_pd(m[q], w)));
        _mm_storeu_ps(lower + 4 * q, _mm256_cvtpd_ps(_mm256_sub_pd(m[q], w)));
    }
}

// The directional lines from the three totals: plus = F(100·up / range), minus likewise, both 0 where the
// range total is 0 (an unordered compare, as != is); dx = F(|(plus - minus)·100| / |plus + minus|), 0
// where that sum is 0.
inline void DirectionsOf(__m128d range, __m128d up, __m128d down, __m128d& plus, __m128d& minus,
                         __m128d& dx) {
    const __m128d zero = _mm_setzero_pd(), hundred = _mm_set1_pd(100.0), sign = _mm_set1_pd(-0.0);
    const __m128d counts = _mm_cmpneq_pd(range, zero);
    plus = Single(_mm_and_pd(counts, _mm_div_pd(_mm_mul_pd(hundred, up), range)));
    minus = Single(_mm_and_pd(counts, _mm_div_pd(_mm_mul_pd(hundred, down), range)));
    const __m128d sum = _mm_add_pd(plus, minus);
    const __m128d spread = _mm_andnot_pd(sign, _mm_mul_pd(_mm_sub_pd(plus, minus), hundred));
    dx = _mm_and_pd(_mm_cmpneq_pd(sum, zero), _mm_div_pd(spread, _mm_andnot_pd(sign, sum)));
}

[[gnu::target("avx2")]] inline void DirectionsOf(__m256d range, __m256d up, __m256d down, __m256d& plus,
                                                 __m256d& minus, __m256d& dx) {
    const __m256d zero = _mm256_setzero_pd(), hundred = _mm256_set1_pd(100.0), sign = _mm256_set1_pd(-0.0);
    const __m256d counts = _mm256_cmp_pd(range, zero, _CMP_NEQ_UQ);
    plus = Single(_mm256_and_pd(counts, _mm256_div_pd(_mm256_mul_pd(hundred, up), range)));
    minus = Single(_mm256_and_pd(counts, _mm256_div_pd(_mm256_mul_pd(hundred, down), range)));
    const __m256d sum = _mm256_add_pd(plus, minus);
    const __m256d spread = _mm256_andnot_pd(sign, _mm256_mul_pd(_mm256_sub_pd(plus, minus), hundred));
    dx = _mm256_and_pd(_mm256_cmp_pd(sum, zero, _CMP_NEQ_UQ),
                       _mm256_div_pd(spread, _mm256_andnot_pd(sign, sum)));
}

void DirectionalBase(const float* range, const double* plus, const double* minus, std::size_t p,
                     float* plusLine, float* minusLine, float* dx) {
    constexpr std::size_t kPairs = kWindowBlock / 2;
    __m128 r[kWindowBlock / 4];
    __m128d up[kPairs], down[kPairs];
    for (__m128& v : r) v = _mm_setzero_ps();
    for (std::size_t q = 0; q < kPairs; ++q) up[q] = down[q] = _mm_setzero_pd();
    for (std::size_t k = 0; k < p; ++k) {
        for (std::size_t q = 0; q < kWindowBlock / 4; ++q)
            r[q] = _mm_add_ps(r[q], _mm_loadu_ps(range + k + 4 * q));
        for (std::size_t q = 0; q < kPairs; ++q) {
            up[q] = Single(_mm_add_pd(up[q], _mm_loadu_pd(plus + k + 2 * q)));
            down[q] = Single(_mm_add_pd(down[q], _mm_loadu_pd(minus + k + 2 * q)));
        }
    }
    for (std::size_t q = 0; q < kPairs; q += 2) {
        const __m128 quad = r[q / 2];
        __m128d plusPair[2], minusPair[2], dxPair[2];
        const __m128d ranges[2] = {_mm_cvtps_pd(quad), _mm_cvtps_pd(_mm_movehl_ps(quad, quad))};
        for (std::size_t h = 0; h < 2; ++h)
            DirectionsOf(ranges[h], up[q + h], down[q + h], plusPair[h], minusPair[h], dxPair[h]);
        Narrow(plusLine + 2 * q, plusPair[0], plusPair[1]);
        Narrow(minusLine + 2 * q, minusPair[0], minusPair[1]);
        Narrow(dx + 2 * q, dxPair[0], dxPair[1]);
    }
}

[[gnu::target("avx2")]] void DirectionalAvx2(const float* range, const double* plus, const double* minus,
                                             std::size_t p, float* plusLine, float* minusLine, float* dx) {
    constexpr std::size_t kQuads = kWindowBlock / 4;
    __m256 r[kWindowBlock / 8];
    __m256d up[kQuads], down[kQuads];
    for (__m256& v : r) v = _mm256_setzero_ps();
    for (std::size_t q = 0; q < kQuads; ++q) up[q] = down[q] = _mm256_setzero_pd();
    for (std::size_t k = 0; k < p; ++k) {
        for (std::size_t q = 0; q < kWindowBlock / 8; ++q)
            r[q] = _mm256_add_ps(r[q], _mm256_loadu_ps(range + k + 8 * q));
        for (std::size_t q = 0; q < kQuads; ++q) {
            up[q] = Single(_mm256_add_pd(up[q], _mm256_loadu_pd(plus + k + 4 * q)));
            down[q] = Single(_mm256_add_pd(down[q], _mm256_loadu_pd(minus + k + 4 * q)));
        }
    }
    for (std::size_t q = 0; q < kQuads; ++q) {
        const __m128 quad =
            q % 2 == 0 ? _mm256_castps256_ps128(r[q / 2]) : _mm256_extractf128_ps(r[q / 2], 1);
        __m256d plusQuad, minusQuad, dxQuad;
        DirectionsOf(_mm256_cvtps_pd(quad), up[q], down[q], plusQuad, minusQuad, dxQuad);
        _mm_storeu_ps(plusLine + 4 * q, _mm256_cvtpd_ps(plusQuad));
        _mm_storeu_ps(minusLine + 4 * q, _mm256_cvtpd_ps(minusQuad));
        _mm_storeu_ps(dx + 4 * q, _mm256_cvtpd_ps(dxQuad));
    }
}

[[gnu::always_inline]] inline void ExtremesBody(const float* highs, const float* lows, std::size_t from,
                                                std::size_t p, const float* startHigh, const float* startLow,
                                                float* high, float* low) {
    TFloats hh[2], ll[2];
    for (std::size_t q = 0; q < 2; ++q) {
        hh[q] = Floats(startHigh + 8 * q);
        ll[q] = Floats(startLow + 8 * q);
    }
    for (std::size_t k = from; k < p; ++k)
        for (std::size_t q = 0; q < 2; ++q) {
            const TFloats h = Floats(highs + k + 8 * q), l = Floats(lows + k + 8 * q);
            hh[q] = h > hh[q] ? h : hh[q];
            ll[q] = l < ll[q] ? l : ll[q];
        }
    std::memcpy(high, hh, sizeof hh);
    std::memcpy(low, ll, sizeof ll);
}

// The extremes need no conversion: one body, compiled twice.
void ExtremesBase(const float* highs, const float* lows, std::size_t from, std::size_t p,
                  const float* startHigh, const float* startLow, float* high, float* low) {
    ExtremesBody(highs, lows, from, p, startHigh, startLow, high, low);
}
[[gnu::target("avx2")]] void ExtremesAvx2(const float* highs, const float* lows, std::size_t from,
                                          std::size_t p, const float* startHigh, const float* startLow,
                                          float* high, float* low) {
    ExtremesBody(highs, lows, from, p, startHigh, startLow, high, low);
}
constexpr TWindowBlocks kBase{BandsBase, ExtremesBase, DirectionalBase};
constexpr TWindowBlocks kAvx2{BandsAvx2, ExtremesAvx2, DirectionalAvx2};

} // namespace

const TWindowBlocks& WindowBlocks() {
    static const TWindowBlocks& chosen = __builtin_cpu_supports("avx2") ? kAvx2 : kBase;
    return chosen;
}

const TWindowBlocks& BaselineWindowBlocks() {
    return kBase;
}

} // namespace sorvik
