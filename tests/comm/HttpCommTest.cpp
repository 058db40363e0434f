/*
 * Tests THttpComm, a queue of HTTP fetches run one at a time on a worker thread, against a
 * loopback server. A request holds a key, a URL, a callback that receives the body and,
 * optionally, a byte limit; progress and failures arrive through the On* handlers. Recorder builds
 * such requests, and tests wait on its WaitFor(done, failed) until that many requests have
 * finished and failed. The tests cover the worker thread and its priority, the HTTP/1.0 wire
 * format, the kinds of failure, dropped duplicates, Stop, Clear and Reset, the memory held by
 * large bodies, and the read and total time limits.
 */
#include "comm/HttpComm.h"

#include "Recorder.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

namespace sorvik {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::Recorder;
using Clock = std::chrono::steady_clock;

// A configuration without a proxy, as a fresh install has it.
struct ConfigFile {
    test::TempDir dir;
    std::unique_ptr<TConfig> config;
    ConfigFile() {
        dir.Write("config.xml", "<Config/>");
        config = std::make_unique<TConfig>(dir.File("config.xml"), dir.File("secret.key"));
    }
};

class HttpCommTest : public ::testing::Test {
protected:
    ConfigFile file;
    LoopbackServer server;
    // comm is declared after file and server and reads *file.config, so it needs them to be
    // constructed first; it is also destroyed before them.
    THttpComm comm{*file.config};
    Recorder rec{comm};

    // Requests added while disabled are dropped (see RefusedRequestsNeverRun), so every test
    // enables the comm first.
    void SetUp() override { comm.SetEnabled(true); }
};

TEST_F(HttpCommTest, FetchesOnAnIdleWorkerThreadWithForwardedEvents) {
    EXPECT_EQ(comm.ReadTimeout(), 15000ms);
    std::mutex mutex;
    std::vector<std::string> events;
    // The events arrive on the worker thread, so the mutex guards the vector that the test thread
    // reads afterwards.
    auto note = [&](std::string e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    };
    comm.OnConnected = [&](THttpComm& s) { note(&s == &comm ? "connected" : "wrong sender"); };
    comm.OnDisconnected = [&](THttpComm&) { note("disconnected"); };
    comm.OnWorkBegin = [&](THttpComm&, TWorkMode mode, int64_t max) {
        note((mode == TWorkMode::Read ? "begin " : "begin write ") + std::to_string(max));
    };
    comm.OnWork = [&](THttpComm&, TWorkMode, int64_t count) { note("work " + std::to_string(count)); };
    comm.OnWorkEnd = [&](THttpComm&, TWorkMode) { note("end"); };

    const auto caller = std::this_thread::get_id();
    bool otherThread = false;
    int policy = -1;
    std::string body;
    std::string key;
    comm.Add(
        {"600000", server.Url("/file/600000.min"), [&](const std::string& k, std::span<const uint8_t> b) {
             otherThread = std::this_thread::get_id() != caller;
             // On Linux, sched_getscheduler(0) reports the calling thread's policy, so SCHED_IDLE
             // shows the callback runs on an idle-priority thread.
             policy = sched_getscheduler(0);
             key = k;
             body.assign(b.begin(), b.end());
             note("done");
         }});
    // Requests run in order, so by the time the marker is recorded, the first request's callback
    // has finished.
    comm.Add(rec.Req("marker", server.Url("/file/marker")));
    ASSERT_TRUE(rec.WaitFor(1, 0));

    EXPECT_EQ(key, "600000");
    EXPECT_EQ(body, "body of 600000.min");
    EXPECT_TRUE(otherThread);
    EXPECT_EQ(policy, SCHED_IDLE);
    std::lock_guard lock(mutex);
    // The answer ends with the connection (HTTP/1.0, nothing kept open), before the callback runs.
    ASSERT_GE(events.size(), 6u);
    // Only the first six events belong to the first request; the marker's events follow them.
    std::vector<std::string> firstRequest(events.begin(), events.begin() + 6);
    EXPECT_EQ(firstRequest,
              (std::vector<std::string>{"connected", "begin 18", "work 18", "disconnected", "end", "done"}))
        << testing::PrintToString(events);
}

TEST_F(HttpCommTest, SpeaksHttp10WithoutCookiesOneConnectionPerRequest) {
    comm.Add(rec.Req("a", server.Url("/file/a")));
    comm.Add(rec.Req("b", server.Url("/file/b")));
    ASSERT_TRUE(rec.WaitFor(2, 0));
    std::vector<LoopbackServer::Seen> seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    for (const LoopbackServer::Seen& s : seen) {
        EXPECT_EQ(s.version, "HTTP/1.0") << s.path;
        EXPECT_EQ(s.cookie, "") << s.path; // the first answer set one
        EXPECT_EQ(s.remoteAddr, "127.0.0.1");
    }
    // Different client ports show that each request opened its own connection.
    EXPECT_NE(seen[0].remotePort, seen[1].remotePort);
    EXPECT_EQ(rec.Body("b"), "body of b");
}

TEST_F(HttpCommTest, AFailedFetchSkipsTheCallbackReportsAndTheNextRequestRuns) {
    test::SilentListener silent;
    // A free port has no listener, so connecting to it is refused.
    const int refused = test::FreePort();
    struct Case {
        const char* name;
        std::string url;
        std::string error;
    };
    const Case cases[] = {
        {"404", server.Url("/missing"), "HTTP 404"},
        {"refused", "http://127.0.0.1:" + std::to_string(refused) + "/x", ""},
        {"dropped mid-body", server.Url("/drop"), ""},
        {"accepts and stays silent", "http://127.0.0.1:" + std::to_string(silent.Port()) + "/x",
         "read time-out"},
        // What a data URL looks like while no server is chosen (empty base URL).
        {"no host at all", file.config->ServerUrl() + "min/600000.min", "malformed URL"},
        {"not http", "file:///etc/hostname", ""},
    };
    // A short read time-out keeps the silent case quick; that case still checks that at least 300
    // ms passed.
    comm.SetReadTimeout(300ms);
    std::size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto start = Clock::now();
        comm.Add(rec.Req(std::string("bad ") + c.name, c.url));
        comm.Add(rec.Req(std::string("next ") + c.name, server.Url("/file/next")));
        ++n;
        // After n cases, the n "next" requests are done and the n "bad" ones failed; a failed
        // fetch is not counted as done.
        ASSERT_TRUE(rec.WaitFor(n, n));
        EXPECT_EQ(rec.Done().back(), std::string("next ") + c.name);
        EXPECT_EQ(rec.Done().size(), n);
        // An empty expected error means that case's message is not checked.
        if (!c.error.empty()) {
            EXPECT_EQ(rec.Errors().back(), c.error);
        }
        if (c.error == "read time-out") {
            EXPECT_GE(Clock::now() - start, 300ms);
        }
    }
}

