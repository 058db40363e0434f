// The portal's web pages: every address the client's menus open, what the pages show, the
// finance figures behind them, and addresses the portal does not know.
#include "AccountHost.h"
#include "Finance.h"
#include "Market.h"
#include "QuoteService.h"
#include "platform/GbkText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace sorvik::quoted {
namespace {

using Query = std::multimap<std::string, std::string>;

// Prints v with exactly `decimals` digits after the point, as the pages are expected to print
// figures: Fixed(3.14159, 2) gives "3.14" and Fixed(1234.5, 0) gives "1234" or "1235" by printf
// rounding. snprintf cuts off rather than overruns if the text is longer than the buffer.
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

class PortalTest : public ::testing::Test {
protected:
    // The market is built once per suite and shared by every test. The same settings appear in
    // ServerTest as seed, stock count and date. Each test gets its own clock, accounts and service
    // over it.
    static void SetUpTestSuite() { market_ = new Market({5, 400, 20240315}); }
    static void TearDownTestSuite() { delete market_; }

    Reply Get(const std::string& path, const Query& query = {}) { return service_.Get(path, query); }
    // Returns the index of the first stock with this kind and suspension state, or -1 if none
    // matches. Callers that index Stocks() with the result unchecked rely on the market holding
    // such a stock.
    static int RowOfKind(int kind, bool suspended = false) {
        const auto& stocks = market_->Stocks();
        for (std::size_t r = 0; r < stocks.size(); ++r)
            if (stocks[r].kind == kind && stocks[r].suspended == suspended) return static_cast<int>(r);
        return -1;
    }

    static Market* market_;
    // 10 * 3600 + 30 * 60 = 37800 seconds puts the clock at 10:30:00, which the commentary page
    // prints as "截至10:30".
    SessionClock clock_{10 * 3600 + 30 * 60, 0};
    // A single user "demo" with password "demo" and a 300-second session timeout.
    AccountHost accounts_{{{"demo", "demo"}}, std::chrono::seconds(300)};
    // Declared after clock_ and accounts_ because members are built in declaration order, so both
    // exist when the service is constructed from them.
    QuoteService service_{*market_, clock_, accounts_, 4321};
};
Market* PortalTest::market_ = nullptr;

TEST_F(PortalTest, EveryAddressOfTheClientsMenusAnswersWithAPage) {
    // The display code of the first kind-10 stock, passed as the code query of the per-stock
    // pages.
    const std::string stock = market_->Stocks()[RowOfKind(10)].display;
    struct Case {
        std::string path;
        Query query;
        const char* title;
    };
    // Each case names an address, its query and a title the page must contain. The type value
    // picks the page under show0.asp and show.asp.
    const Case cases[] = {
        {"/", {}, "Marvex资讯"},
        {"/fsweb/ForSoftware/show0.asp", {{"type", "1"}}, "即时解盘"},
        {"/fsweb/ForSoftware/show0.asp", {{"type", "2"}}, "大盘综述"},
        {"/fsweb/ForSoftware/show0.asp", {{"type", "3"}}, "市场传闻"},
        {"/fsweb/ForSoftware/show0.asp", {{"type", "4"}}, "黑马推荐"},
        {"/fsweb/ForSoftware/show0.asp", {{"type", "5"}}, "专家在线"},
        {"/forsoftware/show0.asp", {{"type", "4"}}, "个股点评"},
        {"/fsweb/ForSoftware/show.asp", {{"type", "1"}, {"code", stock}}, "个股点评"},
        {"/forsoftware/show.asp", {{"type", "2"}, {"code", stock}}, "财务报表"},
        {"/forsoftware/download.asp", {}, "软件升级"},
        // The portal is an ASP host: the case of a path does not matter.
        {"/FSWEB/FORSOFTWARE/SHOW0.ASP", {{"type", "2"}}, "大盘综述"},
    };
    // Every page must share one shape: status 200, UTF-8 in both the content type and the meta
    // tag, the doctype first, "</html>" plus a newline last, and no script element.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Reply r = Get(c.path, c.query);
        EXPECT_EQ(r.status, 200);
        EXPECT_STREQ(r.contentType, "text/html; charset=utf-8");
        EXPECT_TRUE(r.body.starts_with("<!DOCTYPE html>"));
        EXPECT_NE(r.body.find("<meta charset=\"utf-8\">"), std::string::npos);
        EXPECT_NE(r.body.find(c.title), std::string::npos);
        EXPECT_EQ(r.body.find("<script"), std::string::npos) << "plain HTML, no script";
        EXPECT_TRUE(r.body.ends_with("</html>\n"));
    }
}

