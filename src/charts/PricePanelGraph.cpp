/*
 * Draws the quote panel of one stock or index: LoadData fetches the record (for a stock also one
 * market index, chosen by its Kind), and Paint then draws the frame, the name line, sixteen
 * labelled value rows, the tab strip, and finally either a list (recent deals or index minutes) on
 * page 0 or a small intraday chart on the other pages. The Tabs table drives hit-testing, page
 * cycling and tab painting alike, and its entries with an empty caption are skipped by all three.
 * PaintSmallChart stores its scale, volumes and curves in the Chart* and Scale* members and reuses
 * the points_ and lines_ buffers across frames.
 */
#include "charts/PricePanelGraph.h"

#include "market/TimeUtils.h"
#include "platform/GbkText.h"
#include "ui/DrawUtils.h"

#include <algorithm>
#include <cmath>

namespace sorvik {
namespace {

const QString kSong = QStringLiteral("宋体");

int Rnd(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// Row 0 is at y 26 and row 15 at 296. The labels are drawn at 27 + 18 * row, one pixel below the
// values.
int RowY(int row) {
    return 26 + 18 * row;
}

// Each label belongs to the row of the same index, which is the order of the value calls in
// PaintIndexRows.
const QString kIndexLabels[16] = {
    QStringLiteral("最新指数"), QStringLiteral("涨跌"),     QStringLiteral("涨跌幅度"),
    QStringLiteral("总成交额"), QStringLiteral("总成交量"), QStringLiteral("委买手数"),
    QStringLiteral("委卖手数"), QStringLiteral("委比"),     QStringLiteral("委差"),
    QStringLiteral("前日收盘"), QStringLiteral("今日开盘"), QStringLiteral("今日最高"),
    QStringLiteral("今日最低"), QStringLiteral("上涨家数"), QStringLiteral("平盘家数"),
    QStringLiteral("下跌家数"),
};

// Left and right labels of the stock rows; empty where the row has none.
const QString kStockLabels[16][2] = {
    {QStringLiteral("委买"), QStringLiteral("委卖")},
    {QStringLiteral("委比"), QStringLiteral("委差")},
    {QStringLiteral("卖③"), QString()},
    {QStringLiteral("卖②"), QString()},
    {QStringLiteral("卖①"), QString()},
    {QStringLiteral("成交"), QStringLiteral("现手")},
    {QStringLiteral("买①"), QString()},
    {QStringLiteral("买②"), QString()},
    {QStringLiteral("买③"), QString()},
    {QStringLiteral("现价"), QStringLiteral("均价")},
    {QStringLiteral("开盘"), QStringLiteral("昨收")},
    {QStringLiteral("涨跌"), QStringLiteral("最高")},
    {QStringLiteral("幅度"), QStringLiteral("最低")},
    {QStringLiteral("总手"), QStringLiteral("量比")},
    {QStringLiteral("金额"), QStringLiteral("换手")},
    {QStringLiteral("外盘"), QStringLiteral("内盘")},
};

} // namespace

// Built once as a function-local static. The offsets are 37 pixels apart, which matches the tab
// width TabHit tests, and the trailing empty caption marks an unused slot.
const std::array<TTabInfoItem, 4>& TPricePanelGraph::Tabs() {
    static const std::array<TTabInfoItem, 4> tabs = {{
        {QStringLiteral("明细"), 0},
        {QStringLiteral("走势"), 37},
        {QStringLiteral("大盘"), 74},
        {QString(), 111},
    }};
    return tabs;
}

// Divisions is only a starting value, because PaintSmallChart overwrites it from the chart height.
TPricePanelGraph::TPricePanelGraph(QPainter* canvas, int32_t code) : TBaseGraph(canvas, code) {
    Divisions = 3;
    Page = 0;
}

// Without a DataCenter the records keep their previous contents. A stock also loads an index
// record, which the small chart uses on its pages other than 1.
void TPricePanelGraph::LoadData() {
    if (!DataCenter) return;
    if (IsIndexCode(Code)) {
        DataCenter->GetIndex(Code, 0, IndexRec);
        return;
    }
    DataCenter->GetStock(Code, 0, StockRec);
    DataCenter->GetIndex(StockRec.Kind > 9 ? kShanghaiIndex : kShenzhenIndex, 0, IndexRec);
}

// Returns true for any point in the strip, even when no tab's open interval holds x, and tab then
// stays 0. For example, x = Left + 37 fails both 0 < 37 < 37 and 37 < 37 < 74, so tab is 0.
bool TPricePanelGraph::TabHit(int x, int y, int& tab) const {
    if (!(Left + 1 <= x && x <= Left + 115 && 317 <= y && y <= 331)) return false;
    tab = 0;
    const auto& tabs = Tabs();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i].Caption.isEmpty()) continue;
        if (Left + tabs[i].Offset < x && x < Left + tabs[i].Offset + 37) {
            tab = static_cast<int>(i);
            break;
        }
    }
    return true;
}

