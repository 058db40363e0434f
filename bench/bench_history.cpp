// History series: loading a day file on a cache miss, and today's five-minute bars at every chart refresh.
#include "datacenter/HistoryDataCenter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// A data root below the temp folder where stocks 600000 ... 600000 + codes - 1 share one day file of `bars`
// records (hard links); removed at exit.
class DayFileRoot {
public:
    DayFileRoot(int bars, int codes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvik-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        std::filesystem::create_directories(root_ / "data/his");
        std::vector<sorvik::THisStockRecord> records(static_cast<std::size_t>(bars));
        for (int i = 0; i < bars; ++i) {
            auto price = static_cast<uint16_t>(1000 + i % 500);
            records[static_cast<std::size_t>(i)] = {19800101 + i,
                                                    price,
                                                    static_cast<uint16_t>(price + 20),
                                                    static_cast<uint16_t>(price - 20),
                                                    price,
                                                    500000u,
                                                    40000u};
        }
        const std::filesystem::path first = root_ / "data/his/600000.day";
        std::ofstream(first, std::ios::binary)
            .write(reinterpret_cast<const char*>(records.data()),
                   static_cast<std::streamsize>(records.size() * sizeof records[0]));
        for (int k = 1; k < codes; ++k)
            std::filesystem::create_hard_link(first,
                                              root_ / ("data/his/" + std::to_string(600000 + k) + ".day"));
    }
    ~DayFileRoot() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::string Path() const { return root_.string(); }

private:
    std::filesystem::path root_;
};

// Every Get is a cache miss: 100 codes cycle through the 99-entry cache. Each one reads the file from the
// page cache, converts it into the series of a recycled entry and copies it into the caller's series.
void BM_LoadDaySeries(benchmark::State& state) {
    constexpr int kCodes = 100;
    DayFileRoot root(static_cast<int>(state.range(0)), kCodes);
    sorvik::THistoryDataCenter center(root.Path());
    sorvik::THistoryData series;
    int k = 0;
    for (auto _ : state) {
        center.Get(600000 + k, sorvik::hpDay, series);
        k = (k + 1) % kCodes;
        benchmark::DoNotOptimize(series.Close.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadDaySeries)->Arg(6000)->Unit(benchmark::kMicrosecond);

// A whole trading day of minutes turned into 48 bars at the end of a long five-minute series.
void BM_BuildTodayBars(benchmark::State& state) {
    sorvik::TStockData stock;
    stock.Now.Open = stock.Now.Last = stock.Now.High = stock.Now.Low = stock.Now.PrevClose = 10;
    stock.LastTime = 150000;
    for (int j = 0; j < sorvik::kMinutesPerDay; ++j)
        stock.Minutes[j] = {10.0f + (j % 7) / 100.0f, 1000.0f * (j + 1), {10.02f}};
    sorvik::THistoryData series;
    series.Resize(6000);
    for (std::size_t i = 0; i < series.Count(); ++i) series.Dates[i] = 4140935;
    for (auto _ : state) {
        sorvik::THistoryDataCenter::BuildTodayBars(series, 20040415, stock);
        benchmark::DoNotOptimize(series.Close.data());
    }
}
BENCHMARK(BM_BuildTodayBars)->Unit(benchmark::kMicrosecond);

} // namespace
