// Routing of the served paths, the account host's result codes and the fault specs.
#include "AccountHost.h"
#include "Faults.h"
#include "Market.h"
#include "QuoteService.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>

namespace sorvik::quoted {
namespace {

// Names of the entries of a zip archive held in memory; empty when it does not open.
std::vector<std::string> EntryNames(const std::string& bytes) {
    // Wraps the bytes in a libzip buffer source and opens it read-only; any failure to create or
    // open yields an empty list, which the tests read as a body that is no zip.
    std::vector<std::string> names;
    zip_error_t error;
    zip_error_init(&error);
    // The last 0 keeps the buffer owned by the string, so the string must outlive the archive.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
    if (!z) {
        // A source that failed to open still belongs to the caller and is freed here; after a
        // successful open, zip_close releases it.
        if (src) zip_source_free(src);
        zip_error_fini(&error);
        return names;
    }
    // Each name is copied into a std::string before zip_close, because zip_get_name returns memory
    // owned by the archive.
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) names.emplace_back(zip_get_name(z, i, 0));
    zip_close(z);
    zip_error_fini(&error);
    return names;
}

// The market is shared by every test of the suite and built once. Clock, accounts and service are
// fresh per test. service_ is declared after clock_ and accounts_, so those are constructed before
// it takes references to them.
class ServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { market_ = new Market({5, 400, 20240315}); }
    static void TearDownTestSuite() { delete market_; }
    static Market* market_;
    SessionClock clock_{10 * 3600, 0};
    // One demo account with a 300-second idle timeout, the same kind of timeout the login test
    // drives at 60 seconds.
    AccountHost accounts_{{{"demo", "demo"}}, std::chrono::seconds(300)};
    QuoteService service_{*market_, clock_, accounts_, 4321};
    // The empty map given to every Get in place of request parameters.
    std::multimap<std::string, std::string> none_;
};
Market* ServiceTest::market_ = nullptr;

TEST_F(ServiceTest, PathsAnswerTheirPayloadsOrNotFound) {
    // Entry 200 of the stock list supplies a code for the per-stock paths.
    const std::string stock = market_->Stocks()[200].display;
    struct Case {
        std::string path;
        int status;
        std::size_t size;  // raw payloads: exact size; 0 for zips and texts
        std::string entry; // zips: the single entry's name
    };
    // Rounds up to whole pages of 150: (400 + 149) / 150 = 549 / 150 = 3. So grddata0 to grddata2
    // exist, the last one holding grddata2.dat, and grddata3 answers 404.
    const int pages = (400 + 149) / 150;
    // Every served area gets a hit and at least one miss: a path that exists but has no data, an
    // index code where only stocks are served, an early year, a five-digit code, a climb out with
    // "..", an unknown code and an unknown top folder.
    const Case cases[] = {
        {"/webdata3/sys/codetabl.zip", 200, 0, "codetabl.dat"},
        {"/webdata3/sys/quan.zip", 200, 0, "quan.dat"},
        {"/webdata3/sys/jjjb.zip", 200, 0, "jjjb.txt"},
        {"/webdata3/sys/hotinfo1.zip", 200, 0, "hotinfo1.rtf"},
        {"/webdata3/sys/hotinfo0.zip", 404, 0, ""},
        {"/webdata3/now/" + stock + ".dat", 200, 230, ""},
        {"/webdata3/now/999901.dat", 200, 60, ""},
        {"/webdata3/now/399305.dat", 200, 60, ""},
        {"/webdata3/min/" + stock + ".min", 200, 2586, ""},
        {"/webdata3/min/399001.min", 200, 2964, ""},
        {"/webdata3/deal/" + stock + ".dat", 200, 0, ""},
        {"/webdata3/deal/999901.dat", 404, 0, ""},
        {"/webdata3/grid/grd_idx.zip", 200, 0, "grd_idx.dat"},
        {"/webdata3/grid/grddata0.zip", 200, 0, "grddata0.dat"},
        {"/webdata3/grid/grddata" + std::to_string(pages - 1) + ".zip", 200, 0, "grddata2.dat"},
        {"/webdata3/grid/grddata" + std::to_string(pages) + ".zip", 404, 0, ""},
        {"/webdata3/grid/sortdata.zip", 200, 0, "sortdata.dat"},
        {"/webdata3/his/" + stock + ".zip", 200, 0, stock + ".day"},
        {"/webdata3/his/" + stock + "_20.day", 200, 400, ""},
        {"/webdata3/his/999901_20.day", 200, 560, ""},
        {"/webdata3/his/999901_1995.zip", 200, 0, "999901_1995.day"},
        {"/webdata3/his/999901_1985.zip", 404, 0, ""},
        {"/webdata3/his/min/" + stock + ".zip", 200, 0, stock + ".dat"},
        {"/webdata3/his/min/399001.zip", 200, 0, "399001.dat"},
        {"/webdata3/info/" + stock + ".zip", 200, 0, stock + ".txt"},
        {"/webdata3/info/999901.zip", 404, 0, ""},
        {"/webdata3/now/12345.dat", 404, 0, ""},
        {"/webdata3/now/../sys/codetabl.zip", 404, 0, ""},
        {"/webdata3/now/999999.dat", 404, 0, ""},
        {"/webdata4/now/999901.dat", 404, 0, ""},
        {"/softinfo/servers.txt", 200, 0, ""},
    };
    // SCOPED_TRACE tags any failure with its path. A size of 0 skips the exact size check, and an
    // empty entry skips opening the body as a zip.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Reply r = service_.Get(c.path, none_);
        EXPECT_EQ(r.status, c.status);
        // Non-200 replies carry no payload worth checking.
        if (c.status != 200) continue;
        if (c.size) {
            EXPECT_EQ(r.body.size(), c.size);
        }
        if (!c.entry.empty()) {
            EXPECT_EQ(EntryNames(r.body), std::vector<std::string>{c.entry});
        }
    }
    // The servers list has neither a fixed size nor an entry, so only its start is checked here.
    EXPECT_EQ(service_.Get("/softinfo/servers.txt", none_).body.substr(0, 15), "127.0.0.1:4321,");
}

