/*
 * Serves every GET path through the quote service and bends the answers with the fault plan. Bind
 * must succeed before Run, because Run only registers one catch-all handler and then calls
 * listen_after_bind. For each request the handler asks the plan which faults fire for the path and
 * sleeps any delay. It then either stalls and drops the connection, or passes the service's reply
 * through Deliver. Stop sets stopping_ so stalled handlers stop waiting, then stops the server.
 */
#include "HttpFront.h"

#include <httplib.h>

#include <chrono>
#include <thread>

namespace sorvik::quoted {
namespace {

constexpr int kWorkerThreads = 32; // stalled requests must not starve the others

// The status is replaced first, so corruption and truncation also act on the replacement text.
// Truncation keeps the first half: 11 bytes become 5.
void Deliver(httplib::Response& res, Reply reply, const FiredFaults& fired) {
    if (fired.status)
        reply = {fired.status, fired.status == 404 ? "not found" : "server error", "text/plain"};
    if (fired.corrupt) CorruptBody(reply.body);
    if (fired.truncate) reply.body.resize(reply.body.size() / 2);
    res.status = reply.status;
    if (!fired.drop) {
        res.set_content(reply.body, reply.contentType);
        return;
    }
    // Announce the whole body, send half of it, then fail the provider: the connection closes.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    // The lambda shares ownership of the body, so the body outlives this call. With a 100-byte
    // body it writes at most bytes 0 to 49, then returns false at offset 50. The client is left
    // short of the announced length.
    res.set_content_provider(body->size(), reply.contentType,
                             [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 const std::size_t half = body->size() / 2;
                                 if (offset >= half) return false;
                                 sink.write(body->data() + offset, std::min(length, half - offset));
                                 return true;
                             });
}

} // namespace

HttpFront::HttpFront() : server_(std::make_unique<httplib::Server>()) {
    server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    server_->set_read_timeout(15, 0);
    server_->set_write_timeout(15, 0);
}

HttpFront::~HttpFront() = default;

int HttpFront::Bind(int port) {
    if (port == 0) return server_->bind_to_any_port("127.0.0.1");
    return server_->bind_to_port("127.0.0.1", port) ? port : -1;
}

bool HttpFront::Run(QuoteService& service, FaultPlan& faults) {
    server_->Get(".*", [this, &service, &faults](const httplib::Request& req, httplib::Response& res) {
        const FiredFaults fired = faults.Empty() ? FiredFaults{} : faults.Pick(req.path);
        if (fired.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fired.delayMs));
        // A non-negative stallMs, zero included, means a stall. The wait is checked every 50 ms,
        // so Stop ends it within about that time.
        if (fired.stallMs >= 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(fired.stallMs);
            while (!stopping_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // After the stall the connection is closed without a body.
            FiredFaults drop;
            drop.drop = true;
            Deliver(res, {}, drop);
            return;
        }
        Deliver(res, service.Get(req.path, req.params), fired);
    });
    return server_->listen_after_bind();
}

void HttpFront::Stop() {
    stopping_ = true;
    server_->stop();
}

} // namespace sorvik::quoted
