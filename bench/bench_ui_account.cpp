// The portfolio window at 1600 x 900 on an account of 200 trades that leave 30 holdings, each with a year
// of day history on disk: opening it (creation, the store read, tree, statistics, grid and equity curve,
// layout and the first paint), and the refresh of statistics and grid, with a full repaint, that every
// snapshot arrival runs.
#include "CodeTableBytes.h"
#include "UiBench.h"
#include "accounts/Accounts.h"
#include "accountsui/fmAccount.h"
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "platform/FileUtil.h"

#include <QAbstractScrollArea>
#include <QApplication>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace sorvik;
namespace fs = std::filesystem;

// Window size used for both benchmarks, matching the figure in their names.
constexpr int kWidth = 1600, kHeight = 900;
constexpr int kHoldings = 30, kTrades = 200, kBars = 250;

#pragma pack(push, 1)
// Packed so each record takes exactly 24 bytes with no padding, letting the bar vector be written
// to disk byte for byte.
struct TDayRecord {
    int32_t Stamp;
    uint16_t Open, High, Low, Close;
    uint32_t Amount, Volume;
};
#pragma pack(pop)

// Builds a per-process data root under the temp folder (pid in the name) with a 6000-code table,
// an empty config, 30 day files and an account store, and keeps the data center and the store
// alive for every benchmark.
class Stand {
public:
    Stand() : root_(fs::temp_directory_path() / ("sorvik-bench-account-" + std::to_string(getpid()))) {
        fs::create_directories(root_ / "data/sys");
        fs::create_directories(root_ / "data/his");
        const std::vector<uint8_t> table = bench::MakeTable(6000);
        WriteFileAtomic((root_ / "data/sys/codetabl.dat").string(), std::string(table.begin(), table.end()));
        WriteFileAtomic((root_ / "data/sys/config.xml").string(), "<Config/>");
        config_ = std::make_unique<TConfig>((root_ / "data/sys/config.xml").string(), (root_ / "key").string());
        center = std::make_unique<TDataCenter>(*config_, root_.string() + "/");
        // Shanghai A codes of the bench table: 600000, 600001, ...
        std::vector<TDayRecord> bars(kBars);
        for (int h = 0; h < kHoldings; ++h) {
            int32_t date = 20230101;
            for (int i = 0; i < kBars; ++i) {
                // The date steps by one day, and every twentieth bar moves to the first of the
                // next month, e.g. 20230120 at i = 19 gives 20230120 + 100 - 20 + 1 = 20230201.
                date = (i % 20 == 19) ? date + 100 - date % 100 + 1 : date + 1;
                // Closes cycle between 1000 and 1199 and are offset per holding, e.g. h = 1, i = 0
                // gives 1013; high and low are 10 either side.
                const auto close = static_cast<uint16_t>(1000 + (i * 7 + h * 13) % 200);
                bars[static_cast<std::size_t>(i)] = {date, close, static_cast<uint16_t>(close + 10),
                                                     static_cast<uint16_t>(close - 10), close, 100000, 10000};
            }
            WriteFileAtomic((root_ / "data/his" / (std::to_string(600000 + h) + ".day")).string(),
                            std::string(reinterpret_cast<const char*>(bars.data()), bars.size() * sizeof(TDayRecord)));
        }
        // The account store's folder is set before Create, so the store is opened under the
        // temporary root.
        TAccounts::SetDataDir((root_ / "data/Personal").string(), 20231230);
        auto store = TAccounts::Create();
        const int32_t id = store->CreateAccount("基准帐户", 20230101, "", 10000000);
        for (int t = 0; t < kTrades; ++t) {
            const int32_t code = 600000 + t % kHoldings;
            // The first round buys 1000 of each; later rounds buy and sell 100 in turn.
            const bool sell = t >= kHoldings && t % 2 == 1;
            store->RecordTrade({sell ? TTradeKind::Sell : TTradeKind::Buy, id, code, "S", 10.5f,
                                t < kHoldings ? 1000 : 100, 10, 0, 20230102 + t / 20 * 100 + t % 20, ""});
        }
        // Held so the store outlives the constructor and is released in a known order in the
        // destructor.
        held_ = store;
    }
    // The store and the data center are released before remove_all deletes the folder they were
    // opened on; removal errors go into ec and are ignored.
    ~Stand() {
        held_.reset();
        center.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path root_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<TDataCenter> center;

private:
    std::shared_ptr<TAccounts> held_;
};

// Created on first use and deleted through the application-exit hook rather than as a function
// static.
Stand& TheStand() {
    static Stand* stand = nullptr;
    if (!stand) {
        stand = new Stand;
        bench::AtAppExit([] { delete stand; });
    }
    return *stand;
}

// Marks every scroll area's viewport for update, then paints the window at once, so the scrolled
// views are part of the timed repaint.
void RepaintAll(QWidget& window) {
    for (QAbstractScrollArea* area : window.findChildren<QAbstractScrollArea*>()) area->viewport()->update();
    window.repaint();
}

void BM_OpenAccountWindow(benchmark::State& state) {
    TDataCenter* center = TheStand().center.get();
    int rows = 0;
    for (auto _ : state) {
        // A fresh window on the shared data center each iteration, so creation and the store read
        // are timed every time.
        auto window = std::make_unique<TfrmAccount>(nullptr, center);
        window->resize(kWidth, kHeight);
        // Shown, laid out and painted into its backing store by the event loop, as on screen.
        window->show();
        QCoreApplication::processEvents();
        rows = window->Model->rowCount();
        // Destruction and the events it posts are not counted in the opening time.
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["holdings"] = rows;
}
BENCHMARK(BM_OpenAccountWindow)
    ->Name("BM_OpenAccountWindow_200trades_30holdings_1600x900_target_30ms")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

void BM_RefreshAccountWindow(benchmark::State& state) {
    // The window is built and shown once outside the loop; each iteration times only RefreshView
    // and a full repaint.
    auto window = std::make_unique<TfrmAccount>(nullptr, TheStand().center.get());
    window->resize(kWidth, kHeight);
    window->show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        window->RefreshView();
        RepaintAll(*window);
    }
}
BENCHMARK(BM_RefreshAccountWindow)
    ->Name("BM_RefreshAccountWindow_30holdings_1600x900")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

} // namespace