TEST_F(ServiceTest, DealPayloadCountMatchesItsRecords) {
    const Reply r = service_.Get("/webdata3/deal/" + market_->Stocks()[10].display + ".dat", none_);
    ASSERT_GE(r.body.size(), 4u);
    int32_t n;
    // The count is read with memcpy in host byte order, avoiding an unaligned read. It is followed
    // by 12 bytes per record, so for example n = 5 gives 4 + 60 = 64 bytes.
    std::memcpy(&n, r.body.data(), 4);
    EXPECT_GT(n, 0);
    EXPECT_EQ(r.body.size(), 4 + 12u * n);
}

// The steps share one host and run in order, each relying on the session state the earlier ones
// left.
TEST(AccountHost, LoginSequences) {
    using namespace std::chrono_literals;
    const auto t0 = AccountHost::Clock::time_point{} + 1000s;
    struct Step {
        const char* user;
        const char* password;
        const char* mode;
        std::chrono::seconds at;
        int expect; // 1 stands for any granted login (> 0)
    };
    // Trace: alice logs in at 0 s and is still held at 10 s. A wrong password, an unknown user and
    // a reset with a wrong password are refused, and that last refusal leaves her session in place
    // at 14 s. The reset at 15 s returns 0 and frees the name, so 16 s logs in again. The attempt
    // at 75 s does not restart the idle time, because 76 s, a full 60 s after 16 s, is granted.
    // The modes "1" and "x" are refused.
    const Step steps[] = {
        {"alice", "secret", "0", 0s, 1},
        {"alice", "secret", "0", 10s, AccountHost::kAlreadyLoggedIn},
        {"alice", "wrong", "0", 11s, AccountHost::kRefused},
        {"mallory", "secret", "0", 12s, AccountHost::kRefused},
        {"alice", "wrong", "-9999", 13s, AccountHost::kRefused}, // a reset needs the password too
        {"alice", "secret", "0", 14s, AccountHost::kAlreadyLoggedIn},
        {"alice", "secret", "-9999", 15s, 0},
        {"alice", "secret", "0", 16s, 1},
        {"bob", "", "0", 17s, 1}, // an empty password is a password
        {"alice", "secret", "0", 16s + 59s, AccountHost::kAlreadyLoggedIn},
        {"alice", "secret", "0", 16s + 60s, 1}, // idle for the whole timeout
        {"alice", "secret", "1", 200s, AccountHost::kRefused},
        {"alice", "secret", "x", 200s, AccountHost::kRefused},
    };
    // Both accounts against a 60-second timeout; bob's password is the empty string.
    AccountHost host({{"alice", "secret"}, {"bob", ""}}, 60s);
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.user) + " " + s.mode + " at " + std::to_string(s.at.count()));
        // The time is passed in, so the test drives the clock itself.
        const int result = host.Handle(s.user, s.password, s.mode, t0 + s.at);
        if (s.expect == 1) {
            EXPECT_GT(result, 0);
        } else {
            EXPECT_EQ(result, s.expect);
        }
    }
}

