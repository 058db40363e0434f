// One step of the indicator parameter dialog's value box with 预览 on, over a day K-line chart of a
// 2500-bar stock showing MACD: the store takes the value, the chart recomputes the indicator and the
// chart is painted into a 1600 x 900 image. Beside it, a step of the average dialog and the same paint
// without a change, for comparison.
#include "DaySource.h"
#include "analysis/TechParam.h"
#include "analysisui/fmMAConfig.h"
#include "analysisui/fmTechParam.h"
#include "charts/HistoryGraph.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QSpinBox>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// A private copy of the shipped parameters, so the user file seeded from them lands in a temporary folder.
sorvik::TTechParam& Store() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / "sorvik-bench-techparam";
        std::filesystem::create_directories(path);
        std::filesystem::copy_file(SORVIK_SOURCE_DIR "/data/sys/techparam.xml", path / "techparam.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(path / "userparam.xml");
        return path;
    }();
    static sorvik::TTechParam store(dir.string() + "/");
    return store;
}

struct Chart {
    Chart() : graph(nullptr, 600000, &Store()), image(1600, 900, QImage::Format_RGB32) {
        graph.DataCenter = &source;
        graph.SetBounds(QRect(0, 0, image.width(), image.height()));
        graph.ZoomLevel = 18;
        Paint(); // warm-up: loads and computes the series once
    }
    void Paint() {
        QPainter painter(&image);
        graph.Canvas = &painter;
        graph.Paint();
        painter.end();
        graph.Canvas = nullptr;
        benchmark::DoNotOptimize(image.constBits());
    }
    bench::DaySource source;
    sorvik::THistoryGraph graph;
    QImage image;
};

// Argument: 1 the short period steps (it changes every line), 2 the signal period (one line).
void BM_TechParamPreviewStep(benchmark::State& state) {
    Chart chart;
    sorvik::TfrmTechParam dialog(nullptr, Store(), [&chart](const std::string& name) {
        chart.graph.ParamChanged(name);
        chart.Paint();
    });
    dialog.Open("MACD");
    dialog.comboTechParamList->setCurrentIndex(static_cast<int>(state.range(0)) - 1);
    int direction = 1;
    for (auto _ : state) {
        dialog.edtTechValue->stepBy(direction);
        direction = -direction;
    }
    state.counters["bars"] = static_cast<double>(chart.graph.KLine.Count());
    state.counters["visible"] = static_cast<double>(chart.graph.View.VisibleCount);
}
BENCHMARK(BM_TechParamPreviewStep)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

// One step of the average dialog's first period box with 预览 on: the chart takes the group again and
// recomputes its price averages alone.
void BM_MAConfigPreviewStep(benchmark::State& state) {
    Chart chart;
    sorvik::TfrmMAConfig dialog(nullptr, Store(), [&chart](int n) {
        chart.graph.SetMAGroup(n);
        chart.Paint();
    });
    dialog.Open("MA1");
    int direction = 1;
    for (auto _ : state) {
        dialog.edtPMA[0]->stepBy(direction);
        direction = -direction;
    }
}
BENCHMARK(BM_MAConfigPreviewStep)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);

void BM_PaintWithoutChange(benchmark::State& state) {
    Chart chart;
    for (auto _ : state) chart.Paint();
}
BENCHMARK(BM_PaintWithoutChange)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(true);

} // namespace