TEST_F(HttpCommTest, AnErrorInsideTheCallbackIsAFailure) {
    comm.Add({"throws", server.Url("/file/x"),
              [](const std::string&, std::span<const uint8_t>) { throw std::runtime_error("bad payload"); }});
    comm.Add(rec.Req("next", server.Url("/file/next")));
    ASSERT_TRUE(rec.WaitFor(1, 1));
    EXPECT_EQ(rec.Errors(), std::vector<std::string>{"callback failed: bad payload"});
}

TEST_F(HttpCommTest, SlowButSteadyAnswerIsNotATimeOut) {
    // Data keeps arriving more often than every 500 ms, so the read time-out restarts and never
    // fires over the 100 bytes.
    comm.SetReadTimeout(500ms); // the whole answer takes 1.5 s
    comm.Add(rec.Req("slow", server.Url("/slow")));
    ASSERT_TRUE(rec.WaitFor(1, 0));
    EXPECT_EQ(rec.Body("slow"),
              "aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeeeffffffffffgggggggggghhhhhhhhhh"
              "iiiiiiiiiijjjjjjjjjj");
    EXPECT_TRUE(rec.Errors().empty());
}

TEST_F(HttpCommTest, WaitingDuplicatesAreDroppedButAFetchedUrlQueuesAgain) {
    comm.Add(rec.Req("gate", server.Url("/gate/1")));
    ASSERT_TRUE(server.WaitForRequest("/gate/1", 5s)); // the worker is busy from here on
    comm.Add(rec.Req("a", server.Url("/file/a")));
    // This one is dropped as a duplicate of the waiting "a", while "A" is a different URL and is
    // queued.
    comm.Add(rec.Req("a again", server.Url("/file/a")));
    comm.Add(rec.Req("A", server.Url("/file/A"))); // URLs compare case-sensitively
    server.Release();
    ASSERT_TRUE(rec.WaitFor(3, 0));
    // Once "a" has been fetched, the same URL can queue again.
    comm.Add(rec.Req("a later", server.Url("/file/a")));
    ASSERT_TRUE(rec.WaitFor(4, 0));
    EXPECT_EQ(rec.Done(), (std::vector<std::string>{"gate", "a", "A", "a later"}));
}

