// Renders K-line charts from the local quote service's history into PNG files under the build folder
// (screenshots/): a day chart adjusted forward and backward, a week chart, a 30-minute chart and a day
// chart with the cross cursor and the data box.
#include "ScreenshotFixture.h"
#include "charts/DrawTextObj.h"
#include "charts/HistoryGraph.h"
#include "charts/TextToolEditor.h"
#include "datacenter/HistoryDataCenter.h"
#include "market/CodeTable.h"
#include "platform/ZipReader.h"
#include "support/TempDir.h"

#include <httplib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace sorvik {
namespace {

// Downloads the code table, the ex-rights file and the history of the codes asked for into a data root,
// then serves them as the data center would.
class QuotedHistory : public TMarketSource {
public:
    // Downloads everything once, at construction. The code table is loaded straight from the
    // downloaded bytes. The ex-rights file is written to disk and read back through
    // THistoryDataCenter::LoadQuan. A failed download skips that part and leaves the member as it
    // was built.
    QuotedHistory(const test::QuotedProcess& q, const std::string& root)
        : client_("127.0.0.1", q.Port()), root_(root), history_(root) {
        std::vector<uint8_t> table;
        if (Unzip("sys/codetabl.zip", "codetabl.dat", table)) codes_.LoadFromBytes(table);
        std::vector<uint8_t> quan;
        // One call creates data/, data/his/ and data/his/min/. That gives both the quan.dat write
        // below and every later Fetch their folders, which std::ofstream does not create.
        std::filesystem::create_directories(root + "data/his/min");
        if (Unzip("sys/quan.zip", "quan.dat", quan)) Write(root + "data/quan.dat", quan);
        quan_ = THistoryDataCenter::LoadQuan(root + "data/quan.dat");
    }
    // Fetch must run before a graph asks for the code, because GetStock and GetIndex read the
    // history from these files. Each of the two files is written only when its own download and
    // unpacking succeed, so a code without minute history still gets its day file.
    void Fetch(int32_t code) {
        std::vector<uint8_t> bytes;
        const std::string c = DisplayCode(code);
        if (Unzip("his/" + c + ".zip", c + ".day", bytes)) Write(root_ + "data/his/" + c + ".day", bytes);
        if (Unzip("his/min/" + c + ".zip", c + ".dat", bytes))
            Write(root_ + "data/his/min/" + c + ".dat", bytes);
    }
    // An unknown code (entry code 0) answers with an empty record. Otherwise the record gets the
    // table fields, the history for the period from disk, and the ex-rights items of the entry
    // whose code matches; if several match, the last one wins.
    void GetStock(int32_t code, int32_t period, TStockData& s) override {
        s = TStockData{};
        TCodeEntry e = codes_.EntryOf(code);
        if (e.Code == 0) return;
        s.Code = code;
        std::memcpy(s.Name, e.Name, sizeof s.Name);
        s.Kind = e.Kind;
        s.ThreeDecimals = KindHasThreeDecimals(e.Kind);
        s.TradableShares = e.TradableShares;
        history_.Get(code, period, s.History);
        for (const TDiskQuanData& q : quan_)
            if (q.Code == DisplayCode(code)) s.Quans = q.Items;
    }
    // Indices skip the code table and the ex-rights list: only the code and the history are
    // filled.
    void GetIndex(int32_t code, int32_t period, TIndexData& x) override {
        x = TIndexData{};
        x.Code = code;
        history_.Get(code, period, x.History);
    }
    // Fetch writes new files at any time: every ask is a new generation.
    uint64_t Generation(int32_t) const override { return ++generation_; }
    int32_t TradeDate() const override { return codes_.TradeDate(); }
    // The first A share with an ex-rights event on or after date.
    int32_t StockWithEventSince(int32_t date) const {
        // Codes are tried in the table's order and the first one with a qualifying event wins, so
        // the choice stays the same as long as the service's data does.
        for (int32_t code : codes_.CodesOfKind(10))
            for (const TDiskQuanData& q : quan_)
                if (q.Code == DisplayCode(code))
                    for (const TQuanItem& e : q.Items)
                        if (e.EventDate >= date) return code;
        // 0 means no A share has such an event; both tests stop on it.
        return 0;
    }

private:
    // A transport failure or a non-200 status returns false before any unpacking. The named entry
    // is extracted with a cap of 64 MiB (64u << 20).
    bool Unzip(const std::string& path, const std::string& name, std::vector<uint8_t>& out) {
        auto result = client_.Get(("/webdata3/" + path).c_str());
        if (!result || result->status != 200) return false;
        TZipReader zip;
        const std::string& body = result->body;
        return zip.Open(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size())) &&
               zip.Extract(name, out, 64u << 20);
    }
    // Writes the bytes as they are, replacing any earlier file at that path.
    static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    httplib::Client client_;
    std::string root_;
    THistoryDataCenter history_;
    // Built from a path that does not exist; the constructor then fills it through LoadFromBytes.
    TCodeTable codes_{"/nonexistent/codetabl.dat"};
    TQuan quan_;
    // Mutable so the const Generation can count up on each call.
    mutable uint64_t generation_ = 0;
};

