#pragma once
// Runs one history scan off the GUI thread for a screening window: the scan shares out the rows between
// the two cores, its progress and its end come back as posted messages, and a stop request ends it
// before its next stock. The window keeps its controls as a scan on the GUI thread would.
#include "screening/ScreenScan.h"

#include <QObject>

#include <functional>
#include <memory>
#include <thread>

namespace sorvik {

class TScreenRunner : public QObject {
public:
    using TScanFn = std::function<TScreenResult(TScreenProgress& progress)>;

    explicit TScreenRunner(QObject* parent = nullptr);
    // Stops a running scan and waits for it.
    ~TScreenRunner() override;

    // Starts scan on a worker; the market it reads must stay until OnDone.
    void Start(TScanFn scan);
    void Stop();
    bool Running() const { return running_; }

    // GUI thread: rows screened so far, and the result once the scan ended (also after a stop).
    std::function<void(int32_t rows)> OnProgress;
    std::function<void(TScreenResult& result)> OnDone;

protected:
    bool event(QEvent* event) override;

private:
    void Join();

    std::unique_ptr<TScreenProgress> progress_;
    TScreenResult result_;
    std::thread worker_;
    bool running_ = false;
};

} // namespace sorvik