TEST_F(HttpCommTest, RefusedRequestsNeverRun) {
    // Dropped because the comm is disabled; a request with an empty key or an empty URL is dropped
    // as well.
    comm.SetEnabled(false);
    comm.Add(rec.Req("disabled", server.Url("/file/disabled")));
    comm.SetEnabled(true);
    comm.Add(rec.Req("", server.Url("/file/nokey")));
    comm.Add(rec.Req("nourl", ""));
    comm.Add(rec.Req("marker", server.Url("/file/marker")));
    ASSERT_TRUE(rec.WaitFor(1, 0));
    EXPECT_EQ(rec.Done(), std::vector<std::string>{"marker"});
    // Only the marker ever reached the server.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpCommTest, StopAbortsTheRunningFetchAtOnceAndEmptiesTheQueue) {
    comm.Add(rec.Req("gate", server.Url("/gate/1")));
    ASSERT_TRUE(server.WaitForRequest("/gate/1", 5s));
    comm.Add(rec.Req("queued", server.Url("/file/queued")));
    auto start = Clock::now();
    comm.Stop();
    // The gate fetch ends as one failure with "aborted", and the queued request never completes.
    ASSERT_TRUE(rec.WaitFor(0, 1));
    EXPECT_LT(Clock::now() - start, 1s); // far below the 15 s read time-out
    EXPECT_EQ(rec.Errors(), std::vector<std::string>{"aborted"});
    EXPECT_TRUE(comm.Stopped());

    // Parked: a wake-up takes the waiting request and drops it.
    comm.Add(rec.Req("while stopped", server.Url("/file/stopped")));
    // Reset leaves the stopped state, so later requests run again.
    comm.Reset();
    EXPECT_FALSE(comm.Stopped());
    comm.Add(rec.Req("after", server.Url("/file/after")));
    ASSERT_TRUE(rec.WaitFor(1, 1));
    EXPECT_EQ(rec.Done(), std::vector<std::string>{"after"});
    // The request queued before Stop was never sent.
    for (const LoopbackServer::Seen& s : server.Requests()) EXPECT_NE(s.path, "/file/queued");
}

TEST_F(HttpCommTest, ClearLeavesTheRunningFetchAlone) {
    comm.Add(rec.Req("gate", server.Url("/gate/1")));
    ASSERT_TRUE(server.WaitForRequest("/gate/1", 5s));
    comm.Add(rec.Req("queued", server.Url("/file/queued")));
    // Clear drops only the waiting requests; the gate fetch completes once the server releases it.
    comm.Clear();
    server.Release();
    ASSERT_TRUE(rec.WaitFor(1, 0));
    comm.Add(rec.Req("marker", server.Url("/file/marker")));
    ASSERT_TRUE(rec.WaitFor(2, 0));
    EXPECT_EQ(rec.Done(), (std::vector<std::string>{"gate", "marker"}));
}

TEST_F(HttpCommTest, ClosingDuringAStallDoesNotWaitForTheTimeOut) {
    test::SilentListener silent;
    // This test uses its own THttpComm so it can be destroyed in the middle of a fetch.
    auto worker = std::make_unique<THttpComm>(*file.config);
    std::mutex mutex;
    std::condition_variable cv;
    bool connected = false;
    bool failed = false;
    worker->OnConnected = [&](THttpComm&) {
        std::lock_guard lock(mutex);
        connected = true;
        cv.notify_all();
    };
    worker->OnError = [&](THttpComm&) { failed = true; };
    worker->SetEnabled(true);
    // A null callback is accepted for a request whose body nobody reads.
    worker->Add({"stall", "http://127.0.0.1:" + std::to_string(silent.Port()) + "/x", nullptr});
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return connected; }));
    }
    auto start = Clock::now();
    // Destruction must abort the stalled read; waiting for the 15 s default read time-out would
    // fail the 1 s check.
    worker.reset();
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_FALSE(failed); // nobody is left to tell
}