// Covers the list or chart area below the tabs down to Bottom - 10 and reports the page currently
// shown there.
bool TPricePanelGraph::DblClickHit(int x, int y, int& page) const {
    if (!(Left + 1 <= x && x <= Left + 183 && 341 <= y && y <= Bottom - 10)) return false;
    page = Page;
    return true;
}

// Wraps at the first slot with an empty caption: from page 2 the page becomes 3, whose caption is
// empty, so it returns to 0.
void TPricePanelGraph::NextPage() {
    ++Page;
    if (Page >= Tabs().size() || Tabs()[Page].Caption.isEmpty()) Page = 0;
}

void TPricePanelGraph::PrevPage() {
    Page = Page == 0 ? kPageCount - 1 : Page - 1;
}

// An index never wants deals; a stock wants them while fewer than 13 are held.
bool TPricePanelGraph::WantsDeals() const {
    return !IsIndexCode(Code) && StockRec.Deals.size() < 13;
}

// ---- painting ----

void TPricePanelGraph::Paint() {
    // The data is reloaded before the Canvas check, so the records refresh even when nothing is
    // drawn. save and restore keep the font and pen changes made below off the caller's painter.
    LoadData();
    if (!Canvas) return;
    QPainter& p = *Canvas;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    PaintFrame();
    PaintNameLine();
    if (IsIndexCode(Code))
        PaintIndexRows();
    else
        PaintStockRows();
    PaintTabs();
    // On a stock, page 0 lists deals; on an index it lists minutes. Every other page shows the
    // small chart, whose source PaintSmallChart picks.
    if (Page == 0) {
        if (IsIndexCode(Code))
            PaintIndexMinutes();
        else
            PaintDeals();
    } else {
        PaintSmallChart();
    }
    p.restore();
}

// The frame reaches two pixels below Bottom. The header band sits on row 0 for an index (RowY(0) =
// 26) and on the trade row 5 for a stock (RowY(5) = 116).
void TPricePanelGraph::PaintFrame() {
    QPainter& p = *Canvas;
    FillRectColor(p, RectOf(Left, Top, Right, Bottom + 2), Colors[Background]);
    DrawRect(p, Left, Top, Right, Bottom + 2, Colors[FrameLine]);
    const bool index = IsIndexCode(Code);
    const int bandTop = index ? 26 : 116;
    FillRectColor(p, RectOf(Right - 190, bandTop, Right - 1, bandTop + 17), Colors[PanelHeaderFill]);
    // Each separator lies one pixel above a row top, for example 43 above row 1 at 44 and 187
    // above row 9 at 188; 313 sits above the tab strip.
    static const int indexLines[] = {25, 43, 79, 115, 187, 259, 313};
    static const int stockLines[] = {25, 61, 115, 133, 187, 313};
    if (index)
        for (int y : indexLines) DrawHLine(p, Right - 191, y, Right, Colors[GridDot]);
    else
        for (int y : stockLines) DrawHLine(p, Right - 191, y, Right, Colors[GridDot]);
}

// The name is a fixed-width char field that is bounded by its sizeof, converted from GBK to UTF-8
// and cut to 8 characters; the display code is right-aligned.
void TPricePanelGraph::PaintNameLine() {
    QPainter& p = *Canvas;
    const bool index = IsIndexCode(Code);
    const char* name = index ? IndexRec.Name : StockRec.Name;
    const std::size_t width = index ? sizeof IndexRec.Name : sizeof StockRec.Name;
    p.setFont(ClassicFont(QStringLiteral("楷体_GB2312"), 18));
    p.setPen(Colors[PanelNameText]);
    TextOut(p, Left + 2, Top + 1, QString::fromStdString(GbkToUtf8(FieldText(name, width))).left(8));
    p.setFont(ClassicFont(QStringLiteral("Arial"), 16));
    p.setPen(Colors[ValueText]);
    TextOutRight(p, Right - 2, Top + 1, QString::fromStdString(DisplayCode(Code)));
}

