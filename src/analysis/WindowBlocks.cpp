#include "analysis/WindowBlocks.h"

#include <algorithm>
#include <cstring>
// GCC 12's AVX-512 intrinsics start their results from self-initialised "undefined" vectors, which
// -W(maybe-)uninitialized report wherever they are inlined; the warnings are silenced for the header only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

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
[[gnu::target("avx512f")]] inline __m512d Single(__m512d x) {
    return _mm512_cvtps_pd(_mm512_cvtpd_ps(x));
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

// The middle line of the bands: a single total of the first p values, then each bar's difference added in
// double and rounded once, each mean the single quotient by p. It advances a bar at a time so that its
// chain of additions can run between the vector steps of a block.
class TMiddleLine {
public:
    TMiddleLine(const float* x, std::size_t p, float* mid) : x_(x), mid_(mid), p_(p), next_(p) {
        for (std::size_t k = 0; k < p; ++k) total_ += x[k];
        mid[p - 1] = total_;
    }
    void AdvanceTo(std::size_t end) {
        for (; next_ < end; ++next_) {
            total_ = static_cast<float>(double{x_[next_]} - x_[next_ - p_] + total_);
            mid_[next_] = total_;
        }
    }
    void Divide(std::size_t from, std::size_t to) const {
        const float divisor = static_cast<float>(p_);
        for (std::size_t j = from; j < to; ++j) mid_[j] = mid_[j] / divisor;
    }

private:
    const float* x_;
    float* mid_;
    std::size_t p_, next_;
    float total_ = 0;
};

// Blocks of kBandBlock windows from the first whole block on; while a block's p steps run, the middle line
// advances over the next block's ends, so that block finds its means ready.
template <class Block>
inline std::size_t BollingerBody(const float* x, std::size_t n, std::size_t p, float width, float* mid,
                                 float* upper, float* lower) {
    TMiddleLine line(x, p, mid);
    std::size_t e = 2 * p - 1;
    std::size_t ready = std::min(n, e + kBandBlock);
    line.AdvanceTo(ready);
    line.Divide(p - 1, ready);
    for (; e + kBandBlock <= n; e += kBandBlock) {
        const std::size_t from = ready;
        ready = std::min(n, ready + kBandBlock);
        Block block(mid + e);
        const float* window = x + e + 1 - p;
        for (std::size_t k = 0; k < p; ++k) {
            block.Step(window + k);
            line.AdvanceTo(from + (ready - from) * (k + 1) / p);
        }
        block.Finish(p, width, upper + e, lower + e);
        line.Divide(from, ready);
    }
    line.AdvanceTo(n);
    line.Divide(ready, n);
    return e;
}

// The totals of one block: acc = F(acc + (x - mid)²) lane by lane.
class TBandsBase {
public:
    explicit TBandsBase(const float* mid) {
#pragma GCC unroll 16
        for (std::size_t q = 0; q < kPairs; q += 2) {
            Widen(mid + 2 * q, m_[q], m_[q + 1]);
            acc_[q] = acc_[q + 1] = _mm_setzero_pd();
        }
    }
    void Step(const float* x) {
#pragma GCC unroll 16
        for (std::size_t q = 0; q < kPairs; q += 2) {
            __m128d low, high;
            Widen(x + 2 * q, low, high);
            low = _mm_sub_pd(low, m_[q]);
            high = _mm_sub_pd(high, m_[q + 1]);
            acc_[q] = Single(_mm_add_pd(acc_[q], _mm_mul_pd(low, low)));
            acc_[q + 1] = Single(_mm_add_pd(acc_[q + 1], _mm_mul_pd(high, high)));
        }
    }
    void Finish(std::size_t p, float width, float* upper, float* lower) const {
        const __m128d count = _mm_set1_pd(static_cast<double>(p)), factor = _mm_set1_pd(width);
        __m128d w[kPairs];
        for (std::size_t q = 0; q < kPairs; ++q)
            w[q] = Single(_mm_mul_pd(_mm_sqrt_pd(_mm_div_pd(acc_[q], count)), factor));
        for (std::size_t q = 0; q < kPairs; q += 2) {
            Narrow(upper + 2 * q, _mm_add_pd(m_[q], w[q]), _mm_add_pd(m_[q + 1], w[q + 1]));
            Narrow(lower + 2 * q, _mm_sub_pd(m_[q], w[q]), _mm_sub_pd(m_[q + 1], w[q + 1]));
        }
    }

private:
    static constexpr std::size_t kPairs = kBandBlock / 2;
    __m128d m_[kPairs], acc_[kPairs];
};

class TBandsAvx2 {
public:
    [[gnu::target("avx2")]] explicit TBandsAvx2(const float* mid) {
#pragma GCC unroll 16
        for (std::size_t q = 0; q < kChains; ++q) {
            m_[q] = _mm256_cvtps_pd(_mm_loadu_ps(mid + 4 * q));
            acc_[q] = _mm256_setzero_pd();
        }
    }
    [[gnu::target("avx2")]] void Step(const float* x) {
#pragma GCC unroll 16
        for (std::size_t q = 0; q < kChains; ++q) {
            const __m256d d = _mm256_sub_pd(_mm256_cvtps_pd(_mm_loadu_ps(x + 4 * q)), m_[q]);
            acc_[q] = Single(_mm256_add_pd(acc_[q], _mm256_mul_pd(d, d)));
        }
    }
    [[gnu::target("avx2")]] void Finish(std::size_t p, float width, float* upper, float* lower) const {
        const __m256d count = _mm256_set1_pd(static_cast<double>(p)), factor = _mm256_set1_pd(width);
        for (std::size_t q = 0; q < kChains; ++q) {
            const __m256d w = Single(_mm256_mul_pd(_mm256_sqrt_pd(_mm256_div_pd(acc_[q], count)), factor));
            _mm_storeu_ps(upper + 4 * q, _mm256_cvtpd_ps(_mm256_add_pd(m_[q], w)));
            _mm_storeu_ps(lower + 4 * q, _mm256_cvtpd_ps(_mm256_sub_pd(m_[q], w)));
        }
    }

private:
    static constexpr std::size_t kChains = kBandBlock / 4;
    __m256d m_[kChains], acc_[kChains];
};

// AVX-512 brings fused multiply-add with it: the explicitly rounded forms keep the product and the sum two
// roundings, as in the other kernels.
constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

class TBandsAvx512 {
public:
    [[gnu::target("avx512f")]] explicit TBandsAvx512(const float* mid) {
#pragma GCC unroll 16
        for (std::size_t q = 0; q < kChains; ++q) {
            m_[q] = _mm512_cvtps_pd(_mm256_loadu_ps(mid + 8 * q));
            acc_[q] = _mm512_setzero_pd();
        }
    }
    [[gnu::target("avx512f")]] void Step(const float* x) {
#pragma GCC unroll 16
        for (std::size_t q = 0; q < kChains; ++q) {
            const __m512d d =
                _mm512_sub_round_pd(_mm512_cvtps_pd(_mm256_loadu_ps(x + 8 * q)), m_[q], kNearest);
            acc_[q] = Single(_mm512_add_round_pd(acc_[q], _mm512_mul_round_pd(d, d, kNearest), kNearest));
        }
    }
    [[gnu::target("avx512f")]] void Finish(std::size_t p, float width, float* upper, float* lower) const {
        const __m512d count = _mm512_set1_pd(static_cast<double>(p)), factor = _mm512_set1_pd(width);
        for (std::size_t q = 0; q < kChains; ++q) {
            const __m512d w = Single(_mm512_mul_round_pd(
                _mm512_sqrt_round_pd(_mm512_div_round_pd(acc_[q], count, kNearest), kNearest), factor,
                kNearest));
            _mm256_storeu_ps(upper + 8 * q, _mm512_cvtpd_ps(_mm512_add_round_pd(m_[q], w, kNearest)));
            _mm256_storeu_ps(lower + 8 * q, _mm512_cvtpd_ps(_mm512_sub_round_pd(m_[q], w, kNearest)));
        }
    }

private:
    static constexpr std::size_t kChains = kBandBlock / 8;
    __m512d m_[kChains], acc_[kChains];
};

// flatten: the body and its block's steps are inlined here, where the vector unit is enabled.
[[gnu::flatten]] std::size_t BollingerBase(const float* x, std::size_t n, std::size_t p, float width,
                                           float* mid, float* upper, float* lower) {
    return BollingerBody<TBandsBase>(x, n, p, width, mid, upper, lower);
}
[[gnu::target("avx2"), gnu::flatten]] std::size_t BollingerAvx2(const float* x, std::size_t n, std::size_t p,
                                                                float width, float* mid, float* upper,
                                                                float* lower) {
    return BollingerBody<TBandsAvx2>(x, n, p, width, mid, upper, lower);
}
[[gnu::target("avx512f"), gnu::flatten]] std::size_t BollingerAvx512(const float* x, std::size_t n,
                                                                     std::size_t p, float width, float* mid,
                                                                     float* upper, float* lower) {
    return BollingerBody<TBandsAvx512>(x, n, p, width, mid, upper, lower);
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

class TDirectionalBase {
public:
    TDirectionalBase() {
        for (__m128& v : r_) v = _mm_setzero_ps();
        for (std::size_t q = 0; q < kPairs; ++q) up_[q] = down_[q] = _mm_setzero_pd();
    }
    void Step(const float* range, const double* plus, const double* minus) {
#pragma GCC unroll 16
        for (std::size_t q = 0; q < kWindowBlock / 4; ++q)
            r_[q] = _mm_add_ps(r_[q], _mm_loadu_ps(range + 4 * q));
#pragma GCC unroll 16
        for (std::size_t q = 0; q < kPairs; ++q) {
            up_[q] = Single(_mm_add_pd(up_[q], _mm_loadu_pd(plus + 2 * q)));
            down_[q] = Single(_mm_add_pd(down_[q], _mm_loadu_pd(minus + 2 * q)));
        }
    }
    void Finish(float* plusLine, float* minusLine, float* dx) const {
        for (std::size_t q = 0; q < kPairs; q += 2) {
            const __m128 quad = r_[q / 2];
            __m128d plusPair[2], minusPair[2], dxPair[2];
            const __m128d ranges[2] = {_mm_cvtps_pd(quad), _mm_cvtps_pd(_mm_movehl_ps(quad, quad))};
            for (std::size_t h = 0; h < 2; ++h)
                DirectionsOf(ranges[h], up_[q + h], down_[q + h], plusPair[h], minusPair[h], dxPair[h]);
            Narrow(plusLine + 2 * q, plusPair[0], plusPair[1]);
            Narrow(minusLine + 2 * q, minusPair[0], minusPair[1]);
            Narrow(dx + 2 * q, dxPair[0], dxPair[1]);
        }
    }

private:
    static constexpr std::size_t kPairs = kWindowBlock / 2;
    __m128 r_[kWindowBlock / 4];
    __m128d up_[kPairs], down_[kPairs];
};

class TDirectionalAvx2 {
public:
    [[gnu::target("avx2")]] TDirectionalAvx2() {
        for (__m256& v : r_) v = _mm256_setzero_ps();
        for (std::size_t q = 0; q < kQuads; ++q) up_[q] = down_[q] = _mm256_setzero_pd();
    }
    [[gnu::target("avx2")]] void Step(const float* range, const double* plus, const double* minus) {
#pragma GCC unroll 16
        for (std::size_t q = 0; q < kWindowBlock / 8; ++q)
            r_[q] = _mm256_add_ps(r_[q], _mm256_loadu_ps(range + 8 * q));
#pragma GCC unroll 16
        for (std::size_t q = 0; q < kQuads; ++q) {
            up_[q] = Single(_mm256_add_pd(up_[q], _mm256_loadu_pd(plus + 4 * q)));
            down_[q] = Single(_mm256_add_pd(down_[q], _mm256_loadu_pd(minus + 4 * q)));
        }
    }
    [[gnu::target("avx2")]] void Finish(float* plusLine, float* minusLine, float* dx) const {
        for (std::size_t q = 0; q < kQuads; ++q) {
            const __m128 quad =
                q % 2 == 0 ? _mm256_castps256_ps128(r_[q / 2]) : _mm256_extractf128_ps(r_[q / 2], 1);
            __m256d plusQuad, minusQuad, dxQuad;
            DirectionsOf(_mm256_cvtps_pd(quad), up_[q], down_[q], plusQuad, minusQuad, dxQuad);
            _mm_storeu_ps(plusLine + 4 * q, _mm256_cvtpd_ps(plusQuad));
            _mm_storeu_ps(minusLine + 4 * q, _mm256_cvtpd_ps(minusQuad));
            _mm_storeu_ps(dx + 4 * q, _mm256_cvtpd_ps(dxQuad));
        }
    }

private:
    static constexpr std::size_t kQuads = kWindowBlock / 4;
    __m256 r_[kWindowBlock / 8];
    __m256d up_[kQuads], down_[kQuads];
};

// ADX, a bar at a time behind the directional blocks: the single total of dx over p+1 .. 2p, its mean at 2p,
// then ((p-1)·previous + dx) / p in double, rounded each bar. Nothing is written where the series ends
// before 2p. The kernels that run it are built without fused multiply-add, so the product and the sum round
// apart.
class TAdxLine {
public:
    TAdxLine(const float* dx, std::size_t p, float* adx) : dx_(dx), adx_(adx), p_(p), next_(p + 1) {}
    void AdvanceTo(std::size_t end) {
        const double p = static_cast<double>(p_);
        for (; next_ < end && next_ <= 2 * p_; ++next_) {
            seed_ = static_cast<float>(double{seed_} + dx_[next_]);
            if (next_ == 2 * p_) adx_[next_] = last_ = static_cast<float>(seed_ / p);
        }
        for (; next_ < end; ++next_)
            adx_[next_] = last_ = static_cast<float>(((p - 1) * last_ + dx_[next_]) / p);
    }

private:
    const float* dx_;
    float* adx_;
    std::size_t p_, next_;
    // The last value is kept, not read back from the line it was just stored to.
    float seed_ = 0, last_ = 0;
};

// Blocks of kWindowBlock window ends from p on, the last one partial; while a block's p steps run, ADX
// advances over the block before, whose dx is known.
template <class Block>
inline void DirectionalBody(const float* range, const double* plus, const double* minus, std::size_t count,
                            std::size_t p, float* plusLine, float* minusLine, float* dx, float* adx) {
    TAdxLine line(dx, p, adx);
    std::size_t followed = p;
    for (std::size_t e = p; e < count; e += kWindowBlock) {
        const std::size_t from = e + 1 - p;
        Block block;
        for (std::size_t k = 0; k < p; ++k) {
            block.Step(range + from + k, plus + from + k, minus + from + k);
            line.AdvanceTo(followed + (e - followed) * (k + 1) / p);
        }
        followed = e;
        if (e + kWindowBlock <= count) {
            block.Finish(plusLine + e, minusLine + e, dx + e);
            continue;
        }
        // Lanes past the series' end are thrown away.
        float lines[3][kWindowBlock];
        block.Finish(lines[0], lines[1], lines[2]);
        const std::size_t kept = count - e;
        std::copy_n(lines[0], kept, plusLine + e);
        std::copy_n(lines[1], kept, minusLine + e);
        std::copy_n(lines[2], kept, dx + e);
    }
    line.AdvanceTo(count);
}

[[gnu::flatten]] void DirectionalBase(const float* range, const double* plus, const double* minus,
                                      std::size_t count, std::size_t p, float* plusLine, float* minusLine,
                                      float* dx, float* adx) {
    DirectionalBody<TDirectionalBase>(range, plus, minus, count, p, plusLine, minusLine, dx, adx);
}
[[gnu::target("avx2"), gnu::flatten]] void DirectionalAvx2(const float* range, const double* plus,
                                                           const double* minus, std::size_t count,
                                                           std::size_t p, float* plusLine, float* minusLine,
                                                           float* dx, float* adx) {
    DirectionalBody<TDirectionalAvx2>(range, plus, minus, count, p, plusLine, minusLine, dx, adx);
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
constexpr TWindowBlocks kBase{BollingerBase, ExtremesBase, DirectionalBase};
constexpr TWindowBlocks kAvx2{BollingerAvx2, ExtremesAvx2, DirectionalAvx2};
// Only the bands gain from the wider unit: the directional totals and the extremes run as fast on AVX2.
constexpr TWindowBlocks kAvx512{BollingerAvx512, ExtremesAvx2, DirectionalAvx2};

} // namespace

std::vector<const TWindowBlocks*> RunnableWindowBlocks() {
    std::vector<const TWindowBlocks*> sets{&kBase};
    if (__builtin_cpu_supports("avx2")) sets.push_back(&kAvx2);
    if (__builtin_cpu_supports("avx512f")) sets.push_back(&kAvx512);
    return sets;
}

const TWindowBlocks& WindowBlocks() {
    static const TWindowBlocks& chosen = *RunnableWindowBlocks().back();
    return chosen;
}

const TWindowBlocks& BaselineWindowBlocks() {
    return kBase;
}

} // namespace sorvik
