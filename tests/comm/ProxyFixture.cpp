/*
 * Helpers for the proxy tests. ChildProcess starts a program with stdout and stderr appended to a
 * log file and ends it when destroyed. Socks4aResponder is a small SOCKS 4A server on a loopback
 * port that the kernel picks. Its single thread serves one client at a time: it reads the request,
 * records the host name in hosts_ under mutex_, connects to the target from kOutgoingAddress and
 * relays bytes both ways. The destructor writes to an eventfd, which wakes every poll so the
 * thread returns and can be joined.
 */
#include "ProxyFixture.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sorvik::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& logFile) {
    std::vector<char*> args;
    // posix_spawnp takes non-const char pointers; the strings in argv outlive the call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The log file is opened as fd 1 in the child and then duplicated onto fd 2, so both streams
    // append to the same file.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawnp searches PATH for args[0] and returns an error number instead of setting errno.
    int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

ChildProcess::~ChildProcess() {
    ::kill(pid_, SIGTERM);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // With WNOHANG, waitpid returns 0 while the child still runs; a reaped child or an error ends
    // the loop.
    while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {

sockaddr_in Loopback(const char* address, int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, address, &addr.sin_addr);
    // Port 0 lets the kernel choose a free port.
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

// Reads exactly n bytes, or up to and including a NUL when untilNul; false on end of stream.
bool ReadBytes(int fd, std::string& out, std::size_t n, bool untilNul) {
    char c;
    // With untilNul set, reading stops after the first NUL; otherwise it stops at n bytes. Once
    // out already holds 256 bytes, the next read reports failure, which bounds the user ID and
    // host fields.
    while (untilNul ? out.empty() || out.back() != '\0' : out.size() < n) {
        if (::read(fd, &c, 1) != 1 || out.size() > 255) return false;
        out += c;
    }
    return true;
}

bool Send(int fd, const char* bytes, std::size_t size) {
    // A short write counts as failure.
    return ::write(fd, bytes, size) == static_cast<ssize_t>(size);
}

} // namespace

Socks4aResponder::Socks4aResponder() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback("127.0.0.1", 0);
    socklen_t size = sizeof addr;
    // After binding to port 0, getsockname yields the port the kernel assigned.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
        throw std::runtime_error("cannot start the SOCKS 4A responder");
    port_ = ntohs(addr.sin_port);
    // Writing to the eventfd makes it readable; nothing ever reads it, so it stays readable and
    // stops both Run and any Relay.
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
}

Socks4aResponder::~Socks4aResponder() {
    uint64_t one = 1;
    // An eventfd only accepts an 8-byte value.
    Send(stopFd_, reinterpret_cast<const char*>(&one), sizeof one);
    thread_.join();
    ::close(listenFd_);
    ::close(stopFd_);
}

std::vector<std::string> Socks4aResponder::Hosts() const {
    std::lock_guard lock(mutex_);
    return hosts_;
}

void Socks4aResponder::Run() {
    while (true) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        // The poll waits without a time-out; when a signal interrupts it, the loop just polls
        // again.
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        // Stop is checked before accepting, so the destructor is not held up by waiting clients.
        if (fds[1].revents) return;
        if (fds[0].revents) {
            int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // Serving happens on this thread, so a second client waits in the listen backlog until
            // the first is done.
            Serve(client);
            ::close(client);
        }
    }
}

void Socks4aResponder::Serve(int client) {
    // VN CD DSTPORT(2) DSTIP(4) USERID NUL [HOSTNAME NUL]
    std::string head, user, host;
    if (!ReadBytes(client, head, 8, false) || !ReadBytes(client, user, 0, true)) return;
    const auto* h = reinterpret_cast<const unsigned char*>(head.data());
    // A SOCKS 4A CONNECT has version 4, command 1 and DSTIP 0.0.0.x with x nonzero, which says a
    // host name follows the user ID.
    bool is4a = h[0] == 4 && h[1] == 1 && h[4] == 0 && h[5] == 0 && h[6] == 0 && h[7] != 0;
    // Reply VN 0 and CD 0x5B (request rejected); aggregate initialisation zeroes the port and IP
    // bytes.
    const char reject[8] = {0, 0x5B};
    if (!is4a || !ReadBytes(client, host, 0, true)) {
        Send(client, reject, sizeof reject);
        return;
    }
    // Drops the NUL that ReadBytes kept at the end.
    host.pop_back();
    {
        std::lock_guard lock(mutex_);
        // Every requested host is recorded, even one that is refused below.
        hosts_.push_back(host);
    }
    // The port is big-endian in bytes 2 and 3: 0x1F 0x90 gives 8080.
    int port = h[2] << 8 | h[3];
    in_addr target{};
    // Only "localhost" or a dotted IPv4 literal is accepted; other names are refused without any
    // DNS lookup.
    if (host != "localhost" && inet_pton(AF_INET, host.c_str(), &target) != 1) {
        Send(client, reject, sizeof reject);
        return;
    }
    int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding the outgoing socket to kOutgoingAddress makes the target see the connection come
    // from that address.
    sockaddr_in from = Loopback(kOutgoingAddress, 0);
    sockaddr_in to = Loopback(host == "localhost" ? "127.0.0.1" : host.c_str(), port);
    if (::bind(upstream, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(upstream, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        Send(client, reject, sizeof reject);
        ::close(upstream);
        return;
    }
    // CD 0x5A means the request was granted.
    const char granted[8] = {0, 0x5A};
    if (Send(client, granted, sizeof granted)) Relay(client, upstream);
    ::close(upstream);
}

// Copies both ways until either side closes or the responder is told to stop.
void Socks4aResponder::Relay(int a, int b) {
    char buffer[16384];
    while (true) {
        pollfd fds[3] = {{a, POLLIN, 0}, {b, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 && errno != EINTR) return;
        // Stop is checked first, so a pending stop ends the relay even while data is waiting.
        if (fds[2].revents) return;
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            // End of stream, a read error or a short write on either side ends the relay; the
            // callers close both sockets.
            if (n <= 0 || !Send(fds[1 - i].fd, buffer, static_cast<std::size_t>(n))) return;
        }
    }
}

} // namespace sorvik::test
