// The drawing tools over a 1600 x 900 day K-line chart holding 20 figures (four of each kind): one
// rubber-band step while a line is drawn (erase, move, draw onto the kept picture; the chart is not
// painted again), and a whole repaint with and without the figures.
#include "DaySource.h"
#include "charts/DrawTextObj.h"
#include "charts/HistoryGraph.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// Copies the shipped parameter file into a scratch folder and removes any user copy, so every run
// starts from the defaults; the statics make this happen once per process.
sorvik::TTechParam& Store() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / "sorvik-bench-drawtools";
        std::filesystem::create_directories(path);
        std::filesystem::copy_file(SORVIK_SOURCE_DIR "/data/sys/techparam.xml", path / "techparam.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(path / "userparam.xml");
        return path;
    }();
    static sorvik::TTechParam store(dir.string() + "/");
    return store;
}

constexpr int kWidth = 1600, kHeight = 900;

// A day chart of code 600000 fed from the bench day source, painting into a 1600 x 900 image that
// is also the drawing center's surface.
struct Chart {
    bench::DaySource source;
    sorvik::THistoryGraph graph{nullptr, 600000, &Store()};
    QImage image{kWidth, kHeight, QImage::Format_RGB32};

    // Paint runs before AddFigures, whose points are placed through At on DrawInfo's plot
    // rectangle; the second Paint draws the figures into the picture.
    explicit Chart(bool figures) {
        graph.DataCenter = &source;
        graph.SetBounds(QRect(0, 0, kWidth, kHeight));
        graph.ZoomLevel = 18;
        graph.DrawCenter.Surface = &image;
        Paint();
        if (figures) AddFigures();
        Paint();
    }
    // Points the graph's canvas at a painter on the image for the length of one Paint.
    void Paint() {
        QPainter painter(&image);
        graph.Canvas = &painter;
        graph.Paint();
    }
    // Maps fractions of the plot area to pixels, e.g. fx = 0.5 with plot left 100 and right 1500
    // gives x = 800.
    QPoint At(double fx, double fy) const {
        const sorvik::TKLineDrawInfoObj& i = graph.DrawInfo;
        return {i.PlotLeft + static_cast<int>((i.PlotRight - i.PlotLeft) * fx),
                i.PlotTop + static_cast<int>((i.PlotBottom - i.PlotTop) * fy)};
    }
    // One figure drawn as a mouse press, a single move and a release, with the tool chosen first.
    void Stroke(int tool, QPoint a, QPoint b) {
        graph.DrawCenter.SetTool(tool);
        graph.MouseDown(nullptr, Qt::LeftButton, {}, a.x(), a.y());
        graph.MouseMove(nullptr, {}, b.x(), b.y());
        graph.MouseUp(nullptr, Qt::LeftButton, {}, b.x(), b.y());
    }
    void AddFigures() {
        using sorvik::TDrawCenter;
        // Four figures per kind, starting at f = 0.1, 0.3, 0.5 and 0.7; the gold and vertical
        // strokes are spread by k so their points differ.
        for (int k = 0; k < 4; ++k) {
            const double f = 0.1 + 0.2 * k;
            Stroke(TDrawCenter::kLine, At(f, 0.2), At(f + 0.3, 0.7));
            Stroke(TDrawCenter::kGold, At(f, 0.3 + 0.05 * k), At(f, 0.4 + 0.05 * k));
            Stroke(TDrawCenter::kChannel, At(f, 0.5), At(f + 0.2, 0.4));
            Stroke(TDrawCenter::kGann, At(f, 0.8), At(f + 0.1, 0.6));
        }
        // The text items go on the text object's entry for code 600000, which StockIndex 0
        // selects.
        auto& texts = graph.DrawCenter.TextObject();
        texts.Stocks.push_back({600000, {}});
        texts.StockIndex = 0;
        for (int k = 0; k < 4; ++k) {
            const QPoint p = At(0.15 + 0.2 * k, 0.1);
            texts.Stocks[0].Items.push_back(sorvik::NewText(graph.DrawInfo, p.x(), p.y(), "压力位"));
        }
        // With the tool off, later mouse events draw nothing more.
        graph.DrawCenter.SetTool(TDrawCenter::kOff);
    }
};

// Presses once and then alternates the move between b and c, so each step changes the end point;
// the button is never released, so no figure is added.
void BM_RubberBandStep(benchmark::State& state) {
    Chart chart(true);
    const QPoint a = chart.At(0.3, 0.3), b = chart.At(0.7, 0.6), c = chart.At(0.6, 0.8);
    chart.graph.DrawCenter.SetTool(sorvik::TDrawCenter::kLine);
    chart.graph.MouseDown(nullptr, Qt::LeftButton, {}, a.x(), a.y());
    bool flip = false;
    for (auto _ : state) {
        const QPoint to = flip ? b : c;
        flip = !flip;
        chart.graph.MouseMove(nullptr, {}, to.x(), to.y());
        benchmark::DoNotOptimize(chart.image.constBits());
    }
}
BENCHMARK(BM_RubberBandStep)->Unit(benchmark::kMicrosecond)->Repetitions(20)->ReportAggregatesOnly(true);

// Argument: with the 20 figures (1) or without (0).
void BM_RepaintWithFigures(benchmark::State& state) {
    // Argument 0 paints the bare chart, 1 adds the 20 figures.
    Chart chart(state.range(0) != 0);
    for (auto _ : state) {
        chart.Paint();
        benchmark::DoNotOptimize(chart.image.constBits());
    }
}
BENCHMARK(BM_RepaintWithFigures)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

} // namespace
