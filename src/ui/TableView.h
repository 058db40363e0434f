#pragma once
// The table control of the quote grid and the table windows: navigation keys move the selection and are
// then also seen by the window (and so by the control center); every other key goes to the window
// unhandled, so that typing reaches the keyboard wizard instead of the view's own search. Enter and Tab
// go to their handlers when a window sets them, else on to the window as well.
#include <QTableView>

#include <functional>

namespace sorvik {

class TTableView : public QTableView {
public:
    using QTableView::QTableView;

    std::function<void()> OnEnter;
    std::function<void()> OnTab;
    std::function<void()> OnLeftPress;
    std::function<void(bool left)> OnRelease;
    // Left and Right move across the columns (else they go to the window like any other key).
    bool ArrowsMoveAcross = false;

    // Lays out rows and scroll ranges now rather than on the next event loop pass.
    void LayoutNow() { executeDelayedItemsLayout(); }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

} // namespace sorvik