// The colour comes from ColorOfChange against reference. Callers pass 0 as the reference for
// signed amounts such as the change.
void TPricePanelGraph::Price(int x, int row, double value, double reference, bool three) {
    DrawNumberSong(*Canvas, x, RowY(row), value,
                   ColorOfChange(Colors, static_cast<float>(value), static_cast<float>(reference)), three,
                   false);
}

void TPricePanelGraph::Percent(int x, int row, double value) {
    DrawNumberSong(*Canvas, x, RowY(row), value, ColorOfChange(Colors, static_cast<float>(value), 0), false,
                   true);
}

// Rounds to a whole number, which is drawn right-aligned at x in the row's baseline.
void TPricePanelGraph::Whole(int x, int row, double value, const QColor& color) {
    WholeText(x, row, QString::number(static_cast<qint64>(std::nearbyint(value))), color);
}

void TPricePanelGraph::WholeText(int x, int row, const QString& text, const QColor& color) {
    QPainter& p = *Canvas;
    p.setFont(ClassicFont(kSong, 11));
    p.setPen(color);
    TextOutRight(p, x, RowY(row), text);
}

// The index values are right-aligned at Right - 3, one per row, in the order of kIndexLabels.
void TPricePanelGraph::PaintIndexRows() {
    QPainter& p = *Canvas;
    p.setFont(ClassicFont(kSong, 11));
    p.setPen(Colors[LabelText]);
    for (int row = 0; row < 16; ++row) TextOut(p, Right - 189, 27 + 18 * row, kIndexLabels[row]);

    const TIndexNowRecord& n = IndexRec.Now;
    const double prev = n.PrevClose, last = n.Last;
    const int x = Right - 3;
    // Without a positive previous close and a nonzero last, the change and the percent both show
    // 0. With prev 3000 and last 3030, the change is 30 and the percent is 1.0.
    const bool moved = prev > 0 && last != 0;
    const double change = moved ? last - prev : 0;
    Price(x, 0, last, prev, false);
    Price(x, 1, change, 0, false);
    Percent(x, 2, moved ? change / prev * 100 : 0);
    // The amount is shown in units of ten thousand and the volume in lots of 100; for example, an
    // amount of 123456789 gives "12346万".
    WholeText(x, 3, QStringLiteral("%1万").arg(static_cast<qint64>(std::nearbyint(n.Amount / 10000.0))),
              Colors[ValueText]);
    WholeText(x, 4, QStringLiteral("%1手").arg(static_cast<qint64>(std::nearbyint(n.Volume / 100.0))),
              Colors[ValueText]);
    // Bid and ask volumes outside 0..total volume are treated as bad, and both show 0.
    const bool ordersValid =
        n.BidVolume >= 0 && n.BidVolume <= n.Volume && n.AskVolume >= 0 && n.AskVolume <= n.Volume;
    Whole(x, 5, ordersValid ? n.BidVolume / 100.0 : 0, Colors[RiseColor]);
    Whole(x, 6, ordersValid ? n.AskVolume / 100.0 : 0, Colors[FallColor]);
    // The order ratio is (bid - ask) / (bid + ask) * 100 and needs both sides positive. Bid 600
    // and ask 400 give 20%, and the difference row shows 2 lots.
    const bool ratioValid = (prev > 0 || last != 0) && n.BidVolume > 0 && n.AskVolume > 0;
    const double diff = static_cast<double>(n.BidVolume) - n.AskVolume;
    Percent(x, 7, ratioValid ? diff / (static_cast<double>(n.BidVolume) + n.AskVolume) * 100 : 0);
    const double diffLots = ratioValid ? diff / 100 : 0;
    Whole(x, 8, diffLots, ColorOfChange(Colors, static_cast<float>(diffLots), 0));
    Price(x, 9, prev, prev, false);
    Price(x, 10, n.Open, prev, false);
    Price(x, 11, n.High, prev, false);
    Price(x, 12, n.Low, prev, false);
    Whole(x, 13, n.RisingCount, Colors[RiseColor]);
    Whole(x, 14, n.FlatCount, Colors[FlatColor]);
    Whole(x, 15, n.FallingCount, Colors[FallColor]);
}

