// Formula screening over a whole generated market: 6000 A shares x 2500 day bars in a data root below the
// temp folder, read warm from the page cache, on both cores. Target: the volume-breakout formula
// CROSS(MA(C,5),MA(C,20)) AND V>MA(V,5)*2 on the last bar within 0.3 s.
#include "formula/Formula.h"
#include "platform/WorkerPool.h"
#include "screening/FormulaScreen.h"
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

private:
    BenchMarket() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvik-bench-formula-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern + "/";
        generated_ = test::WriteScreenMarket(root_, 6000, 2500, 3);
        market_ = TScreenMarket::FromRoot(root_);
    }

    std::string root_;
    test::TGeneratedMarket generated_;
    TScreenMarket market_;
};

TFormula Compiled(const char* text) {
    TFormula formula;
    TFormulaError error;
    if (!TFormula::Compile(text, formula, error)) throw std::runtime_error("formula error: " + error.Message);
    return formula;
}

void Screen(benchmark::State& state, const char* text, bool lastBar) {
    const BenchMarket& b = BenchMarket::Get();
    const TFormula formula = Compiled(text);
    const int32_t date = lastBar ? 0 : b.Generated().Calendar[b.Generated().Calendar.size() / 2];
    TWorkerPool pool(static_cast<std::size_t>(state.range(0)));
    const TFormulaScreen screen(b.Market(), pool);
    // Every day file into the page cache before anything is timed.
    screen.Run(formula, date);
    std::size_t hits = 0;
    for (auto _ : state) hits = screen.Run(formula, date).Hits.size();
    state.counters["hits"] = static_cast<double>(hits);
}

// The target figure: at most 0.3 s with two workers.
void BM_VolumeBreakout_Target300ms(benchmark::State& state) {
    Screen(state, "X:CROSS(MA(C,5),MA(C,20)) AND V>MA(V,5)*2;", true);
}

// The same on a date in the middle of the history: the bar is searched for in each file.
void BM_VolumeBreakoutOnADate(benchmark::State& state) {
    Screen(state, "X:CROSS(MA(C,5),MA(C,20)) AND V>MA(V,5)*2;", false);
}

// Averages without a bounded reach run over every bar of every stock.
void BM_MacdCrossWholeSeries(benchmark::State& state) {
    Screen(state, "DIF:=EMA(C,12)-EMA(C,26);X:CROSS(DIF,EMA(DIF,9));", true);
}

} // namespace

BENCHMARK(BM_VolumeBreakout_Target300ms)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VolumeBreakoutOnADate)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MacdCrossWholeSeries)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
