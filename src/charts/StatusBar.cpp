/*
 * Paints the bottom status strip from two index snapshots. Draw fills and frames Bounds, then
 * draws the Shanghai ticker from the left edge, the Shenzhen ticker from Middle(), and the title
 * box in the rightmost kTitleWidth pixels. Each ticker shows the last value, the change and the
 * percent change, coloured by direction. Only once both the last value and the previous close are
 * positive does it add the rising, falling and flat counts and a proportional bar. Draw needs
 * Canvas and Bounds set first, and it rereads the theme's colours on every call. HitTest maps an x
 * coordinate back to a ticker using the same Middle() split.
 */
#include "charts/StatusBar.h"

#include "ui/DrawUtils.h"

#include <algorithm>
#include <cmath>

namespace sorvik {
namespace {

const QString kSong = QStringLiteral("宋体");

int Rnd(double v) {
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

TStatusBar::TStatusBar(QPainter* canvas) : Canvas(canvas), Theme(TColorTheme::Acquire()) {
    Colors = Theme->Colors();
}

// The zones leave gaps around Middle(), and the last 131 px, which cover the title box, return
// kNone. Example: Bounds starting at 0 with width 800 gives Middle 336; Shanghai is x 3..330 and
// Shenzhen is x 340..668.
int TStatusBar::HitTest(int x) const {
    const int left = Bounds.left();
    const int right = left + Width();
    const int m = Middle();
    if (left + 2 < x && x < m - 5) return kShanghai;
    if (m + 3 < x && x < right - 131) return kShenzhen;
    return kNone;
}

void TStatusBar::Draw(bool loggedIn) {
    LoggedIn = loggedIn;
    // Colours are reread on every draw, so a theme change shows the next time the strip is drawn.
    Colors = Theme->Colors();
    // With no painter, only LoggedIn and the colours are updated.
    if (!Canvas) return;
    QPainter& p = *Canvas;
    // save/restore keeps the font, pen and render-hint changes below off the main window's
    // painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const int left = Bounds.left(), top = Bounds.top();
    const int right = left + Width(), bottom = top + Bounds.height();
    FillRectColor(p, Bounds, Colors[Background]);
    DrawVLine(p, left, top, bottom, Colors[FrameLine]);
    DrawVLine(p, right - 1, top, bottom, Colors[FrameLine]);
    DrawHLine(p, left, top, right, Colors[FrameLine]);
    DrawHLine(p, left, bottom - 1, right, Colors[FrameLine]);
    DrawTicker(ShanghaiNow, left, true);
    DrawTicker(ShenzhenNow, Middle(), false);
    DrawTitleBox();
    p.restore();
}

void TStatusBar::DrawTicker(const TIndexNowRecord& now, int x0, bool shanghai) {
    QPainter& p = *Canvas;
    const int y0 = Bounds.top();
    const int W = Width();
    const int right = Bounds.left() + W;
    double v = now.Last, prev = now.PrevClose;
    // A missing last value or previous close zeroes both. The change and percent then read 0, no
    // arrow is drawn, and the counts and bar further down are skipped.
    if (!(v > 0 && prev > 0)) v = prev = 0;

    p.setFont(ClassicFont(kSong, 12));
    p.setPen(Colors[LabelText]);
    if (shanghai) {
        TextOut(p, Bounds.left() + 3, y0 + 4, QStringLiteral("上证:"));
    } else {
        TextOut(p, x0, y0 + 4, QStringLiteral("深证:"));
        DrawVLine(p, x0 - 4, y0 + 1, y0 + 35, Colors[FrameLine]);
    }
    // The dotted rule stops short of the ticker's end: for Shanghai 15 px before half the width
    // left of the title box, and for Shenzhen 143 px before the strip's right edge.
    const int ruleEnd = shanghai ? (W - kTitleWidth) / 2 - 15 : right - 143;
    DrawDotHLine(p, x0 + 136, y0 + 18, ruleEnd, Colors[FrameLine], 2);
    DrawDotVLine(p, x0 + 135, y0 + 5, y0 + 30, Colors[FrameLine], 2);

    const QColor c = ColorOfChange(Colors, static_cast<float>(v), static_cast<float>(prev));
    DrawNumberLarge(p, x0 + 126, y0 + 1, v, c, false, false);
    DrawNumberSong(p, x0 + 180, y0 + 2, v - prev, c, false, false);
    p.setFont(ClassicFont(kSong, 9));
    p.setPen(c);
    if (v > prev) TextOut(p, x0 + 181, y0 + 4, QStringLiteral("↑"));
    if (v < prev) TextOut(p, x0 + 181, y0 + 4, QStringLiteral("↓"));
    // A zero previous close is the only zero divisor left after the check above, and it shows 0.
    // Example: 3000 against 2970 shows about 1.01.
    DrawNumberSong(p, x0 + 240, y0 + 2, prev != 0 ? (v - prev) / prev * 100 : 0, c, false, true);
    if (!(v > 0 && prev > 0)) return;

    // At 720 px of width or less, the turnover and the flat count are left out.
    const bool wide = W > 720;
    const QFont small = ClassicFont(kSong, 9);
    if (wide) {
        // Amount divided by 1e8 is shown in units of 亿: 2.5e10 shows 250.
        DrawNumberSong(p, x0 + 295, y0 + 2, now.Amount / 100000000.0, Colors[ValueText], false, false);
        p.setFont(small);
        p.setPen(Colors[LabelText]);
        TextOut(p, x0 + 297, y0 + 4, QStringLiteral("亿"));
    }
    p.setFont(small);
    p.setPen(Colors[LabelText]);
    // The labels' line must end above the strip's bottom line; the stand-in for 宋体 is taller than 12 px.
    const int labelY = std::min(y0 + 21, y0 + kHeight - 1 - p.fontMetrics().height());
    TextOut(p, x0 + 150, labelY, QStringLiteral("涨"));
    TextOut(p, x0 + 200, labelY, QStringLiteral("跌"));
    if (wide) TextOut(p, x0 + 250, labelY, QStringLiteral("平"));
    p.setFont(ClassicFont(QStringLiteral("Courier New"), 8));
    p.setPen(Colors[RiseColor]);
    TextOut(p, x0 + 165, y0 + 21, QString::number(now.RisingCount));
    p.setPen(Colors[FallColor]);
    TextOut(p, x0 + 215, y0 + 21, QString::number(now.FallingCount));
    if (wide) {
        p.setPen(Colors[FlatColor]);
        TextOut(p, x0 + 265, y0 + 21, QString::number(now.FlatCount));
    }

    // With no counts at all, no bar is drawn, and the divisions below cannot divide by zero.
    const int n = now.RisingCount + now.FlatCount + now.FallingCount;
    if (n <= 0) return;
    // The 75 px bar is split in proportion to the counts, each part rounded on its own, so the
    // parts may sum to 74..76. Example: 500 rising, 100 flat and 400 falling of 1000 give 38, 8
    // and 30.
    const int r = Rnd(now.RisingCount * 75.0 / n);
    const int f = Rnd(now.FlatCount * 75.0 / n);
    const int d = Rnd(now.FallingCount * 75.0 / n);
    const int x1 = x0 + 56;
    // Parts of one pixel or less are skipped. Later parts still start one pixel past where the
    // earlier ones would end, and the falling part is one pixel shorter.
    if (r > 1) FillRectColor(p, RectOf(x1, y0 + 27, x1 + r, y0 + 31), Colors[RiseColor]);
    if (f > 1) FillRectColor(p, RectOf(x1 + r + 1, y0 + 27, x1 + r + f, y0 + 31), Colors[FlatColor]);
    if (d > 1)
        FillRectColor(p, RectOf(x1 + r + f + 1, y0 + 27, x1 + r + f + d - 1, y0 + 31), Colors[FallColor]);
}

void TStatusBar::DrawTitleBox() {
    QPainter& p = *Canvas;
    const int top = Bounds.top(), bottom = top + Bounds.height();
    const int right = Bounds.left() + Width();
    // The title box takes the last kTitleWidth pixels, with a rule at its left. The small square
    // in its bottom-right corner is red when logged in and grey otherwise.
    DrawVLine(p, right - kTitleWidth, top + 1, bottom - 1, Colors[FrameLine]);
    p.setFont(ClassicFont(kSong, 9));
    p.setPen(Colors[GridNumberText]);
    TextOut(p, right - 120, top + 5, QStringLiteral("证券分析系统"));
    p.setPen(Colors[RiseColor]);
    TextOut(p, right - 120, top + 19, QStringLiteral("Tarvo版XP"));
    FillRectColor(p, RectOf(right - 8, bottom - 9, right - 2, bottom - 2),
                  LoggedIn ? QColor(Qt::red) : QColor(Qt::gray));
}

} // namespace sorvik
