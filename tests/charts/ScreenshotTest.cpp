// Renders the charts from the local quote service's data into PNG files under the build folder
// (screenshots/), and checks that they show a real trading day.
#include "ScreenshotFixture.h"
#include "charts/MinuteGraph.h"
#include "charts/PricePanelGraph.h"
#include "charts/StatusBar.h"
#include "market/CodeTable.h"
#include "market/DataConvert.h"
#include "platform/ZipReader.h"

#include <httplib.h>

#include <cstring>

namespace sorvik {
namespace {

// Serves the chart code with data fetched over HTTP from the local quote process. The constructor
// downloads the zipped code table once; each GetStock or GetIndex call then fetches and decodes
// the snapshot, minute and deal files of one code.
class QuotedMarket : public TMarketSource {
public:
    explicit QuotedMarket(const test::QuotedProcess& q) : client_("127.0.0.1", q.Port()) {
        std::vector<uint8_t> table;
        TZipReader zip;
        std::string archive = Get("sys/codetabl.zip");
        // Extraction is limited to 64 MiB. If the archive is missing or the file can't be
        // extracted, both tables keep what they were built with.
        if (zip.Open(std::span(reinterpret_cast<const uint8_t*>(archive.data()), archive.size())) &&
            zip.Extract("codetabl.dat", table, 64u << 20)) {
            codes_.LoadFromBytes(table);
            indices_.LoadFromBytes(table);
        }
    }
    void GetStock(int32_t code, int32_t, TStockData& s) override {
        s = TStockData{};
        TCodeEntry e = codes_.EntryOf(code);
        // A code missing from the table leaves the record zeroed.
        if (e.Code == 0) return;
        s.Code = code;
        std::memcpy(s.Name, e.Name, sizeof s.Name);
        s.Kind = e.Kind;
        s.ThreeDecimals = KindHasThreeDecimals(e.Kind);
        s.AvgDailyVolume = e.AvgDailyVolume;
        s.TradableShares = e.TradableShares;
        std::string now = Get("now/" + DisplayCode(code) + ".dat");
        // A stock snapshot file starts with a 64-byte head that is skipped; a shorter file yields
        // an empty record instead of overrunning. LastTime is read from bytes 6 to 9 of what
        // remains.
        TBytes record = Bytes(now).subspan(std::min<std::size_t>(64, now.size()));
        TDataConvert::DecodeStockSnapshot(record, s.Now);
        if (record.size() >= 10) std::memcpy(&s.LastTime, record.data() + 6, 4);
        std::string minutes = Get("min/" + DisplayCode(code) + ".min");
        TDataConvert::DecodeStockMinutes(Bytes(minutes), s.Minutes);
        // Deal files are named by the plain numeric code, while the other files use DisplayCode.
        std::string deals = Get("deal/" + std::to_string(code) + ".dat");
        s.Deals = TDataConvert::DecodeDeals(Bytes(deals));
        // The derived fields need the previous close from the code table and the snapshot already
        // decoded, so this call comes after the decoding.
        ComputeStockDerivedFields(s, e.PrevClose);
        ApplyLastVolume(s);
    }
    void GetIndex(int32_t code, int32_t, TIndexData& x) override {
        x = TIndexData{};
        TIndexEntry e = indices_.EntryOf(code);
        if (e.Code == 0) return;
        x.Code = code;
        std::memcpy(x.Name, e.Name, sizeof x.Name);
        std::string now = Get("now/" + DisplayCode(code) + ".dat");
        TDataConvert::DecodeIndexSnapshot(Bytes(now), x.Now);
        // Index snapshots have no skipped head: LastTime is read from bytes 14 to 17 of the whole
        // file.
        if (now.size() >= 18) std::memcpy(&x.LastTime, now.data() + 14, 4);
        std::string minutes = Get("min/" + DisplayCode(code) + ".min");
        TDataConvert::DecodeIndexMinutes(Bytes(minutes), x.Minutes);
    }
    // The quote service moves on by itself: every ask is a new generation.
    uint64_t Generation(int32_t) const override { return ++generation_; }
    int32_t FirstStockOfKind(int32_t kind) const {
        std::vector<int32_t> codes = codes_.CodesOfKind(kind);
        // Returns 0 when no code of that kind exists; the test treats 0 as a failure.
        return codes.empty() ? 0 : codes.front();
    }

private:
    static TBytes Bytes(const std::string& s) {
        return TBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    }
    // A failed request or any status other than 200 gives an empty body, which the decoders
    // receive as an empty span.
    std::string Get(const std::string& path) {
        auto result = client_.Get(("/webdata3/" + path).c_str());
        return result && result->status == 200 ? result->body : std::string();
    }
    // The counter is mutable because Generation is a const override that still has to advance it.
    mutable uint64_t generation_ = 0;
    httplib::Client client_;
    // Both tables are built on a path that does not exist; their contents come from LoadFromBytes
    // in the constructor.
    TCodeTable codes_{"/nonexistent/codetabl.dat"};
    TIndexCodeTable indices_{"/nonexistent/codetabl.dat"};
};

using charttest::CountColor;
using charttest::Screenshots;
using charttest::ShotPath;

TEST_F(Screenshots, MinuteGraphsOfAStockAndAnIndexWithThePricePanel) {
    ASSERT_TRUE(quoted_.Running());
    QuotedMarket market(quoted_);
    const int32_t stock = market.FirstStockOfKind(10);
    ASSERT_NE(stock, 0);
    // Runs once for the first stock of kind 10 and once for the Shanghai index 999901, resetting
    // the theme before each picture.
    for (int32_t code : {stock, 999901}) {
        TColorTheme::Acquire()->SetTheme(0);
        QImage image(1280, 620, QImage::Format_RGB32);
        QPainter painter(&image);
        TMinuteGraph graph(&painter, code);
        graph.DataCenter = &market;
        // The minute graph takes the width that the price panel leaves free on the right.
        graph.SetBounds(QRect(0, 0, 1280 - TPricePanelGraph::kWidth, 620));
        graph.CursorOn = true;
        graph.CursorIndex = 150;
        // Puts the cursor on minute 150 and lines its x up with that minute.
        graph.CursorX = graph.MinuteX(150);
        graph.Paint();
        TPricePanelGraph panel(&painter, code);
        panel.DataCenter = &market;
        panel.SetBounds(QRect(1280 - TPricePanelGraph::kWidth, 0, TPricePanelGraph::kWidth, 620));
        panel.Paint();
        // The painter is ended before saving, so the saved file holds every drawn pixel.
        painter.end();
        EXPECT_TRUE(image.save(ShotPath(QStringLiteral("minute-%1.png").arg(code))));
        const TColorArray& colors = TColorTheme::Acquire()->Colors();
        EXPECT_GT(graph.Elapsed, 200) << code;
        // More than 200 minutes elapsed and more than 200 price-line pixels show that a whole
        // afternoon was drawn, not an empty day.
        EXPECT_GT(CountColor(image, colors[PriceLine].rgb()), 200) << code; // a curve across the day
    }
}

TEST_F(Screenshots, TickerStrip) {
    ASSERT_TRUE(quoted_.Running());
    QuotedMarket market(quoted_);
    TColorTheme::Acquire()->SetTheme(0);
    QImage image(1280, TStatusBar::kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    TStatusBar bar(&painter);
    bar.SetBounds(QRect(0, 0, 1280, TStatusBar::kHeight));
    TIndexData index;
    market.GetIndex(999901, 0, index);
    bar.ShanghaiNow = index.Now;
    market.GetIndex(1399001, 0, index);
    bar.ShenzhenNow = index.Now;
    bar.Draw(true);
    painter.end();
    EXPECT_TRUE(image.save(ShotPath(QStringLiteral("ticker.png"))));
    // A non-zero breadth count shows that the index snapshots decoded into real data.
    EXPECT_GT(bar.ShanghaiNow.RisingCount + bar.ShanghaiNow.FallingCount, 0);
}

} // namespace
} // namespace sorvik
