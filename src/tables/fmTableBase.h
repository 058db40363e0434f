#pragma once
// Base of the three table windows: each rebuilds its lists from the data center when it is shown and on
// every repaint message, and paints its background and frame around the lists (with one divider line
// where a window sets DividerX).
#include "ui/fmBaseMDI.h"

namespace sorvik {

class TfrmTableBase : public TfrmBaseMDI {
    Q_OBJECT
public:
    using TfrmBaseMDI::TfrmBaseMDI;

protected:
    // Rebuilds the window's lists from the data center.
    virtual void Fill() = 0;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // x of a vertical line between two lists, -1 for none.
    int DividerX = -1;
};

} // namespace sorvik
