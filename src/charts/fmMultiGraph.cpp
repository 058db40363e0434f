/*
 * Lays out a grid of small intraday charts, 2x2, 3x3 or 4x4, one per code of the data centre's
 * navigation list, PerPage codes per page. Codes fill each column top to bottom before moving
 * right: entry i of a page sits at column i / Dim, row i % Dim. RefreshData, paintEvent and
 * CodeIndexAt all use this order. RefreshData requests minutes for the page's codes and snapshots
 * of both market indexes. paintEvent reloads the list and redraws each cell from stock data,
 * reusing member buffers for prices, averages, volumes, points and lines. A double-click makes the
 * code under the pointer current and opens its minute chart.
 */
#include "charts/fmMultiGraph.h"

#include "datacenter/DataCenter.h"
#include "market/TimeUtils.h"
#include "platform/GbkText.h"
#include "ui/DrawUtils.h"
#include "ui/IControlCenter.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace sorvik {
namespace {

// Rounds to nearest with ties to even under the default rounding mode.
int Rnd(double v) {
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

TfrmMultiGraph::TfrmMultiGraph(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBaseMDI(TChildWindowType::cwtMultiGraph, parent, dataCenter) {
    setWindowTitle(QStringLiteral("多股同列"));
    setMouseTracking(true);
    tmrRefresh.setInterval(kRefreshInterval);
    // Reserved once, so building each cell's polyline and bar list does not reallocate.
    points_.reserve(kMinutesPerDay);
    lines_.reserve(kMinutesPerDay);
}

void TfrmMultiGraph::LoadCodes() {
    Codes = DataCenter->GetNavList();
    CodeCount = static_cast<int32_t>(Codes.size());
}

// A page that would start at or beyond the end of the list is never shown: it would be blank.
void TfrmMultiGraph::ArrangeCells() {
    // Any PerPage other than 16 or 9 gets the 2x2 layout.
    Dim = PerPage == 16 ? 4 : PerPage == 9 ? 3 : 2;
    // Integer division can leave up to Dim-1 pixels unused at the right and bottom.
    CellWidth = width() / Dim;
    CellHeight = height() / Dim;
    Divisions = 3;
    // Example: with 10 codes at 9 per page, page 1 (starting at entry 9) is kept, while page 2
    // resets to 0.
    if (CodeCount <= PerPage * Page) Page = 0;
}

void TfrmMultiGraph::NextPage() {
    const int32_t old = Page;
    ++Page;
    // Wraps to 0 when the next page would start at or past the end: 20 codes at 9 per page go 0,
    // 1, 2, 0.
    if (CodeCount <= PerPage * (old + 1)) Page = 0;
}

void TfrmMultiGraph::PrevPage() {
    --Page;
    // Wrapping backwards lands on the last page that holds a code: 20 codes at 9 per page give 19
    // / 9 = 2. An empty list gives 0.
    if (Page < 0) Page = CodeCount > 0 ? (CodeCount - 1) / PerPage : 0;
}

void TfrmMultiGraph::MoreCharts() {
    // Cycles 4 to 9 to 16; from 16 it stays at 16.
    PerPage = PerPage == 4 ? 9 : 16;
    ArrangeCells();
}

void TfrmMultiGraph::FewerCharts() {
    // Goes 16 to 9, and from any other count to 4.
    PerPage = PerPage == 16 ? 9 : 4;
    ArrangeCells();
}

void TfrmMultiGraph::ShowPageOf(int32_t code) {
    LoadCodes();
    const auto it = std::find(Codes.begin(), Codes.end(), code);
    // A code not in the list leaves the page unchanged.
    if (it != Codes.end()) Page = static_cast<int32_t>(it - Codes.begin()) / PerPage;
}

void TfrmMultiGraph::RefreshData() {
    DataCenter->ResumeWorker();
    ArrangeCells();
    LoadCodes();
    // Requests only the current page's codes, in the same column-major order the cells are
    // painted.
    for (int col = 0; col < Dim; ++col)
        for (int row = 0; row < Dim; ++row) {
            const int32_t i = PerPage * Page + col * Dim + row;
            if (i < CodeCount) DataCenter->RequestMinutes(Codes[static_cast<std::size_t>(i)]);
        }
    DataCenter->RequestNow(kShanghaiIndex);
    DataCenter->RequestNow(kShenzhenIndex);
}

int32_t TfrmMultiGraph::CodeIndexAt(int x, int y) const {
    if (CodeCount <= 0 || CellWidth <= 0 || CellHeight <= 0) return -1;
    // Row from y, plus the page start, plus Dim per column from x. Example: 3x3 on page 1 with
    // 100x80 cells, point (250, 90) gives 1 + 9 + 2*3 = 16. The clamp maps points past the last
    // code to the list's last entry instead of failing.
    const int32_t i = y / CellHeight + Page * PerPage + (x / CellWidth) * Dim;
    return std::clamp(i, 0, CodeCount - 1);
}

void TfrmMultiGraph::resizeEvent(QResizeEvent* event) {
    TfrmBaseMDI::resizeEvent(event);
    update();
}

void TfrmMultiGraph::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    MouseX = at.x();
    MouseY = at.y();
}

void TfrmMultiGraph::mouseDoubleClickEvent(QMouseEvent*) {
    const int32_t i = CodeIndexAt(MouseX, MouseY);
    // -1 only when the list is empty or the cells have no size.
    if (i < 0) return;
    const int32_t code = Codes[static_cast<std::size_t>(i)];
    // Keeps the current list and makes this code current in it before the chart opens.
    DataCenter->SetNavList(DataCenter->GetNavList(), code);
    if (CtrlCenter) CtrlCenter->ShowMinuteChart(code);
}

void TfrmMultiGraph::paintEvent(QPaintEvent*) {
    if (IsIndexCode(DataCenter->CurrentCode())) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    FillRectColor(p, rect(), Colors[Background]);
    p.setBrush(Qt::NoBrush);
    DrawRect(p, 0, 0, width(), height(), Colors[FrameLine]);
    // The layout is recomputed on every paint, so a resize or a PerPage change shows without a
    // separate call.
    ArrangeCells();
    for (int k = 1; k < Dim; ++k) {
        DrawVLine(p, k * CellWidth, 0, height(), Colors[FrameLine]);
        DrawHLine(p, 0, k * CellHeight, width(), Colors[FrameLine]);
    }
    LoadCodes();
    for (int col = 0; col < Dim; ++col)
        for (int row = 0; row < Dim; ++row) {
            const int32_t i = PerPage * Page + col * Dim + row;
            // The break ends only this column, but every later column starts at a higher index and
            // stops at once too.
            if (i >= CodeCount) break;
            PaintCell(p, i, col, row);
        }
}

void TfrmMultiGraph::PaintCell(QPainter& p, int32_t index, int col, int row) {
    // stock_ is reused across cells. A non-positive code means there is no data, so the cell keeps
    // only the grid lines.
    DataCenter->GetStock(Codes[static_cast<std::size_t>(index)], 0, stock_);
    if (stock_.Code <= 0) return;
    const TStockNowRecord& now = stock_.Now;
    const float P = now.PrevClose, L = now.Last, O = now.Open, H = now.High, Lo = now.Low;
    const bool three = stock_.ThreeDecimals != 0;
    // Minutes 0..n are drawn. A negative time, or one of 235901 or more, gives only minute 0;
    // other times map through MinuteIndexOfTime, clamped to the day.
    const int n = stock_.LastTime >= 0 && stock_.LastTime < 235901
                      ? std::clamp(TTimeUtil::MinuteIndexOfTime(stock_.LastTime), 0, kMinutesPerDay - 1)
                      : 0;
    const int x0 = col * CellWidth + 1, x1 = (col + 1) * CellWidth - 3;
    const int y0 = row * CellHeight + 1, y1 = (row + 1) * CellHeight - 1;
    const int left = x0 + 45, top = y0 + 16, right = x1 - 5, bottom = y1 - 6;
    // g is a third of the height from the plot top to the cell bottom, less 8. The previous close
    // sits g below the top, and volume bars rise from the cell bottom.
    const int g = (y1 - top - 8) / 3;
    const int mid = top + g;
    const int a = (bottom - top) / 3;
    const int w = right - left;

    // Scale and volumes.
    double topPrice = H, bottomPrice = Lo, vmax = 0;
    // The scale is symmetric about the previous close, using the larger of the rise to the high
    // and the fall to the low. Example: P 10.00, H 10.30 and Lo 9.90 give half 0.30, so the scale
    // runs 9.70 to 10.30.
    if (P > 0 && H > 0 && Lo > 0 && H >= Lo) {
        const double half = std::max(H - P, P - Lo);
        topPrice = P + half;
        bottomPrice = P - half;
        const double tick = three ? 0.001 : 0.01;
        // A narrow range is widened. Below one tick per division it becomes Divisions ticks each
        // way; below 1% of P it becomes ±1%. Example: P 10.00 and half 0.05 give about 0.0167 per
        // division, not below a tick, but 0.5% is below 1%, so the scale runs 9.90 to 10.10.
        if (half / Divisions < tick) {
            topPrice = P + Divisions * tick;
            bottomPrice = P - Divisions * tick;
        } else if (half / P < 0.01) {
            topPrice = 1.01 * P;
            bottomPrice = 0.99 * P;
        }
        // Minute volumes are cumulative, so each bar is the difference from the minute before,
        // floored at 0. The volume scale top is 10% above the largest bar.
        float largest = volumes_[0] = stock_.Minutes[0].Volume;
        for (int k = 1; k <= n; ++k) {
            volumes_[k] = std::max(0.0f, stock_.Minutes[k].Volume - stock_.Minutes[k - 1].Volume);
            largest = std::max(largest, volumes_[k]);
        }
        vmax = 1.1 * largest;
    }

    // Curves: a minute without a price keeps the one before it.
    prices_[0] = stock_.Minutes[0].Price > 0 ? stock_.Minutes[0].Price : O;
    averages_[0] = stock_.Minutes[0].AvgPrice > 0 ? stock_.Minutes[0].AvgPrice : O;
    for (int k = 1; k <= n; ++k) {
        prices_[k] = stock_.Minutes[k].Price > 0 ? stock_.Minutes[k].Price : prices_[k - 1];
        averages_[k] = stock_.Minutes[k].AvgPrice > 0 ? stock_.Minutes[k].AvgPrice : averages_[k - 1];
    }

    // Frame.
    if (Colors[Background] == QColor(Qt::black) && PerPage > 4 && L > 0 && P > 0 && L != P)
        FillRectColor(p, RectOf(left, top, right, bottom), L > P ? QColor(64, 0, 0) : QColor(0, 64, 0));
    p.setBrush(Qt::NoBrush);
    // Two inner rules split the plot into thirds; the previous close's label is centred near the
    // upper rule.
    DrawRect(p, left, top, right, bottom, Colors[FrameLine]);
    DrawHLine(p, left, top + a, right, Colors[FrameLine]);
    DrawHLine(p, left, top + (bottom - top) * 2 / 3, right, Colors[FrameLine]);

    // Title.
    const QFont song = ClassicFont(QStringLiteral("宋体"), 9);
    p.setFont(song);
    p.setPen(Colors[TitleText]);
    // The title alone is drawn in opaque mode, so its text sits on the title fill; the mode is
    // reset right after.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Colors[TitleFill]);
    // The name is a fixed-size GBK field, converted to UTF-8 for Qt.
    const QString name = QString::fromStdString(GbkToUtf8(FieldText(stock_.Name, sizeof stock_.Name)));
    TextOut(p, left, top - 13,
            name + QLatin1Char('[') + QString::fromStdString(DisplayCode(stock_.Code)) + QLatin1Char(']'));
    p.setBackgroundMode(Qt::TransparentMode);
    if (P > 0 && L > 0) {
        const QColor color = ColorOfChange(Colors, L, P);
        // The last price shows only when it fits inside the cell, and the change percent and arrow
        // only when there is room further right.
        if (left + 110 < x1 - 3) {
            DrawNumberSmallLeft(p, left + 110, top - 14, L, color, three, false);
            if (left + 192 < x1 - 3) {
                DrawNumberSmall(p, left + 192, top - 14, now.ChangePct, color, false, true);
                if (L != P) {
                    p.setFont(song);
                    p.setPen(color);
                    // Past the "%", which ends where the number is right-aligned.
                    TextOut(p, left + 192, top - 12, L > P ? QStringLiteral("↑") : QStringLiteral("↓"));
                }
            }
        }
    }

    // Grid.
    const int e = (bottom - top) / 3;
    // Each third gets Divisions-1 dotted lines: 2 per third with 3 divisions.
    for (int d = 1; d < Divisions; ++d) {
        const double step = static_cast<double>(e) * d / Divisions;
        for (double y : {step, step + e, step + 2.0 * e})
            DrawDotHLine(p, left, top + Rnd(y), right - 2, Colors[GridDot], 2);
    }
    // Dotted verticals at the quarter points of the width, then others at the eighth points
    // between them.
    for (int k = 1; k <= 3; ++k)
        DrawDotVLine(p, left + Rnd(w * k / 4.0), top, bottom - 2, Colors[GridDot], 2);
    for (int k = 0; k <= 3; ++k)
        DrawDotVLine(p, left + Rnd(w * k / 4.0 + w / 8), top, bottom - 2, Colors[GridDot], 4);

    // Price and volume labels.
    const int midLabel = top + a - 8;
    // The previous close is labelled at the upper third. Labels above and below step by (topPrice
    // - P) / Divisions. Example: P 10 with top 10.30 and 3 divisions gives 10.10, 10.20 and 10.30
    // above, and 9.90, 9.80 and 9.70 below.
    DrawNumberSmall(p, left - 3, midLabel, P, Colors[LabelText], three, false);
    if (P > 0 && H > 0 && Lo > 0 && topPrice > 0 && bottomPrice > 0) {
        const double step = (topPrice - P) / Divisions;
        for (int i = 1; i <= Divisions; ++i) {
            const int dy = Rnd(static_cast<double>(a) * i / Divisions);
            DrawNumberSmall(p, left - 3, midLabel - dy, P + i * step, Colors[RiseColor], three, false);
            DrawNumberSmall(p, left - 3, midLabel + dy, P - i * step, Colors[FallColor], three, false);
        }
        p.setFont(ClassicFont(QStringLiteral("Verdana"), 7));
        p.setPen(Colors[ValueText]);
        // Volume labels at the inner divisions of the bottom third show vmax * i / Divisions /
        // 100: vmax 60000 with 3 divisions gives 200 and 400.
        for (int i = 1; i < Divisions; ++i)
            TextOutRight(p, left - 3, bottom - 6 - Rnd(static_cast<double>(a) * i / Divisions),
                         QString::number(Rnd(i * vmax / 100 / Divisions)));
    }

    // Curves and volume bars.
    if (!(L > 0 && P > 0 && O > 0 && topPrice != P)) return;
    // The curves need a last price, a previous close and an open, plus a scale where topPrice !=
    // P, because yOf divides by topPrice - P.
    const int yMin = top + 1, yMax = y1 - g - 9;
    // Minute k is placed at left + w*k/242.
    auto xOf = [&](int k) { return Rnd(left + w * k / 242.0); };
    auto yOf = [&](double price) {
        // Prices map linearly, with P at mid and topPrice g above it, clamped to yMin..yMax.
        // std::max keeps the clamp bounds ordered in a very short cell.
        return std::clamp(Rnd(mid - (price - P) * g / (topPrice - P)), yMin, std::max(yMin, yMax));
    };
    for (const auto& [series, slot] : {std::pair{&prices_, PriceLine}, std::pair{&averages_, AverageLine}}) {
        points_.clear();
        for (int k = 0; k <= n; ++k) points_.emplace_back(xOf(k), yOf((*series)[k]));
        p.setPen(QPen(Colors[slot], 0));
        // With only minute 0 there is just one point, which is drawn on its own.
        if (points_.size() == 1)
            p.drawPoint(points_.front());
        else
            p.drawPolyline(points_.data(), static_cast<int>(points_.size()));
    }
    // A zero volume scale means no bars.
    if (vmax <= 0) return;
    lines_.clear();
    for (int k = 0; k <= n; ++k) {
        // A bar's height is g*volume/vmax, so at most about g/1.1; bars that round to 0 are
        // skipped.
        const int h = Rnd(g * volumes_[k] / vmax);
        if (h > 0) lines_.emplace_back(xOf(k), y1 - 7, xOf(k), y1 - 6 - h);
    }
    p.setPen(QPen(Colors[VolumeBar], 0));
    if (!lines_.empty()) p.drawLines(lines_.data(), static_cast<int>(lines_.size()));
}

} // namespace sorvik