using charttest::CountColor;
using charttest::Screenshots;
using charttest::ShotPath;

// A copy of the shipped indicator parameters below dir.
std::string ParamDir(const test::TempDir& dir) {
    const std::filesystem::path params = dir.Path() / "params";
    std::filesystem::create_directories(params);
    // Without SORVIK_SOURCE_DIR the parameter file is looked up under the working folder.
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    std::filesystem::copy_file(std::string(source ? source : ".") + "/data/sys/techparam.xml",
                               params / "techparam.xml");
    // The trailing slash is kept because the result is passed to TTechParam as a folder prefix.
    return params.string() + "/";
}

TEST_F(Screenshots, KLineDayWeekAndMinuteCharts) {
    ASSERT_TRUE(quoted_.Running());
    test::TempDir dir;
    const std::string root = dir.Path().string() + "/";
    QuotedHistory market(quoted_, root);
    // The service keeps about two years of days: an event inside them shows the two adjustments apart.
    const int32_t stock = market.StockWithEventSince(20230601);
    ASSERT_NE(stock, 0);
    market.Fetch(stock);
    // The Shanghai index history is written alongside the stock's, before any graph reads through
    // the market.
    market.Fetch(kShanghaiIndex);
    TTechParam store(ParamDir(dir));

    struct Shot {
        const char* file;
        uint8_t period;
        bool adjust;
        uint8_t mode;
    };
    // Mode 0 and mode 1 give the forward and backward adjusted day charts. The week and 30-minute
    // shots turn adjustment off.
    const Shot shots[] = {{"kline-day-forward.png", TBaseKLine::kDay, true, 0},
                          {"kline-day-backward.png", TBaseKLine::kDay, true, 1},
                          {"kline-week.png", TBaseKLine::kWeek, false, 0},
                          {"kline-30min.png", TBaseKLine::kThirtyMinutes, false, 0}};
    std::vector<float> closes;
    for (const Shot& s : shots) {
        // The theme is reset on each pass, so the colors checked below are the ones the graph
        // painted with.
        TColorTheme::Acquire()->SetTheme(0);
        QImage image(1280, 720, QImage::Format_RGB32);
        QPainter painter(&image);
        THistoryGraph graph(&painter, stock, &store);
        graph.DataCenter = &market;
        graph.SetBounds(QRect(0, 0, 1280, 720));
        graph.SetPeriod(s.period);
        graph.SetAutoAdjust(s.adjust);
        graph.SetAdjustMode(s.mode);
        graph.SetShowChips(true);
        graph.ZoomLevel = 18;
        graph.Paint();
        // The painter is ended before saving so all its drawing is in the image.
        painter.end();
        EXPECT_TRUE(image.save(ShotPath(QString::fromLatin1(s.file))));
        // Set after saving, the trace tags only the checks that follow with the file name.
        SCOPED_TRACE(s.file);
        EXPECT_GT(graph.View.VisibleCount, 20);
        const TColorArray& colors = TColorTheme::Acquire()->Colors();
        EXPECT_GT(CountColor(image, colors[CandleUp].rgb()) + CountColor(image, colors[CandleDown].rgb()),
                  500);
        EXPECT_GT(CountColor(image, colors[ChipFill].rgb()), 100);
        // Only the two day shots add an entry: first the forward close of the newest bar, then the
        // backward one.
        if (s.period == TBaseKLine::kDay) closes.push_back(graph.KLine.Shown.Close[graph.KLine.Count() - 1]);
    }
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_NE(closes[0], closes[1]) << "forward adjustment lifts the newest bar, backward keeps it";
}

