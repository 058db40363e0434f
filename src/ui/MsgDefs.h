#pragma once
// Every window message of the client, as Qt events, and the one way work crosses from a worker thread to
// the GUI thread: the worker posts a message of this table (QCoreApplication::postEvent, safe from any
// thread) and the receiver handles it in its event() on the GUI thread. Why posted messages rather than
// queued calls: a message carries plain values only, never a callable holding pointers into the worker's
// state; Qt drops the messages still queued for a receiver that is destroyed; and every crossing is listed
// here, so a reader sees all of them at once. Nothing is drawn on the thread that posts, and the GUI thread
// never sleeps or polls waiting for a worker: it waits in an event loop that a message ends.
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
    // From workers to the GUI thread.
    WM_DATA_ARRIVED = QEvent::User + 300,  // control center: data of kind wParam arrived for code lParam
    WM_LOGIN_RESET = QEvent::User + 301,   // control center: the account host ended the session
    WM_WORK_PROGRESS = QEvent::User + 302, // login dialog: transfer phase wParam (TWorkPhase), amount lParam
    WM_REQUEST_DONE = QEvent::User + 303,  // login dialog: a request of its worker ended (answer or failure)
    WM_SCREEN_PROGRESS = QEvent::User + 304, // screening window: wParam code-table rows screened so far
    WM_SCREEN_DONE = QEvent::User + 305,     // screening window: the scan ended; its result is ready
    WM_DATAMAN_STATUS = QEvent::User + 306,   // data manager: a new status text waits in its mailbox
    WM_DATAMAN_PROGRESS = QEvent::User + 307, // data manager: wParam bytes of lParam (0: unknown) received
    WM_DATAMAN_ITEM = QEvent::User + 308,     // data manager: list item lParam started (wParam 0) or merged (1)
    WM_DATAMAN_DONE = QEvent::User + 309,     // data manager: the task ended, wParam 1 when it did not fail
};

// The phases of WM_WORK_PROGRESS.
enum TWorkPhase : int { wpBegin = 0, wpWork = 1, wpEnd = 2 };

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
