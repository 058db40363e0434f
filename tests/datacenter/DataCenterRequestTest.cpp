// The URLs the data center asks for, seen by a loopback server: request operations, the grid cycle and
// the history decision.
#include "support/DataCenterFixture.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace sorvik {
namespace {

using namespace std::chrono_literals;
using test::ByteBuilder;
using test::DataCenterFixture;

// Builds n Shanghai rows with codes counting up from 600000 at a previous close of 10.0, then adds
// the Shenzhen share 1000001 at 8.0. The result always has n + 1 rows, so ManyStocks(999) gives
// the 1000 rows behind the seven grid pages.
std::vector<test::TableStock> ManyStocks(int n) {
    std::vector<test::TableStock> stocks;
    for (int i = 0; i < n; ++i) stocks.push_back({600000 + i, 10.0f});
    stocks.push_back({1000001, 8.0f});
    return stocks;
}

// Each test gets its own loopback server, so the recorded request list starts empty for every
// test.
class RequestTest : public ::testing::Test {
protected:
    test::LoopbackServer server;

    // The base URL must end in "/file/" because PathsOf cuts exactly that prefix off each recorded
    // path.
    void Connect(TDataCenter& dc) {
        dc.SetBaseUrl(server.Url("/file/")); // the route that records every path below it
        dc.SetOnline(true);
    }
    // The paths below the base URL asked for by the requests, in order: a final ranking
    // request marks the end, since the worker fetches one URL at a time in queue order.
    std::vector<std::string> PathsOf(TDataCenter& dc, const std::function<void()>& requests) {
        // Only requests recorded after this count belong to the call under test; earlier ones are
        // skipped.
        const std::size_t before = server.Requests().size();
        requests();
        dc.RequestRankings();
        std::vector<std::string> paths;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Polls every 2 ms for up to five seconds, until the newest recorded path is the rankings
        // archive.
        while (std::chrono::steady_clock::now() < deadline) {
            const auto seen = server.Requests();
            if (seen.size() > before && seen.back().path == "/file/grid/sortdata.zip") {
                // substr(6) drops the six characters of "/file/", so "/file/now/600000.dat"
                // becomes "now/600000.dat".
                for (std::size_t i = before; i < seen.size(); ++i) paths.push_back(seen[i].path.substr(6));
                break;
            }
            std::this_thread::sleep_for(2ms);
        }
        // On a timeout the failure is recorded, but the paths gathered so far are still returned
        // so the caller's comparison shows what did arrive.
        if (paths.empty() || paths.back() != "grid/sortdata.zip") {
            ADD_FAILURE() << "the closing request did not arrive last";
            return paths;
        }
        // Drops the closing rankings path, so a request that fetches nothing yields an empty
        // vector.
        paths.pop_back();
        return paths;
    }
};

// Codes above 1000000 are fetched by their last six digits, so 1399001 asks for min/399001.min.
// For the index codes 999901 and 1399001, deals and info ask for nothing, while the snapshot and
// the minutes are still fetched.
TEST_F(RequestTest, RequestOperationsAskForTheirUrls) {
    DataCenterFixture f(ManyStocks(1), 20240315);
    TDataCenter& dc = *f.center;
    Connect(dc);
    struct Case {
        std::function<void()> request;
        std::vector<std::string> paths;
    } cases[] = {
        {[&] { dc.RequestNow(600000); }, {"now/600000.dat"}},
        {[&] { dc.RequestNow(999901); }, {"now/999901.dat"}},
        {[&] { dc.RequestMinutes(1399001); }, {"min/399001.min"}},
        {[&] { dc.RequestMinutes(1000001); }, {"min/000001.min"}},
        {[&] { dc.RequestDeals(1000001); }, {"deal/000001.dat"}},
        {[&] { dc.RequestDeals(999901); }, {}},
        {[&] { dc.RequestInfo(600000); }, {"info/600000.zip"}},
        {[&] { dc.RequestInfo(1399001); }, {}},
    };
    for (const Case& c : cases) {
        // The streamed text names the expected first path, or "nothing", so a failing case can be
        // told apart.
        EXPECT_EQ(PathsOf(dc, c.request), c.paths) << (c.paths.empty() ? "nothing" : c.paths[0]);
    }
    // Offline nothing is fetched.
    EXPECT_TRUE(PathsOf(dc, [&] {
                    // The request is made while offline. Going back online before PathsOf sends
                    // its closing request lets that marker be fetched, so the empty result comes
                    // only from the offline request.
                    dc.SetOnline(false);
                    dc.RequestNow(600000);
                    dc.SetOnline(true);
                }).empty());
}

TEST_F(RequestTest, GridCycleCoversEveryPageOnce) {
    DataCenterFixture f(ManyStocks(999), 20240315); // 1000 stocks: pages 0..6
    TDataCenter& dc = *f.center;
    Connect(dc);
    EXPECT_EQ(PathsOf(dc,
                      [&] {
                          // Eight calls cover the index grid and pages 0 to 6 in that order, each
                          // fetched exactly once.
                          for (int i = 0; i < 8; ++i) dc.RequestGridPage();
                      }),
              (std::vector<std::string>{"grid/grd_idx.zip", "grid/grddata0.zip", "grid/grddata1.zip",
                                        "grid/grddata2.zip", "grid/grddata3.zip", "grid/grddata4.zip",
                                        "grid/grddata5.zip", "grid/grddata6.zip"}));
    // After the last page the cycle starts again.
    EXPECT_EQ(PathsOf(dc, [&] { dc.RequestGridPage(); }), (std::vector<std::string>{"grid/grd_idx.zip"}));
    // Tab 2 makes the next request fetch page 4, as the expected path shows; the request is not
    // answered from the index grid.
    dc.SetGridPage(2);
    EXPECT_EQ(PathsOf(dc, [&] { dc.RequestGridPage(); }), (std::vector<std::string>{"grid/grddata4.zip"}));
}

// Day file of 600000 (20-byte records: stamp, o/h/l/c u16, amount, volume): a first record carrying the
// marker, then the last stored day.
std::string DayFile(int32_t firstStamp, int32_t lastDate) {
    // Forty bytes, two 20-byte records. Every price is 1000 so that only the two stamps differ
    // between cases.
    ByteBuilder b(40);
    b.I32(0, firstStamp).U16(4, 1000).U16(6, 1000).U16(8, 1000).U16(10, 1000);
    b.I32(20, lastDate).U16(24, 1000).U16(26, 1000).U16(28, 1000).U16(30, 1000);
    return b.Str();
}

TEST_F(RequestTest, DayHistoryAsksForWhatIsMissing) {
    struct Case {
        const char* what;
        int32_t tradeDate;
        std::string file; // empty: no day file
        std::vector<std::string> paths;
    } cases[] = {
        {"no history", 20240315, "", {"his/600000.zip"}},
        {"up to the previous day, earlier years open",
         20240315,
         DayFile(20010102, 20240314),
         {"his/600000_2001.zip"}},
        {"up to the previous day, complete", 20240315, DayFile(120010102, 20240314), {}},
        {"Friday before a Monday", 20240318, DayFile(20010102, 20240315), {"his/600000_2001.zip"}},
        {"15 weekdays missing", 20240315, DayFile(20010102, 20240223), {"his/600000_20.day"}},
        {"19 weekdays missing", 20240315, DayFile(20010102, 20240216), {"his/600000_20.day"}},
        {"20 weekdays missing", 20240315, DayFile(20010102, 20240215), {"his/600000.zip"}},
        {"25 weekdays missing", 20240315, DayFile(20010102, 20240209), {"his/600000.zip"}},
    };
    // The cases with first stamps 20010102 and 120010102 differ only in whether the earlier-year
    // archive is still asked for. Between the last dates 20240216 and 20240215 the request changes
    // from the 20-day file to the whole archive. A Friday before a Monday trade date counts as up
    // to the previous day.
    for (const Case& c : cases) {
        // A new fixture per case gives each case its own directory and trade date, so no case sees
        // another's day file.
        DataCenterFixture f(ManyStocks(1), c.tradeDate);
        if (!c.file.empty()) f.dir.Write("data/his/600000.day", c.file);
        Connect(*f.center);
        bool asked = false;
        EXPECT_EQ(PathsOf(*f.center,
                          [&] {
                              // Period 2 is checked through the fetched paths and the return
                              // value. Period 0 must return false; since the expected paths are
                              // the same in either case, it also fetches nothing.
                              asked = f.center->RequestHistory(600000, 2);
                              EXPECT_FALSE(f.center->RequestHistory(600000, 0));
                          }),
                  c.paths)
            << c.what;
        EXPECT_EQ(asked, !c.paths.empty()) << c.what; // says whether anything had to be asked
    }
}

TEST_F(RequestTest, FiveMinuteHistoryAsksUnlessItReachesThePreviousDay) {
    // Five-minute records: 20 bytes for stocks, 28 for indices; stamp MMDDHHMM. Trade date 2024-03-15.
    struct Case {
        const char* what;
        int32_t code;
        int32_t lastStamp; // 0: no file
        std::vector<std::string> paths;
    } cases[] = {
        {"stock without file", 600000, 0, {"his/min/600000.zip"}},
        {"stock up to the previous day", 600000, 3141500, {}},
        {"stock later than the previous day", 600000, 3151000, {}},
        {"stock two days behind", 600000, 3131500, {"his/min/600000.zip"}},
        {"index up to the previous day", 999901, 3141500, {}},
        {"index later than the previous day", 999901, 3151000, {"his/min/999901.zip"}},
    };
    for (const Case& c : cases) {
        DataCenterFixture f(ManyStocks(1), 20240315);
        // The record size is chosen by kind (28 bytes for an index, 20 for a stock), so the file
        // holds exactly one whole record whose stamp is the last one.
        const std::size_t size = IsIndexCode(c.code) ? 28 : 20;
        if (c.lastStamp != 0) {
            ByteBuilder b(size);
            b.I32(0, c.lastStamp);
            f.dir.Write("data/his/min/" + DisplayCode(c.code) + ".dat", b.Str());
        }
        Connect(*f.center);
        bool asked = false;
        // An index stamp later than the previous day still triggers a fetch, while a stock with
        // the same stamp does not.
        EXPECT_EQ(PathsOf(*f.center, [&] { asked = f.center->RequestHistory(c.code, 5); }), c.paths)
            << c.what;
        EXPECT_EQ(asked, !c.paths.empty()) << c.what;
    }
}

} // namespace
} // namespace sorvik
