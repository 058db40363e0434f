#pragma once
// Moving averages over single-precision series, index 0 the oldest bar. Every stored element is
// rounded to single precision; the arithmetic in between runs in double, so a sum is rounded once
// when it lands in the series, not after every operator.
#include "market/TypeDefs.h"

#include <span>

namespace sorvik {

class TBaseMA {
public:
    explicit TBaseMA(int32_t period) : Period(period) {}
    virtual ~TBaseMA() = default;

    // Rebuilds Values from input; the second series is part of the signature only.
    virtual void Calc(const PFloatArray& input, const PFloatArray& second) = 0;
    void Calc(const PFloatArray& input) { Calc(input, PFloatArray()); }

    // No bounds check: callers test the index against Values.size(), which may be 0.
    float GetValue(std::size_t index) const { return Values[index]; }

    PFloatArray Values;
    int32_t Period;
};

// Simple arithmetic average. The first Period-1 entries keep the raw input.
class TPMA : public TBaseMA {
public:
    using TBaseMA::Calc;
    using TBaseMA::TBaseMA;
    void Calc(const PFloatArray& input, const PFloatArray& second) override;
};

// What Calc(input) gives each of averages, the windows run side by side in one pass over input.
void SimpleAverages(const PFloatArray& input, std::span<TPMA> averages);

// Exponential average seeded with the first value; needs Period >= 3 and Period + 2 values.
class TEMA : public TBaseMA {
public:
    using TBaseMA::Calc;
    using TBaseMA::TBaseMA;
    void Calc(const PFloatArray& input, const PFloatArray& second) override;
};

// Running-window average of values[s..last] into out[s+n-1..last] (another series than values); out below
// s+n-1 is left alone.
// Empties out when the window does not fit (s + n > last), on empty input or output, or n < 1.
void SimpleAverageInto(const PFloatArray& values, PFloatArray& out, int32_t n, int32_t s, int32_t last);

// out[0] = values[0], then out[i] = (values[i] - out[i-1]) * k + out[i-1] with k = 2 / (n + 1).
// s only enters the length test. Empties out when last <= s + n, a series is shorter than last, or n <= 2.
void ExponentialAverageInto(const PFloatArray& values, PFloatArray& out, int32_t n, int32_t s, int32_t last);

// Whether ExponentialAverageInto over count values into as many with s = 0 gives an average.
bool ExponentialAverageFits(std::size_t count, int32_t n);
// The smoothing factor k of ExponentialAverageInto, 2 / (n + 1) rounded to single precision.
double ExponentialFactor(int32_t n);

// One exponential average of ExponentialAverages: its output and factor k. Each chain reads the input,
// or, with Chained, the value the chain before it has just computed for the same bar.
struct TEmaChain {
    float* Out; // nullptr: the values are used by the next chain only, not stored
    double K;
    bool Chained = false;
};

// The recurrence of ExponentialAverageInto for up to four averages in one pass over x[0..count-1]: each
// chain's arithmetic is that of a single average, but their latencies overlap.
template <std::size_t Chains>
inline void ExponentialAverages(const float* x, std::size_t count, const TEmaChain (&chains)[Chains]) {
    static_assert(Chains >= 1 && Chains <= 4);
    if (count == 0) return;
    float last[Chains];
    for (std::size_t c = 0; c < Chains; ++c) {
        last[c] = x[0];
        if (chains[c].Out) chains[c].Out[0] = x[0];
    }
    for (std::size_t i = 1; i < count; ++i) {
        float input = x[i];
        // Unrolled, the chains' last values stay in registers instead of going through memory every bar.
#pragma GCC unroll 4
        for (std::size_t c = 0; c < Chains; ++c) {
            const float in = chains[c].Chained ? input : x[i];
            last[c] = static_cast<float>((double{in} - last[c]) * chains[c].K + last[c]);
            input = last[c];
            if (chains[c].Out) chains[c].Out[i] = last[c];
        }
    }
}

// Largest / smallest of series[from..to] and the starting value m. A from beyond the end returns m;
// the range is clamped to the series.
float RangeMax(const PFloatArray& series, int64_t from, int64_t to, float m);
float RangeMin(const PFloatArray& series, int64_t from, int64_t to, float m);

} // namespace sorvik
