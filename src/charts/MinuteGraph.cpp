/*
 * Draws one trading day's minute chart of a stock or index and turns the mouse and keys into a
 * movable cursor with a floating info box. LoadData copies the record from DataCenter, derives
 * Elapsed, the minute index of its last time, and sets the scales: TopPrice symmetric about the
 * previous close, and MaxVolume from per-minute volumes. Paint reloads and then draws the frame,
 * title, grid, axes, curves or the index's strength bars, volume bars and cursor in that order,
 * with pixels_ pointing at a TPixelCanvas only while it runs. The plot is split into three equal
 * bands: prices above and below the previous close, whose level is the first divider, and volumes
 * at the bottom. The mouse handlers and the key methods share CursorOn, CursorX, CursorIndex,
 * Dragging and BoxX/BoxY, which the next Paint reads.
 */
#include "charts/MinuteGraph.h"

#include "market/TimeUtils.h"
#include "platform/GbkText.h"
#include "ui/DrawUtils.h"

#include <algorithm>
#include <cmath>

namespace sorvik {
namespace {

// Nearest integer, ties to the even one.
int Rnd(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// Converts a fixed-width GBK name field, as cut by FieldText, to a QString for the title.
QString FromGbk(const char* field, std::size_t width) {
    return QString::fromStdString(GbkToUtf8(FieldText(field, width)));
}

const QString kSong = QStringLiteral("宋体");
const QString kVerdana = QStringLiteral("Verdana");

} // namespace

TMinuteGraph::TMinuteGraph(QPainter* canvas, int32_t code) : TBaseGraph(canvas, code) {
    // Grid steps per band until PaintFrame derives them from the plot height.
    Divisions = 3;
    Title = QStringLiteral("分时走势");
    // A far-off start that PaintInfoBox pulls back to the plot's top-right corner the first time
    // the box is shown.
    BoxX = BoxY = 2000;
}

// ---- data and scales ----

void TMinuteGraph::LoadData() {
    // Without a DataCenter the records keep whatever the last load copied.
    bool index = IsIndex();
    if (DataCenter) {
        if (index)
            DataCenter->GetIndex(Code, 0, IndexRec);
        else
            DataCenter->GetStock(Code, 0, StockRec);
    }
    // A negative Elapsed makes the curves, strength bars and volume bars draw nothing and leaves
    // the per-minute volumes at zero.
    Elapsed = TTimeUtil::MinuteIndexOfTime(index ? IndexRec.LastTime : StockRec.LastTime);
    // ComputeScale reads Divisions as the previous Paint's PaintFrame left it, since LoadData runs
    // before PaintFrame.
    ComputeScale(index);
}

// Any zero or negative price, or a high below the low, leaves the chart without a price range.
bool TMinuteGraph::HasRange() const {
    float p = PrevClose(), high = HighPrice(), low = LowPrice();
    return LastPrice() > 0 && p > 0 && high > 0 && low > 0 && high >= low;
}

void TMinuteGraph::ComputeScale(bool index) {
    const float p = PrevClose();
    TopPrice = HighPrice();
    MaxVolume = 0;
    // Without a range the volumes are not refilled and MaxVolume stays 0, which hides the volume
    // labels and bars.
    if (!HasRange()) return;
    // The band is symmetric: TopPrice lies as far above the close as the larger move either way.
    // Example: p 10, high 10.40, low 9.70 gives half 0.40 and TopPrice 10.40.
    const float half = std::max(std::fabs(HighPrice() - p), std::fabs(LowPrice() - p));
    TopPrice = p + half;
    const float tick = !index && StockRec.ThreeDecimals ? 0.001f : 0.01f;
    // Too narrow a band is widened. A stock gets at least one tick per grid step: p 10, half 0.02,
    // three divisions gives 0.0067 < 0.01, so TopPrice 10.03. Otherwise a move under 1% is shown
    // as 1%: half 0.05 on p 10 gives 10.10. An index only takes the 1% rule.
    if (!index && half / Divisions < tick)
        TopPrice = p + Divisions * tick;
    else if (half / p < 0.01f)
        TopPrice = p * 1.01f;

    const TMinutePoint* m = Minutes();
    // Minute records carry running totals, so each minute's volume is its difference from the one
    // before, floored at 0; totals 1200 then 1500 give 300.
    Volumes.fill(0);
    if (Elapsed >= 0) Volumes[0] = m[0].Volume;
    float largest = Elapsed >= 0 ? Volumes[0] : 0;
    for (int i = 1; i <= Elapsed && i < kMinutesPerDay; ++i) {
        Volumes[i] = std::max(0.0f, m[i].Volume - m[i - 1].Volume);
        largest = std::max(largest, Volumes[i]);
    }
    // MaxVolume leaves a tenth of headroom above the largest minute; for a stock a largest outside
    // 0..99999999 sets it to 0 and so hides the volume pane.
    if (index)
        MaxVolume = largest * 1.1f;
    else
        MaxVolume = largest >= 0 && largest <= 99999999.0f ? largest * 1.1f : 0.0f;
}

// ---- geometry ----

TMinuteGeometry TMinuteGraph::Geometry() const {
    // Built afresh on each call from the current bounds and TopPrice, so MinuteX and PriceY follow
    // the last ComputeScale.
    return TMinuteGeometry{Left, Top, Right, Bottom, PrevClose(), TopPrice};
}

int TMinuteGraph::MinuteX(int minute) const {
    return Geometry().MinuteX(minute);
}

int TMinuteGraph::PriceY(float price) const {
    return Geometry().PriceY(price);
}

// 0 means no limit prices are shown: names starting PT, N or the full-width Ｎ. ST names get 5%,
// the rest 10%.
double TMinuteGraph::LimitRatio(const QString& name) {
    if (name.startsWith(QStringLiteral("PT")) || name.startsWith(QStringLiteral("N")) ||
        name.startsWith(QStringLiteral("Ｎ")))
        return 0;
    return name.startsWith(QStringLiteral("ST")) ? 0.05 : 0.1;
}

// ---- painting ----

void TMinuteGraph::Paint() {
    // Every paint reloads the record and rescales, so the picture follows the data center without
    // a separate update call.
    LoadData();
    if (!Canvas) return;
    QPainter& p = *Canvas;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Inside its bounds; a clip of one rectangle also lets the painter stroke lines on its fast path.
    p.setClipRect(RectOf(Left, Top, Right + 1, Bottom + 1), Qt::IntersectClip);
    // The strength and volume bars fill through pixels_, so they may only run between here and its
    // reset below.
    TPixelCanvas pixels(p);
    pixels_ = &pixels;
    // PaintFrame goes first: it clears the background and sets Divisions for the grid and labels
    // that follow.
    PaintFrame();
    PaintTitle();
    PaintGrid();
    PaintTimeAxis();
    PaintPriceLabels();
    PaintVolumeLabels();
    // An index gets the strength bars under its single price curve; a stock gets the price curve
    // and then its average-price curve.
    if (IsIndex()) {
        PaintStrengthBars();
        PaintCurve(false);
    } else {
        PaintCurve(false);
        PaintCurve(true);
    }
    PaintVolumeBars();
    // While the box is dragged only its grey outline follows the mouse; the cursor and the filled
    // box return after MouseUp.
    if (Dragging) {
        DrawRect(p, BoxX, BoxY, BoxX + kBoxWidth, BoxY + kBoxHeight, QColor(0xC0, 0xC0, 0xC0));
    } else if (CursorOn) {
        PaintCursor();
        PaintInfoBox();
    }
    pixels_ = nullptr;
    p.restore();
}

void TMinuteGraph::PaintFrame() {
    QPainter& p = *Canvas;
    const int L = Left, T = Top, R = Right, B = Bottom;
    const int g = PlotHeight();
    const int h3 = g / 3;
    FillRectColor(p, RectOf(L, T, R + 1, B + 1), Colors[Background]);
    DrawRect(p, L, T, R + 1, B + 1, Colors[FrameLine]);
    // The plot rectangle, inset 62 left, 20 top, 60 right and 15 bottom, drawn twice one pixel
    // apart to double its left and right edges.
    DrawRect(p, L + 62, T + 20, R - 60, B - 15, Colors[FrameLine]);
    DrawRect(p, L + 61, T + 20, R - 59, B - 15, Colors[FrameLine]);
    // The double lines at a third and two thirds of g split the plot into the upper price band,
    // the lower price band and the volume band.
    for (int y : {T + 20 + h3, T + 20 + (2 * g) / 3}) {
        DrawHLine(p, L + 62, y, R - 61, Colors[FrameLine]);
        DrawHLine(p, L + 62, y + 1, R - 61, Colors[FrameLine]);
    }
    // One division per 75 pixels of plot height, at least 3: a 300-pixel plot gives 4.
    Divisions = std::max(3, g / 75);
}

void TMinuteGraph::PaintTitle() {
    QPainter& p = *Canvas;
    const bool index = IsIndex();
    const QString name =
        index ? FromGbk(IndexRec.Name, sizeof IndexRec.Name) : FromGbk(StockRec.Name, sizeof StockRec.Name);
    const QString text =
        QStringLiteral("%1[%2]∶%3").arg(name, QString::fromStdString(DisplayCode(Code)), Title);
    const QFont font = ClassicFont(kSong, 11);
    p.setFont(font);
    p.setPen(Colors[TitleText]);
    TextOut(p, Left + 62, Top + 4, text);
    if (index || LastPrice() == 0) return;
    // The limit prices are left out when the title text would run into them at Right - 233.
    if (TextWidth(font, text) + 72 >= Right - 233) return;
    const double ratio = LimitRatio(name);
    if (ratio == 0) return;
    const double prev = PrevClose();
    TextOut(p, Right - 233, Top + 4, QStringLiteral("涨停:"));
    TextOut(p, Right - 142, Top + 4, QStringLiteral("跌停:"));
    // Limit prices are the close times 1 ± ratio: a close of 10.00 at 10% gives 11.00 and 9.00.
    DrawNumberSong(p, Right - 155, Top + 4, prev * (1 + ratio), Colors[RiseColor], false, false);
    DrawNumberSong(p, Right - 63, Top + 4, prev * (1 - ratio), Colors[FallColor], false, false);
}

void TMinuteGraph::PaintGrid() {
    QPainter& p = *Canvas;
    const int L = Left, T = Top, R = Right, B = Bottom;
    const int W = PlotWidth();
    const int h3 = PlotHeight() / 3;
    const int n = Divisions;
    for (int f = 1; f < n; ++f)
        for (int k = 0; k < 3; ++k) {
            // Each band of height h3 gets n-1 dotted lines at even steps; with n 3 and h3 90 they
            // fall 30 and 60 pixels into each band.
            int y = T + 20 + Rnd(static_cast<double>(h3) * f / n + k * h3);
            DrawDotHLine(p, L + 63, y, R - 62, Colors[GridDot], 2);
        }
    // Dotted verticals at the quarters, under the time labels, then sparser dots at the eighths
    // between them.
    for (int i = 1; i <= 3; ++i)
        DrawDotVLine(p, L + 62 + Rnd(W * i / 4.0), T + 21, B - 17, Colors[GridDot], 2);
    for (int i = 0; i <= 3; ++i)
        DrawDotVLine(p, L + 62 + Rnd(W * i / 4.0 + W / 8), T + 21, B - 17, Colors[GridDot], 4);
}

void TMinuteGraph::PaintTimeAxis() {
    QPainter& p = *Canvas;
    static const QString labels[] = {QStringLiteral("09:30"), QStringLiteral("10:30"),
                                     QStringLiteral("13:00"), QStringLiteral("14:00"),
                                     QStringLiteral("15:00")};
    p.setFont(ClassicFont(kVerdana, 7));
    p.setPen(Colors[AxisText]);
    const int W = PlotWidth();
    // Labels start 15 pixels left of each quarter line so they sit roughly centred on it.
    for (int k = 0; k <= 4; ++k) TextOut(p, Left + 47 + k * (W / 4), Bottom - 15, labels[k]);
}

void TMinuteGraph::PaintPriceLabels() {
    QPainter& p = *Canvas;
    const int h3 = PlotHeight() / 3;
    const int n = Divisions;
    // y0 places the previous close's label by the first divider, which is the close's level.
    const int y0 = Top + h3 + 12;
    const float prev = PrevClose();
    const bool three = ThreeDecimals();
    const QFont small = ClassicFont(kVerdana, 7);
    DrawNumberSmall(p, Left + 59, y0, prev, Colors[FlatColor], three, false);
    p.setFont(small);
    p.setPen(Colors[FlatColor]);
    TextOut(p, Right - 56, y0 + 2, QStringLiteral("0.00%"));
    if (!(prev > 0 && HasRange())) return;
    // One label per grid step each way. Example p 10, TopPrice 10.30, n 3: 10.10, 10.20, 10.30 in
    // the rise colour and 9.90, 9.80, 9.70 in the fall colour, both sides marked 1.00%, 2.00%,
    // 3.00%.
    const double step = (static_cast<double>(TopPrice) - prev) / n;
    for (int f = 1; f <= n; ++f) {
        const int dy = Rnd(static_cast<double>(f) * h3 / n);
        const QString pct = QString::number(f * step / prev * 100, 'f', 2) + QLatin1Char('%');
        for (int side : {1, -1}) {
            const QColor& color = side > 0 ? Colors[RiseColor] : Colors[FallColor];
            const int y = y0 - side * dy;
            DrawNumberSmall(p, Left + 59, y, prev + side * f * step, color, three, false);
            p.setFont(small);
            p.setPen(color);
            TextOut(p, Right - 57, y + 2, pct);
        }
    }
}

void TMinuteGraph::PaintVolumeLabels() {
    if (MaxVolume == 0) return;
    QPainter& p = *Canvas;
    const int h3 = PlotHeight() / 3;
    const int n = Divisions;
    p.setFont(ClassicFont(kVerdana, 7));
    p.setPen(Colors[ValueText]);
    for (int f = 1; f < n; ++f) {
        // Labels show a hundredth of the volume at each of the n-1 steps up the volume band:
        // MaxVolume 330000 with n 3 gives 1100 and 2200.
        const QString text = QString::number(Rnd(static_cast<double>(f) * MaxVolume / 100.0 / n));
        TextOutRight(p, Left + 59, Bottom - 19 - Rnd(static_cast<double>(f) * h3 / n), text);
    }
}

void TMinuteGraph::PaintCurve(bool average) {
    if (PrevClose() == 0 || OpenPrice() == 0 || LastPrice() == 0 || Elapsed < 0) return;
    const TMinutePoint* m = Minutes();
    auto valueOf = [&](int i) { return average ? m[i].AvgPrice : m[i].Price; };
    // A zero price means no value for that minute: the curve holds the last value, starting from
    // the open when minute 0 has none.
    float value = valueOf(0) != 0 ? valueOf(0) : OpenPrice();
    points_.clear();
    // The first point sits on the plot's left edge rather than at MinuteX(0).
    points_.emplace_back(Left + 62, PriceY(value));
    // Elapsed may pass the day's last minute; the clamp keeps the index inside the kMinutesPerDay
    // records.
    const int last = std::min(Elapsed, kMinutesPerDay - 1);
    for (int i = 1; i <= last; ++i) {
        if (valueOf(i) != 0) value = valueOf(i);
        points_.emplace_back(MinuteX(i), PriceY(value));
    }
    QPainter& p = *Canvas;
    // A cosmetic pen stays one pixel wide whatever the painter's transform.
    QPen pen(Colors[average ? AverageLine : PriceLine], 1);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawPolyline(points_.data(), static_cast<int>(points_.size()));
}

void TMinuteGraph::PaintStrengthBars() {
    const double prev = PrevClose();
    const double open = OpenPrice();
    if (prev == 0 || !(HighPrice() >= LowPrice() && LowPrice() > 0) || LastPrice() <= 0 || TopPrice == 0 ||
        Elapsed < 0)
        return;
    const double span = static_cast<double>(TopPrice) - prev;
    if (span == 0) return;
    const TMinutePoint* m = Minutes();
    // Codes up to 999999 weigh each change by 100, longer codes by 50.
    const double weight = Code <= 999999 ? 100 : 50;
    const int last = std::min(Elapsed, kMinutesPerDay - 1);

    // q: trailing 3-minute mean of the index value; zeros replaced by the open, then by the previous value.
    auto mean3 = [&](int i) {
        int from = std::max(0, i - 2);
        double sum = 0;
        for (int j = from; j <= i; ++j) sum += m[j].Price;
        return sum / (i - from + 1);
    };
    // q is carried forward: a trailing mean of zero takes the last q, and minute 0 falls back to
    // the open.
    double previousQ = mean3(0) != 0 ? mean3(0) : open;
    double largest = 0;
    bars_[0] = 0;
    for (int i = 1; i <= last; ++i) {
        double q = mean3(i);
        if (q == 0) q = previousQ;
        // Each bar is the change of q times the weight, shifted by the gap between open and
        // previous close; a minute with no change stays 0 and is not drawn, as minute 0 never is.
        double d = (q - previousQ) * weight;
        previousQ = q;
        bars_[i] = d == 0 ? 0.0f : static_cast<float>(d + (open - prev));
        largest = std::max(largest, std::fabs(static_cast<double>(bars_[i])));
    }
    // k shrinks the bars so the tallest reaches a third of the band: largest 60 gives M 6; with a
    // span of 0.9, E is 0.3 and k 20, so 60/10/20 = 0.3 above the close, g3/3 pixels. When M ≤ E,
    // k is 1 and bars stay lower.
    const double M = largest / 10;
    if (M == 0) return;
    const double E = span / 3;
    const double k = M <= E ? 1 : M / E;

    const int L = Left, T = Top, R = Right;
    const int W = PlotWidth();
    const double g3 = PlotHeight() / 3.0;
    // yb is the first divider, the previous close's level; rises fill from their top down to it,
    // falls from just below it downward.
    const int yb = Rnd(g3) + T + 20;
    riseRects_.clear();
    fallRects_.clear();
    for (int i = 0; i <= last; ++i) {
        if (bars_[i] == 0) continue;
        // 241 slots across the width; x2 is capped like x1, and a bar that collapses to no width
        // is given two pixels.
        int x1 = std::min(L + 62 + Rnd(static_cast<double>(i) * W / 241), R - 61);
        int x2 = std::min(L + 61 + Rnd(static_cast<double>(i + 1) * W / 241), R - 61);
        if (x1 == x2) x2 = x1 + 2;
        const double u = bars_[i] / 10.0 / k + prev;
        const int y = Rnd((prev - u) * g3 / span + g3) + T + 20;
        if (bars_[i] > 0)
            riseRects_.push_back(RectOf(x1, y, x2, yb + 1));
        else
            fallRects_.push_back(RectOf(x1, yb + 1, x2, y));
    }
    pixels_->FillRects(riseRects_.data(), static_cast<int>(riseRects_.size()), Colors[RiseColor]);
    pixels_->FillRects(fallRects_.data(), static_cast<int>(fallRects_.size()), Colors[FallColor]);
}

void TMinuteGraph::PaintVolumeBars() {
    if (MaxVolume == 0 || Elapsed < 0) return;
    const int h3 = PlotHeight() / 3;
    const int yb = Bottom - 16;
    barRects_.clear();
    const int last = std::min(Elapsed, kMinutesPerDay - 1);
    for (int i = 0; i <= last; ++i) {
        if (Volumes[i] == 0) continue;
        // Height is the share of MaxVolume of one band: a volume of MaxVolume/1.1 rises h3/1.1
        // pixels; the clamp keeps any value inside the band.
        int top = std::clamp(yb - Rnd(static_cast<double>(Volumes[i]) / MaxVolume * h3), yb - h3 - 1, yb);
        if (top == yb) continue;
        // The pixels of a flat-capped line from top down to yb, which leaves yb out: filled, not stroked.
        barRects_.emplace_back(MinuteX(i), top, 1, yb - top);
    }
    pixels_->FillRects(barRects_.data(), static_cast<int>(barRects_.size()), Colors[VolumeBar]);
}

void TMinuteGraph::PaintCursor() {
    // Clamps and stores CursorX so the dotted line stays inside the plot's edges.
    if (CursorX < Left + 62) CursorX = Left + 62;
    if (CursorX > Right - 60) CursorX = Right - 61;
    DrawDotVLine(*Canvas, CursorX, Top + 21, Bottom - 16, Colors[CursorLine], 3);
}

void TMinuteGraph::FillFlyData() {
    // The keys let CursorIndex reach 241, so it is clamped to the last record before indexing.
    const int i = std::clamp(CursorIndex, 0, kMinutesPerDay - 1);
    const bool index = IsIndex();
    const TMinutePoint* m = Minutes();
    const float prev = PrevClose();
    FlyData.TimeText = QString::fromStdString(TTimeUtil::MinuteToText(i, false));
    FlyData.RefPrice = prev;
    FlyData.Price = m[i].Price;
    FlyData.AvgPrice = index ? 0.0f : m[i].AvgPrice;
    FlyData.Change = FlyData.Price > 0 && prev > 0 ? FlyData.Price - prev : 0.0f;
    // As in ComputeScale, a minute's volume and amount are differences of running totals floored
    // at 0; a stock shows no amount and an index no average.
    FlyData.Volume = i == 0 ? m[0].Volume : std::max(0.0f, m[i].Volume - m[i - 1].Volume);
    FlyData.Amount = !index ? 0.0f : i == 0 ? m[0].Amount : std::max(0.0f, m[i].Amount - m[i - 1].Amount);
    FlyData.ThreeDecimals = ThreeDecimals();
}

void TMinuteGraph::PaintInfoBox() {
    // The box is pulled back inside: past the right edge it sticks to it, below the plot it jumps
    // to the top.
    if (BoxX > Right - 60) BoxX = Right - 60;
    if (BoxY > Bottom - 15) BoxY = Top + 20;
    FillFlyData();
    QPainter& p = *Canvas;
    const int x = BoxX, y = BoxY;
    // A 60 by 120 box with a three-pixel shadow along its right and bottom, then a title strip
    // holding the minute's time.
    FillRectColor(p, RectOf(x, y, x + 60, y + 120), Colors[Background]);
    FillRectColor(p, RectOf(x + 60, y + 4, x + 63, y + 123), Colors[InfoBoxShadow]);
    FillRectColor(p, RectOf(x + 3, y + 120, x + 63, y + 123), Colors[InfoBoxShadow]);
    DrawRect(p, x, y, x + 60, y + 120, Colors[InfoBoxTitleFill]);
    DrawHLine(p, x + 1, y + 3, x + 59, Colors[FrameLine]);
    DrawHLine(p, x + 1, y + 116, x + 59, Colors[FrameLine]);
    FillRectColor(p, RectOf(x + 1, y + 4, x + 58, y + 16), Colors[InfoBoxTitleFill]);
    p.setFont(ClassicFont(kVerdana, 9));
    p.setPen(Colors[LabelText]);
    TextOut(p, x + 9, y + 2, FlyData.TimeText);

    const bool index = IsIndex();
    static const QString stockLabels[] = {QStringLiteral("价  格"), QStringLiteral("均  价"),
                                          QStringLiteral("涨  跌"), QStringLiteral("成交量")};
    static const QString indexLabels[] = {QStringLiteral("指  数"), QStringLiteral("涨  跌"),
                                          QStringLiteral("成交额"), QStringLiteral("成交量")};
    p.setFont(ClassicFont(kSong, 9));
    // Four rows 24 pixels apart; values are right-aligned at x + 57, about ten pixels below each
    // label.
    for (int k = 0; k < 4; ++k) TextOut(p, x + 5, y + 18 + 24 * k, index ? indexLabels[k] : stockLabels[k]);

    const float prev = FlyData.RefPrice;
    const bool three = FlyData.ThreeDecimals;
    // The price is coloured by its side of the previous close, the change by its sign.
    DrawNumberSmall(p, x + 57, y + 28, FlyData.Price, ColorOfChange(Colors, FlyData.Price, prev), three,
                    false);
    const QFont valueFont = ClassicFont(kVerdana, 8);
    auto whole = [&](double v, int top) {
        p.setFont(valueFont);
        p.setPen(Colors[ValueText]);
        TextOutRight(p, x + 57, top, QString::number(static_cast<qint64>(std::nearbyint(v))));
    };
    if (index) {
        DrawNumberSmall(p, x + 57, y + 52, FlyData.Change, ColorOfChange(Colors, FlyData.Change, 0), false,
                        false);
        // An index shows amount and volume in ten-thousands, a stock its volume in hundreds,
        // rounded to whole numbers.
        whole(FlyData.Amount / 10000.0, y + 77);
        whole(FlyData.Volume / 10000.0, y + 101);
    } else {
        DrawNumberSmall(p, x + 57, y + 52, FlyData.AvgPrice, ColorOfChange(Colors, FlyData.AvgPrice, prev),
                        three, false);
        DrawNumberSmall(p, x + 57, y + 76, FlyData.Change, ColorOfChange(Colors, FlyData.Change, 0), three,
                        false);
        whole(FlyData.Volume / 100.0, y + 101);
    }
}

// ---- mouse and keys ----

bool TMinuteGraph::BoxHit(int x, int y) const {
    // Strictly inside: a point on the box's edge does not start a drag.
    return BoxX < x && x < BoxX + kBoxWidth && BoxY < y && y < BoxY + kBoxHeight;
}

bool TMinuteGraph::MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    // Clicks outside the graph change nothing and report false.
    if (!ContainsPoint(x, y)) return false;
    NeedsRepaint = true;
    if (BoxHit(x, y)) {
        Dragging = true;
        return true;
    }
    // Any other click toggles the cursor; the return tells whether it is now on. CursorIndex is
    // set by the next MouseMove or key.
    CursorOn = !CursorOn;
    Dragging = false;
    CursorX = x;
    return CursorOn;
}

void TMinuteGraph::MouseMove(QObject*, Qt::KeyboardModifiers, int x, int y) {
    if (CursorOn) {
        CursorX = x;
        // The minute index follows the pointer only while the plot has a width for Geometry to map
        // x onto.
        if (PlotWidth() > 0) CursorIndex = Geometry().MinuteAt(x);
    }
    if (Dragging) {
        // The box's top-left corner follows the pointer; PaintInfoBox pulls it back inside when
        // drawn.
        BoxX = x;
        BoxY = y;
    }
}

void TMinuteGraph::MouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    // The box stays where the last MouseMove put it.
    Dragging = false;
}