TEST_F(PortalTest, UnknownAddressesAndCodesAnswerNotFoundWithoutEchoingMarkup) {
    struct Case {
        std::string path;
        Query query;
    };
    // The cases cover an unknown type, a missing type, a type the short path does not serve, two
    // codes the finance page refuses, a missing code, markup in the code and an unknown page.
    const Case cases[] = {
        {"/fsweb/ForSoftware/show0.asp", {{"type", "9"}}},
        {"/fsweb/ForSoftware/show0.asp", {}},
        {"/forsoftware/show0.asp", {{"type", "1"}}},
        {"/forsoftware/show.asp", {{"type", "2"}, {"code", "000000"}}},
        {"/forsoftware/show.asp", {{"type", "2"}, {"code", "999901"}}},
        {"/forsoftware/show.asp", {{"type", "2"}}},
        {"/fsweb/ForSoftware/show.asp", {{"type", "1"}, {"code", "<b>x</b>"}}},
        {"/forsoftware/other.asp", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Reply r = Get(c.path, c.query);
        EXPECT_EQ(r.status, 404);
        EXPECT_NE(r.body.find("未找到页面"), std::string::npos);
        // No raw "<b>" may appear in any answer, so markup sent as a code is never echoed as
        // markup.
        EXPECT_EQ(r.body.find("<b>"), std::string::npos);
    }
    // The markup code is still echoed, but HTML-escaped as "&lt;b&gt;".
    EXPECT_NE(Get("/fsweb/ForSoftware/show.asp", {{"type", "1"}, {"code", "<b>x</b>"}}).body.find("&lt;b&gt;x"),
              std::string::npos);
}

TEST_F(PortalTest, FinanceTableShowsTheReportsFigures) {
    const int row = RowOfKind(10);
    std::vector<FinanceReport> reports;
    // The reports are computed directly for the row the page shows, so the page can be checked
    // against every one of them.
    FinanceReports(*market_, row, reports);
    ASSERT_FALSE(reports.empty());
    const std::string page = Get("/forsoftware/show.asp", {{"type", "2"}, {"code", market_->Stocks()[row].display}}).body;
    for (const FinanceReport& r : reports) {
        SCOPED_TRACE(r.date);
        // Each report is labelled by its year, date / 10000, followed by 年报 if annual or 中报 if
        // not. For example, 20230630 gives "2023中报".
        EXPECT_NE(page.find(std::to_string(r.date / 10000) + (r.annual ? "年报" : "中报")), std::string::npos);
        // Figures sit in whole table cells: earnings per share to two decimals, net profit and
        // total assets rounded to whole units.
        EXPECT_NE(page.find("<td>" + Fixed(r.earningsPerShare, 2) + "</td>"), std::string::npos);
        EXPECT_NE(page.find("<td>" + Fixed(r.netProfit, 0) + "</td>"), std::string::npos);
        EXPECT_NE(page.find("<td>" + Fixed(r.totalAssets, 0) + "</td>"), std::string::npos);
    }
    // A kind-12 row answers 200 with a not-disclosed notice rather than a 404.
    const int fund = RowOfKind(12);
    ASSERT_GE(fund, 0);
    const Reply other = Get("/forsoftware/show.asp", {{"type", "2"}, {"code", market_->Stocks()[fund].display}});
    EXPECT_EQ(other.status, 200);
    EXPECT_NE(other.body.find("不披露"), std::string::npos);
}

TEST_F(PortalTest, FinanceReportsAddUpAndFollowTheCalendar) {
    std::vector<FinanceReport> reports;
    int companies = 0;
    for (int row = 0; row < static_cast<int>(market_->Stocks().size()); ++row) {
        const Stock& s = market_->Stocks()[row];
        FinanceReports(*market_, row, reports);
        // Reports are empty exactly when HasFinance is false or the stock listed after 20230630. A
        // later listing has no finished report period before the trade date.
        ASSERT_EQ(reports.empty(), !HasFinance(s) || s.listDate > 20230630) << s.display;
        // Counts the stocks that have at least one report.
        companies += !reports.empty();
        for (std::size_t i = 0; i < reports.size(); ++i) {
            const FinanceReport& r = reports[i];
            SCOPED_TRACE(s.display + " " + std::to_string(r.date));
            // Annual reports fall on 1231 and interim ones on 0630. For example, 20231231 % 10000
            // = 1231.
            EXPECT_EQ(r.date % 10000, r.annual ? 1231 : 630);
            // A report's date must be strictly after the listing date and strictly before the
            // trade date.
            EXPECT_GT(r.date, s.listDate);
            EXPECT_LT(r.date, market_->TradeDate());
            if (i > 0) {
                EXPECT_LT(r.date, reports[i - 1].date) << "newest first";
            }
            // The 0.006 tolerance allows for figures rounded to two decimals. Return on equity is
            // a percentage, hence the factor of 100.
            EXPECT_NEAR(r.earningsPerShare, r.netProfit / r.totalShares, 0.006);
            EXPECT_NEAR(r.returnOnEquity, r.netProfit * 100 / r.equity, 0.006);
            // These totals must match their parts exactly, with no rounding slack.
            EXPECT_DOUBLE_EQ(r.totalAssets, r.equity + r.currentLiabilities + r.longTermLiabilities);
            EXPECT_DOUBLE_EQ(r.totalProfit, r.netProfit + r.incomeTax);
            EXPECT_DOUBLE_EQ(r.totalShares, r.tradableShares + r.stateShares + r.legalPersonShares);
            // Tradable shares are the stock's count divided by 10000 and rounded. For example,
            // 1234567 becomes 123.
            EXPECT_DOUBLE_EQ(r.tradableShares, std::round(s.tradableShares / 10000));
            EXPECT_GT(r.assetsPerShare, 0);
        }
    }
    // Most of the 400 stocks must have reports, so the checks above are not passing on an almost
    // empty set.
    EXPECT_GT(companies, 300);
    // On 2024-03-15 the 2023 annual reports are not out yet: the newest is the 2023 interim one.
    FinanceReports(*market_, RowOfKind(10), reports);
    EXPECT_EQ(reports.front().date, 20230630);
}

TEST_F(PortalTest, MarketPagesShowTheSyntheticDayAtTheClock) {
    // The page must be built from this same frame at the fixed clock, so its figures can be
    // recomputed here.
    const auto frame = service_.CurrentFrame();
    int up = 0, down = 0;
    for (std::size_t r = 0; r < market_->Stocks().size(); ++r) {
        const Stock& s = market_->Stocks()[r];
        // Only kind 0 and kind 10 stocks that traded are counted. A stock whose last price equals
        // its previous close counts as neither up nor down.
        if ((s.kind != 0 && s.kind != 10) || !frame->stocks[r].traded) continue;
        up += frame->stocks[r].last > s.prevClose;
        down += frame->stocks[r].last < s.prevClose;
    }
    const std::string summary = Get("/fsweb/ForSoftware/show0.asp", {{"type", "2"}}).body;
    EXPECT_NE(summary.find("<td>" + Fixed(frame->indices[0].last, 2) + "</td>"), std::string::npos);
    // The breadth row opens with the up count, then the down count.
    EXPECT_NE(summary.find("<tr><td>" + std::to_string(up) + "</td><td>" + std::to_string(down) + "</td>"),
              std::string::npos);
    EXPECT_NE(summary.find("深成指数"), std::string::npos);
    const std::string commentary = Get("/fsweb/ForSoftware/show0.asp", {{"type", "1"}}).body;
    EXPECT_NE(commentary.find("截至10:30"), std::string::npos);
    EXPECT_NE(commentary.find(Fixed(frame->indices[0].last, 2) + "点"), std::string::npos);

    const int row = RowOfKind(10);
    const Stock& s = market_->Stocks()[row];
    const std::string comment = Get("/fsweb/ForSoftware/show.asp", {{"type", "1"}, {"code", s.display}}).body;
    EXPECT_NE(comment.find(GbkToUtf8(s.nameGbk) + "（" + s.display + "）个股点评"), std::string::npos);
    // Frame prices are in hundredths, so a last price of 1234 appears as "12.34".
    EXPECT_NE(comment.find("<td>" + Fixed(frame->stocks[row].last / 100.0, 2) + "</td>"), std::string::npos);
    EXPECT_NE(comment.find("均线"), std::string::npos);
    // Prefers a suspended kind-10 stock and falls back to kind 0. The check is skipped when the
    // market has neither.
    const int suspended = RowOfKind(10, true) >= 0 ? RowOfKind(10, true) : RowOfKind(0, true);
    if (suspended >= 0) {
        const std::string page =
            Get("/fsweb/ForSoftware/show.asp", {{"type", "1"}, {"code", market_->Stocks()[suspended].display}}).body;
        EXPECT_NE(page.find("今日停牌"), std::string::npos);
    }
    const std::string upgrade = Get("/forsoftware/download.asp").body;
    EXPECT_NE(upgrade.find("已是最新版本"), std::string::npos);
}

TEST_F(PortalTest, SameSeedAndClockGiveTheSamePages) {
    // A second market and service built from identical settings. Their pages must match byte for
    // byte, so the pages depend only on these inputs.
    const Market twin({5, 400, 20240315});
    QuoteService other(twin, clock_, accounts_, 4321);
    const std::string code = market_->Stocks()[RowOfKind(0)].display;
    const std::pair<std::string, Query> pages[] = {
        {"/", {}},
        {"/fsweb/ForSoftware/show0.asp", {{"type", "1"}}},
        {"/fsweb/ForSoftware/show0.asp", {{"type", "3"}}},
        {"/fsweb/ForSoftware/show0.asp", {{"type", "5"}}},
        {"/forsoftware/show.asp", {{"type", "2"}, {"code", code}}},
        {"/fsweb/ForSoftware/show.asp", {{"type", "1"}, {"code", code}}},
    };
    for (const auto& [path, query] : pages) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Get(path, query).body, other.Get(path, query).body);
    }
}

} // namespace
} // namespace sorvik::quoted
