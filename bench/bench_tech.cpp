// The indicator engine: ns per bar of each of the thirty indicators over a 2500-bar day series with the
// shipped default parameters, and the full round of a K-line indicator slot (copy of the series +
// computation).
#include "analysis/MA.h"
#include "analysis/TechEngine.h"
#include "analysis/TechParam.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t kBars = 2500;

sorvik::THistoryData MakeSeries() {
    sorvik::THistoryData d;
    d.Resize(kBars);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> step(-0.3f, 0.31f), wick(0.0f, 0.25f), volume(1e5f, 5e6f);
    float close = 12.0f;
    for (std::size_t i = 0; i < kBars; ++i) {
        float open = std::max(1.0f, close + step(rng) * 0.5f);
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

// The shipped parameter file, loaded from a scratch folder so the user copy lands there.
sorvik::TTechParam& Store() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / "sorvik-bench-tech";
        std::filesystem::create_directories(path);
        std::filesystem::copy_file(SORVIK_SOURCE_DIR "/data/sys/techparam.xml", path / "techparam.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(path / "userparam.xml");
        return path;
    }();
    static sorvik::TTechParam store(dir.string());
    return store;
}

// target: the ns per bar a bench should reach, printed beside the figure (0: none set).
void SetBarCounter(benchmark::State& state, double target = 0) {
    state.counters["per_bar"] = benchmark::Counter(static_cast<double>(state.iterations() * kBars),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (target > 0) state.counters["target_ns"] = target;
}

double TargetOf(std::string_view name) {
    static constexpr std::pair<std::string_view, double> kTargets[] = {
        {"MACD", 4}, {"TRIX", 6}, {"BOLL", 6}, {"KDJ", 13}, {"DMI", 16}};
    for (const auto& [indicator, target] : kTargets)
        if (indicator == name) return target;
    return 0;
}

void BM_Indicator(benchmark::State& state, const char* name) {
    sorvik::TStaticTechCalcEngine engine;
    engine.SetParams(&Store());
    engine.SetData(MakeSeries());
    sorvik::TTechValue result;
    engine.CalcByName(name, result);
    if (result.empty()) state.SkipWithError("empty result");
    for (auto _ : state) {
        engine.CalcByName(name, result);
        benchmark::DoNotOptimize(result.data());
    }
    SetBarCounter(state, TargetOf(name));
}

#define TECH_BENCH(name) BENCHMARK_CAPTURE(BM_Indicator, name, #name)
TECH_BENCH(EXPMA);
TECH_BENCH(MACD);
TECH_BENCH(DMA);
TECH_BENCH(TRIX);
TECH_BENCH(BOLL);
TECH_BENCH(TREND);
TECH_BENCH(SAR);
TECH_BENCH(TWR);
TECH_BENCH(B3612);
TECH_BENCH(BIAS);
TECH_BENCH(OSC);
TECH_BENCH(MTM);
TECH_BENCH(ROC);
TECH_BENCH(CCI);
TECH_BENCH(DMI);
TECH_BENCH(ASI);
TECH_BENCH(KDJ);
TECH_BENCH(SLOWKD);
TECH_BENCH(RSI);
TECH_BENCH(WR);
TECH_BENCH(PSY);
TECH_BENCH(BRAR);
TECH_BENCH(CR);
TECH_BENCH(VR);
TECH_BENCH(OBV);
TECH_BENCH(EMV);
TECH_BENCH(TAPI);
TECH_BENCH(WVAD);
TECH_BENCH(CHAIKIN);
TECH_BENCH(MASS);

// What a K-line series pays per indicator recomputation: the engine's copy of the series included.
void BM_BaseTechRecalcMACD(benchmark::State& state) {
    auto engine = std::make_shared<sorvik::TStaticTechCalcEngine>();
    engine->SetParams(&Store());
    sorvik::TBaseTech tech;
    tech.SetEngine(engine);
    tech.SetName("MACD");
    const sorvik::THistoryData series = MakeSeries();
    for (auto _ : state) {
        tech.Recalc(series);
        benchmark::DoNotOptimize(tech.Lines.data());
    }
    SetBarCounter(state);
}
BENCHMARK(BM_BaseTechRecalcMACD);

void BM_SimpleAverage(benchmark::State& state) {
    const sorvik::THistoryData series = MakeSeries();
    sorvik::TPMA ma(20);
    for (auto _ : state) {
        ma.Calc(series.Close);
        benchmark::DoNotOptimize(ma.Values.data());
    }
    SetBarCounter(state);
}
BENCHMARK(BM_SimpleAverage);

void BM_ExponentialAverage(benchmark::State& state) {
    const sorvik::THistoryData series = MakeSeries();
    sorvik::TEMA ma(20);
    for (auto _ : state) {
        ma.Calc(series.Close);
        benchmark::DoNotOptimize(ma.Values.data());
    }
    SetBarCounter(state, 2.5);
}
BENCHMARK(BM_ExponentialAverage);

// The floors the exact recurrences set: one bar's value needs the previous one rounded to single
// precision, so a chain costs its operations' latency per bar however the loop around it is written.
// The exponential average: subtract, multiply, add in double, round to single and widen again.
void BM_FloorExponentialChain(benchmark::State& state) {
    const sorvik::THistoryData series = MakeSeries();
    const double k = static_cast<float>(2.0 / 21);
    for (auto _ : state) {
        float v = series.Close[0];
        for (std::size_t i = 1; i < kBars; ++i) v = static_cast<float>((double{series.Close[i]} - v) * k + v);
        benchmark::DoNotOptimize(v);
    }
    SetBarCounter(state);
}
BENCHMARK(BM_FloorExponentialChain);

// MACD's averages: a·C + b·previous, multiply and add in double, round and widen.
void BM_FloorSeededChain(benchmark::State& state) {
    const sorvik::THistoryData series = MakeSeries();
    const double a = static_cast<float>(2.0 / 27), b = static_cast<float>(25.0 / 27);
    for (auto _ : state) {
        float v = series.Close[0];
        for (std::size_t i = 1; i < kBars; ++i) v = static_cast<float>(a * series.Close[i] + b * v);
        benchmark::DoNotOptimize(v);
    }
    SetBarCounter(state);
}
BENCHMARK(BM_FloorSeededChain);

// KDJ's K and D: each multiplies the previous value by 2 and divides by 3 in double, rounds and clamps.
void BM_FloorStochasticChain(benchmark::State& state) {
    const sorvik::THistoryData series = MakeSeries();
    auto clamp = [](float x) { return x > 100 ? 100.0f : (x < 0 ? 0.0f : x); };
    for (auto _ : state) {
        float k = 50, d = 50;
        for (std::size_t i = 1; i < kBars; ++i) {
            k = clamp(static_cast<float>(series.Close[i] / 3.0 + double{k} * 2 / 3));
            d = clamp(static_cast<float>(k / 3.0 + double{d} * 2 / 3));
        }
        benchmark::DoNotOptimize(k);
        benchmark::DoNotOptimize(d);
    }
    SetBarCounter(state);
}
BENCHMARK(BM_FloorStochasticChain);

// DMI's ADX: multiply, add and divide in double on the previous value, round.
void BM_FloorDirectionalChain(benchmark::State& state) {
    const sorvik::THistoryData series = MakeSeries();
    const double p = 14;
    for (auto _ : state) {
        float adx = 0;
        for (std::size_t i = 1; i < kBars; ++i)
            adx = static_cast<float>(((p - 1) * adx + series.Close[i]) / p);
        benchmark::DoNotOptimize(adx);
    }
    SetBarCounter(state);
}
BENCHMARK(BM_FloorDirectionalChain);

} // namespace
