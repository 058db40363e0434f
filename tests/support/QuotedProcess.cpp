/*
 * Launches the quote service as a child process and learns its port through a pipe on its standard
 * output. The child execs binary with --port 0 and the extra arguments, and the parent reads until
 * the first line break or 30 seconds pass. Any failure leaves the port at 0, so Running() is
 * false. Stop resets the PID, descriptor and port, so calling it twice is harmless.
 */
#include "support/QuotedProcess.h"

#include <sys/prctl.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace sorvik::test {

std::string QuotedProcess::DefaultBinary() {
    if (const char* env = std::getenv("SORVIK_QUOTED"); env && *env) return env;
    return SORVIK_QUOTED_BINARY;
}

QuotedProcess::QuotedProcess(const std::vector<std::string>& args, const std::string& binary) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv = {binary, "--port", "0"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
        // A test that aborts never reaches the destructor: the service must not outlive it, or it keeps
        // the test runner's output pipe open and the run hangs.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The copy made by dup2 does not inherit O_CLOEXEC, so only stdout survives execvp.
        dup2(fds[1], STDOUT_FILENO);
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        execvp(raw[0], raw.data());
        // Reached only when execvp fails; _exit skips the test process's exit handlers.
        _exit(127);
    }
    // With the write end closed here, read returns 0 once the child's stdout closes, which ends
    // the wait early.
    close(fds[1]);
    stdoutFd_ = fds[0];
    if (pid_ < 0) return;
    // The first line is the port; give a slow start-up up to 30 seconds.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{stdoutFd_, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[64];
        const ssize_t n = read(stdoutFd_, buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    // atoi takes the leading digits, so 43127 followed by a line break gives 43127.
    if (line.find('\n') != std::string::npos) port_ = std::atoi(line.c_str());
    if (port_ <= 0) Stop();
}

QuotedProcess::~QuotedProcess() {
    Stop();
}

void QuotedProcess::Stop() {
    // Sends SIGTERM, polls every 20 ms for up to 5 s, then sends SIGKILL and waits blocking, so no
    // zombie is left.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = -1;
    }
    if (stdoutFd_ >= 0) close(stdoutFd_);
    stdoutFd_ = -1;
    port_ = 0;
}

std::string QuotedProcess::ServerAddr() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::string QuotedProcess::DataUrl() const {
    return "http://" + ServerAddr() + "/webdata3/";
}

} // namespace sorvik::test
