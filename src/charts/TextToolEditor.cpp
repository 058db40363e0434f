/*
 * Open shows, raises and focuses the editor and grabs the mouse. Close, or any loss of focus,
 * releases the grab. Enter and Escape only call the tool's callbacks, and every other key edits
 * the text as usual.
 */
#include "charts/TextToolEditor.h"

#include <QKeyEvent>

namespace sorvik {

void TTextToolEditor::Open() {
    show();
    raise();
    setFocus();
    grabMouse();
}

void TTextToolEditor::Close() {
    releaseMouse();
    hide();
}

void TTextToolEditor::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (OnEnter) OnEnter();
        return;
    case Qt::Key_Escape:
        if (OnEscape) OnEscape();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void TTextToolEditor::focusOutEvent(QFocusEvent* event) {
    releaseMouse();
    QLineEdit::focusOutEvent(event);
}

} // namespace sorvik
