// Formula text from arbitrary bytes: whatever compiles runs on a fixed short series with parameters at
// and beyond their limits; every line has one value per bar, zeros before its Begin, and a run on the
// newest Reach() bars gives the same last values.
#include "formula/Formula.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

struct TFixed {
    std::vector<float> Open, High, Low, Close, Volume;
    TFixed() {
        // Zeros, a negative value, flat stretches and a jump: what divisions and windows trip on.
        const float closes[] = {10, 10, 10.5f, 0, 9, 9, -1, 12, 12, 11.25f, 30, 8, 8, 8, 7.5f, 9};
        for (int round = 0; round < 4; ++round) {
            for (float c : closes) {
                const float v = c + static_cast<float>(round) * 0.5f;
                Open.push_back(v - 0.25f);
                Close.push_back(v);
                High.push_back(v + 0.5f);
                Low.push_back(v - 0.75f);
                Volume.push_back(c == 0 ? 0.0f : 1000 * v);
            }
        }
    }
    sorvik::TFormulaBars Tail(std::size_t count) const {
        const std::size_t from = Close.size() - count;
        return {count,
                Open.data() + from,
                High.data() + from,
                Low.data() + from,
                Close.data() + from,
                Volume.data() + from,
                nullptr};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sorvik;
    static const TFixed fixed;
    TFormula formula;
    TFormulaError err;
    if (!TFormula::Compile(std::string_view(reinterpret_cast<const char*>(data), size), formula, err)) {
        if (err.Line < 1 || err.Column < 1 || err.Message.empty()) __builtin_trap();
        return 0;
    }
    if (formula.Outputs().empty()) __builtin_trap();
    // Parameters from the text's bytes: below, at and above their limits, and in between.
    uint32_t hash = 2166136261U;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619U;
    std::vector<int32_t> params;
    for (const TFormulaParam& p : formula.Params()) {
        hash = hash * 1103515245U + 12345U;
        const int64_t choices[] = {int64_t{p.Min} - 1, p.Min,
                                   p.Default,          p.Max,
                                   int64_t{p.Max} + 1, p.Min + static_cast<int64_t>(hash % 97)};
        const int64_t v = choices[(hash >> 8) % 6];
        params.push_back(static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
    }
    const int32_t* values = params.empty() ? nullptr : params.data();
    const std::size_t n = fixed.Close.size();
    TFormulaWork work;
    std::vector<TFormulaLine> whole;
    formula.Run(fixed.Tail(n), values, whole, work);
    if (whole.size() != formula.Outputs().size()) __builtin_trap();
    for (const TFormulaLine& line : whole) {
        if (line.Values.size() != n || line.Begin > n) __builtin_trap();
        for (std::size_t i = 0; i < line.Begin; ++i)
            if (line.Values[i] != 0) __builtin_trap();
    }
    const std::size_t reach = formula.Reach(values);
    if (reach == 0 || reach > n) return 0;
    std::vector<TFormulaLine> tail;
    formula.Run(fixed.Tail(reach), values, tail, work);
    for (std::size_t k = 0; k < whole.size(); ++k) {
        if (whole[k].Begin >= n) continue;
        if (tail[k].Begin >= reach) __builtin_trap();
        if (std::memcmp(&whole[k].Values.back(), &tail[k].Values.back(), sizeof(float)) != 0)
            __builtin_trap();
    }
    return 0;
}
