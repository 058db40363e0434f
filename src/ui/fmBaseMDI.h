#pragma once
// Base of the nine child windows stacked in the main window. Each is created once, registers itself with
// the control center under its window type, keeps its own copy of the theme colours (refreshed before
// every paint), refreshes its data on a timer while it is in front, hands its keys to the control center
// and repaints on WM_CHILD_REPAINT.
#include "market/TypeDefs.h"
#include "ui/ColorTheme.h"
#include "ui/fmBase.h"

#include <QTimer>

#include <memory>

namespace sorvik {

class IControlCenter;

class TfrmBaseMDI : public TfrmBase {
    Q_OBJECT
public:
    static constexpr int kRefreshInterval = 5000;

    TfrmBaseMDI(TChildWindowType type, QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);
    ~TfrmBaseMDI() override;

    TChildWindowType WindowType() const { return type_; }
    // Front or not: the refresh timer runs only while the window is in front.
    void SetActive(bool active);
    bool Active() const { return active_; }

    // Asks the data center for what the window shows; the timer calls it through TimerRefresh.
    virtual void RefreshData();
    virtual void TimerRefresh();

    // Null while no control center is installed (a window alone in a test).
    IControlCenter* CtrlCenter;
    std::shared_ptr<TColorTheme> Theme;
    TColorArray Colors;
    QTimer tmrRefresh;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RefreshTick();

    TChildWindowType type_;
    bool active_ = false;
};

} // namespace sorvik
