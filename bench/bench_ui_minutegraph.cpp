// Painting a full trading day of a stock's minute graph into an image, at two window sizes.
#include "charts/MinuteGraph.h"
#include "platform/GbkText.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Gives the same synthetic stock day for any code and an empty index; the day is built once in the
// constructor and copied out on each request.
class DaySource : public sorvik::TMarketSource {
public:
    DaySource() {
        using namespace sorvik;
        day_.Code = 600000;
        day_.Kind = 10;
        SetField(day_.Name, sizeof day_.Name, Utf8ToGbk("浦发银行"));
        day_.LastTime = 150000;
        day_.Now.PrevClose = 10;
        day_.Now.Open = 10.02f;
        // High starts at 0 and Low at 100, so the first minute's price (near 10) replaces both
        // through max and min.
        day_.Now.High = 0;
        day_.Now.Low = 100;
        float price = 10.02f, volume = 0, amount = 0;
        unsigned r = 7;
        // A linear congruential step; (r >> 16) % 7 - 3 moves the price by -3..+3 cents per
        // minute.
        for (int i = 0; i < kMinutesPerDay; ++i) {
            r = r * 1103515245 + 12345;
            price += static_cast<float>(static_cast<int>(r >> 16) % 7 - 3) * 0.01f;
            float v = 1000.0f + static_cast<float>((r >> 20) % 50000);
            volume += v;
            amount += v * price;
            // Volume and amount are running totals, so the third field is the average price so
            // far: amount / volume.
            day_.Minutes[i] = {price, volume, {amount / volume}};
            day_.Now.High = std::max(day_.Now.High, price);
            day_.Now.Low = std::min(day_.Now.Low, price);
        }
        day_.Now.Last = price;
    }
    void GetStock(int32_t, int32_t, sorvik::TStockData& into) override { into = day_; }
    void GetIndex(int32_t, int32_t, sorvik::TIndexData& into) override { into = sorvik::TIndexData{}; }
    uint64_t Generation(int32_t) const override { return 1; }

private:
    sorvik::TStockData day_;
};

void BM_PaintMinuteGraph(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    DaySource source;
    sorvik::TMinuteGraph graph(nullptr, 600000);
    graph.DataCenter = &source;
    graph.SetBounds(QRect(0, 0, w, h));
    // A cursor at minute 120 makes the cursor's drawing part of every timed paint.
    graph.CursorOn = true;
    graph.CursorIndex = 120;
    QImage image(w, h, QImage::Format_RGB32);
    for (auto _ : state) {
        // A fresh painter each iteration, ended before DoNotOptimize so the drawing is finished in
        // the image.
        QPainter painter(&image);
        graph.Canvas = &painter;
        graph.Paint();
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["target_ms"] = w == 1600 ? 0.9 : 2.5;
}
BENCHMARK(BM_PaintMinuteGraph)
    ->Args({1600, 900})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);

} // namespace