// There are two value columns, right-aligned at Right - 98 and Right - 3, and the right label is
// skipped where kStockLabels has none.
void TPricePanelGraph::PaintStockRows() {
    QPainter& p = *Canvas;
    p.setFont(ClassicFont(kSong, 11));
    p.setPen(Colors[LabelText]);
    for (int row = 0; row < 16; ++row) {
        TextOut(p, Right - 186, 27 + 18 * row, kStockLabels[row][0]);
        if (!kStockLabels[row][1].isEmpty()) TextOut(p, Right - 93, 27 + 18 * row, kStockLabels[row][1]);
    }

    const TStockNowRecord& n = StockRec.Now;
    const double prev = n.PrevClose;
    const bool three = StockRec.ThreeDecimals != 0;
    const int xl = Right - 98, xr = Right - 3;
    const QColor& qty = Colors[QuantityText];
    Whole(xl, 0, n.BidVolumeSum / 100.0, qty);
    Whole(xr, 0, n.AskVolumeSum / 100.0, qty);
    Percent(xl, 1, n.OrderRatio);
    const double diff = n.OrderDiff / 100.0;
    Whole(xr, 1, diff, ColorOfChange(Colors, static_cast<float>(diff), 0));
    // The asks are listed 3, 2, 1 from the top and the bids 1, 2, 3, so both best quotes sit next
    // to the trade row 5.
    const float asks[3][2] = {
        {n.Ask3Price, n.Ask3Volume}, {n.Ask2Price, n.Ask2Volume}, {n.Ask1Price, n.Ask1Volume}};
    const float bids[3][2] = {
        {n.Bid1Price, n.Bid1Volume}, {n.Bid2Price, n.Bid2Volume}, {n.Bid3Price, n.Bid3Volume}};
    for (int k = 0; k < 3; ++k) {
        Price(xl, 2 + k, asks[k][0], prev, three);
        Whole(xr, 2 + k, asks[k][1] / 100.0, qty);
        Price(xl, 6 + k, bids[k][0], prev, three);
        Whole(xr, 6 + k, bids[k][1] / 100.0, qty);
    }
    Price(xl, 5, n.Last, prev, three);
    Whole(xr, 5, n.LastVolume / 100.0, qty);
    Price(xl, 9, n.Last, prev, three);
    Price(xr, 9, n.AvgPrice, prev, three);
    Price(xl, 10, n.Open, prev, three);
    Price(xr, 10, prev, prev, three);
    Price(xl, 11, n.Change, 0, three);
    Price(xr, 11, n.High, prev, three);
    Percent(xl, 12, n.ChangePct);
    Price(xr, 12, n.Low, prev, three);
    Whole(xl, 13, n.Volume / 100.0, qty);
    Price(xr, 13, n.VolumeRatio, 0, false);
    Whole(xl, 14, n.Amount / 10000.0, Colors[ValueText]);
    Percent(xr, 14, n.Turnover);
    // Outer and inner volumes must both lie in 0..99999999, or both rows show 0.
    auto plausible = [](float v) { return v >= 0 && v <= 99999999.0f; };
    const bool sidesValid = plausible(n.OuterVolume) && plausible(n.InnerVolume);
    Whole(xl, 15, sidesValid ? n.OuterVolume / 100.0 : 0, Colors[RiseColor]);
    Whole(xr, 15, sidesValid ? n.InnerVolume / 100.0 : 0, Colors[FallColor]);
}

// The selected tab is drawn two pixels lower in the rise colour, with a line on its right and a
// base line to Right - 1. Tabs after the first also get a left line and a base line back to Left +
// 1, so the base stays open only under the selected caption.
void TPricePanelGraph::PaintTabs() {
    QPainter& p = *Canvas;
    p.setFont(ClassicFont(kSong, 11));
    const auto& tabs = Tabs();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i].Caption.isEmpty()) continue;
        const int x = Left + tabs[i].Offset + 5;
        if (static_cast<int>(i) == Page) {
            p.setPen(Colors[RiseColor]);
            TextOut(p, x, 317, tabs[i].Caption);
            DrawVLine(p, x + 32, 315, 333, Colors[GridDot]);
            DrawHLine(p, x + 32, 333, Right - 1, Colors[GridDot]);
            if (i > 0) {
                DrawVLine(p, x - 4, 315, 333, Colors[GridDot]);
                DrawHLine(p, Left + 1, 333, x - 3, Colors[GridDot]);
            }
        } else {
            p.setPen(Colors[LabelText]);
            TextOut(p, x, 315, tabs[i].Caption);
        }
    }
}

