// A parameter step of the indicator shown in a day K-line chart of a 2500-bar stock: the indicator
// recomputed over the whole series and the chart repainted, for the built-in MACD and for the same three
// lines written as a formula (EMA seeds of the formula language), as the parameter dialog's preview does.
#include "DaySource.h"
#include "charts/HistoryGraph.h"
#include "formula/FormulaLibrary.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

sorvik::TTechParam& Store() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / "sorvik-bench-formula-pane";
        std::filesystem::create_directories(path);
        std::filesystem::copy_file(SORVIK_SOURCE_DIR "/data/sys/techparam.xml", path / "techparam.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(path / "userparam.xml");
        return path;
    }();
    static sorvik::TTechParam store(dir.string() + "/");
    return store;
}

// Argument 0: the built-in MACD, 1: the formula.
void BM_ParamStepRepaint(benchmark::State& state) {
    sorvik::TTechParam& store = Store();
    sorvik::TFormulaLibrary library(store);
    std::vector<sorvik::TFormulaProblem> problems;
    library.Load({{"FMACD", "",
                   "INPUT:SHORT(12,2,200),LONG(26,2,200),MID(9,2,200);\n"
                   "DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);\nDEA:MA(DIF,MID);\nMACD:DIF-DEA,COLORSTICK;\n"}},
                 problems);
    if (!problems.empty()) {
        state.SkipWithError(problems.front().Message.c_str());
        return;
    }
    const std::string name = state.range(0) == 0 ? "MACD" : "FMACD";
    bench::DaySource source;
    sorvik::THistoryGraph graph(nullptr, 600000, &store);
    graph.DataCenter = &source;
    graph.SetBounds(QRect(0, 0, 1600, 900));
    graph.ZoomLevel = 18;
    graph.SetIndicator(name);
    QImage image(1600, 900, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        graph.Canvas = &painter;
        graph.Paint();
    }
    sorvik::TTechParamData record = store.GetParam(name);
    int step = 0;
    for (auto _ : state) {
        record.ParamSet[0].Value = 12 + (++step % 2);
        store.SetParam(name, record);
        graph.ParamChanged(name);
        QPainter painter(&image);
        graph.Canvas = &painter;
        graph.Paint();
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["bars"] = static_cast<double>(graph.KLine.Count());
}
BENCHMARK(BM_ParamStepRepaint)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

} // namespace
