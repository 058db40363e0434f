/*
 * Child window base. The constructor registers the window with the control center, and the
 * destructor unregisters it. While the window is active, the refresh timer calls RefreshData
 * through TimerRefresh. Each paint takes a fresh copy of the theme colours. Keys with a
 * virtual-key code go on to the control center.
 */
#include "ui/fmBaseMDI.h"

#include "ui/IControlCenter.h"
#include "ui/MsgDefs.h"
#include "ui/VirtualKey.h"

#include <QKeyEvent>

namespace sorvik {

TfrmBaseMDI::TfrmBaseMDI(TChildWindowType type, QWidget* parent, TDataCenter* dataCenter)
    : TfrmBase(parent, dataCenter), CtrlCenter(ControlCenterLink()), Theme(TColorTheme::Acquire()),
      Colors(Theme->Colors()), type_(type) {
    // The widget fills its own background, in black, so nothing of the parent shows through.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // StrongFocus lets the window take focus and so receive its own key events.
    setFocusPolicy(Qt::StrongFocus);
    tmrRefresh.setInterval(kRefreshInterval);
    connect(&tmrRefresh, &QTimer::timeout, this, &TfrmBaseMDI::RefreshTick);
    // Registration happens last, after the timer and colours are set up, since the control center
    // may reach the window from then on.
    if (CtrlCenter) CtrlCenter->RegisterWindow(type_, this);
}

TfrmBaseMDI::~TfrmBaseMDI() {
    if (CtrlCenter) CtrlCenter->UnregisterWindow(type_, this);
}

void TfrmBaseMDI::SetActive(bool active) {
    active_ = active;
    if (active)
        tmrRefresh.start();
    else
        tmrRefresh.stop();
}

void TfrmBaseMDI::RefreshData() {}

void TfrmBaseMDI::TimerRefresh() {
    RefreshData();
}

void TfrmBaseMDI::RefreshTick() {
    // Stopped first so the next tick comes a full interval after this refresh ends. It is
    // restarted only if the window is still active, because the refresh may have deactivated it.
    tmrRefresh.stop();
    TimerRefresh();
    if (active_) tmrRefresh.start();
}

bool TfrmBaseMDI::event(QEvent* event) {
    if (IsMessage(event, WM_CHILD_REPAINT)) {
        update();
        return true;
    }
    // Copied at every paint so a theme change shows on the next repaint.
    if (event->type() == QEvent::Paint) Colors = Theme->Colors();
    return TfrmBase::event(event);
}

void TfrmBaseMDI::keyPressEvent(QKeyEvent* event) {
    TfrmBase::keyPressEvent(event);
    uint16_t key = VirtualKeyOf(*event);
    // Keys with no virtual code stay as the base handler left them, so they can still reach the
    // parent.
    if (key == 0) return;
    // Handled here: the main window, the parent, must not dispatch the same key again.
    event->accept();
    if (CtrlCenter) CtrlCenter->KeyDown(key, ShiftStateOf(event->modifiers()));
}

} // namespace sorvik
