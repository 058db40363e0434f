// A formula MACD over 2500 day bars against the engine's built-in MACD with the same parameters. The
// target: the formula within 2x of the built-in figure (compare BM_FormulaMacd with BM_BuiltinMacd).
// BM_FormulaMacd computes what the built-in computes (its signal line is a simple average of DIF, its
// bar DIF - DEA); BM_FormulaMacdEmaSignal is the common written form with an exponential signal line and
// the doubled bar, one more exponential average than the built-in has.
#include "analysis/Tech.h"
#include "formula/Formula.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

constexpr std::size_t kBars = 2500;

sorvik::THistoryData MakeSeries() {
    sorvik::THistoryData d;
    d.Resize(kBars);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> step(-0.3f, 0.31f), wick(0.0f, 0.25f), volume(1e5f, 5e6f);
    float close = 12.0f;
    for (std::size_t i = 0; i < kBars; ++i) {
        const float open = std::max(1.0f, close + step(rng) * 0.5f);
        close = std::max(1.0f, open + step(rng));
        d.Dates[i] = static_cast<uint32_t>(19950101 + i);
        d.Open[i] = open;
        d.Close[i] = close;
        d.High[i] = std::max(open, close) + wick(rng);
        d.Low[i] = std::min(open, close) - wick(rng);
        d.Volume[i] = volume(rng);
        d.Amount[i] = d.Volume[i] * close;
    }
    return d;
}

void SetBarCounter(benchmark::State& state) {
    state.counters["per_bar"] = benchmark::Counter(static_cast<double>(state.iterations() * kBars),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BuiltinMacd(benchmark::State& state) {
    const sorvik::THistoryData d = MakeSeries();
    const int32_t params[] = {12, 26, 9};
    sorvik::TTechScratch scratch;
    sorvik::TTechValue result;
    for (auto _ : state) {
        sorvik::CalcMACD(sorvik::TTechInput{d, params, scratch}, result);
        benchmark::DoNotOptimize(result.data());
    }
    SetBarCounter(state);
}
BENCHMARK(BM_BuiltinMacd);

void RunFormula(benchmark::State& state, const char* text) {
    const sorvik::THistoryData d = MakeSeries();
    sorvik::TFormula formula;
    sorvik::TFormulaError err;
    if (!sorvik::TFormula::Compile(text, formula, err)) {
        state.SkipWithError(err.Text().c_str());
        return;
    }
    const sorvik::TFormulaBars bars{kBars,          d.Open.data(),   d.High.data(),  d.Low.data(),
                                    d.Close.data(), d.Volume.data(), d.Amount.data()};
    sorvik::TFormulaWork work;
    std::vector<sorvik::TFormulaLine> lines;
    for (auto _ : state) {
        formula.Run(bars, nullptr, lines, work);
        benchmark::DoNotOptimize(lines.data());
    }
    SetBarCounter(state);
    state.SetLabel("target: within 2x of BM_BuiltinMacd");
}

void BM_FormulaMacd(benchmark::State& state) {
    RunFormula(state, "INPUT:SHORT(12,2,200),LONG(26,2,200),MID(9,2,200);"
                      "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:MA(DIF,MID);MACD:DIF-DEA,COLORSTICK;");
}
BENCHMARK(BM_FormulaMacd);

void BM_FormulaMacdEmaSignal(benchmark::State& state) {
    RunFormula(state, "INPUT:SHORT(12,2,200),LONG(26,2,200),MID(9,2,200);"
                      "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;");
}
BENCHMARK(BM_FormulaMacdEmaSignal);

} // namespace