TEST_F(Screenshots, KLineCrossCursorAndDataBox) {
    ASSERT_TRUE(quoted_.Running());
    test::TempDir dir;
    QuotedHistory market(quoted_, dir.Path().string() + "/");
    const int32_t stock = market.StockWithEventSince(20230601);
    ASSERT_NE(stock, 0);
    market.Fetch(stock);
    market.Fetch(kShanghaiIndex);
    TTechParam store(ParamDir(dir));

    TColorTheme::Acquire()->SetTheme(0);
    QImage image(1280, 720, QImage::Format_RGB32);
    QPainter painter(&image);
    THistoryGraph graph(&painter, stock, &store);
    graph.DataCenter = &market;
    graph.SetBounds(QRect(0, 0, 1280, 720));
    graph.SetShowChips(true);
    graph.ZoomLevel = 18;
    graph.Paint();
    ASSERT_TRUE(graph.View.WindowValid());
    // The pointer two thirds across, halfway down the price pane, with the cross cursor on.
    graph.SetCrossCursor(true);
    const TKLineGeometry& v = graph.View;
    // The bar two thirds into the window. For example, FirstVisible 100 and VisibleCount 90 give
    // 100 + 60 = 160.
    const int64_t bar = v.FirstVisible + v.VisibleCount * 2 / 3;
    const int x = v.BarX(bar), y = (v.Main.Top + v.Main.Bottom) / 2;
    graph.MouseMove(nullptr, {}, x, y);
    graph.Paint();
    painter.end();
    EXPECT_TRUE(image.save(ShotPath(QStringLiteral("kline-cursor.png"))));

    EXPECT_EQ(graph.CursorIndex, bar);
    EXPECT_GT(graph.CrossPrice, 0);
    const TColorArray& colors = TColorTheme::Acquire()->Colors();
    // One pixel below the price pane's top, the cursor's column must be the cursor line.
    EXPECT_EQ(image.pixel(x, v.Main.Top + 1), colors[CursorLine].rgb());
    const QRect box = graph.DataBoxRect();
    EXPECT_EQ(image.pixel(box.left() + 2, box.top() + 5), colors[InfoBoxTitleFill].rgb());
    // Just right of the pane, on the pointer's row, the cross price box's frame is drawn.
    EXPECT_EQ(image.pixel(v.PaneRight + 1, y), colors[InfoBoxFrame].rgb()) << "the cross price box";
    EXPECT_GT(graph.ChipAbove + graph.ChipBelow, 0) << "the chip ratio has something to show";
    EXPECT_GT(CountColor(image, colors[ChipAboveFill].rgb()) + CountColor(image, colors[ChipBelowFill].rgb()),
              100);
}