// The text reads kind[=milliseconds]:pattern[:probability]. Without a probability it is 1, and a
// bare stall gets 60000 ms. Delay needs its milliseconds and drop refuses them. A probability of
// 1.5 is refused while 0 is accepted.
TEST(Faults, SpecsParseOrExplain) {
    struct Case {
        const char* text;
        bool ok;
        FaultKind kind;
        int ms;
        const char* pattern;
        double probability;
    };
    const Case cases[] = {
        {"delay=250:/webdata3/his/*", true, FaultKind::Delay, 250, "/webdata3/his/*", 1},
        {"stall:*.zip:0.5", true, FaultKind::Stall, 60000, "*.zip", 0.5},
        {"stall=1500:/webdata3/now/*", true, FaultKind::Stall, 1500, "/webdata3/now/*", 1},
        {"drop:/webdata3/min/*:1", true, FaultKind::Drop, 0, "/webdata3/min/*", 1},
        {"truncate:*", true, FaultKind::Truncate, 0, "*", 1},
        {"corrupt:/webdata3/grid/*.zip:0.25", true, FaultKind::Corrupt, 0, "/webdata3/grid/*.zip", 0.25},
        {"404:/softinfo/servers.txt", true, FaultKind::NotFound, 0, "/softinfo/servers.txt", 1},
        {"500:*:0", true, FaultKind::ServerError, 0, "*", 0},
        {"delay:/x", false, FaultKind::Delay, 0, "", 0},
        {"drop=5:/x", false, FaultKind::Drop, 0, "", 0},
        {"explode:/x", false, FaultKind::Delay, 0, "", 0},
        {"404", false, FaultKind::Delay, 0, "", 0},
        {"404:", false, FaultKind::Delay, 0, "", 0},
        {"404:/x:1.5", false, FaultKind::Delay, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto spec = ParseFault(c.text, error);
        // ASSERT stops the case before spec is dereferenced when it is absent.
        ASSERT_EQ(spec.has_value(), c.ok);
        if (!c.ok) {
            // Every refusal must come with an explanation in error.
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(spec->kind, c.kind);
        EXPECT_EQ(spec->milliseconds, c.ms);
        EXPECT_EQ(spec->pattern, c.pattern);
        EXPECT_DOUBLE_EQ(spec->probability, c.probability);
    }
}

TEST(Faults, PatternsAndProbabilitiesChooseTheRequests) {
    std::string error;
    // The three results are dereferenced unchecked; the texts are all valid.
    std::vector<FaultSpec> specs = {*ParseFault("404:/webdata3/now/*", error),
                                    *ParseFault("delay=20:*.zip", error),
                                    *ParseFault("corrupt:/webdata3/grid/*:0.5", error)};
    FaultPlan plan(specs, 1);
    EXPECT_EQ(plan.Pick("/webdata3/now/600000.dat").status, 404);
    // No spec matches a .min path under /webdata3/min, so Pick reports status 0.
    EXPECT_EQ(plan.Pick("/webdata3/min/600000.min").status, 0);
    // The delay pattern *.zip matches a path with several folders, so * spans slashes.
    EXPECT_EQ(plan.Pick("/webdata3/his/min/600000.zip").delayMs, 20) << "* crosses the slashes";
    int corrupted = 0;
    // corrupt adds up as 0 or 1 per pick, so with probability 0.5 about 500 of the 1000 picks are
    // expected.
    for (int i = 0; i < 1000; ++i) corrupted += plan.Pick("/webdata3/grid/grd_idx.zip").corrupt;
    EXPECT_GT(corrupted, 400);
    EXPECT_LT(corrupted, 600);
}

// A small market and a 1-second timeout are enough to serve one code table.
TEST(Faults, CorruptedZipNoLongerOpens) {
    const Market market({5, 20, 20240315});
    SessionClock clock(36000, 0);
    AccountHost accounts({{"demo", "demo"}}, std::chrono::seconds(1));
    QuoteService service(market, clock, accounts, 1);
    std::string zip = service.Get("/webdata3/sys/codetabl.zip", {}).body;
    // The body is first shown to open with one entry, so the empty result after CorruptBody comes
    // from the damage alone.
    ASSERT_EQ(EntryNames(zip).size(), 1u);
    CorruptBody(zip);
    EXPECT_TRUE(EntryNames(zip).empty());
}

} // namespace
} // namespace sorvik::quoted
