/*
 * Paints the section caption: a bordered square, the caption text with an optional shadow copy one
 * pixel down and right, and a double rule, all centred on the widget's middle row and placed from
 * Config.
 */
#include "accountsui/tcmLabel.h"

#include "ui/DrawUtils.h"

#include <QPainter>

namespace sorvik {

TtcmLabel::TtcmLabel(const QString& caption, QWidget* parent) : QWidget(parent), caption_(caption) {
    // Width expands so the rule can reach across the form, while the height stays fixed at
    // sizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TtcmLabel::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

QSize TtcmLabel::sizeHint() const {
    // For example, CapLeft 14 and a caption 60 px wide give 114 px: the caption plus 40 px of
    // rule.
    return {Config.CapLeft + fontMetrics().horizontalAdvance(caption_) + 40, fontMetrics().height() + 6};
}

void TtcmLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int middle = height() / 2;
    const int boxTop = middle - Config.BoxSize / 2;
    FillRectColor(painter, QRect(1, boxTop, Config.BoxSize, Config.BoxSize), Config.BoxColor);
    DrawRect(painter, 1, boxTop, 1 + Config.BoxSize, boxTop + Config.BoxSize, Config.BoxBorder);
    const QFontMetrics metrics = fontMetrics();
    // This centres the text on the middle row: ascent 12, descent 3 and middle 10 give a baseline
    // of 10 + 9 / 2 = 14.
    const int baseline = middle + (metrics.ascent() - metrics.descent()) / 2;
    if (Config.FontShadow) {
        painter.setPen(Config.LineShadow);
        painter.drawText(Config.CapLeft + 1, baseline + 1, caption_);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(Config.CapLeft, baseline, caption_);
    // The rule starts 4 px after the caption, and its shadow line runs LineGap pixels below it.
    const int ruleLeft = Config.CapLeft + metrics.horizontalAdvance(caption_) + 4;
    DrawHLine(painter, ruleLeft, middle, width(), Config.LineColor);
    DrawHLine(painter, ruleLeft, middle + Config.LineGap, width(), Config.LineShadow);
}

} // namespace sorvik