void TMinuteGraph::UpdateCursorX() {
    // Keeps the pixel position in step after the keys change CursorIndex.
    CursorX = Geometry().CursorX(CursorIndex);
}

void TMinuteGraph::CursorLeft() {
    if (CursorOn) {
        if (CursorIndex > 0) --CursorIndex;
    } else {
        CursorOn = true;
        // Keys keep CursorIndex within 0..241: Left starts at the far end 241, Right starts at 0
        // and stops once it passes 240.
        CursorIndex = 241;
    }
    UpdateCursorX();
}

void TMinuteGraph::CursorRight() {
    if (CursorOn) {
        if (CursorIndex <= 240) ++CursorIndex;
    } else {
        CursorOn = true;
        CursorIndex = 0;
    }
    UpdateCursorX();
}

void TMinuteGraph::CursorToLast() {
    CursorOn = true;
    // The cursor lands on the record's last minute, the same index LoadData stores as Elapsed.
    CursorIndex = TTimeUtil::MinuteIndexOfTime(IsIndex() ? IndexRec.LastTime : StockRec.LastTime);
    UpdateCursorX();
}

void TMinuteGraph::CursorToFirst() {
    CursorOn = true;
    CursorIndex = 0;
    UpdateCursorX();
}

} // namespace sorvik
