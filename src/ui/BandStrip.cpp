/*
 * Paints band captions above a table view's columns. Each band spans columns First..Last, and its
 * rectangle is recomputed from the header on every paint. The strip therefore repaints when
 * sections resize or move, when the header's geometry changes and when the view scrolls sideways.
 * SetBands replaces every band; SetBandCaption repaints only when the text actually changes.
 */
#include "ui/BandStrip.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace sorvik {

namespace {

const QColor kBandColor(128, 128, 128);
const QColor kBandText(255, 255, 255);

} // namespace

TBandStrip::TBandStrip(QTableView* view, const TColorArray& colors, QWidget* parent)
    : QWidget(parent), view_(view), colors_(colors) {
    setFont(view->font());
    // The bands follow the columns.
    auto repaint = [this] { update(); };
    const QHeaderView* header = view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

void TBandStrip::SetBands(std::vector<TBand> bands) {
    bands_ = std::move(bands);
    update();
}

void TBandStrip::SetBandCaption(int band, const QString& caption) {
    // The band index is not range-checked.
    TBand& b = bands_[static_cast<std::size_t>(band)];
    if (b.Caption == caption) return;
    b.Caption = caption;
    update();
}

QRect TBandStrip::BandRect(int band) const {
    const TBand& b = bands_[static_cast<std::size_t>(band)];
    const QHeaderView* header = view_->horizontalHeader();
    // Column positions count from the view's viewport; the strip stands at the view's x.
    const int origin = view_->x() + view_->viewport()->x() - x();
    // Starting left at width() and right at 0 gives an empty rectangle when every column of the
    // band is hidden, and paintEvent then skips the band.
    int left = width(), right = 0;
    for (int column = b.First; column <= b.Last; ++column) {
        if (header->isSectionHidden(column)) continue;
        const int at = origin + header->sectionViewportPosition(column);
        left = std::min(left, at);
        right = std::max(right, at + header->sectionSize(column));
    }
    return right > left ? QRect(left, 0, right - left, kHeight) : QRect();
}

void TBandStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBandColor);
    for (int band = 0; band < static_cast<int>(bands_.size()); ++band) {
        const QRect r = BandRect(band);
        if (r.isEmpty()) continue;
        painter.setPen(colors_[FrameLine]);
        // The -1 adjustment keeps the frame's right and bottom lines inside the band's rectangle.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        const QString& caption = bands_[static_cast<std::size_t>(band)].Caption;
        if (caption.isEmpty()) continue;
        painter.setPen(kBandText);
        painter.drawText(r, Qt::AlignCenter, caption);
    }
}

} // namespace sorvik
