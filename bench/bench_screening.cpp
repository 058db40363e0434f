// The history screens over a whole generated market: 6000 A shares x 2500 day bars with ex-rights events in
// a data root below the temp folder, read warm from the page cache. Each scan reads every stock's day file;
// the code table, quan.dat and the index are read once, as the data center holds them.
#include "market/TimeUtils.h"
#include "screening/ScreenScan.h"
#include "support/ScreenMarketFiles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using namespace sorvik;

class BenchMarket {
public:
    static BenchMarket& Get() {
        static BenchMarket market;
        return market;
    }

    ~BenchMarket() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const TScreenMarket& Market() const { return market_; }
    const test::TGeneratedMarket& Generated() const { return generated_; }
    const std::string& Root() const { return root_; }

private:
    BenchMarket() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvik-bench-screen-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern + "/";
        generated_ = test::WriteScreenMarket(root_, 6000, 2500, 3);
        market_ = TScreenMarket::FromRoot(root_);
        // Every day file into the page cache before anything is timed.
        TScreenScan(market_).Long({generated_.Calendar.back()});
    }

    std::string root_;
    test::TGeneratedMarket generated_;
    TScreenMarket market_;
};

void BM_LoadMarket(benchmark::State& state) {
    const BenchMarket& b = BenchMarket::Get();
    for (auto _ : state) benchmark::DoNotOptimize(TScreenMarket::FromRoot(b.Root()));
}

void BM_OversoldScreen(benchmark::State& state) {
    const BenchMarket& b = BenchMarket::Get();
    const int32_t start = b.Generated().Calendar[b.Generated().FallFrom];
    const int32_t end = b.Generated().Calendar[b.Generated().FallTo];
    const TIndexChange change = TScreenRules::IndexChange(b.Market().Index, start, end);
    if (change.Move != TIndexMove::Fell) state.SkipWithError("the generated index did not fall");
    TWorkerPool pool(static_cast<std::size_t>(state.range(0)));
    const TScreenScan scan(b.Market(), pool);
    std::size_t hits = 0;
    for (auto _ : state) hits = scan.Decline(start, end, change.X, false).Hits.size();
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_WeakScreen(benchmark::State& state) {
    const BenchMarket& b = BenchMarket::Get();
    const int32_t start = b.Generated().Calendar[b.Generated().FallFrom];
    const int32_t end = b.Generated().Calendar[b.Generated().FallTo];
    const float x = TScreenRules::IndexChange(b.Market().Index, start, end).X;
    TWorkerPool pool(static_cast<std::size_t>(state.range(0)));
    const TScreenScan scan(b.Market(), pool);
    std::size_t hits = 0;
    for (auto _ : state) hits = scan.Decline(start, end, x, true).Hits.size();
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_LongByDate(benchmark::State& state) {
    const BenchMarket& b = BenchMarket::Get();
    const std::vector<int32_t> dates{b.Generated().Calendar.back()};
    TWorkerPool pool(static_cast<std::size_t>(state.range(0)));
    const TScreenScan scan(b.Market(), pool);
    std::size_t hits = 0;
    for (auto _ : state) hits = scan.Long(dates).Hits.size();
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_LongByMonth(benchmark::State& state) {
    const BenchMarket& b = BenchMarket::Get();
    // The last whole month of the history.
    const std::vector<int32_t>& calendar = b.Generated().Calendar;
    const int32_t lastMonth = calendar.back() / 100;
    int32_t day = calendar.back();
    for (auto it = calendar.rbegin(); it != calendar.rend() && *it / 100 == lastMonth; ++it) day = *it;
    const std::vector<int32_t> dates = TScreenRules::LongDates(TTimeUtil::PrevDay(day), true);
    TWorkerPool pool(static_cast<std::size_t>(state.range(0)));
    const TScreenScan scan(b.Market(), pool);
    std::size_t hits = 0;
    for (auto _ : state) hits = scan.Long(dates).Hits.size();
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["dates"] = static_cast<double>(dates.size());
}

// Reading alone: every day file opened, read and its dates decoded, no rule evaluated.
void BM_ReadDayFiles(benchmark::State& state) {
    const BenchMarket& b = BenchMarket::Get();
    TWorkerPool pool(static_cast<std::size_t>(state.range(0)));
    const TScreenScan scan(b.Market(), pool);
    for (auto _ : state) scan.Long({});
}

// Argument: the workers of the pool the scan runs on (2 = both cores).
BENCHMARK(BM_LoadMarket)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OversoldScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_WeakScreen)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_LongByDate)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadDayFiles)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_LongByMonth)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
