// The K-line series: a full Recalc (copy, ex-rights adjustment, aggregation, ten averages, MACD) of a
// 2500-bar day series with ten events for the day, week and month periods, and a full-market pass of
// 6000 such series through SetSeries with MACD, in seconds on one core.
#include "analysis/KLine.h"
#include "analysis/KLinePass.h"
#include "analysis/TechParam.h"
#include "market/TimeUtils.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <random>

namespace {

constexpr std::size_t kBars = 2500;
constexpr std::size_t kMarket = 6000;

// 2500 trading days (Monday to Friday) from 1995 on, a random walk with ten ex-rights events.
struct TSeries {
    sorvik::THistoryData Data;
    sorvik::TQuanData Events;
};

TSeries MakeSeries(unsigned seed) {
    TSeries s;
    sorvik::THistoryData& d = s.Data;
    d.Resize(kBars);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> step(-0.3f, 0.31f), wick(0.0f, 0.25f), volume(1e5f, 5e6f);
    float close = 12.0f;
    int32_t date = 19950102;
    for (std::size_t i = 0; i < kBars; ++i) {
        // Day 0 of the date type was a Saturday: day numbers 0 and 1 mod 7 are the weekend.
        while (static_cast<int64_t>(sorvik::TTimeUtil::IntToDate(date)) % 7 < 2)
            date = sorvik::TTimeUtil::NextDay(date);
        float open = std::max(1.0f, close + step(rng) * 0.5f);
        close = std::max(1.0f, open + step(rng));
        d.Dates[i] = static_cast<uint32_t>(date);
        d.Open[i] = open;
        d.Close[i] = close;
        d.High[i] = std::max(open, close) + wick(rng);
        d.Low[i] = std::min(open, close) - wick(rng);
        d.Volume[i] = volume(rng);
        d.Amount[i] = d.Volume[i] * close;
        date = sorvik::TTimeUtil::NextDay(date);
    }
    for (std::size_t e = 0; e < 10; ++e) {
        const int32_t on = static_cast<int32_t>(d.Dates[120 + e * 235]);
        s.Events.push_back({on, 0, e % 3 == 0 ? 3.0f : 0.0f, e % 4 == 1 ? 2.0f : 0.0f, 0.12f,
                            e % 5 == 2 ? 2.5f : 0.0f, e % 5 == 2 ? 4.8f : 0.0f});
    }
    return s;
}

sorvik::TTechParam& Store() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / "sorvik-bench-kline";
        std::filesystem::create_directories(path);
        std::filesystem::copy_file(SORVIK_SOURCE_DIR "/data/sys/techparam.xml", path / "techparam.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(path / "userparam.xml");
        return path;
    }();
    static sorvik::TTechParam store(dir.string());
    return store;
}

void BM_Recalc(benchmark::State& state) {
    const TSeries series = MakeSeries(7);
    sorvik::TBaseKLine kline(Store());
    kline.SetEvents(series.Events);
    kline.AdjustMode = 0;
    kline.AdjustDate = 19910101;
    kline.PeriodKind = static_cast<uint8_t>(state.range(0));
    kline.SetSeries(series.Data);
    if (kline.IndicatorLines()->empty()) state.SkipWithError("no MACD lines");
    for (auto _ : state) {
        kline.Recalc();
        benchmark::DoNotOptimize(kline.Shown.Close.data());
    }
    state.counters["bars_shown"] = static_cast<double>(kline.Count());
    state.counters["per_bar"] = benchmark::Counter(static_cast<double>(state.iterations() * kBars),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Recalc)->Arg(1)->ArgName("day")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Recalc)->Arg(2)->ArgName("week")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Recalc)->Arg(3)->ArgName("month")->Unit(benchmark::kMicrosecond);

// One K-line reused for the whole market, as the screens do; sixteen distinct series stand for the 6000
// (the pass would otherwise hold 420 MB of series), each handed over with SetSeries as a new stock is.
void BM_FullMarketMACD(benchmark::State& state) {
    std::vector<TSeries> market;
    for (unsigned i = 0; i < 16; ++i) market.push_back(MakeSeries(100 + i));
    sorvik::TBaseKLine kline(Store());
    kline.AdjustMode = 0;
    kline.AdjustDate = 19910101;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kMarket; ++i) {
            const TSeries& s = market[i % market.size()];
            kline.SetEvents(s.Events);
            kline.SetSeries(s.Data);
            benchmark::DoNotOptimize(kline.IndicatorLines()->data());
        }
    }
}
BENCHMARK(BM_FullMarketMACD)->Unit(benchmark::kSecond)->Iterations(3);

// The same market through the pass on both cores: each worker its own K-line and engine, the series handed
// over as a loader reading files would (a copy into the worker's buffers). Target 0.25 s. The CPU column
// is the calling thread's only; process_cpu_s is both threads' CPU per pass, so a wall time far above half
// of it means the second core was busy with something else.
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_FullMarketMACDBothCores_target_0_25s(benchmark::State& state) {
    std::vector<TSeries> market;
    for (unsigned i = 0; i < 16; ++i) market.push_back(MakeSeries(100 + i));
    sorvik::TWorkerPool pool(2);
    sorvik::TKLinePass pass(Store(), pool, {0, 19910101, sorvik::TBaseKLine::kDay, "MACD"});
    std::vector<float> last(kMarket);
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessSeconds();
        pass.Run(
            kMarket,
            [&market](std::size_t i, sorvik::THistoryData& series, sorvik::TQuanData& events) {
                const TSeries& s = market[i % market.size()];
                series = s.Data;
                events = s.Events;
                return true;
            },
            [&last](std::size_t i, const sorvik::TBaseKLine& k) {
                last[i] = k.IndicatorLines()->front().back();
            });
        cpu += ProcessSeconds() - before;
        benchmark::DoNotOptimize(last.data());
    }
    state.counters["process_cpu_s"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FullMarketMACDBothCores_target_0_25s)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

} // namespace
