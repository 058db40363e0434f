// The table windows at 1600 x 900: a repaint of the deal window holding 5000 deals, of the day-line
// table holding 2500 bars (and the refresh that rebuilds each from the data center), and the CPU the
// day-line window costs over a minute in front while its 10 ms timer keeps asking the local quote
// service for the two index snapshots.
#include "CodeTableBytes.h"
#include "DaySource.h"
#include "UiBench.h"
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "platform/FileUtil.h"
#include "support/QuotedProcess.h"
#include "tables/fmDayLine.h"
#include "tables/fmDeal.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace sorvik;
namespace fs = std::filesystem;

constexpr int kWidth = 1600, kHeight = 900;
constexpr int kDeals = 5000;

// A data center whose current stock is the synthetic one of the chart benches with a full day of deals;
// everything else (code table, requests, worker) is the real data center's.
class BenchCenter : public TDataCenter {
public:
    BenchCenter(TConfig& config, std::string root) : TDataCenter(config, std::move(root)) {
        source_.GetStock(600000, 1, day_);
        today_ = day_;
        today_.History.Resize(0);
        today_.Deals.clear();
        unsigned r = 11;
        for (int i = 0; i < kDeals; ++i) {
            r = r * 1103515245 + 12345;
            // Three seconds apart from 9:30 on, across the midday break; every third one a sell.
            int seconds = 9 * 3600 + 30 * 60 + i * 3;
            if (seconds >= 11 * 3600 + 30 * 60) seconds += 90 * 60;
            const int32_t time = seconds / 3600 * 10000 + seconds / 60 % 60 * 100 + seconds % 60;
            const float price =
                today_.Now.Last + static_cast<float>(static_cast<int>(r >> 16) % 61 - 30) * 0.01f;
            today_.Deals.push_back(
                {time + (i % 3 == 0 ? 1000000 : 0), price, 100.0f * static_cast<float>(1 + (r >> 8) % 300)});
        }
    }
    // Period 0 is today alone, as the deal window asks for it.
    void GetStock(int32_t, int32_t period, TStockData& into) override { into = period == 0 ? today_ : day_; }
    void GetIndex(int32_t code, int32_t period, TIndexData& into) override {
        source_.GetIndex(code, period, into);
    }

private:
    bench::DaySource source_;
    TStockData day_;
    TStockData today_;
};

class Stand {
public:
    explicit Stand(const std::string& dataUrl = {})
        : root_(fs::temp_directory_path() / ("sorvik-bench-tables-" + std::to_string(getpid()))) {
        fs::create_directories(root_ / "data/sys");
        const std::vector<uint8_t> table = bench::MakeTable(6000);
        WriteFileAtomic((root_ / "data/sys/codetabl.dat").string(), std::string(table.begin(), table.end()));
        WriteFileAtomic((root_ / "data/sys/config.xml").string(), "<Config/>");
        config_ =
            std::make_unique<TConfig>((root_ / "data/sys/config.xml").string(), (root_ / "key").string());
        center = std::make_unique<BenchCenter>(*config_, root_.string() + "/");
        center->SetCurrent(600000);
        if (!dataUrl.empty()) {
            center->OnDataArrived = [this](int32_t, int32_t) { ++arrived; };
            center->SetBaseUrl(dataUrl);
            center->SetOnline(true);
        }
    }
    ~Stand() {
        center.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path root_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<BenchCenter> center;
    std::atomic<int> arrived{0};
};

// Created on first use and freed while the application object still exists.
Stand& TheStand() {
    static Stand* stand = nullptr;
    if (!stand) {
        stand = new Stand;
        bench::AtAppExit([] { delete stand; });
    }
    return *stand;
}

template <typename Window> std::unique_ptr<Window> Shown(std::unique_ptr<Window> window) {
    window->resize(kWidth, kHeight);
    window->show();
    QCoreApplication::processEvents();
    return window;
}

// The whole window painted into its backing store as the screen shows it, every list's rows included.
// (Rendering into a separate image costs several times more in Qt than painting the window itself, so it
// would not measure what the user waits for.)
void RepaintAll(QWidget& window) {
    for (QAbstractScrollArea* area : window.findChildren<QAbstractScrollArea*>()) area->viewport()->update();
    window.repaint();
}

// refresh: the lists rebuilt from the data center before the repaint.
template <typename Window> void RepaintLoop(benchmark::State& state, Window& window, void (Window::*fill)()) {
    (window.*fill)();
    const bool refresh = state.range(0) != 0;
    for (auto _ : state) {
        if (refresh) (window.*fill)();
        RepaintAll(window);
    }
}

void TableArgs(benchmark::internal::Benchmark* b) {
    b->ArgName("refresh")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(10)
        ->ReportAggregatesOnly(true);
}

void BM_DealWindow(benchmark::State& state) {
    auto deal = Shown(std::make_unique<TfrmDeal>(nullptr, TheStand().center.get()));
    RepaintLoop(state, *deal, &TfrmDeal::FillLists);
    state.counters["deals"] = static_cast<double>(deal->Deals.size());
    state.counters["prices"] = static_cast<double>(deal->PriceTable.size());
}
BENCHMARK(BM_DealWindow)->Name("BM_DealWindow_5000deals_1600x900_target_8ms")->Apply(TableArgs);

void BM_DayLineTable(benchmark::State& state) {
    auto dayLine = Shown(std::make_unique<TfrmDayLine>(nullptr, TheStand().center.get()));
    RepaintLoop(state, *dayLine, &TfrmDayLine::FillList);
    state.counters["bars"] = static_cast<double>(dayLine->KLine.Count());
}
BENCHMARK(BM_DayLineTable)->Name("BM_DayLineTable_2500bars_1600x900_target_8ms")->Apply(TableArgs);

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One minute with the day-line window in front, online against the local quote service: the client's
// CPU (GUI thread and HTTP worker) as a share of one core, and the snapshots that arrived per second.
// delay_ms: the service answers each snapshot after that long, as a server across the network would;
// at 0 every 10 ms tick finds the last answer in and asks again; at -1 the client is offline, so the
// figure is the ticks' own cost.
void BM_DayLineIdleCpu(benchmark::State& state) {
    std::vector<std::string> args = {"--speed", "0", "--seed", "7", "--stocks", "300"};
    if (state.range(1) > 0)
        args.insert(args.end(), {"--fault", "delay=" + std::to_string(state.range(1)) + ":*now/*"});
    test::QuotedProcess quoted(args, SORVIK_QUOTED_BINARY);
    if (!quoted.Running()) {
        state.SkipWithError("sorvik-quoted did not start");
        return;
    }
    Stand stand(state.range(1) < 0 ? std::string() : quoted.DataUrl());
    auto dayLine = Shown(std::make_unique<TfrmDayLine>(nullptr, stand.center.get()));
    const int seconds = static_cast<int>(state.range(0));
    double cpu = 0;
    for (auto _ : state) {
        const double before = CpuSeconds();
        stand.arrived = 0;
        dayLine->SetActive(true);
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        dayLine->SetActive(false);
        cpu = CpuSeconds() - before;
    }
    state.counters["cpu_pct_of_core"] = 100.0 * cpu / seconds;
    state.counters["snapshots_per_s"] = static_cast<double>(stand.arrived) / seconds;
    dayLine.reset();
}
BENCHMARK(BM_DayLineIdleCpu)
    ->Name("BM_DayLineIdleCpu_target_below_2pct")
    ->ArgNames({"seconds", "delay_ms"})
    ->Args({60, 0})
    ->Args({60, 40})
    ->Args({60, -1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
