// A full repaint of the chart window: the K-line chart of a day series (about 250 bars visible, seven
// averages, volume, MACD, chips) with the price panel beside it, rendered into an image at 1600 x 900.
#include "DaySource.h"
#include "charts/GraphHolder.h"
#include "charts/HistoryGraph.h"
#include "charts/MinuteGraph.h"
#include "charts/PricePanelGraph.h"
#include "charts/fmGraph.h"
#include "comm/Config.h"
#include "datacenter/DataCenter.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// A data root for the window's data center (offline, it only holds requests) and the indicator
// parameters copied from the shipped ones.
struct BenchRoot {
    BenchRoot() {
        namespace fs = std::filesystem;
        path = fs::temp_directory_path() / "sorvik-bench-graphwindow";
        fs::create_directories(path / "data/sys");
        fs::create_directories(path / "params");
        std::ofstream(path / "data/sys/config.xml") << "<Config/>";
        fs::copy_file(SORVIK_SOURCE_DIR "/data/sys/techparam.xml", path / "params/techparam.xml",
                      fs::copy_options::overwrite_existing);
        fs::remove(path / "params/userparam.xml");
    }
    std::filesystem::path path;
};

void BM_RepaintGraphWindow(benchmark::State& state) {
    static BenchRoot root;
    sorvik::TConfig config((root.path / "data/sys/config.xml").string(), (root.path / "secret.key").string());
    sorvik::TDataCenter center(config, root.path.string());
    sorvik::TTechParam params((root.path / "params").string() + "/");
    bench::DaySource source;
    sorvik::TfrmGraph window(nullptr, &center, &params);
    window.resize(1600, 900);
    sorvik::TGraphHolder& holder = *window.Holder;
    // The graphs read the synthetic market; the holder's requests still go to the (offline) data center.
    holder.PricePanel->DataCenter = holder.MinuteGraph->DataCenter = holder.HistoryGraph->DataCenter =
        &source;
    holder.ShowCode(600000);
    holder.SetChartKind(1);
    holder.HistoryGraph->ZoomLevel = 18;
    holder.SetPanelShown(state.range(0) != 0);
    QImage image(1600, 900, QImage::Format_RGB32);
    window.render(&image); // warm-up: loads and computes the series once
    for (auto _ : state) {
        window.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["bars"] = static_cast<double>(holder.HistoryGraph->View.VisibleCount);
}
// Argument: the price panel shown (the window as the user sees it) or hidden (the chart alone).
BENCHMARK(BM_RepaintGraphWindow)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

} // namespace
