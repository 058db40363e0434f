/*
 * Paints an account's value curve: a framed title, then, when there are points, a plot area to the
 * right of a label column. Around the plot it writes the highest and lowest values, the first and
 * last dates and dotted lines at top and bottom, then draws the curve. SetPoints stores the points
 * and schedules a repaint. paintEvent reads the shared colour array on every paint, so later
 * changes to that array show at the next repaint. Points are spaced evenly by index, not by date,
 * and the curve's colour comes from comparing the last value with the first.
 */
#include "accountsui/EquityGraph.h"

#include "ui/DrawUtils.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace sorvik {

namespace {

constexpr int kMargin = 4;
// Room left of the plot for the right-aligned top and bottom value labels.
constexpr int kLabelWidth = 96;

// Splits an integer of the form yyyymmdd into year, month and day joined by hyphens; a one-digit
// month or day gets a leading zero.
QString DateLabel(int32_t date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date / 10000)
        .arg(date / 100 % 100, 2, 10, QLatin1Char('0'))
        .arg(date % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

TEquityGraph::TEquityGraph(const TColorArray& colors, QWidget* parent) : QWidget(parent), colors_(colors) {
    setMinimumHeight(80);
}

void TEquityGraph::SetPoints(std::vector<TEquityPoint> points) {
    points_ = std::move(points);
    update();
}

void TEquityGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    FillRectColor(painter, rect(), colors_[Background]);
    DrawRect(painter, 0, 0, width(), height(), colors_[FrameLine]);
    painter.setFont(font());
    painter.setPen(colors_[GridText]);
    const int line = fontMetrics().height();
    TextOut(painter, kMargin, kMargin, QStringLiteral("总资产曲线"));
    if (points_.empty()) return;
    const auto [low, high] = std::minmax_element(points_.begin(), points_.end(),
                                                 [](const TEquityPoint& a, const TEquityPoint& b) {
                                                     return a.Value < b.Value;
                                                 });
    const double bottom = low->Value, top = high->Value;
    // The top keeps one text line plus 2 pixels for the title, and the height also gives up one
    // line below for the date labels.
    const QRect plot(kMargin + kLabelWidth, kMargin + line + 2, width() - 2 * kMargin - kLabelWidth,
                     height() - 2 * kMargin - 2 * line - 4);
    // A widget too small for a plot still shows its frame and title.
    if (plot.width() < 2 || plot.height() < 2) return;
    painter.setPen(colors_[GridNumberText]);
    TextOutRight(painter, plot.left() - 4, plot.top(), QString::number(top, 'f', 2));
    TextOutRight(painter, plot.left() - 4, plot.bottom() - line, QString::number(bottom, 'f', 2));
    painter.setPen(colors_[GridText]);
    TextOut(painter, plot.left(), plot.bottom() + 2, DateLabel(points_.front().Date));
    TextOutRight(painter, plot.right(), plot.bottom() + 2, DateLabel(points_.back().Date));
    DrawDotHLine(painter, plot.left(), plot.top(), plot.right(), colors_[GridDot], 3);
    DrawDotHLine(painter, plot.left(), plot.bottom(), plot.right(), colors_[GridDot], 3);
    // A flat series would divide by zero here; span 1 avoids that, and the y formula below puts
    // such a series on the centre line.
    const double span = top > bottom ? top - bottom : 1;
    // With n points the step is the plot width over n-1, so the first point lands on the left edge
    // and the last on the right; a single point gets step 0.
    const double step = points_.size() > 1 ? double(plot.width()) / double(points_.size() - 1) : 0;
    QPolygonF curve;
    curve.reserve(static_cast<qsizetype>(points_.size()));
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const double y = top > bottom ? plot.bottom() - (points_[i].Value - bottom) / span * plot.height()
                                      : plot.center().y();
        curve.append(QPointF(plot.left() + step * double(i), y));
    }
    const QColor color = ColorOfChange(colors_, static_cast<float>(points_.back().Value),
                                       static_cast<float>(points_.front().Value));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.5));
    // A polyline needs two points, so a single value is drawn as a small dot.
    if (curve.size() == 1)
        painter.drawEllipse(curve.front(), 2, 2);
    else
        painter.drawPolyline(curve);
}

} // namespace sorvik
