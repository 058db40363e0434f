// The K-line chart copies a security's records from its source only when the source's generation for it
// moved: a repaint with nothing new copies nothing, a write is seen by the next paint.
#include "HistoryFixture.h"
#include "support/DataCenterFixture.h"

#include <functional>

namespace sorvik::charttest {
namespace {

// A fixed market that counts the copies it hands out and moves a code's generation only when told.
class CountingMarket : public test::FakeMarket {
public:
    void GetStock(int32_t code, int32_t period, TStockData& into) override {
        ++copies;
        FakeMarket::GetStock(code, period, into);
    }
    void GetIndex(int32_t code, int32_t period, TIndexData& into) override {
        ++copies;
        FakeMarket::GetIndex(code, period, into);
    }
    uint64_t Generation(int32_t code) const override {
        const auto it = generations.find(code);
        return it == generations.end() ? 0 : it->second;
    }
    std::map<int32_t, uint64_t> generations;
    int copies = 0;
};

class HistoryCopyTest : public HistoryGraphTest {
protected:
    HistoryCopyTest() {
        market_.stocks[600000] = Stock(Wave(120));
        TIndexData index;
        index.Code = kShanghaiIndex;
        index.History = market_.stocks[600000].History;
        market_.indices[kShanghaiIndex] = index;
    }
    std::unique_ptr<THistoryGraph> MakeCountedGraph() {
        auto graph = MakeGraph();
        graph->DataCenter = &market_;
        return graph;
    }
    CountingMarket market_;
};

TEST_F(HistoryCopyTest, APaintCopiesOnlyWhenTheSourceMovedOrTheViewAsksForAnotherSeries) {
    struct Case {
        const char* what;
        std::function<void(CountingMarket&, THistoryGraph&)> change;
        bool copies;
    };
    const Case cases[] = {
        {"nothing new", [](CountingMarket&, THistoryGraph&) {}, false},
        {"scrolled and zoomed",
         [](CountingMarket&, THistoryGraph& g) {
             g.ScrollOffset = -10;
             g.ZoomLevel = 18;
         },
         false},
        {"another stock written", [](CountingMarket& m, THistoryGraph&) { ++m.generations[1000001]; }, false},
        {"another index written", [](CountingMarket& m, THistoryGraph&) { ++m.generations[1399001]; }, false},
        {"the stock written", [](CountingMarket& m, THistoryGraph&) { ++m.generations[600000]; }, true},
        {"the market index written",
         [](CountingMarket& m, THistoryGraph&) { ++m.generations[kShanghaiIndex]; }, true},
        {"another period", [](CountingMarket&, THistoryGraph& g) { g.SetPeriod(TBaseKLine::kWeek); }, true},
        {"another adjustment", [](CountingMarket&, THistoryGraph& g) { g.SetAdjustMode(1); }, true},
        {"another code", [](CountingMarket&, THistoryGraph& g) { g.Code = 1000001; }, true},
    };
    for (const Case& c : cases) {
        auto graph = MakeCountedGraph();
        Paint(*graph);
        ASSERT_GT(market_.copies, 0) << c.what << ": the first paint copies";
        Paint(*graph);
        market_.copies = 0;
        c.change(market_, *graph);
        Paint(*graph);
        EXPECT_EQ(market_.copies > 0, c.copies) << c.what;
        market_.copies = 0;
        Paint(*graph);
        EXPECT_EQ(market_.copies, 0) << c.what << ": the paint after it copies nothing";
    }
}

// What the source changes between paints reaches the picture at the next paint, and only after the
// generation says so: an unmoved generation keeps the copy the chart has.
TEST_F(HistoryCopyTest, AWrittenBarIsDrawnAtTheNextPaint) {
    auto graph = MakeCountedGraph();
    Paint(*graph);
    const int runs = engine_->runs;
    const float old = market_.stocks[600000].History.Close[119];
    market_.stocks[600000].History.Close[119] = old + 0.5f;
    Paint(*graph);
    EXPECT_EQ(graph->KLine.Raw.Close[119], old) << "no new generation: the kept copy";
    EXPECT_EQ(engine_->runs, runs);
    ++market_.generations[600000];
    Paint(*graph);
    EXPECT_EQ(graph->KLine.Raw.Close[119], market_.stocks[600000].History.Close[119]);
    EXPECT_GT(engine_->runs, runs) << "the new bar is computed";
}

// Through the data center itself: each snapshot it takes in is the last bar of the next paint.
TEST(HistoryFromDataCenter, EachSnapshotIsTheLastBarOfTheNextPaint) {
    test::DataCenterFixture f({{600000, 10.0f, "PFYH"}}, 20240315);
    // Two days before the trade date: 20-byte records (stamp, open/high/low/close u16 x100, amount, volume).
    test::ByteBuilder day(2 * 20);
    day.I32(0, 20240313).U16(4, 990).U16(6, 1010).U16(8, 980).U16(10, 1000);
    day.I32(20, 20240314).U16(24, 1000).U16(26, 1020).U16(28, 990).U16(30, 1000);
    f.dir.Write("data/his/600000.day", day.Str());
    TDataCenter& center = *f.center;
    center.SetOnline(true);

    test::TempDir params;
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    std::filesystem::copy_file(std::string(source ? source : ".") + "/data/sys/techparam.xml",
                               params.File("techparam.xml"));
    TTechParam store(params.Path().string());
    THistoryGraph graph(nullptr, 600000, &store);
    graph.DataCenter = &center;
    graph.SetBounds(QRect(0, 0, 800, 600));
    QImage image(800, 600, QImage::Format_RGB32);
    auto paint = [&] {
        QPainter painter(&image);
        graph.Canvas = &painter;
        graph.Paint();
        graph.Canvas = nullptr;
    };
    paint();
    ASSERT_EQ(graph.KLine.Raw.Count(), 2u);
    for (const float last : {10.5f, 10.8f, 10.2f}) {
        // Snapshot payload: 64-byte market header, then the stock record (Time@6 Last@10 Open@14 High@18
        // Low@22 Amount@26 Volume@30).
        test::ByteBuilder now(64 + 166);
        now.I16(64 + 4, 10).I32(64 + 6, 103100).F32(64 + 10, last).F32(64 + 14, 10.0f);
        now.F32(64 + 18, 11.0f).F32(64 + 22, 9.9f).F32(64 + 26, 1.0e6f).F32(64 + 30, 1.0e5f);
        ASSERT_TRUE(center.OnStockNow(600000, "600000", now.Span()));
        paint();
        ASSERT_EQ(graph.KLine.Raw.Count(), 3u) << last;
        EXPECT_EQ(graph.KLine.Raw.Dates[2], 20240315u);
        EXPECT_FLOAT_EQ(graph.KLine.Raw.Close[2], last);
    }
}

} // namespace
} // namespace sorvik::charttest
