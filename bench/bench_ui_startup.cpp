// Start-up of the client up to the first painted main window: the data center loading a 6000-stock code
// table, the main window with its bars, the wizard, the chart, multi-chart and grid windows, one paint.
#include "CodeTableBytes.h"
#include "charts/fmGraph.h"
#include "charts/fmMultiGraph.h"
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "shell/KeyCenter.h"
#include "shell/fmGrid.h"
#include "shell/fmMain.h"
#include "shell/fmPinyin.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

fs::path Root() {
    static const fs::path root = [] {
        fs::path dir = fs::temp_directory_path() / ("sorvik-bench-startup-" + std::to_string(getpid()));
        fs::create_directories(dir);
        fs::copy(fs::path(SORVIK_SOURCE_DIR) / "data", dir / "data",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const std::vector<uint8_t> table = bench::MakeTable(6000);
        std::ofstream(dir / "data/sys/codetabl.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
        return dir;
    }();
    return root;
}

void BM_StartToFirstPaint(benchmark::State& state) {
    // The process's own data root (indicator parameters) is the benchmark's, set before anything reads it.
    setenv("SORVIK_HOME", Root().c_str(), 1);
    const std::string root = Root().string() + "/";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sorvik::TConfig config(root + "data/sys/config.xml", root + "secret.key");
        sorvik::TDataCenter center(config, root);
        sorvik::TfrmMain main(&center, &config);
        sorvik::TfrmPinyin wizard(nullptr, &sorvik::GetKeyCenter());
        main.AddChildWindow(new sorvik::TfrmMultiGraph(nullptr, &center));
        main.AddChildWindow(new sorvik::TfrmGrid(nullptr, &center));
        main.AddChildWindow(new sorvik::TfrmGraph(nullptr, &center));
        main.resize(1600, 900);
        main.show();
        QImage picture = main.grab().toImage();
        benchmark::DoNotOptimize(picture.bits());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        main.OnConfirmExit = [] { return true; };
        main.close();
    }
    fs::remove_all(Root());
}
BENCHMARK(BM_StartToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace
