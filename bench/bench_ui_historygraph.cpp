// Painting a day K-line chart (seven averages, volume, MACD) of a 2500-bar stock into an image, and one
// cursor step (the key, then the repaint it asks for) with the data box shown.
#include "DaySource.h"
#include "charts/HistoryGraph.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

// A private copy of the shipped parameters, so the user file seeded from them lands in a temporary folder.
sorvik::TTechParam& Store() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / "sorvik-bench-historygraph";
        std::filesystem::create_directories(path);
        std::filesystem::copy_file(SORVIK_SOURCE_DIR "/data/sys/techparam.xml", path / "techparam.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(path / "userparam.xml");
        return path;
    }();
    static sorvik::TTechParam store(dir.string() + "/");
    return store;
}

// Arguments: width, height, zoom level (18: about 250 bars at 1600 px, 10: about 1000), chips on.
void BM_PaintHistoryGraph(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    bench::DaySource source;
    sorvik::THistoryGraph graph(nullptr, 600000, &Store());
    graph.DataCenter = &source;
    graph.SetBounds(QRect(0, 0, w, h));
    graph.ZoomLevel = static_cast<int>(state.range(2));
    graph.SetShowChips(state.range(3) != 0);
    QImage image(w, h, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        graph.Canvas = &painter;
        graph.Paint(); // warm-up: loads and computes the series once
    }
    for (auto _ : state) {
        QPainter painter(&image);
        graph.Canvas = &painter;
        graph.Paint();
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["bars"] = static_cast<double>(graph.View.VisibleCount);
    // The frame targets at 1600 x 900 without chips: 1.1 ms at about 250 bars, 2.3 ms at about 1000.
    if (w == 1600 && state.range(3) == 0) state.counters["target_ms"] = state.range(2) == 18 ? 1.1 : 2.3;
}
BENCHMARK(BM_PaintHistoryGraph)
    ->Args({1600, 900, 18, 0})
    ->Args({1600, 900, 10, 0})
    ->Args({1600, 900, 18, 1})
    ->Args({1600, 900, 10, 1})
    ->Args({3840, 2160, 21, 0})
    ->Args({3840, 2160, 12, 0})
    ->Args({3840, 2160, 21, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

// One Left key and the repaint after it. Arguments: width, height, zoom level, chips on, cross cursor on.
// The series is computed once in the warm-up; a step must reuse it.
void BM_CursorStep(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    bench::DaySource source;
    sorvik::THistoryGraph graph(nullptr, 600000, &Store());
    graph.DataCenter = &source;
    graph.SetBounds(QRect(0, 0, w, h));
    graph.ZoomLevel = static_cast<int>(state.range(2));
    graph.SetShowChips(state.range(3) != 0);
    QImage image(w, h, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        graph.Canvas = &painter;
        graph.Paint();
    }
    if (state.range(4) != 0) {
        graph.SetCrossCursor(true);
        graph.MouseMove(nullptr, {}, w / 2, (graph.View.Main.Top + graph.View.Main.Bottom) / 2);
    }
    graph.StepLeft(0);
    for (auto _ : state) {
        // Walk the cursor back through the window and jump to its end again, so nothing scrolls.
        if (graph.CursorIndex <= graph.View.FirstVisible)
            graph.KeyEnd();
        else
            graph.StepLeft(0);
        QPainter painter(&image);
        graph.Canvas = &painter;
        graph.Paint();
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["bars"] = static_cast<double>(graph.View.VisibleCount);
}
BENCHMARK(BM_CursorStep)
    ->Args({1600, 900, 18, 0, 0})
    ->Args({1600, 900, 18, 1, 0})
    ->Args({1600, 900, 18, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

} // namespace
