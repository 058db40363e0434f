#include "analysis/MA.h"

#include <algorithm>
#include <emmintrin.h>

namespace sorvik {

namespace {

// The running-window averages of up to kMostWindows windows over x[0..count-1], side by side so the
// latencies of their totals overlap: out[c][n[c]-1 .. count-1] for each window c with 1 <= n[c] <= count;
// nothing else is written. Per window: a single-precision total of the first n values, then moved by each
// bar's difference, and each mean the single quotient of the total by n. The totals are stored as they are
// found and divided afterwards, four at a time, which rounds exactly as dividing one by one.
constexpr std::size_t kMostWindows = 8;

template <std::size_t Windows>
void RunningAverages(const float* x, int64_t count, const int32_t* n, float* const* out) {
    float sum[Windows];
    int64_t start = count;
    for (std::size_t c = 0; c < Windows; ++c) {
        sum[c] = 0;
        for (int64_t k = 0; k < n[c]; ++k) sum[c] += x[k];
        out[c][n[c] - 1] = sum[c];
        start = std::min<int64_t>(start, n[c]);
    }
    for (int64_t j = start; j < count; ++j) {
        const float next = x[j];
#pragma GCC unroll 8
        for (std::size_t c = 0; c < Windows; ++c) {
            if (j < n[c]) continue;
            // The difference of two singles in double, added to the total in double and rounded once: where
            // the difference is itself a single this is the single-precision sum (double rounding is
            // harmless for a sum of two singles), so one branch-free form serves every bar.
            sum[c] = static_cast<float>(double{next} - x[j - n[c]] + sum[c]);
            out[c][j] = sum[c];
        }
    }
    for (std::size_t c = 0; c < Windows; ++c) {
        // n is exact as a single; one division of singles is the rounded double quotient.
        const float divisor = static_cast<float>(n[c]);
        const __m128 divisor4 = _mm_set1_ps(divisor);
        float* o = out[c];
        int64_t j = n[c] - 1;
        for (; j + 4 <= count; j += 4) _mm_storeu_ps(o + j, _mm_div_ps(_mm_loadu_ps(o + j), divisor4));
        for (; j < count; ++j) o[j] = o[j] / divisor;
    }
}

void RunningAveragesOf(const float* x, int64_t count, const int32_t* n, float* const* out,
                       std::size_t windows) {
    switch (windows) {
    case 1:
        return RunningAverages<1>(x, count, n, out);
    case 2:
        return RunningAverages<2>(x, count, n, out);
    case 3:
        return RunningAverages<3>(x, count, n, out);
    case 4:
        return RunningAverages<4>(x, count, n, out);
    case 5:
        return RunningAverages<5>(x, count, n, out);
    case 6:
        return RunningAverages<6>(x, count, n, out);
    case 7:
        return RunningAverages<7>(x, count, n, out);
    case 8:
        return RunningAverages<8>(x, count, n, out);
    default:
        return;
    }
}

} // namespace

void SimpleAverageInto(const PFloatArray& values, PFloatArray& out, int32_t n, int32_t s, int32_t last) {
    const int64_t first = int64_t{s} + n - 1;
    // The last three tests keep every index inside both series whatever the caller passes.
    if (first + 1 > last || values.empty() || out.empty() || n < 1 || s < 0 ||
        int64_t{last} >= static_cast<int64_t>(values.size()) ||
        int64_t{last} >= static_cast<int64_t>(out.size())) {
        out.clear();
        return;
    }
    float* o = out.data() + s;
    RunningAverages<1>(values.data() + s, int64_t{last} - s + 1, &n, &o);
}

void SimpleAverages(const PFloatArray& input, std::span<TPMA> averages) {
    const auto count = static_cast<int64_t>(input.size());
    int32_t periods[kMostWindows];
    float* outs[kMostWindows];
    std::size_t windows = 0;
    for (TPMA& ma : averages) {
        // What a window that does not fit leaves: nothing.
        if (count == 0 || ma.Period < 1 || ma.Period > count - 1) {
            ma.Values.clear();
            continue;
        }
        // The first Period - 1 entries keep the input; the rest are all written below.
        ma.Values.resize(input.size());
        std::copy(input.begin(), input.begin() + (ma.Period - 1), ma.Values.begin());
        periods[windows] = ma.Period;
        outs[windows] = ma.Values.data();
        if (++windows == kMostWindows) {
            RunningAveragesOf(input.data(), count, periods, outs, windows);
            windows = 0;
        }
    }
    RunningAveragesOf(input.data(), count, periods, outs, windows);
}

void ExponentialAverageInto(const PFloatArray& values, PFloatArray& out, int32_t n, int32_t s, int32_t last) {
    if (int64_t{last} <= int64_t{s} + n || static_cast<int64_t>(values.size()) < last ||
        static_cast<int64_t>(out.size()) < last || n <= 2 || out.size() < values.size()) {
        out.clear();
        return;
    }
    ExponentialAverages(values.data(), values.size(), {TEmaChain{out.data(), ExponentialFactor(n)}});
}

bool ExponentialAverageFits(std::size_t count, int32_t n) {
    return static_cast<int64_t>(count) - 1 > n && n > 2;
}

double ExponentialFactor(int32_t n) {
    return static_cast<float>(2.0 / (static_cast<double>(n) + 1));
}

float RangeMax(const PFloatArray& series, int64_t from, int64_t to, float m) {
    const int64_t high = static_cast<int64_t>(series.size()) - 1;
    if (high < from) return m;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, high);
    for (int64_t i = from; i <= to; ++i)
        if (series[i] > m) m = series[i];
    return m;
}

float RangeMin(const PFloatArray& series, int64_t from, int64_t to, float m) {
    const int64_t high = static_cast<int64_t>(series.size()) - 1;
    if (high < from) return m;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, high);
    for (int64_t i = from; i <= to; ++i)
        if (series[i] < m) m = series[i];
    return m;
}

void TPMA::Calc(const PFloatArray& input, const PFloatArray&) {
    SimpleAverages(input, std::span<TPMA>(this, 1));
}

void TEMA::Calc(const PFloatArray& input, const PFloatArray&) {
    // Every value is written when the average fits and the series emptied when not: nothing to zero.
    Values.resize(input.size());
    ExponentialAverageInto(input, Values, Period, 0, static_cast<int32_t>(input.size()) - 1);
}

} // namespace sorvik
