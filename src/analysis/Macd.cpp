#include "analysis/Macd.h"

#include <algorithm>
#include <immintrin.h>

// Vectors live only inside this file's functions, which are all inlined into the one that enables the
// vector unit, so the ABI note GCC gives for wide vector types in a baseline build does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace sorvik {
namespace {

inline float F(double x) {
    return static_cast<float>(x);
}

// One series' recurrences, bar by bar. The two averages overlap in registers, and the window total and
// the differences fill the time they wait. Fused: each average's multiply and add as one fused step. Both
// products are of singles and so exact in double; the fused step rounds their sum once, as the plain add
// does, and takes a latency off each bar's chain.
template <bool Fused>
class TMacdChain {
public:
    // The factors are singles: GCC 12 at -O2 has been seen to drop the rounding of a double factor to
    // single when it vectorises the set-up of several chains.
    struct TAverage {
        std::size_t Seed;
        float Value;
        float A, B;
    };

    TMacdChain(const TMacdSeries& s, int32_t shortP, int32_t longP, int32_t signal)
        : Short(Make(s.Close, shortP)), Long(Make(s.Close, longP)), close_(s.Close), dif_(s.Dif), dea_(s.Dea),
          macd_(s.Macd), window_(static_cast<std::size_t>(signal)), from_(window_ - 1),
          first_(2 * window_ - 2), divisor_(static_cast<float>(signal)) {}

    // The last bar at which an average is still before or at its seed.
    std::size_t Seeded() const { return std::max(Short.Seed, Long.Seed); }
    // The last bar at which the signal window is still filling.
    std::size_t Filled() const { return first_; }

    // Bar k up to Seeded(): before a seed the average is 0, at it the seed itself.
    void Warm(std::size_t k) {
        if (k > Short.Seed) Step(Short, k);
        if (k > Long.Seed) Step(Long, k);
        Emit(k, F(double{At(Short, k)} - At(Long, k)));
    }
    // Bar k after Seeded().
    void Bar(std::size_t k) {
        Step(Short, k);
        Step(Long, k);
        Emit(k, F(double{Short.Value} - Long.Value));
    }

    TAverage Short, Long;
    float Sum = 0;

private:
    static TAverage Make(const float* close, int32_t p) {
        const std::size_t seed = static_cast<std::size_t>(p) - 1;
        float sum = 0;
        for (std::size_t k = 0; k <= seed; ++k) sum = F(double{sum} + close[k]);
        return TAverage{seed, F(sum / static_cast<double>(p)), F(2.0 / (static_cast<double>(p) + 1)),
                        F((static_cast<double>(p) - 1) / (static_cast<double>(p) + 1))};
    }
    static float At(const TAverage& a, std::size_t k) { return k < a.Seed ? 0.0f : a.Value; }
    void Step(TAverage& a, std::size_t k) const {
        const double scaled = double{a.A} * close_[k];
        if constexpr (Fused)
            a.Value = F(__builtin_fma(double{a.B}, double{a.Value}, scaled));
        else
            a.Value = F(scaled + double{a.B} * a.Value);
    }

    void Emit(std::size_t k, float value) {
        dif_[k] = value;
        float mean = 0;
        if (k > first_) {
            // Where the difference is a single, the rounded double sum is the single sum: no test needed.
            Sum = F(double{value} - dif_[k - window_] + Sum);
            mean = Sum / divisor_;
        } else if (k >= from_) {
            Sum += value;
            if (k == first_) mean = Sum / divisor_;
        }
        dea_[k] = mean;
        macd_[k] = F(double{value} - mean);
    }

    const float* close_;
    float *dif_, *dea_, *macd_;
    std::size_t window_, from_, first_;
    float divisor_;
};

// Rounded to single precision and widened again: the value a single variable would hold.
[[gnu::target("avx2")]] inline __m256d Single(__m256d x) {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(x));
}