#ifdef __SANITIZE_THREAD__
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#ifdef __SANITIZE_ADDRESS__
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// On Linux, ru_maxrss is the process's peak resident set size in kilobytes; a peak only grows, so
// a difference measures how far the peak rose.
long MaxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(HttpCommTest, A100MegabyteAnswerIsHeldOnce) {
    // 100u << 20 = 104,857,600 bytes.
    constexpr std::size_t kSize = 100u << 20;
    const long before = MaxRssKb();
    std::size_t size = 0;
    bool pattern = true;
    comm.Add(
        {"big", server.Url("/big/" + std::to_string(kSize)),
         [&](const std::string&, std::span<const uint8_t> b) {
             size = b.size();
             // The server sends byte i as i % 251. The samples check the first byte, the wrap at
             // 250 and 251 (b[251] == 0), the middle and the last byte.
             for (std::size_t i : {std::size_t{0}, std::size_t{250}, std::size_t{251}, kSize / 2, kSize - 1})
                 pattern = pattern && i < b.size() && b[i] == i % 251;
         },
         kSize});
    comm.Add(rec.Req("marker", server.Url("/file/marker")));
    ASSERT_TRUE(rec.WaitFor(1, 0, 60s));
    EXPECT_EQ(size, kSize);
    EXPECT_TRUE(pattern);
    if (!kThreadSanitizer) { // its shadow memory grows with every byte touched
        // The body itself, AddressSanitizer's shadow of it, and room for noise; growing by doubling would
        // hold 64 + 64 MB at its peak, a second copy 200 MB.
        const long limitMb = 100 + (kAddressSanitizer ? 100 / 8 : 0) + 10;
        EXPECT_LT((MaxRssKb() - before) / 1024, limitMb);
    }
}

// The request's limit holds whether the server announces the size or just keeps sending; the answer
// fails without its callback and the next request runs.
TEST_F(HttpCommTest, AnswersOverTheRequestsLimitFailWhileReceived) {
    struct Case {
        const char* path;
        std::size_t limit;
        bool fits;
    };
    const Case cases[] = {
        {"/big/5000", 5000, true},       {"/big/5001", 5000, false},
        {"/chunked/5000", 5000, true},   {"/chunked/300000", 5000, false},
        {"/big/300000000", 64u << 10, false},
    };
    for (const Case& c : cases) {
        // A fresh Recorder per case makes its counts start at zero.
        Recorder r{comm};
        THttpCommReq req = r.Req(c.path, server.Url(c.path));
        req.MaxBytes = c.limit;
        comm.Add(req);
        comm.Add(r.Req("next", server.Url("/file/next")));
        // An answer that fits leaves both requests done and nothing failed; one that doesn't fit
        // leaves only "next" done and one failure.
        ASSERT_TRUE(r.WaitFor(c.fits ? 2 : 1, c.fits ? 0 : 1)) << c.path;
        EXPECT_EQ(r.Errors(), c.fits ? std::vector<std::string>{} : std::vector<std::string>{"too large"})
            << c.path;
    }
}

// A server that sends a byte every 200 ms never trips the read time-out; the total time limit ends it.
TEST_F(HttpCommTest, TricklingServerIsCutOffByTheTotalTimeLimit) {
    // The default total time limit is 60 s.
    EXPECT_EQ(comm.TotalTimeout(), 60s);
    comm.SetReadTimeout(1s);
    // A byte every 200 ms stays under the 1 s read time-out, so only the 1.5 s total limit can end
    // the fetch.
    comm.SetTotalTimeout(1500ms);
    const auto start = Clock::now();
    comm.Add(rec.Req("trickle", server.Url("/trickle")));
    comm.Add(rec.Req("next", server.Url("/file/next")));
    ASSERT_TRUE(rec.WaitFor(1, 1, 10s));
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(rec.Errors(), std::vector<std::string>{"time limit"});
    EXPECT_EQ(rec.Body("next"), "body of next");
}

} // namespace
} // namespace sorvik
