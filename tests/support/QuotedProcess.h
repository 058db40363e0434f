#pragma once
// Starts sorvik-quoted on a free loopback port for a test and stops it again: the port is
// read from the first line of the program's standard output, and the destructor ends the
// process by its PID (SIGTERM, then SIGKILL when it does not exit within five seconds).
#include <string>
#include <sys/types.h>
#include <vector>

namespace sorvik::test {

class QuotedProcess {
public:
    // Extra arguments after "--port 0"; the binary defaults to DefaultBinary().
    explicit QuotedProcess(const std::vector<std::string>& args = {},
                           const std::string& binary = DefaultBinary());
    ~QuotedProcess();
    QuotedProcess(const QuotedProcess&) = delete;
    QuotedProcess& operator=(const QuotedProcess&) = delete;

    // True once the program printed its port.
    bool Running() const { return port_ > 0; }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // "127.0.0.1:PORT", the form of a server entry.
    std::string ServerAddr() const;
    // "http://127.0.0.1:PORT/webdata3/", the base of every data URL.
    std::string DataUrl() const;

    // $SORVIK_QUOTED when set, else the program built with the tests.
    static std::string DefaultBinary();

    // Stops the process now (also done by the destructor).
    void Stop();

private:
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    int port_ = 0;
};

} // namespace sorvik::test