TEST_F(Screenshots, KLineWithOneFigureOfEachKind) {
    ASSERT_TRUE(quoted_.Running());
    test::TempDir dir;
    QuotedHistory market(quoted_, dir.Path().string() + "/");
    const int32_t stock = market.StockWithEventSince(20230601);
    ASSERT_NE(stock, 0);
    market.Fetch(stock);
    market.Fetch(kShanghaiIndex);
    TTechParam store(ParamDir(dir));

    TColorTheme::Acquire()->SetTheme(0);
    QImage image(1280, 720, QImage::Format_RGB32);
    // No painter at construction; paint() lends one for each pass. The drawing tools get the image
    // itself as their surface.
    THistoryGraph graph(nullptr, stock, &store);
    graph.DataCenter = &market;
    graph.SetBounds(QRect(0, 0, 1280, 720));
    graph.ZoomLevel = 18;
    graph.DrawCenter.Surface = &image;
    // A fresh painter per pass finishes its drawing when it is destroyed. Canvas is cleared so the
    // graph keeps no pointer to it.
    auto paint = [&] {
        QPainter painter(&image);
        graph.Canvas = &painter;
        graph.Paint();
        graph.Canvas = nullptr;
    };
    paint();
    ASSERT_TRUE(graph.View.WindowValid());
    // The chart before any figure is kept so the color counts below measure only what the figures
    // added.
    const QImage chart = image.copy();
    const TKLineDrawInfoObj& info = graph.DrawInfo;
    // Maps fractions of the plot to pixels. For example, fx 0.5 with PlotLeft 60 and PlotRight
    // 1200 gives x = 60 + 570 = 630.
    auto at = [&](double fx, double fy) {
        return QPoint(info.PlotLeft + static_cast<int>((info.PlotRight - info.PlotLeft) * fx),
                      info.PlotTop + static_cast<int>((info.PlotBottom - info.PlotTop) * fy));
    };
    // Each figure is one move, press, move and release. The text and select tools press and
    // release on the same point.
    auto stroke = [&](int tool, QPoint a, QPoint b) {
        graph.DrawCenter.SetTool(tool);
        graph.MouseMove(nullptr, {}, a.x(), a.y());
        graph.MouseDown(nullptr, Qt::LeftButton, {}, a.x(), a.y());
        graph.MouseMove(nullptr, {}, b.x(), b.y());
        graph.MouseUp(nullptr, Qt::LeftButton, {}, b.x(), b.y());
    };
    stroke(TDrawCenter::kLine, at(0.05, 0.75), at(0.35, 0.25));
    stroke(TDrawCenter::kGold, at(0.5, 0.2), at(0.5, 0.32));
    stroke(TDrawCenter::kChannel, at(0.4, 0.7), at(0.6, 0.55));
    stroke(TDrawCenter::kGann, at(0.65, 0.85), at(0.75, 0.7));
    QWidget owner;
    owner.resize(1280, 720);
    // The text tool gets its owner form before its stroke; the editor is expected open right after
    // it.
    graph.DrawCenter.SetOwnerForm(&owner);
    stroke(TDrawCenter::kText, at(0.8, 0.1), at(0.8, 0.1));
    TDrawTextObj& texts = graph.DrawCenter.TextObject();
    ASSERT_TRUE(texts.EditorOpen());
    texts.Editor->insert(QStringLiteral("压力位"));
    texts.AcceptEditor();
    // The line is selected, so the picture shows the handles too.
    stroke(TDrawCenter::kSelect, at(0.05, 0.75), at(0.05, 0.75));
    paint();
    EXPECT_TRUE(image.save(ShotPath(QStringLiteral("kline-drawings.png"))));

    // Every tool number from kLine through kText must hold exactly one figure.
    for (int tool = TDrawCenter::kLine; tool <= TDrawCenter::kText; ++tool)
        EXPECT_EQ(graph.DrawCenter.Object(tool).ItemCount(), 1) << tool;
    EXPECT_EQ(graph.DrawCenter.Object(TDrawCenter::kLine).SelIndex, 0);
    // Blue not-exclusive-or over the black chart, the channel's olive inner lines, the yellow text.
    const QRgb black = qRgb(0, 0, 0);
    EXPECT_EQ(chart.pixel(at(0.9, 0.05)), black) << "the chart's background is black";
    // The added text must bring at least 300 more yellow pixels than the bare chart has.
    EXPECT_GT(CountColor(image, qRgb(0xFF, 0xFF, 0x00)), CountColor(chart, qRgb(0xFF, 0xFF, 0x00)) + 300);
    EXPECT_GT(CountColor(image, qRgb(0x7F, 0x7F, 0xFF)), CountColor(chart, qRgb(0x7F, 0x7F, 0xFF)) + 100);
}

} // namespace
} // namespace sorvik
