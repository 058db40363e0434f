#pragma once
// Loopback peers for the HTTP worker's tests: a cpp-httplib server with one route per kind of answer, a
// listener that accepts connections and never answers, and free-port helpers.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sorvik::test {

// A port nothing listens on right now (connections to it are refused).
int FreePort();
// True once something accepts connections on 127.0.0.1:port.
bool WaitForPort(int port, std::chrono::milliseconds limit);

// Routes:
//   /file/<name>  200, body "body of <name>", with a Set-Cookie header
//   /missing      404
//   /slow         200, 10 pieces of 10 bytes, 150 ms apart
//   /drop         announces 1000 bytes, sends 100 and closes the connection
//   /big/<n>      200, n bytes, byte i = i % 251, generated while sending
//   /chunked/<n>  200, n bytes in chunks, no Content-Length
//   /trickle      200, one byte every 200 ms until the client or the server closes
//   /gate/<name>  waits until Release(), then 200 "gate <name>"
class LoopbackServer {
public:
    struct Seen {
        std::string path;
        std::string version;
        std::string cookie;
        std::string remoteAddr;
        int remotePort = 0;
    };

    LoopbackServer();
    ~LoopbackServer();

    int Port() const { return port_; }
    std::string Url(const std::string& path) const;
    std::vector<Seen> Requests() const;
    // Waits until a request for path has arrived.
    bool WaitForRequest(const std::string& path, std::chrono::milliseconds limit) const;
    // Lets every waiting and later /gate request answer.
    void Release();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    std::thread thread_;
};

// Accepts connections (the kernel completes the handshake) but never reads or writes.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace sorvik::test
