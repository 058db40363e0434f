// The data center with a full market of 6000 stocks: one grid page applied under the lock, a stock copied
// with 2500 day bars and today's bar, and the quote grid's 6000 rows.
#include "datacenter/DataCenter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kStocks = 6000;
constexpr int kBars = 2500;

template <typename T> void Put(std::vector<uint8_t>& bytes, std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

int32_t CodeOfRow(int i) {
    return i < 3000 ? 600000 + i : 1000001 + (i - 3000);
}

// A data root with a 6000-stock code table, a 2500-bar day file of 600000 and a config; removed at exit.
class MarketRoot {
public:
    MarketRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvik-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        std::filesystem::create_directories(root_ / "data/sys");
        std::filesystem::create_directories(root_ / "data/his");
        // codetabl.dat: 16-byte header, 39 x 34-byte index block, 25-byte stock records.
        std::vector<uint8_t> table(16 + 39 * 34 + kStocks * 25);
        Put<int32_t>(table, 0, kStocks);
        Put<int32_t>(table, 4, 20240315);
        for (int i = 0; i < kStocks; ++i) {
            const std::size_t at = 16 + 39 * 34 + static_cast<std::size_t>(i) * 25;
            Put<int32_t>(table, at, CodeOfRow(i));
            std::memcpy(table.data() + at + 4, "STOCK", 5);
            Put<float>(table, at + 13, 10.0f);
            Put<float>(table, at + 17, 5000.0f);
            Put<float>(table, at + 21, 1e8f);
        }
        Write("data/sys/codetabl.dat", table);
        std::vector<uint8_t> day(kBars * 20);
        for (int i = 0; i < kBars; ++i) {
            const std::size_t at = static_cast<std::size_t>(i) * 20;
            // 250 trading days a year from 1990: 12 months of up to 21 days.
            const int d = i % 250;
            Put<int32_t>(day, at, (1990 + i / 250) * 10000 + (1 + d / 21) * 100 + 1 + d % 21);
            for (int k = 0; k < 4; ++k)
                Put<uint16_t>(day, at + 4 + k * 2, static_cast<uint16_t>(1000 + i % 300));
            Put<uint32_t>(day, at + 12, 50000);
            Put<uint32_t>(day, at + 16, 4000);
        }
        Write("data/his/600000.day", day);
        const std::string config = "<Config/>";
        Write("data/sys/config.xml", std::vector<uint8_t>(config.begin(), config.end()));
    }
    ~MarketRoot() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::string Root() const { return root_.string(); }
    std::string File(const char* relative) const { return (root_ / relative).string(); }

private:
    void Write(const char* relative, const std::vector<uint8_t>& bytes) const {
        std::ofstream(root_ / relative, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::path root_;
};

struct Market {
    MarketRoot root;
    sorvik::TConfig config{root.File("data/sys/config.xml"), root.File("secret.key")};
    sorvik::TDataCenter center{config, root.Root()};
};

Market& TheMarket() {
    static Market market;
    return market;
}

// A grid page: market header, then 150 records of 36 bytes (Code, six u16 prices, five floats).
std::vector<uint8_t> GridPage(int firstRow) {
    std::vector<uint8_t> page(64 + 150 * 36);
    for (int i = 0; i < 150; ++i) {
        const std::size_t at = 64 + static_cast<std::size_t>(i) * 36;
        Put<int32_t>(page, at, CodeOfRow(firstRow + i));
        for (int k = 0; k < 6; ++k) Put<uint16_t>(page, at + 4 + k * 2, static_cast<uint16_t>(1000 + i));
        for (int k = 0; k < 5; ++k) Put<float>(page, at + 16 + k * 4, 1000.0f * (i + 1));
    }
    return page;
}

void BM_ApplyGridPage150(benchmark::State& state) {
    sorvik::TDataCenter& dc = TheMarket().center;
    const std::vector<uint8_t> page = GridPage(2900); // across both markets
    for (auto _ : state) dc.ApplyGridPage(page);
    state.SetItemsProcessed(state.iterations() * 150);
}
BENCHMARK(BM_ApplyGridPage150)->Unit(benchmark::kMicrosecond);

void BM_GetStockDay2500(benchmark::State& state) {
    sorvik::TDataCenter& dc = TheMarket().center;
    dc.SetOnline(true);            // no cache file reads: the records in memory are the day's
    dc.ApplyGridPage(GridPage(0)); // a snapshot of 600000 for today's bar
    sorvik::TStockData into;
    dc.GetStock(600000, 1, into);
    if (into.History.Count() != kBars + 1) state.SkipWithError("today's bar was not merged");
    for (auto _ : state) {
        dc.GetStock(600000, 1, into);
        benchmark::DoNotOptimize(into.History.Close.data());
    }
}
BENCHMARK(BM_GetStockDay2500)->Unit(benchmark::kMicrosecond);

void BM_GetGridData6000(benchmark::State& state) {
    sorvik::TDataCenter& dc = TheMarket().center;
    std::vector<int32_t> all;
    for (int i = 0; i < kStocks; ++i) all.push_back(CodeOfRow(i));
    dc.SetGridList(all);
    sorvik::TGridRows grid;
    for (auto _ : state) {
        dc.GetGridData(grid);
        benchmark::DoNotOptimize(grid.data());
    }
    state.SetItemsProcessed(state.iterations() * kStocks);
}
BENCHMARK(BM_GetGridData6000)->Unit(benchmark::kMillisecond);

} // namespace
