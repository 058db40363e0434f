/*
 * Builds repeatable daily records and a fixture in which every graph from MakeGraph shares one
 * parameter store, one counting engine and one fake source, so a test can compare pictures and run
 * counts across several graphs. MakeGraph wires a graph to those members and fixes its bounds.
 * Paint clears the image, lends a painter only for the length of the graph's Paint, then detaches
 * it. The theme is chosen in the constructor before any graph exists, so the colours Slot reads
 * match the ones graphs draw with.
 */
#pragma once
// Series, a fake market source and a fixture shared by the K-line chart tests: the graph paints into an
// 800 x 600 image from fixed records, with a private copy of the shipped indicator parameters.
#include "analysis/TechEngine.h"
#include "charts/HistoryGraph.h"
#include "platform/GbkText.h"
#include "support/FakeMarket.h"
#include "support/TempDir.h"
#include "ui/DrawUtils.h"

#include <QDate>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

namespace sorvik::charttest {

using FakeSource = test::FakeMarket;

// Counts indicator runs, so a test sees whether a paint recomputed the series.
class CountingEngine : public TStaticTechCalcEngine {
public:
    // Counted before delegating, so each named calculation through this engine adds one run,
    // whatever the base class computes.
    void CalcByName(const std::string& name, TTechValue& result) override {
        ++runs;
        TStaticTechCalcEngine::CalcByName(name, result);
    }
    int runs = 0;
};

struct TBar {
    float Open, High, Low, Close, Volume;
};

// Weekday dates from 2024-01-02 on.
inline uint32_t DayDate(int i) {
    QDate d(2024, 1, 2);
    // k advances only on days 1 to 5 of the week, so weekends are skipped; from the Tuesday start,
    // index 4 passes Saturday and Sunday and lands on the following Monday.
    for (int k = 0; k < i;) {
        d = d.addDays(1);
        if (d.dayOfWeek() <= 5) ++k;
    }
    // Packed as yyyymmdd: year times 10000 plus month times 100 plus day.
    return static_cast<uint32_t>(d.year() * 10000 + d.month() * 100 + d.day());
}

// Weekday dates from 2001-01-01 on.
inline uint32_t DayDate2001(int i) {
    QDate d(2001, 1, 1);
    for (int k = 0; k < i;) {
        d = d.addDays(1);
        if (d.dayOfWeek() <= 5) ++k;
    }
    return static_cast<uint32_t>(d.year() * 10000 + d.month() * 100 + d.day());
}

// The date function picks the calendar; Amount is derived as volume times close, e.g. 1000 shares
// closing at 10.5 give 10500.
inline void Fill(THistoryData& h, const std::vector<TBar>& bars, uint32_t (*date)(int) = DayDate) {
    h.Resize(bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        h.Dates[i] = date(static_cast<int>(i));
        h.Open[i] = bars[i].Open;
        h.High[i] = bars[i].High;
        h.Low[i] = bars[i].Low;
        h.Close[i] = bars[i].Close;
        h.Volume[i] = bars[i].Volume;
        h.Amount[i] = bars[i].Volume * bars[i].Close;
    }
}

// A wavy series of n bars around 10.
inline std::vector<TBar> Wave(int n) {
    std::vector<TBar> bars;
    for (int i = 0; i < n; ++i) {
        // Worked example for i = 0: close 10.0, open 9.85, high 10.2, low 9.65, volume 1000; the i
        // % 3 term puts the open below, at, then above the close in turn, and volume repeats every
        // 11 bars.
        const float c = 10.0f + 2.0f * std::sin(i / 9.0f) + 0.01f * (i % 7);
        const float o = c + ((i % 3) - 1) * 0.15f;
        bars.push_back({o, std::max(o, c) + 0.2f, std::min(o, c) - 0.2f, c, 1000.0f + 37 * (i % 11)});
    }
    return bars;
}

inline TStockData Stock(const std::vector<TBar>& bars) {
    TStockData s;
    s.Code = 600000;
    s.Kind = 10;
    // The name is stored as GBK bytes in the fixed-size field.
    SetField(s.Name, sizeof s.Name, Utf8ToGbk("浦发银行"));
    Fill(s.History, bars);
    return s;
}

// Rising, falling, flat after a falling body, rising, flat after a rising body.
inline const std::vector<TBar> kCandles = {{10, 11, 9, 10.5f, 1000},
                                           {10.5f, 11, 9, 10, 2000},
                                           {10, 10.5f, 9.5f, 10, 500},
                                           {10, 10.8f, 9.6f, 10.6f, 1500},
                                           {10.2f, 10.4f, 9.8f, 10.2f, 800}};

class HistoryGraphTest : public testing::Test {
protected:
    HistoryGraphTest() : image_(800, 600, QImage::Format_RGB32) {
        TColorTheme::Acquire()->SetTheme(0);
        // Each test copies the shipped parameter file into its own temporary directory, so
        // parameter changes touch only the copy; the source root comes from SORVIK_SOURCE_DIR,
        // else the working directory.
        const char* source = std::getenv("SORVIK_SOURCE_DIR");
        std::filesystem::copy_file(std::string(source ? source : ".") + "/data/sys/techparam.xml",
                                   dir_.File("techparam.xml"));
        store_ = std::make_unique<TTechParam>(dir_.Path().string());
        engine_ = std::make_shared<CountingEngine>();
    }

    std::unique_ptr<THistoryGraph> MakeGraph(int32_t code = 600000) {
        auto graph = std::make_unique<THistoryGraph>(nullptr, code, store_.get(), engine_);
        graph->DataCenter = &source_;
        graph->Colors = TColorTheme::Acquire()->Colors();
        graph->SetBounds(QRect(0, 0, 800, 600));
        return graph;
    }

    void Paint(THistoryGraph& graph) {
        // Clearing to white first keeps pixels of an earlier paint from satisfying a later check.
        image_.fill(Qt::white);
        QPainter painter(&image_);
        graph.Canvas = &painter;
        graph.Paint();
        // Reset so the graph keeps no pointer to the painter, which is destroyed when this method
        // returns.
        graph.Canvas = nullptr;
    }

    QRgb Slot(int slot) const { return TColorTheme::Acquire()->Colors()[slot].rgb(); }
    QRgb At(int x, int y) const { return image_.pixel(x, y); }
    // QRect's right() and bottom() are inclusive, so a 1 by 3 area checks three rows.
    bool AnyPixel(const QRect& area, QRgb color) const {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image_.pixel(x, y) == color) return true;
        return false;
    }

    test::TempDir dir_;
    std::unique_ptr<TTechParam> store_;
    std::shared_ptr<CountingEngine> engine_;
    FakeSource source_;
    QImage image_;
};

} // namespace sorvik::charttest