// Fits (Bottom - 316) / 18 rows and shows the newest deals at the bottom. With count 20 and rows
// 5, c runs 16..20; 20 breaks, so deals 16..19 fill the rows from r = 0 to 3. With count 2, the
// negative c values leave the top rows empty.
void TPricePanelGraph::PaintDeals() {
    if (Bottom < 336) return;
    QPainter& p = *Canvas;
    const int rows = (Bottom - 316) / 18;
    const TStockDealData& deals = StockRec.Deals;
    const int count = static_cast<int>(deals.size());
    const bool three = StockRec.ThreeDecimals != 0;
    const QFont font = ClassicFont(kSong, 11);
    const QFont arrow = ClassicFont(kSong, 9);
    for (int r = 0; r < rows; ++r) {
        const int c = r + count - rows + 1;
        if (c < 0) continue;
        if (c >= count) break;
        const int y = 336 + 18 * r;
        if (y > Bottom - 14) break;
        const TStockDeal& d = deals[static_cast<std::size_t>(c)];
        // The first invalid deal ends the list, so no later deals are drawn.
        if (!DealIsValid(d)) break;
        const bool sell = DealIsSell(d);
        const QColor& color = sell ? Colors[FallColor] : Colors[RiseColor];
        p.setFont(font);
        p.setPen(Colors[LabelText]);
        TextOut(p, Left + 5, y, QString::fromStdString(TTimeUtil::TimeIntToText(d.Time)));
        p.setPen(Colors[QuantityText]);
        TextOutRight(p, Right - 11, y,
                     QString::number(static_cast<qint64>(std::nearbyint(d.Volume / 100.0))));
        DrawNumberSong(p, Left + 122, y, d.Price, color, three, false);
        p.setFont(arrow);
        p.setPen(color);
        TextOut(p, Right - 13, y + 3, sell ? QStringLiteral("↓") : QStringLiteral("↑"));
    }
}

// Lists minutes backward from the one holding LastTime, with the newest in the lowest row. A
// negative minute index draws nothing.
void TPricePanelGraph::PaintIndexMinutes() {
    if (Bottom <= 335) return;
    QPainter& p = *Canvas;
    const int rows = (Bottom - 316) / 18 - 1;
    const int n = TTimeUtil::MinuteIndexOfTime(IndexRec.LastTime);
    const TMinutePoint* m = IndexRec.Minutes;
    const QFont font = ClassicFont(kSong, 11);
    const double prev = IndexRec.Now.PrevClose;
    for (int r = 0; r < rows; ++r) {
        const int c = n - r;
        if (c < 0 || c >= kMinutesPerDay) break;
        const int y = 336 + 18 * (rows - 1 - r);
        p.setFont(font);
        p.setPen(Colors[LabelText]);
        TextOut(p, Left + 5, y, QString::fromStdString(TTimeUtil::MinuteToText(c, false)));
        // The minute volume is the step in the record's Volume from the previous minute, floored
        // at 0, and it is shown in units of ten thousand.
        const double volume =
            std::max(0.0, static_cast<double>(m[c].Volume) - (c > 0 ? m[c - 1].Volume : 0.0f));
        p.setPen(Colors[ValueText]);
        TextOutRight(p, Right - 11, y,
                     QString::number(static_cast<qint64>(std::nearbyint(volume / 10000.0))));
        DrawNumberSong(p, Left + 112, y, m[c].Price,
                       ColorOfChange(Colors, m[c].Price, static_cast<float>(prev)), false, false);
    }
}

