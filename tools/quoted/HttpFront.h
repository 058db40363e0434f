#pragma once
// The HTTP side of the quote service (cpp-httplib), bound to the loopback address only,
// with the configured faults applied to the answers.
#include "Faults.h"
#include "QuoteService.h"

#include <atomic>
#include <memory>

namespace httplib {
class Server;
}

namespace sorvik::quoted {

class HttpFront {
public:
    HttpFront();
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds 127.0.0.1:port (0: a free port); returns the port, or -1 when binding failed.
    int Bind(int port);
    // Serves until Stop; false when the server could not run.
    bool Run(QuoteService& service, FaultPlan& faults);
    void Stop();

private:
    std::unique_ptr<httplib::Server> server_;
    std::atomic<bool> stopping_{false};
};

} // namespace sorvik::quoted
