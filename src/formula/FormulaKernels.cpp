/*
 * Holds the series loops behind the formula functions. Each loop writes out[from .. n-1] and
 * rounds to float through F. The window sums (MA and SUM) go through ForEachWindowTotal, which
 * totals eight windows at once in the same order as WindowTotal, so every bar gets the same value
 * whichever path adds it up. COUNT keeps an exact running count, and EVERY and EXIST turn COUNT's
 * output into 1 or 0 in place. EMA hands its work to the indicator engine's ExponentialAverages,
 * and BARSLAST returns the first bar it filled.
 */
#include "formula/FormulaKernels.h"

#include "analysis/MA.h"

#include <cmath>

namespace sorvik {
namespace {

inline float F(double x) {
    return static_cast<float>(x);
}

// Needs i + 1 >= w. For example, x = {1,2,3,4}, i = 3 and w = 2 add x[2] + x[3] = 7.
double WindowTotal(const float* x, std::size_t i, std::size_t w) {
    double sum = 0;
    for (std::size_t k = i + 1 - w; k <= i; ++k) sum += x[k];
    return sum;
}

// Calls done(i, total) for i = from .. n-1, total the sum of x[i-w+1 .. i] in element order as
// WindowTotal adds it. Eight windows go side by side, so their chains of additions overlap.
template <class Done>
void ForEachWindowTotal(const float* x, std::size_t from, std::size_t n, std::size_t w, Done done) {
    // Lane j adds window[m + j] for m = 0 .. w-1, oldest first, just as WindowTotal does, so a
    // lane's result matches the tail loop bit for bit. For example, with from = 4 and n = 18, the
    // block loop covers bars 4..11, then 12 + 8 > 18 and bars 12..17 go through WindowTotal.
    constexpr std::size_t kLanes = 8;
    std::size_t i = from;
    for (; i + kLanes <= n; i += kLanes) {
        double totals[kLanes] = {};
        // The start of lane 0's window. Lane j's window begins j elements later.
        const float* window = x + i + 1 - w;
        for (std::size_t m = 0; m < w; ++m)
            for (std::size_t j = 0; j < kLanes; ++j) totals[j] += window[m + j];
        for (std::size_t j = 0; j < kLanes; ++j) done(i + j, totals[j]);
    }
    for (; i < n; ++i) done(i, WindowTotal(x, i, w));
}

} // namespace

void FormulaMa(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out) {
    const double divisor = static_cast<double>(w);
    ForEachWindowTotal(x, from, n, w, [&](std::size_t i, double total) { out[i] = F(total / divisor); });
}

void FormulaWma(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out) {
    // The weights 1..w add up to w(w+1)/2. For example, with w = 3 the divisor is 6; x = 2,4,6
    // gives (1·2 + 2·4 + 3·6)/6 = 28/6 ≈ 4.667, and the newest bar weighs most.
    const double weights = static_cast<double>(w) * (static_cast<double>(w) + 1) / 2;
    for (std::size_t i = from; i < n; ++i) {
        double sum = 0;
        double weight = 1;
        for (std::size_t k = i + 1 - w; k <= i; ++k, weight += 1) sum += weight * x[k];
        out[i] = F(sum / weights);
    }
}

void FormulaSum(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out) {
    // With w = 0 the total starts at from, so nothing before from is read.
    if (w == 0) {
        double sum = 0;
        for (std::size_t i = from; i < n; ++i) {
            sum += x[i];
            out[i] = F(sum);
        }
        return;
    }
    ForEachWindowTotal(x, from, n, w, [&](std::size_t i, double total) { out[i] = F(total); });
}

void FormulaCount(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out) {
    // Needed because the window branch writes out[from] before its loop.
    if (from >= n) return;
    // Counts are whole numbers: a running count is exact, so windows need no fresh total.
    std::size_t count = 0;
    if (w == 0) {
        for (std::size_t i = from; i < n; ++i) {
            count += x[i] != 0;
            out[i] = static_cast<float>(count);
        }
        return;
    }
    // The first window is counted whole, then it slides. The entering bar is added before the
    // leaving x[i-w] is taken off, so the unsigned count never drops below zero. Needs from + 1 >=
    // w.
    for (std::size_t k = from + 1 - w; k <= from; ++k) count += x[k] != 0;
    out[from] = static_cast<float>(count);
    for (std::size_t i = from + 1; i < n; ++i) {
        count += x[i] != 0;
        count -= x[i - w] != 0;
        out[i] = static_cast<float>(count);
    }
}

void FormulaHhv(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out) {
    float high = 0;
    for (std::size_t i = from; i < n; ++i) {
        // With w = 0 the maximum runs from from, and the first bar seeds it. Otherwise each window
        // is scanned again, at w steps a bar.
        if (w == 0) {
            high = i == from || x[i] > high ? x[i] : high;
        } else {
            high = x[i + 1 - w];
            for (std::size_t k = i + 2 - w; k <= i; ++k) high = x[k] > high ? x[k] : high;
        }
        out[i] = high;
    }
}

void FormulaLlv(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out) {
    float low = 0;
    for (std::size_t i = from; i < n; ++i) {
        if (w == 0) {
            low = i == from || x[i] < low ? x[i] : low;
        } else {
            low = x[i + 1 - w];
            for (std::size_t k = i + 2 - w; k <= i; ++k) low = x[k] < low ? x[k] : low;
        }
        out[i] = low;
    }
}

void FormulaEvery(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out) {
    FormulaCount(x, from, n, w, out);
    // Counts are whole numbers, so the equality is exact while they stay below 2^24. With w = 0
    // the window is every bar since from; for example, from = 2 and i = 4 need all 3 bars nonzero.
    for (std::size_t i = from; i < n; ++i) {
        const std::size_t bars = w == 0 ? i - from + 1 : w;
        out[i] = out[i] == static_cast<float>(bars) ? 1.0f : 0.0f;
    }
}

void FormulaExist(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out) {
    FormulaCount(x, from, n, w, out);
    for (std::size_t i = from; i < n; ++i) out[i] = out[i] > 0 ? 1.0f : 0.0f;
}

// For example, the window 2,4,6 has mean 4 and squares 4+0+4 = 8; 8/(3-1) = 4 gives sqrt 2. The
// float x[k] is widened to double before the subtraction.
void FormulaStd(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out) {
    const double size = static_cast<double>(w);
    for (std::size_t i = from; i < n; ++i) {
        const double mean = WindowTotal(x, i, w) / size;
        double squares = 0;
        for (std::size_t k = i + 1 - w; k <= i; ++k) squares += (x[k] - mean) * (x[k] - mean);
        // One bar has no spread: 0 rather than a division by zero.
        out[i] = w > 1 ? F(std::sqrt(squares / (size - 1))) : 0.0f;
    }
}

// For example, the window 2,4,6 has mean 4 and deviations 2+0+2 = 4; 4/3 ≈ 1.333.
void FormulaAvedev(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out) {
    const double size = static_cast<double>(w);
    for (std::size_t i = from; i < n; ++i) {
        const double mean = WindowTotal(x, i, w) / size;
        double deviations = 0;
        for (std::size_t k = i + 1 - w; k <= i; ++k) deviations += std::fabs(x[k] - mean);
        out[i] = F(deviations / size);
    }
}

void FormulaEma(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out) {
    if (from >= n) return;
    // Shifting both pointers by from makes the engine's average start at x[from]. The chain pairs
    // the output with the factor that ExponentialFactor gives for w.
    ExponentialAverages(x + from, n - from,
                        {TEmaChain{out + from, ExponentialFactor(static_cast<int32_t>(w))}});
}

void FormulaEmas(const float* x, std::size_t from, std::size_t n, const std::size_t* windows,
                 float* const* outs, std::size_t count) {
    if (from >= n) return;
    auto chain = [&](std::size_t k) {
        return TEmaChain{outs[k] + from, ExponentialFactor(static_cast<int32_t>(windows[k]))};
    };
    // Any count other than 2 or 3 takes the four-chain branch, which reads windows[0..3] and
    // outs[0..3].
    if (count == 2) {
        ExponentialAverages(x + from, n - from, {chain(0), chain(1)});
    } else if (count == 3) {
        ExponentialAverages(x + from, n - from, {chain(0), chain(1), chain(2)});
    } else {
        ExponentialAverages(x + from, n - from, {chain(0), chain(1), chain(2), chain(3)});
    }
}

void FormulaSma(const float* x, std::size_t from, std::size_t n, std::size_t w, std::size_t m, float* out) {
    if (from >= n) return;
    // rest is w - m. For example, with w = 3 and m = 1, x[from] = 10 seeds the series, and the
    // next x = 13 gives (1·13 + 2·10)/3 = 11. last is kept as a float, so each step builds on the
    // rounded value.
    const double size = static_cast<double>(w), weight = static_cast<double>(m), rest = size - weight;
    float last = x[from];
    out[from] = last;
    for (std::size_t i = from + 1; i < n; ++i) {
        last = F((weight * x[i] + rest * last) / size);
        out[i] = last;
    }
}

void FormulaRef(const float* x, std::size_t from, std::size_t n, std::size_t w, float* out) {
    // Needs from >= w so that i - w stays inside x. w = 1 gives the bar before.
    for (std::size_t i = from; i < n; ++i) out[i] = x[i - w];
}

void FormulaCross(const float* a, const float* b, std::size_t from, std::size_t n, float* out) {
    // Reads a[i-1] and b[i-1], so from must be at least 1.
    for (std::size_t i = from; i < n; ++i) out[i] = a[i - 1] <= b[i - 1] && a[i] > b[i] ? 1.0f : 0.0f;
}

std::size_t FormulaBarslast(const float* x, std::size_t from, std::size_t n, float* out) {
    // Leading zeros are skipped and out for them is left alone. last starts at first, so
    // out[first] = 0. For example, x = 0,0,5,0,0,7 from 0 gives first = 2 and out[2..5] = 0,1,2,0.
    // When every x is zero, the result is n and nothing is written.
    std::size_t first = from;
    while (first < n && x[first] == 0) ++first;
    std::size_t last = first;
    for (std::size_t i = first; i < n; ++i) {
        if (x[i] != 0) last = i;
        out[i] = static_cast<float>(i - last);
    }
    return first;
}

} // namespace sorvik