// Four series from bar `from` to bar `to` - 1 in the lanes of one vector of doubles. Each lane holds a
// single-precision value widened, rounded back to single wherever the one-series loop stores a single.
// The window total is F(exact + total) for every bar, as in the one-series loop. The averages' step is
// fused, which gives the plain step's values (see TMacdChain); nothing else multiplies and adds.
[[gnu::target("avx2,fma")]] void FourLanes(TMacdChain<false>* chains, const TMacdSeries* series,
                                           std::size_t from, std::size_t to, std::size_t window,
                                           float divisor) {
    const TMacdChain<false> &c0 = chains[0], &c1 = chains[1], &c2 = chains[2], &c3 = chains[3];
    const __m256d shortA = _mm256_set1_pd(c0.Short.A), shortB = _mm256_set1_pd(c0.Short.B);
    const __m256d longA = _mm256_set1_pd(c0.Long.A), longB = _mm256_set1_pd(c0.Long.B);
    const __m128 divisor4 = _mm_set1_ps(divisor);
    __m256d shortV =
        _mm256_cvtps_pd(_mm_setr_ps(c0.Short.Value, c1.Short.Value, c2.Short.Value, c3.Short.Value));
    __m256d longV = _mm256_cvtps_pd(_mm_setr_ps(c0.Long.Value, c1.Long.Value, c2.Long.Value, c3.Long.Value));
    __m256d sum = _mm256_cvtps_pd(_mm_setr_ps(c0.Sum, c1.Sum, c2.Sum, c3.Sum));
    const float *x0 = series[0].Close, *x1 = series[1].Close, *x2 = series[2].Close, *x3 = series[3].Close;
    float* dif[4] = {series[0].Dif, series[1].Dif, series[2].Dif, series[3].Dif};
    float* dea[4] = {series[0].Dea, series[1].Dea, series[2].Dea, series[3].Dea};
    float* macd[4] = {series[0].Macd, series[1].Macd, series[2].Macd, series[3].Macd};
    alignas(16) float out[3][4];
    for (std::size_t k = from; k < to; ++k) {
        const __m256d close = _mm256_cvtps_pd(_mm_setr_ps(x0[k], x1[k], x2[k], x3[k]));
        shortV = Single(_mm256_fmadd_pd(shortB, shortV, _mm256_mul_pd(shortA, close)));
        longV = Single(_mm256_fmadd_pd(longB, longV, _mm256_mul_pd(longA, close)));
        const __m128 value = _mm256_cvtpd_ps(_mm256_sub_pd(shortV, longV));
        const __m256d wide = _mm256_cvtps_pd(value);
        const std::size_t back = k - window;
        const __m128 old = _mm_setr_ps(dif[0][back], dif[1][back], dif[2][back], dif[3][back]);
        sum = Single(_mm256_add_pd(_mm256_sub_pd(wide, _mm256_cvtps_pd(old)), sum));
        const __m128 mean = _mm_div_ps(_mm256_cvtpd_ps(sum), divisor4);
        _mm_store_ps(out[0], value);
        _mm_store_ps(out[1], mean);
        _mm_store_ps(out[2], _mm256_cvtpd_ps(_mm256_sub_pd(wide, _mm256_cvtps_pd(mean))));
        for (std::size_t l = 0; l < 4; ++l) {
            dif[l][k] = out[0][l];
            dea[l][k] = out[1][l];
            macd[l][k] = out[2][l];
        }
    }
    alignas(32) double state[3][4];
    _mm256_store_pd(state[0], shortV);
    _mm256_store_pd(state[1], longV);
    _mm256_store_pd(state[2], sum);
    for (std::size_t l = 0; l < 4; ++l) {
        chains[l].Short.Value = static_cast<float>(state[0][l]);
        chains[l].Long.Value = static_cast<float>(state[1][l]);
        chains[l].Sum = static_cast<float>(state[2][l]);
    }
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

template <bool Fused>
void RunLines(const float* close, std::size_t count, int32_t shortP, int32_t longP, int32_t signal, float* dif,
              float* dea, float* macd) {
    TMacdChain<Fused> chain({close, count, dif, dea, macd}, shortP, longP, signal);
    std::size_t k = 0;
    for (; k <= chain.Seeded(); ++k) chain.Warm(k);
    for (; k < count; ++k) chain.Bar(k);
}

[[gnu::target("fma"), gnu::flatten]] void FusedLines(const float* close, std::size_t count, int32_t shortP,
                                                     int32_t longP, int32_t signal, float* dif, float* dea,
                                                     float* macd) {
    RunLines<true>(close, count, shortP, longP, signal, dif, dea, macd);
}

} // namespace

bool MacdFused() {
    static const bool has = __builtin_cpu_supports("fma");
    return has;
}

bool MacdRefused(std::size_t count, int32_t shortP, int32_t longP, int32_t signal) {
    const int64_t last = static_cast<int64_t>(count) - 1;
    // The seeds sit at p-1 and the recurrences read the bar before: both averages need two bars, and a
    // short period past the series would seed outside it. The signal average needs a whole window after
    // its start at signal-1.
    return shortP < 2 || longP < 2 || signal < 1 || last < int64_t{longP} + signal || last < shortP ||
           2 * int64_t{signal} - 1 > last;
}

void MacdLines(const float* close, std::size_t count, int32_t shortP, int32_t longP, int32_t signal,
               float* dif, float* dea, float* macd) {
    MacdLinesWith(MacdFused(), close, count, shortP, longP, signal, dif, dea, macd);
}

void MacdLinesWith(bool fused, const float* close, std::size_t count, int32_t shortP, int32_t longP,
                   int32_t signal, float* dif, float* dea, float* macd) {
    if (fused && MacdFused())
        FusedLines(close, count, shortP, longP, signal, dif, dea, macd);
    else
        RunLines<false>(close, count, shortP, longP, signal, dif, dea, macd);
}

std::size_t MacdLanes() {
    return HasAvx2() && MacdFused() ? 4 : 0;
}

void MacdLinesSideBySide(std::span<const TMacdSeries> series, int32_t shortP, int32_t longP, int32_t signal) {
    if (series.size() != 4 || MacdLanes() != 4) {
        for (const TMacdSeries& s : series)
            MacdLines(s.Close, s.Count, shortP, longP, signal, s.Dif, s.Dea, s.Macd);
        return;
    }
    // The bars before and after the lanes take the plain steps, which give the fused steps' values.
    using TChain = TMacdChain<false>;
    TChain chains[4] = {TChain(series[0], shortP, longP, signal), TChain(series[1], shortP, longP, signal),
                        TChain(series[2], shortP, longP, signal), TChain(series[3], shortP, longP, signal)};
    // Every lane takes the same periods, so the seeds and the filled signal window lie on the same bars in
    // all four; the lanes start after both, and a series that is not refused always reaches that bar.
    const std::size_t warm = chains[0].Seeded(), start = std::max(warm, chains[0].Filled()) + 1;
    std::size_t common = series[0].Count;
    for (const TMacdSeries& s : series) common = std::min(common, s.Count);
    for (TChain& chain : chains) {
        std::size_t k = 0;
        for (; k <= warm; ++k) chain.Warm(k);
        for (; k < start; ++k) chain.Bar(k);
    }
    FourLanes(chains, series.data(), start, common, static_cast<std::size_t>(signal),
              static_cast<float>(signal));
    // The tails of the longer series.
    for (std::size_t l = 0; l < 4; ++l)
        for (std::size_t k = common; k < series[l].Count; ++k) chains[l].Bar(k);
}

} // namespace sorvik
