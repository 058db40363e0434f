/*
 * Calls each window's Fill on a WM_CHILD_REPAINT message and on show, and paints the background,
 * frame and optional divider.
 */
#include "tables/fmTableBase.h"

#include "ui/DrawUtils.h"
#include "ui/MsgDefs.h"

#include <QPainter>

namespace sorvik {

bool TfrmTableBase::event(QEvent* e) {
    // Fill runs first, and the event still goes on to TfrmBaseMDI.
    if (IsMessage(e, WM_CHILD_REPAINT)) Fill();
    return TfrmBaseMDI::event(e);
}

void TfrmTableBase::showEvent(QShowEvent* e) {
    TfrmBaseMDI::showEvent(e);
    Fill();
}

void TfrmTableBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width(), h = height();
    FillRectColor(painter, rect(), Colors[Background]);
    DrawRect(painter, 0, 0, w, h + 1, Colors[FrameLine]);
    if (DividerX >= 0) DrawVLine(painter, DividerX, 0, h, Colors[FrameLine]);
}

} // namespace sorvik
