/*
 * Sends one HTTP request per proxy case through THttpComm and checks the route it took. Each case
 * starts its proxy on loopback: tinyproxy, danted or microsocks as a ChildProcess, or the
 * in-process Socks4aResponder. It then writes the proxy fields into a TConfig, applies them and
 * fetches a path from a LoopbackServer. A passing case must deliver the body, with the target
 * seeing the proxy's outgoing address or the tinyproxy log showing the request. A refused case
 * must end in one error with nothing reaching the target. The fixture owns the temp folder, server
 * and proxy, so they end with each case.
 */
#include "comm/HttpComm.h"

#include "ProxyFixture.h"
#include "Recorder.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace sorvik {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;

enum class Peer { None, Tinyproxy, TinyproxyAuth, Danted, Microsocks, Socks4a };

// Each proxy connects onward from its own loopback address, so the target's view of the peer proves the
// route. tinyproxy cannot choose its outgoing address; its log shows the request instead.
constexpr const char* kDirect = "127.0.0.1";
// These two addresses are also what Start gives danted ("external:") and microsocks ("-b") as the
// address to connect onward from, so the check and the launch cannot drift apart.
constexpr const char* kDantedOut = "127.0.0.4";
constexpr const char* kMicrosocksOut = "127.0.0.3";

// One row of kCases: active and kind go to ProxyActive and ProxyKind, authentication, user and
// password to the credential fields, and succeeds decides whether the test waits for a completion
// or for an error.
struct ProxyCase {
    const char* name;
    Peer peer;
    bool active;
    TProxyKind kind;
    bool authentication;
    const char* user;
    const char* password;
    const char* host; // of the target URL
    bool succeeds;
    const char* seenFrom; // the target's view of the peer; empty: check the tinyproxy log
};

// gtest calls this overload to print a parameter in failure messages; printing only the name keeps
// them short.
void PrintTo(const ProxyCase& c, std::ostream* os) {
    *os << c.name;
}

const ProxyCase kCases[] = {
    {"http", Peer::Tinyproxy, true, TProxyKind::Http, false, "", "", "127.0.0.1", true, ""},
    {"http_basic_auth", Peer::TinyproxyAuth, true, TProxyKind::Http, true, "alice", "s3cr3t", "127.0.0.1",
     true, ""},
    {"http_wrong_password", Peer::TinyproxyAuth, true, TProxyKind::Http, true, "alice", "nope", "127.0.0.1",
     false, ""},
    {"http_auth_switched_off", Peer::TinyproxyAuth, true, TProxyKind::Http, false, "alice", "s3cr3t",
     "127.0.0.1", false, ""},
    {"socks4", Peer::Danted, true, TProxyKind::Socks4, false, "", "", "127.0.0.1", true, kDantedOut},
    {"socks4_with_user_id", Peer::Danted, true, TProxyKind::Socks4, true, "bob", "", "127.0.0.1", true,
     kDantedOut},
    {"socks5", Peer::Danted, true, TProxyKind::Socks5, false, "", "", "127.0.0.1", true, kDantedOut},
    {"socks5_user_password", Peer::Microsocks, true, TProxyKind::Socks5, true, "bob", "pa:ss@1", "127.0.0.1",
     true, kMicrosocksOut},
    {"socks5_wrong_password", Peer::Microsocks, true, TProxyKind::Socks5, true, "bob", "nope", "127.0.0.1",
     false, ""},
    {"socks5_auth_switched_off", Peer::Microsocks, true, TProxyKind::Socks5, false, "bob", "pa:ss@1",
     "127.0.0.1", false, ""},
    {"socks4a", Peer::Socks4a, true, TProxyKind::Socks4A, false, "", "", "localhost", true,
     test::Socks4aResponder::kOutgoingAddress},
    // Plain SOCKS 4 resolves the name itself and sends an address, which the 4A responder refuses.
    {"socks4_is_not_4a", Peer::Socks4a, true, TProxyKind::Socks4, false, "", "", "localhost", false, ""},
    {"inactive", Peer::Danted, false, TProxyKind::Socks5, false, "", "", "127.0.0.1", true, kDirect},
    {"kind_none", Peer::Danted, true, TProxyKind::None, false, "", "", "127.0.0.1", true, kDirect},
};

class ProxyTest : public ::testing::TestWithParam<ProxyCase> {
protected:
    test::TempDir dir;
    LoopbackServer server;
    std::optional<test::ChildProcess> process;
    std::optional<test::Socks4aResponder> responder;
    int proxyPort = 0;

