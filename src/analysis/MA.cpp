#include "analysis/MA.h"

#include <algorithm>

namespace sorvik {

void SimpleAverageInto(const PFloatArray& values, PFloatArray& out, int32_t n, int32_t s, int32_t last) {
    const int64_t first = int64_t{s} + n - 1;
    // The last three tests keep every index inside both series whatever the caller passes.
    if (first + 1 > last || values.empty() || out.empty() || n < 1 || s < 0 ||
        int64_t{last} >= static_cast<int64_t>(values.size()) ||
        int64_t{last} >= static_cast<int64_t>(out.size())) {
        out.clear();
        return;
    }
    // A sum of two singles rounded once in double is the single-precision sum, so the window total runs
    // on singles whenever the bar's difference is itself a single; otherwise it takes the double path.
    const float* v = values.data();
    float* o = out.data();
    float sum = 0;
    for (int64_t k = s; k <= first; ++k) sum += v[k];
    // n is exact as a single; one division of singles is the rounded double quotient. The total runs on
    // in its register, so each mean is stored as it is found.
    const float divisor = static_cast<float>(n);
    o[first] = sum / divisor;
    for (int64_t j = first + 1; j <= last; ++j) {
        const double exact = double{v[j]} - v[j - n];
        const float difference = v[j] - v[j - n];
        sum = double{difference} == exact ? difference + sum : static_cast<float>(exact + sum);
        o[j] = sum / divisor;
    }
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
    Values = input;
    if (Values.empty()) return;
    SimpleAverageInto(input, Values, Period, 0, static_cast<int32_t>(input.size()) - 1);
}

void TEMA::Calc(const PFloatArray& input, const PFloatArray&) {
    // Every value is written when the average fits and the series emptied when not: nothing to zero.
    Values.resize(input.size());
    ExponentialAverageInto(input, Values, Period, 0, static_cast<int32_t>(input.size()) - 1);
}

} // namespace sorvik
