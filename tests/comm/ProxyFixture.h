#pragma once
// Proxies on loopback for the HTTP worker's tests: real tinyproxy, danted and microsocks processes with
// their own configuration in a temp folder, and a SOCKS 4A responder of our own (neither Debian SOCKS
// server speaks 4A: danted refuses it, microsocks is SOCKS 5 only).
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace sorvik::test {

// A program started with its output in a log file, ended by its PID.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& logFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Accepts SOCKS 4A CONNECT requests only (address 0.0.0.x followed by a host name), answers for the name
// "localhost" and for dotted IPv4 text, connects from 127.0.0.6 and relays both ways. One client at a time.
class Socks4aResponder {
public:
    static constexpr const char* kOutgoingAddress = "127.0.0.6";

    Socks4aResponder();
    ~Socks4aResponder();
    int Port() const { return port_; }
    // Host names asked for, in order; requests that were not 4A are not listed.
    std::vector<std::string> Hosts() const;

private:
    void Run();
    void Serve(int client);
    void Relay(int a, int b);

    int listenFd_ = -1;
    int stopFd_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> hosts_;
    std::thread thread_;
};

} // namespace sorvik::test
