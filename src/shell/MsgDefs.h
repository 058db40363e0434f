#pragma once
// The window messages of the client as Qt events. They are posted (QCoreApplication::postEvent, safe from
// any thread) and handled in the receiver's event(); nothing is drawn from the thread that posts.
#include <QCoreApplication>
#include <QEvent>

namespace sorvik {

// Event types keep the classic offsets above the first user message.
enum TWindowMessage : int {
    WM_STATUS_REPAINT = QEvent::User + 100, // main window: invalidate the ticker strip
    WM_CHILD_REPAINT = QEvent::User + 200,  // child window: invalidate the whole window
    WM_SPLASH_DONE = QEvent::User + 210,    // main window: free the splash window
    WM_WIZARD_SHOW = QEvent::User + 220,    // keyboard wizard: move to (wParam, lParam) and show
    WM_WIZARD_CLOSE = QEvent::User + 221,   // keyboard wizard: hide
    WM_SERVERS_RELOAD = QEvent::User + 230, // login dialog: reload the server list
};

class TMessageEvent : public QEvent {
public:
    TMessageEvent(TWindowMessage message, qintptr wParam = 0, qintptr lParam = 0)
        : QEvent(static_cast<QEvent::Type>(message)), WParam(wParam), LParam(lParam) {}

    TWindowMessage Message() const { return static_cast<TWindowMessage>(type()); }

    const qintptr WParam;
    const qintptr LParam;
};

inline bool IsMessage(const QEvent* event, TWindowMessage message) {
    return event->type() == static_cast<QEvent::Type>(message);
}

// Queues the message for the receiver's thread; returns at once.
inline void PostMessage(QObject* receiver, TWindowMessage message, qintptr wParam = 0, qintptr lParam = 0) {
    QCoreApplication::postEvent(receiver, new TMessageEvent(message, wParam, lParam));
}

} // namespace sorvik