    // http_proxy names a free port with no listener, so a worker that took the environment proxy
    // would fail. no_proxy lists both target hosts, so a worker that honoured it would skip the
    // configured proxy and be seen from 127.0.0.1.
    void SetUp() override {
        // The configuration alone decides: environment proxies must neither add a proxy nor bypass one.
        setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(test::FreePort())).c_str(), 1);
        setenv("no_proxy", "127.0.0.1,localhost", 1);
    }
    // The variables are removed so they do not reach later tests in the same process.
    void TearDown() override {
        unsetenv("http_proxy");
        unsetenv("no_proxy");
    }

    // Reads the whole file from the temp folder. A file that does not exist gives an empty string.
    std::string Log(const char* name = "proxy.log") const {
        std::ifstream in(dir.File(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Leaves the listening port in proxyPort. The SOCKS 4A responder chooses its own port; each
    // other proxy gets a free port picked here and written into its configuration or command line.
    void Start(Peer peer) {
        if (peer == Peer::Socks4a) {
            responder.emplace();
            proxyPort = responder->Port();
            return;
        }
        proxyPort = test::FreePort();
        std::string port = std::to_string(proxyPort);
        std::string conf = dir.File("proxy.conf");
        std::ofstream out(conf);
        if (peer == Peer::Tinyproxy || peer == Peer::TinyproxyAuth) {
            // With LogLevel Connect tinyproxy logs each request line, which the test searches when
            // seenFrom is empty. Every run writes the same proxy.conf and proxy.log names in the
            // case's own temp folder.
            out << "Port " << port << "\nListen 127.0.0.1\nTimeout 30\nLogFile \"" << dir.File("proxy.log")
                << "\"\nLogLevel Connect\nMaxClients 10\nAllow 127.0.0.1\n";
            if (peer == Peer::TinyproxyAuth) out << "BasicAuth alice s3cr3t\n";
            out.close();
            process.emplace(std::vector<std::string>{"tinyproxy", "-d", "-c", conf}, dir.File("stdout.log"));
        } else if (peer == Peer::Danted) {
            out << "logoutput: " << dir.File("proxy.log") << "\ninternal: 127.0.0.1 port = " << port
                << "\nexternal: " << kDantedOut << "\nclientmethod: none\nsocksmethod: none\n";
            // The two user lines are written only when the effective user id is 0.
            if (geteuid() == 0) out << "user.privileged: root\nuser.unprivileged: nobody\n";
            out << "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
                   "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  command: connect\n  log: connect\n}\n";
            out.close();
            process.emplace(
                std::vector<std::string>{"danted", "-f", conf, "-N", "1", "-p", dir.File("danted.pid")},
                dir.File("stdout.log"));
        } else if (peer == Peer::Microsocks) {
            process.emplace(std::vector<std::string>{"microsocks", "-i", "127.0.0.1", "-p", port, "-b",
                                                     kMicrosocksOut, "-u", "bob", "-P", "pa:ss@1"},
                            dir.File("stdout.log"));
        }
        // Startup is bounded at five seconds. On failure the proxy's own output is shown, and the
        // ASSERT returns from Start only, which is why the caller wraps the call.
        ASSERT_TRUE(test::WaitForPort(proxyPort, 5s)) << "proxy did not start; its output:\n"
                                                      << Log("stdout.log");
    }
};

TEST_P(ProxyTest, RequestTakesTheConfiguredRoute) {
    const ProxyCase& c = GetParam();
    // ASSERT_NO_FATAL_FAILURE turns a failed assertion inside Start into the end of this test as
    // well.
    ASSERT_NO_FATAL_FAILURE(Start(c.peer));
    dir.Write("config.xml", "<Config/>");
    TConfig config(dir.File("config.xml"), dir.File("secret.key"));
    THttpComm comm(config);
    test::Recorder rec(comm);
    comm.SetEnabled(true);
    // Applied again after the settings change, as the owners do.
    config.ProxyActive = c.active;
    config.ProxyKind = c.kind;
    config.ProxyServer = "127.0.0.1";
    config.ProxyPort = proxyPort;
    config.ProxyAuthentication = c.authentication;
    config.ProxyUserName = c.user;
    config.ProxyPassword = c.password;
    // The proxy fields set above take effect only through this call.
    comm.ApplyProxy();

    const std::string path = std::string("/file/") + c.name;
    // The path carries the case name, and a passing case must receive the body "body of <name>".
    comm.Add(rec.Req(c.name, "http://" + std::string(c.host) + ":" + std::to_string(server.Port()) + path));
    // Waits for exactly the expected outcome: one completion and no error, or no completion and
    // one error. Running out of time fails the test.
    ASSERT_TRUE(rec.WaitFor(c.succeeds ? 1 : 0, c.succeeds ? 0 : 1));
    std::vector<LoopbackServer::Seen> seen = server.Requests();
    // A proxy that forwarded the request despite missing or wrong credentials would fail the
    // second check here.
    if (!c.succeeds) {
        EXPECT_TRUE(rec.Done().empty());
        EXPECT_TRUE(seen.empty()) << "the request reached the target";
        return;
    }
    EXPECT_EQ(rec.Body(c.name), std::string("body of ") + c.name);
    EXPECT_TRUE(rec.Errors().empty());
    ASSERT_EQ(seen.size(), 1u);
    // An empty seenFrom means tinyproxy: its log must contain the absolute-form GET line of the
    // target URL.
    if (*c.seenFrom) {
        EXPECT_EQ(seen[0].remoteAddr, c.seenFrom);
    } else {
        EXPECT_NE(Log().find("GET http://127.0.0.1:" + std::to_string(server.Port()) + path),
                  std::string::npos)
            << Log();
    }
    // Only the 4A responder records requested names. It must have received "localhost" unresolved,
    // and exactly once.
    if (c.peer == Peer::Socks4a) {
        EXPECT_EQ(responder->Hosts(), std::vector<std::string>{"localhost"});
    }
}

// Test names come from ProxyCase::name, for example
// Proxies/ProxyTest.RequestTakesTheConfiguredRoute/socks4a.
INSTANTIATE_TEST_SUITE_P(Proxies, ProxyTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace sorvik
