/*
 * Provides loopback peers for the HTTP tests: a socket bound to port 0 reveals a free port, and a
 * connect loop waits for a listener. A cpp-httplib server has one route per kind of answer, and a
 * listener never answers. Each route first records its request under Impl's mutex and notifies the
 * condition variable that WaitForRequest and /gate wait on. Release and the destructor set their
 * flags under that mutex before notifying. The destructor sets closing before stopping the server,
 * so held /gate and /trickle handlers return and the listening thread can be joined.
 */
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace sorvik::test {
namespace {

// The address is zero-initialized, so port 0 lets the kernel pick a port, and getsockname reads
// the chosen one back. Any failure throws.
int BoundSocket(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
        throw std::runtime_error("cannot bind a loopback socket");
    port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

int FreePort() {
    int port = 0;
    ::close(BoundSocket(port));
    return port;
}

bool WaitForPort(int port, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    // The do/while tries at least once even with a zero limit, using a fresh socket per attempt,
    // 20 ms apart.
    do {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

struct LoopbackServer::Impl {
    httplib::Server server;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Seen> seen;
    bool released = false;
    bool closing = false;

    // notify_all wakes every waiter, and each one re-checks its own condition.
    void Record(const httplib::Request& req) {
        std::lock_guard lock(mutex);
        seen.push_back(
            {req.path, req.version, req.get_header_value("Cookie"), req.remote_addr, req.remote_port});
        changed.notify_all();
    }
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
    httplib::Server& s = impl_->server;
    // A raw pointer is enough: the destructor stops the server and joins its thread before impl_
    // is destroyed.
    Impl* impl = impl_.get();
    s.Get(R"(/file/(.+))", [impl](const httplib::Request& req, httplib::Response& res) {
        impl->Record(req);
        res.set_header("Set-Cookie", "session=1234");
        res.set_content("body of " + req.matches[1].str(), "text/plain");
    });
    s.Get("/missing", [impl](const httplib::Request& req, httplib::Response& res) {
        impl->Record(req);
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    s.Get("/slow", [impl](const httplib::Request& req, httplib::Response& res) {
        impl->Record(req);
        res.set_content_provider(100, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            // offset / 10 picks the letter: offset 0 sends "aaaaaaaaaa" and offset 90 sends
            // "jjjjjjjjjj".
            std::string piece(10, static_cast<char>('a' + offset / 10));
            return sink.write(piece.data(), piece.size());
        });
    });
    s.Get("/drop", [impl](const httplib::Request& req, httplib::Response& res) {
        impl->Record(req);
        res.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
            // The first call writes 100 bytes. The next call comes at offset 100 and returns
            // false, which aborts the response 900 bytes short.
            if (offset > 0) return false;
            std::string piece(100, 'x');
            return sink.write(piece.data(), piece.size());
        });
    });
    s.Get(R"(/big/(\d+))", [impl](const httplib::Request& req, httplib::Response& res) {
        impl->Record(req);
        size_t total = std::stoull(req.matches[1].str());
        res.set_content_provider(total, "application/octet-stream",
                                 [buffer = std::vector<char>(64 * 1024)](size_t offset, size_t length,
                                                                         httplib::DataSink& sink) mutable {
                                     // At most 64 KiB per call. Byte values wrap at 251, so offset
                                     // 251 gives 0 and offset 252 gives 1.
                                     size_t n = std::min(length, buffer.size());
                                     for (size_t i = 0; i < n; ++i)
                                         buffer[i] = static_cast<char>((offset + i) % 251);
                                     return sink.write(buffer.data(), n);
                                 });
    });
    s.Get(R"(/chunked/(\d+))", [impl](const httplib::Request& req, httplib::Response& res) {
        impl->Record(req);
        size_t total = std::stoull(req.matches[1].str());
        res.set_chunked_content_provider("application/octet-stream",
                                         [total, sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
                                             if (sent >= total) {
                                                 sink.done();
                                                 return true;
                                             }
                                             // sent lives in the mutable lambda; for n = 100000
                                             // the chunks are 65536 and 34464, then done ends the
                                             // body.
                                             std::string piece(std::min<size_t>(total - sent, 64 * 1024), 'c');
                                             sent += piece.size();
                                             return sink.write(piece.data(), piece.size());
                                         });
    });
    s.Get("/trickle", [impl](const httplib::Request& req, httplib::Response& res) {
        impl->Record(req);
        res.set_chunked_content_provider("text/plain", [impl](size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // Returning false, when closing is set or the write fails, ends the response.
            return !impl->closing && sink.write("t", 1);
        });
    });
    s.Get(R"(/gate/(.+))", [impl](const httplib::Request& req, httplib::Response& res) {
        impl->Record(req);
        std::unique_lock lock(impl->mutex);
        // wait unlocks the mutex while blocked, so other handlers can still record their requests.
        impl->changed.wait(lock, [impl] { return impl->released || impl->closing; });
        res.set_content("gate " + req.matches[1].str(), "text/plain");
    });
    port_ = s.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot start the loopback server");
    // s lives inside impl_, which outlives the thread, so capturing it by reference holds.
    thread_ = std::thread([&s] { s.listen_after_bind(); });
    while (!s.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set under the lock, so a waiter cannot miss it between checking its condition and
        // blocking.
        impl_->closing = true;
    }
    impl_->changed.notify_all();
    impl_->server.stop();
    thread_.join();
}

std::string LoopbackServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<LoopbackServer::Seen> LoopbackServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->seen;
}

bool LoopbackServer::WaitForRequest(const std::string& path, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex);
    // Returns true at once if the path was already seen, and false if the limit passes without it.
    return impl_->changed.wait_for(lock, limit, [&] {
        for (const Seen& s : impl_->seen)
            if (s.path == path) return true;
        return false;
    });
}

void LoopbackServer::Release() {
    {
        std::lock_guard lock(impl_->mutex);
        // The flag stays set, so later /gate requests answer without waiting.
        impl_->released = true;
    }
    impl_->changed.notify_all();
}

SilentListener::SilentListener() {
    fd_ = BoundSocket(port_);
    // The kernel completes handshakes for up to 16 queued connections, but nothing accepts them,
    // so clients connect and never get an answer.
    if (::listen(fd_, 16) != 0) throw std::runtime_error("cannot listen");
}

SilentListener::~SilentListener() {
    ::close(fd_);
}

} // namespace sorvik::test
