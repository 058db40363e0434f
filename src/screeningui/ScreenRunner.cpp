/*
 * Runs a scan on one background thread and delivers its progress and result as posted messages.
 * event() handles those messages on this object's thread and calls OnProgress and OnDone there.
 * Start joins any earlier scan first, and Stop only raises the flag that the scan polls.
 */
#include "screeningui/ScreenRunner.h"

#include "ui/MsgDefs.h"

namespace sorvik {

TScreenRunner::TScreenRunner(QObject* parent) : QObject(parent) {}

TScreenRunner::~TScreenRunner() {
    // Stop comes before Join, so the destructor does not wait for a full scan to finish.
    Stop();
    Join();
}

void TScreenRunner::Start(TScanFn scan) {
    // The old thread must end before progress_ is replaced, because it still refers to *progress_.
    Join();
    running_ = true;
    progress_ = std::make_unique<TScreenProgress>();
    progress_->OnRows = [this](int32_t rows) { PostMessage(this, WM_SCREEN_PROGRESS, rows); };
    worker_ = std::thread([this, scan = std::move(scan)] {
        result_ = scan(*progress_);
        PostMessage(this, WM_SCREEN_DONE);
    });
}

void TScreenRunner::Stop() {
    if (progress_) progress_->Stop = true;
}

void TScreenRunner::Join() {
    if (worker_.joinable()) worker_.join();
}

bool TScreenRunner::event(QEvent* event) {
    if (IsMessage(event, WM_SCREEN_PROGRESS)) {
        // A notice that overtook the end of its own scan changes nothing.
        if (running_ && OnProgress) OnProgress(static_cast<int32_t>(static_cast<TMessageEvent*>(event)->WParam));
        return true;
    }
    if (IsMessage(event, WM_SCREEN_DONE)) {
        // Joining first means result_ is fully written by the worker before OnDone reads it.
        Join();
        running_ = false;
        if (OnDone) OnDone(result_);
        return true;
    }
    return QObject::event(event);
}

} // namespace sorvik
