// The quote table at 1600 x 900 with 6000 Shanghai A shares: one refresh (the data center's rows
// copied, the model updated, the visible rows painted) and one sort by change percent (painted too).
#include "UiBench.h"
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "market/DataConvert.h"
#include "platform/FileUtil.h"
#include "platform/GbkText.h"
#include "shell/GridModel.h"
#include "shell/fmGrid.h"

#include <QApplication>
#include <QImage>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sorvik;
namespace fs = std::filesystem;

constexpr int kStocks = 6000;

template <typename T> void Put(std::string& bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// codetabl.dat: 16-byte header (count, trade date), 39 x 34-byte index block, 25-byte stock records.
std::string CodeTable() {
    std::string bytes(16 + 39 * 34 + kStocks * 25, '\0');
    Put<int32_t>(bytes, 0, kStocks);
    Put<int32_t>(bytes, 4, 20240315);
    std::size_t at = 16 + 39 * 34;
    for (int i = 0; i < kStocks; ++i, at += 25) {
        Put<int32_t>(bytes, at, 600000 + i);
        const std::string name = Utf8ToGbk("银行") + std::to_string(1000 + i % 9000);
        std::memcpy(bytes.data() + at + 4, name.data(), std::min<std::size_t>(name.size(), 8));
        Put<float>(bytes, at + 13, 10.0f + static_cast<float>(i % 97) * 0.1f);
        Put<float>(bytes, at + 17, 5000.0f);
        Put<float>(bytes, at + 21, 1e8f);
    }
    return bytes;
}

// A grid page moving every price by a pseudo-random step; seed picks the step pattern.
std::string Page(unsigned seed) {
    std::string bytes(64 + kStocks * sizeof(TGridPageRecord), '\0');
    unsigned r = seed;
    for (int i = 0; i < kStocks; ++i) {
        r = r * 1103515245 + 12345;
        TGridPageRecord rec{};
        rec.Code = 600000 + i;
        const float prevClose = 10.0f + static_cast<float>(i % 97) * 0.1f;
        const float last =
            prevClose * (1.0f + static_cast<float>(static_cast<int>(r >> 16) % 2001 - 1000) / 10000.0f);
        rec.Last = rec.Open = rec.High = rec.Low = rec.Bid1Price = rec.Ask1Price =
            static_cast<uint16_t>(last * 100.0f);
        rec.Volume = static_cast<float>((r >> 8) % 10000000);
        rec.Amount = rec.Volume * last;
        rec.LastVolume = 100.0f * static_cast<float>(r % 500);
        rec.Bid1Volume = rec.Ask1Volume = static_cast<float>(r % 90000);
        std::memcpy(bytes.data() + 64 + i * sizeof rec, &rec, sizeof rec);
    }
    return bytes;
}

TBytes Bytes(const std::string& s) {
    return TBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

class Market {
public:
    Market() : root_(fs::temp_directory_path() / ("sorvik-bench-grid-" + std::to_string(getpid()))) {
        fs::create_directories(root_ / "data/sys");
        WriteFileAtomic((root_ / "data/sys/codetabl.dat").string(), CodeTable());
        WriteFileAtomic((root_ / "data/sys/config.xml").string(), "<Config/>");
        config_ =
            std::make_unique<TConfig>((root_ / "data/sys/config.xml").string(), (root_ / "key").string());
        center = std::make_unique<TDataCenter>(*config_, root_.string() + "/");
        pages[0] = Page(1);
        pages[1] = Page(2);
        center->ApplyGridPage(Bytes(pages[0]));
        grid = std::make_unique<TfrmGrid>(nullptr, center.get());
        grid->resize(1600, 900);
        grid->show();
        grid->ShowTabSortedByCode(1);
    }
    ~Market() {
        grid.reset();
        center.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path root_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<TDataCenter> center;
    std::unique_ptr<TfrmGrid> grid;
    std::string pages[2];
};

// Created on first use and freed while the application object still exists.
Market& TheMarket() {
    static Market* market = nullptr;
    if (!market) {
        market = new Market;
        bench::AtAppExit([] { delete market; });
    }
    return *market;
}

void Paint(TfrmGrid& grid, QImage& image) {
    grid.dxGrid->render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

// range(0): the refresh also re-sorts the rows by change percent (they move on every refresh).
// range(1): every refresh brings prices and volumes not shown before (else two pages take turns), so no
// cell's text was drawn before: the most a refresh can cost.
void BM_GridRefresh(benchmark::State& state) {
    Market& m = TheMarket();
    if (state.range(0))
        m.grid->ShowTabSortedByChange(1);
    else
        m.grid->ShowTabSortedByCode(1);
    QImage image(m.grid->dxGrid->size(), QImage::Format_RGB32);
    int page = 0;
    unsigned seed = 100;
    std::string fresh;
    for (auto _ : state) {
        state.PauseTiming();
        page ^= 1;
        if (state.range(1)) fresh = Page(++seed);
        m.center->ApplyGridPage(Bytes(state.range(1) ? fresh : m.pages[page]));
        state.ResumeTiming();
        m.grid->ReloadData();
        Paint(*m.grid, image);
    }
    state.counters["rows"] = m.grid->Model->rowCount();
    state.counters["target_ms"] = 12;
}
BENCHMARK(BM_GridRefresh)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

void BM_GridSortByChange(benchmark::State& state) {
    Market& m = TheMarket();
    m.grid->ShowTabSortedByCode(1);
    QImage image(m.grid->dxGrid->size(), QImage::Format_RGB32);
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        m.grid->dxGrid->sortByColumn(TGridModel::kChangePercentColumn,
                                     descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        Paint(*m.grid, image);
    }
    state.counters["target_ms"] = 8;
}
BENCHMARK(BM_GridSortByChange)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The data copy alone: the data center's rows as numbers into the reused grid.
void BM_GridDataCopy(benchmark::State& state) {
    Market& m = TheMarket();
    m.grid->ShowTabSortedByCode(1);
    TGridRows rows;
    for (auto _ : state) {
        m.center->GetGridData(rows);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_GridDataCopy)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace
