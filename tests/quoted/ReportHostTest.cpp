// The report host under "/Tarvo/": the file list, the encrypted archives and the report tables in them.
#include "AccountHost.h"
#include "Market.h"
#include "QuoteService.h"
#include "market/RtfReader.h"
#include "platform/GbkText.h"
#include "platform/ZipReader.h"
#include "reports/ReportFileList.h"
#include "reports/ReportTable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <span>

namespace sorvik::quoted {
namespace {

using Query = std::multimap<std::string, std::string>;

class ReportHostTest : public ::testing::Test {
protected:
    // A smaller market than the portal suite uses, shared by every test and rebuilt per suite.
    static void SetUpTestSuite() { market_ = new Market({5, 200, 20240315}); }
    static void TearDownTestSuite() { delete market_; }

    Reply Get(const std::string& path) { return service_.Get(path, {}); }
    std::vector<std::string> List() {
        const Reply r = Get("/Tarvo/FileList.txt");
        EXPECT_EQ(r.status, 200);
        // If the list cannot be parsed, the result is an empty vector, so the size checks fail
        // instead of reading a missing value.
        return TReportFileList::Parse(r.body).value_or(std::vector<std::string>{});
    }
    // The one entry of an archive of the host, extracted with the password; empty when that fails.
    static std::string Entry(const std::string& zip, const char* name, const std::string& password) {
        TZipReader reader;
        const auto* bytes = reinterpret_cast<const uint8_t*>(zip.data());
        // A wrong or empty password makes Open fail, and the empty result is what the password
        // tests look for.
        if (!reader.Open(std::span(bytes, zip.size()), password)) return {};
        // Each archive must hold exactly one entry, with the expected name.
        EXPECT_EQ(reader.EntryNames(), std::vector<std::string>{name});
        std::vector<uint8_t> out;
        // Extraction is capped at 16u << 20 = 16777216 bytes.
        if (!reader.Extract(name, out, 16u << 20)) return {};
        return {out.begin(), out.end()};
    }
    // The rows of the table shipped in ExpertReport.zip, opened as the client's table.
    std::vector<TReportRow> TableRows() {
        // Writes the shipped table where the client keeps its own table, then opens it the same
        // way. No set-aside path may result.
        std::ofstream(dir_.File(TReportTable::kTableFile), std::ios::binary)
            << Entry(Get("/Tarvo/ExpertReport.zip").body, "ExpertReport.dat", "60817");
        TReportTable local(dir_.Path().string());
        EXPECT_TRUE(local.Open());
        EXPECT_TRUE(local.SetAsidePath().empty());
        return local.Rows();
    }
    // The rows of a day archive, imported into an empty client table.
    std::vector<TReportRow> DayRows(const std::string& day) {
        // The day archive holds only NewTable.dat. CreateDatabase first makes the empty table file
        // that Open and ImportDay then work on.
        std::ofstream(dir_.File(TReportTable::kNewTableFile), std::ios::binary)
            << Entry(Get("/Tarvo/" + day + ".zip").body, "NewTable.dat", "60817");
        EXPECT_TRUE(TReportTable::CreateDatabase(dir_.File(TReportTable::kTableFile), "ExpertReport"));
        TReportTable local(dir_.Path().string());
        EXPECT_TRUE(local.Open());
        EXPECT_TRUE(local.ImportDay(dir_.File(TReportTable::kNewTableFile), day));
        return local.Rows();
    }

    static Market* market_;
    test::TempDir dir_;
    // 10 * 3600 = 36000 seconds, so the clock reads 10:00:00 on the trade date.
    SessionClock clock_{10 * 3600, 0};
    AccountHost accounts_{{{"demo", "demo"}}, std::chrono::seconds(300)};
    QuoteService service_{*market_, clock_, accounts_, 4321};
};
Market* ReportHostTest::market_ = nullptr;

TEST_F(ReportHostTest, FileListNamesTheRecentTradingDaysAndTheNewestReport) {
    const std::vector<std::string> list = List();
    // The list holds kListedDays day archives and, as its last line, the newest report id.
    ASSERT_EQ(list.size(), ReportHost::kListedDays + 1u);
    // The newest report is the closing review of the last finished day.
    EXPECT_EQ(list.back(), "20240314150500");
    // The listed days end on 20240314, the day before the trade date 20240315.
    EXPECT_EQ(list[list.size() - 2], "20240314.zip");
    EXPECT_EQ(list.front(), "20240301.zip");
    // The bound i + 2 < size compares only the day archives, leaving out the report id on the last
    // line.
    for (std::size_t i = 0; i + 2 < list.size(); ++i) EXPECT_LT(list[i], list[i + 1]);
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        // Each day name is 8 date digits plus ".zip", 12 characters in all.
        EXPECT_EQ(list[i].size(), 12u) << list[i];
        EXPECT_NE(list[i], "20240309.zip") << "a Saturday";
    }
    EXPECT_EQ(Get("/tarvo/filelist.txt").body, Get("/Tarvo/FileList.txt").body)
        << "the ASP host ignores case";
}

TEST_F(ReportHostTest, ArchivesOpenOnlyWithTheArchivePassword) {
    const struct {
        std::string path;
        const char* entry;
    } cases[] = {
        {"/Tarvo/intro.zip", "intro.txt"},
        {"/Tarvo/ExpertReport.zip", "ExpertReport.dat"},
        {"/Tarvo/20240314.zip", "NewTable.dat"},
        {"/Tarvo/" + List().front(), "NewTable.dat"},
    };
    for (const auto& c : cases) {
        const Reply r = Get(c.path);
        ASSERT_EQ(r.status, 200) << c.path;
        EXPECT_STREQ(r.contentType, "application/zip");
        // The archive must open with its password and with neither an empty nor a one-off wrong
        // one.
        EXPECT_FALSE(Entry(r.body, c.entry, "60817").empty()) << c.path;
        EXPECT_TRUE(Entry(r.body, c.entry, "").empty()) << c.path;
        EXPECT_TRUE(Entry(r.body, c.entry, "60818").empty()) << c.path;
    }
    // The intro text is GBK, so it is converted to UTF-8 before searching.
    EXPECT_NE(GbkToUtf8(Entry(Get("/Tarvo/intro.zip").body, "intro.txt", "60817")).find("Tarvo专家"),
              std::string::npos);
}

TEST_F(ReportHostTest, DayArchiveHoldsTheDaysReportsAsReadableRichText) {
    const std::vector<TReportRow> rows = DayRows("20240314");
    // Five rows: a month node, a day node under it, and the day's three reports.
    ASSERT_EQ(rows.size(), 5u);
    // The month id is "202403" followed by eight 9s and is a root, with parent "-1". The day id is
    // the date followed by six 9s, under the month.
    EXPECT_EQ(rows[0].id, "20240399999999");
    EXPECT_EQ(rows[0].parentId, "-1");
    EXPECT_EQ(rows[1].id, "20240314999999");
    EXPECT_EQ(rows[1].parentId, "20240399999999");
    EXPECT_TRUE(rows[1].content.empty());
    const char* titles[] = {"收盘点评", "午间评述", "早盘提示"};
    // Report ids are the date plus the report time, listed newest first: 15:05, 11:35, 09:25.
    const char* ids[] = {"20240314150500", "20240314113500", "20240314092500"};
    for (int i = 0; i < 3; ++i) {
        const TReportRow& r = rows[2 + i];
        EXPECT_EQ(r.id, ids[i]);
        EXPECT_EQ(r.parentId, "20240314999999");
        EXPECT_EQ(GbkToUtf8(r.title), titles[i]);
        // The title is compared in GBK bytes, at most 20 of them.
        EXPECT_LE(r.title.size(), 20u);
        EXPECT_FALSE(r.read);
        const std::string_view bytes(reinterpret_cast<const char*>(r.content.data()), r.content.size());
        ASSERT_TRUE(TRtfReader::IsRtf(bytes)) << r.id;
        std::string text;
        // Joins the text of all RTF runs so the header, the index name and the line count can be
        // checked on plain text.
        for (const TRtfRun& run : TRtfReader::Read(bytes)) text += run.Text;
        EXPECT_NE(text.find(std::string("Tarvo专家 ") + titles[i] + "  2024年03月14日"), std::string::npos)
            << text;
        EXPECT_NE(text.find("上证指数"), std::string::npos) << text;
        EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 3) << text;
    }
}

TEST_F(ReportHostTest, TableArchiveStopsSomeDaysBeforeTheNewestReport) {
    const std::vector<std::string> list = List();
    const std::vector<TReportRow> rows = TableRows();
    ASSERT_FALSE(rows.empty());
    std::set<std::string> days, months;
    for (const TReportRow& r : rows) {
        if (r.parentId == "-1") {
            EXPECT_TRUE(months.insert(r.id).second) << "one node per month: " << r.id;
        }
        // Month ids also end in 999999, so roots are excluded. Each day id is turned into its
        // archive name, as in "20240314999999" to "20240314.zip".
        if (r.id.ends_with("999999") && r.parentId != "-1") days.insert(r.id.substr(0, 8) + ".zip");
    }
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        EXPECT_EQ(days.contains(list[i]), i < ReportHost::kTableLag) << list[i];
    // More than kTableLag days are in the table, so it also holds days older than the listed ones.
    EXPECT_GT(days.size(), static_cast<std::size_t>(ReportHost::kTableLag));
    EXPECT_GE(months.size(), 1u);
}

TEST_F(ReportHostTest, NamesTheHostDoesNotOfferAreNotFound) {
    // The directory itself, the unfinished trade day, a date outside the list, a parent-directory
    // path, a subdirectory and a bare table file.
    for (const char* path : {"/Tarvo/", "/Tarvo/20240315.zip", "/Tarvo/20230102.zip", "/Tarvo/../servers.txt",
                             "/Tarvo/sub/FileList.txt", "/Tarvo/NewTable.dat"})
        EXPECT_EQ(Get(path).status, 404) << path;
}

TEST_F(ReportHostTest, ArchivePasswordIsASetting) {
    // The extra constructor argument replaces the archive password, and the old one then fails.
    QuoteService other(*market_, clock_, accounts_, 4321, "other-pw");
    const std::string zip = other.Get("/Tarvo/intro.zip", {}).body;
    EXPECT_FALSE(Entry(zip, "intro.txt", "other-pw").empty());
    EXPECT_TRUE(Entry(zip, "intro.txt", "60817").empty());
}

} // namespace
} // namespace sorvik::quoted
