#pragma once
// Moving averages over single-precision series, index 0 the oldest bar. Every stored element is
// rounded to single precision; the arithmetic in between runs in double, so a sum is rounded once
// when it lands in the series, not after every operator.
#include "market/TypeDefs.h"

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

// Exponential average seeded with the first value; needs Period >= 3 and Period + 2 values.
class TEMA : public TBaseMA {
public:
    using TBaseMA::Calc;
    using TBaseMA::TBaseMA;
    void Calc(const PFloatArray& input, const PFloatArray& second) override;
};

// Running-window average of values[s..last] into out[s+n-1..last]; out below s+n-1 is left alone.
// Empties out when the window does not fit (s + n > last), on empty input or output, or n < 1.
void SimpleAverageInto(const PFloatArray& values, PFloatArray& out, int32_t n, int32_t s, int32_t last);

// out[0] = values[0], then out[i] = (values[i] - out[i-1]) * k + out[i-1] with k = 2 / (n + 1).
// s only enters the length test. Empties out when last <= s + n, a series is shorter than last, or n <= 2.
void ExponentialAverageInto(const PFloatArray& values, PFloatArray& out, int32_t n, int32_t s, int32_t last);

// Largest / smallest of series[from..to] and the starting value m. A from beyond the end returns m;
// the range is clamped to the series.
float RangeMax(const PFloatArray& series, int64_t from, int64_t to, float m);
float RangeMin(const PFloatArray& series, int64_t from, int64_t to, float m);

} // namespace sorvik
