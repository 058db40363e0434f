/*
 * Routes keys and clicks for the table control. event() takes Tab before Qt's focus handling.
 * keyPressEvent lets only navigation keys move the view and passes every key on to the window. The
 * mouse overrides report presses and releases after the view has handled them.
 */
#include "ui/TableView.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace sorvik {

bool TTableView::event(QEvent* e) {
    // Tab is caught here because QWidget::event would otherwise use it to move focus before
    // keyPressEvent sees it. Tab with Ctrl or Alt passes on unchanged.
    if (OnTab && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            OnTab();
            return true;
        }
    }
    return QTableView::event(e);
}

void TTableView::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (OnEnter) {
            OnEnter();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!ArrowsMoveAcross) break;
        [[fallthrough]];
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        QTableView::keyPressEvent(e);
        break;
    default:
        break;
    }
    // Ignored even after the view moved the selection, so the key also propagates to the parent
    // window.
    e->ignore();
}

void TTableView::mousePressEvent(QMouseEvent* e) {
    // Base first, so the current index has already moved when OnLeftPress runs.
    QTableView::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && OnLeftPress) OnLeftPress();
}

void TTableView::mouseReleaseEvent(QMouseEvent* e) {
    QTableView::mouseReleaseEvent(e);
    if (OnRelease) OnRelease(e->button() == Qt::LeftButton);
}

} // namespace sorvik