// Page 1 on a stock charts the stock with its average curve. Any other case charts IndexRec, which
// for a stock is the market index LoadData fetched.
void TPricePanelGraph::PaintSmallChart() {
    QPainter& p = *Canvas;
    const bool stockChart = !IsIndexCode(Code) && Page == 1;
    ChartTop = 341;
    const TMinutePoint* m = stockChart ? StockRec.Minutes : IndexRec.Minutes;
    int32_t lastTime;
    if (stockChart) {
        ChartLeft = Left + 43;
        ChartPrevClose = StockRec.Now.PrevClose;
        ChartOpen = StockRec.Now.Open;
        ChartHigh = StockRec.Now.High;
        ChartLow = StockRec.Now.Low;
        ChartLast = StockRec.Now.Last;
        lastTime = StockRec.LastTime;
    } else {
        ChartLeft = Left + 56;
        ChartPrevClose = IndexRec.Now.PrevClose;
        ChartOpen = IndexRec.Now.Open;
        ChartHigh = IndexRec.Now.High;
        ChartLow = IndexRec.Now.Low;
        ChartLast = IndexRec.Now.Last;
        lastTime = IndexRec.LastTime;
    }
    // n is capped at the last minute of the day but may be negative, which skips the volumes and
    // curves below.
    const int n = std::min(TTimeUtil::MinuteIndexOfTime(lastTime), kMinutesPerDay - 1);
    const double prev = ChartPrevClose;
    const bool three = stockChart && StockRec.ThreeDecimals;

    // Scale.
    ScaleTop = ChartHigh;
    ScaleBottom = ChartLow;
    // The scale is symmetric about the previous close, using the larger distance to the high or
    // the low. Prev 10, high 10.3 and low 9.8 give 9.7..10.3.
    const bool ranged = ChartLast > 0 && prev > 0 && ChartHigh > 0 && ChartLow > 0 && ChartHigh >= ChartLow;
    if (ranged) {
        const double half = std::max(ChartHigh - prev, prev - ChartLow);
        ScaleTop = static_cast<float>(prev + half);
        ScaleBottom = static_cast<float>(prev - half);
        const double tick = three ? 0.001 : 0.01;
        // This uses Divisions from the previous paint, because it is recomputed only further down.
        // With Divisions 3, prev 10 and a flat day, the scale becomes 9.97..10.03. A half range
        // under 1% widens to ±1%, so prev 10 with half 0.05 gives 9.9..10.1.
        if (stockChart && half / Divisions < tick) {
            ScaleTop = static_cast<float>(prev + Divisions * tick);
            ScaleBottom = static_cast<float>(prev - Divisions * tick);
        } else if (stockChart && half / prev < 0.01) {
            ScaleTop = static_cast<float>(1.01 * prev);
            ScaleBottom = static_cast<float>(0.99 * prev);
        }
    }
    // Volumes and curves.
    ChartVolumeMax = 0;
    // The first minute's volume is taken whole and later ones as differences floored at 0. The 1.1
    // factor leaves headroom; a stock with an out-of-range largest value gets 0, which turns off
    // its bars and volume labels.
    if (ranged && n >= 0) {
        float largest = ChartVolumes[0] = m[0].Volume;
        for (int k = 1; k <= n; ++k) {
            ChartVolumes[k] = std::max(0.0f, m[k].Volume - m[k - 1].Volume);
            largest = std::max(largest, ChartVolumes[k]);
        }
        ChartVolumeMax = stockChart && !(largest >= 0 && largest <= 99999999.0f) ? 0.0f : 1.1f * largest;
    }
    // Minutes with a non-positive price or average repeat the previous value, and minute 0 falls
    // back to the open.
    if (n >= 0) {
        ChartPrices[0] = m[0].Price > 0 ? m[0].Price : ChartOpen;
        ChartAverages[0] = stockChart && m[0].AvgPrice > 0 ? m[0].AvgPrice : ChartOpen;
        for (int k = 1; k <= n; ++k) {
            ChartPrices[k] = m[k].Price > 0 ? m[k].Price : ChartPrices[k - 1];
            if (stockChart) ChartAverages[k] = m[k].AvgPrice > 0 ? m[k].AvgPrice : ChartAverages[k - 1];
        }
    }
    ChartCount = n;

    // Frame and grid.
    const int h = Bottom - 8 - ChartTop;
    DrawRect(p, ChartLeft, ChartTop, Right - 5, Bottom - 8, Colors[FrameLine]);
    // A second rectangle, shifted one pixel out on the left and right, doubles those two borders.
    DrawRect(p, ChartLeft - 1, ChartTop, Right - 4, Bottom - 8, Colors[FrameLine]);
    DrawHLine(p, ChartLeft, ChartTop + h / 3, Right - 6, Colors[FrameLine]);
    DrawHLine(p, ChartLeft, ChartTop + h * 2 / 3, Right - 6, Colors[FrameLine]);
    // There is one division per 51 pixels with at least 3, so h = 204 gives 4. The dotted lines
    // then split each of the three bands at f * e / Divisions.
    Divisions = std::max(3, h / 51);
    const int f = h / 3;
    const int w = Right - 5 - ChartLeft;
    for (int e = 1; e < Divisions; ++e) {
        const double step = static_cast<double>(f) * e / Divisions;
        for (int band = 0; band < 3; ++band)
            DrawDotHLine(p, ChartLeft, ChartTop + Rnd(step + band * f), Right - 5, Colors[GridDot], 2);
    }
    // Dotted verticals sit at the quarters with gap 2, then halfway between them at the eighths
    // with gap 4.
    for (int k = 1; k <= 3; ++k)
        DrawDotVLine(p, ChartLeft + Rnd(w * k / 4.0), ChartTop, Bottom - 8, Colors[GridDot], 2);
    for (int k = 0; k <= 3; ++k)
        DrawDotVLine(p, ChartLeft + Rnd(w * k / 4.0 + w / 8), ChartTop, Bottom - 8, Colors[GridDot], 4);

    // Scale labels.
    const int y0 = ChartTop + f - 8;
    DrawNumberSmall(p, ChartLeft - 3, y0, prev, Colors[FlatColor], three, false);
    if (prev > 0 && ChartHigh > 0 && ChartLow != 0) {
        const double step = (static_cast<double>(ScaleTop) - prev) / Divisions;
        for (int i = 1; i <= Divisions; ++i) {
            const int dy = Rnd(static_cast<double>(f) * i / Divisions);
            DrawNumberSmall(p, ChartLeft - 3, y0 - dy, prev + i * step, Colors[RiseColor], three, false);
            DrawNumberSmall(p, ChartLeft - 3, y0 + dy, prev - i * step, Colors[FallColor], three, false);
        }
        // The volume labels are in lots of 100, at i / Divisions of ChartVolumeMax, and rise from
        // the bottom border.
        if (ChartVolumeMax != 0) {
            p.setFont(ClassicFont(QStringLiteral("Verdana"), 7));
            p.setPen(Colors[ValueText]);
            for (int i = 1; i < Divisions; ++i)
                TextOutRight(p, ChartLeft - 3, Bottom - 14 - Rnd(static_cast<double>(f) * i / Divisions),
                             QString::number(Rnd(i * ChartVolumeMax / 100.0 / Divisions)));
        }
    }

    // Curves and volume bars.
    if (!(ChartLast > 0 && prev > 0 && ChartOpen > 0 && ScaleTop != prev) || n < 0) return;
    const int mid = ChartTop + f;
    const double span = static_cast<double>(ScaleTop) - prev;
    // Minute k is placed at k / 242 of the width.
    auto x = [&](int k) { return Rnd(ChartLeft + static_cast<double>(Right - ChartLeft - 5) * k / 242.0); };
    // Prices are clamped to the top two bands: ScaleTop maps to ChartTop, and the previous close
    // maps to the first band line.
    auto y = [&](float v) {
        return std::clamp(Rnd(mid - (v - prev) * f / span), ChartTop + 1,
                          std::max(ChartTop + 1, Bottom - f - 9));
    };
    // Refills the shared points_ buffer and draws one cosmetic 1-pixel polyline through minutes
    // 0..n.
    auto curve = [&](const std::array<float, kMinutesPerDay>& values, const QColor& color) {
        points_.clear();
        for (int k = 0; k <= n; ++k) points_.emplace_back(x(k), y(values[k]));
        QPen pen(color, 1);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPolyline(points_.data(), static_cast<int>(points_.size()));
    };
    curve(ChartPrices, Colors[PriceLine]);
    if (stockChart) curve(ChartAverages, Colors[AverageLine]);
    if (ChartVolumeMax > 0) {
        lines_.clear();
        for (int k = 0; k <= n; ++k) {
            // Bars are scaled to band height f. Since ChartVolumeMax is 1.1 times the largest
            // volume, with f = 60 the tallest bar is Rnd(60 / 1.1) = 55; zero-height bars are left
            // out of lines_.
            const int height = Rnd(f * ChartVolumes[k] / ChartVolumeMax);
            if (height > 0) lines_.emplace_back(x(k), Bottom - 8, x(k), Bottom - 8 - height);
        }
        QPen pen(Colors[VolumeBar], 1);
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLines(lines_.data(), static_cast<int>(lines_.size()));
    }
}

} // namespace sorvik
