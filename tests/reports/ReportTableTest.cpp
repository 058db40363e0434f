/*
 * Tests the report table over SQLite files in a temporary folder, along with the report file list
 * that compares against it. The fixture binds one TReportTable to the folder. Tests write day
 * tables through CreateDatabase and raw SQL on their own connection, then import them, check the
 * rows, titles, read flags and content, and reopen after damaging the file. A damaged table is
 * expected to be set aside under a new name and rebuilt, and the file list tests cover parsing,
 * what is left to download and progress counts.
 */
#include "reports/ReportTable.h"
#include "reports/ReportFileList.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

namespace sorvik {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Fields in the column order of the INSERT that AddRows builds.
struct Row {
    std::string id, parent, title, content;
    int read = 0;
};

// Runs SQL on a database file through its own connection, as the host's tools would.
void ExecRaw(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // sqlite3_open creates a missing file, which DatabaseWithoutTheTableIsSetAside relies on. An
    // ASSERT failure only leaves this helper, not the test.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // sqlite3_free accepts the null left when no error occurred.
    sqlite3_free(error);
    sqlite3_close(db);
}

void AddRows(const std::string& path, const char* table, const std::vector<Row>& rows) {
    for (const Row& r : rows)
        ExecRaw(path, std::string("INSERT INTO ") + table + " VALUES ('" + r.id + "', '" + r.parent + "', '" +
                          r.title + "', '" + r.content + "', " + std::to_string(r.read) + ")");
}

// The rows the host ships for one day: its month node, its day node and two reports.
std::vector<Row> DayRows(const std::string& day, const std::string& title = "早盘综述") {
    // For "20040105": month node "200401" + "99999999" = "20040199999999" under "-1", and day node
    // "20040105999999" under the month.
    const std::string month = day.substr(0, 6) + "99999999";
    const std::string node = day + "999999";
    return {{month, "-1", "", ""},
            {node, month, "", ""},
            {day + "093000", node, title, "{\\rtf1 a}"},
            {day + "150500", node, "收盘点评", "{\\rtf1 b}"}};
}

class ReportTableTest : public testing::Test {
protected:
    // table_ is declared after dir_ and built from Folder(), so dir_ must already exist when it is
    // initialized.
    std::string Folder() const { return dir_.Path().string(); }
    std::string TablePath() const { return dir_.File(TReportTable::kTableFile); }
    std::string NewTablePath() const { return dir_.File(TReportTable::kNewTableFile); }
    void WriteDay(const std::vector<Row>& rows) {
        // Each day starts from a new file rather than adding to the last one's rows.
        fs::remove(NewTablePath());
        ASSERT_TRUE(TReportTable::CreateDatabase(NewTablePath(), "NewTable"));
        AddRows(NewTablePath(), "NewTable", rows);
    }
    void OpenEmpty() {
        // Open only works on an existing file, as NoFileOpensNothing shows, so the table is
        // created first.
        ASSERT_TRUE(TReportTable::CreateDatabase(TablePath(), "ExpertReport"));
        ASSERT_TRUE(table_.Open());
    }
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const TReportRow& r : table_.Rows()) ids.push_back(r.id);
        return ids;
    }

    TempDir dir_;
    TReportTable table_{Folder()};
};

// Fourteen characters: ...999999 gives a day title, ...99999999 a month title and any other id
// hh:mm:ss. A wrong length or a non-digit gives "".
TEST(ReportDateTimeTitle, CutFromTheId) {
    const struct {
        const char* id;
        const char* title;
    } cases[] = {
        {"20040105999999", "01月05日"},
        {"20040199999999", "2004年01月"},
        {"20040105093000", "09:30:00"},
        {"20041231235959", "23:59:59"},
        {"-1", ""},
        {"2004010509300", ""},
        {"2004010509300x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TReportTable::DateTimeTitle(c.id), c.title) << c.id;
}

TEST_F(ReportTableTest, NoFileOpensNothing) {
    EXPECT_FALSE(table_.Open());
    EXPECT_FALSE(fs::exists(TablePath()));
}

TEST_F(ReportTableTest, KeyIsUniqueAndDescending) {
    OpenEmpty();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(TablePath().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(
            db,
            "SELECT ii.name, ii.desc, il.\"unique\", il.origin FROM pragma_index_list('ExpertReport') il,"
            " pragma_index_xinfo(il.name) ii WHERE ii.key = 1",
            -1, &s, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ID");
    EXPECT_EQ(sqlite3_column_int(s, 1), 1);
    EXPECT_EQ(sqlite3_column_int(s, 2), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)), "pk");
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    // The second insert of the same ID fails on the constraint.
    EXPECT_EQ(sqlite3_exec(db,
                           "INSERT INTO ExpertReport VALUES ('20040105093000', 'p', '', '', 0);"
                           "INSERT INTO ExpertReport VALUES ('20040105093000', 'q', '', '', 0)",
                           nullptr, nullptr, nullptr),
              SQLITE_CONSTRAINT);
    sqlite3_close(db);
}

TEST_F(ReportTableTest, ImportAddsTheDayAndReplacesItsReports) {
    OpenEmpty();
    WriteDay(DayRows("20040105"));
    ASSERT_TRUE(table_.ImportDay(NewTablePath(), "20040105"));
    WriteDay(DayRows("20040106"));
    ASSERT_TRUE(table_.ImportDay(NewTablePath(), "20040106"));
    // Descending ids put the month node first, since 99999999 sorts above any day, and each day
    // node above its reports.
    EXPECT_EQ(Ids(), (std::vector<std::string>{"20040199999999", "20040106999999", "20040106150500",
                                               "20040106093000", "20040105999999", "20040105150500",
                                               "20040105093000"}));
    EXPECT_EQ(TReportTable::DateTimeTitle(table_.Rows()[0].id), "2004年01月");
    // MarkRead is true only for an id that exists.
    EXPECT_TRUE(table_.MarkRead("20040105093000"));
    EXPECT_FALSE(table_.MarkRead("20040105093001"));
    // The tree's rows: the same order without the text, which is read one report at a time.
    const std::vector<TReportNode> nodes = table_.Nodes();
    ASSERT_EQ(nodes.size(), 7u);
    EXPECT_EQ(nodes[2].id, "20040106150500");
    EXPECT_EQ(nodes[2].parentId, "20040106999999");
    EXPECT_EQ(nodes[2].title, "收盘点评");
    EXPECT_FALSE(nodes[2].read);
    EXPECT_TRUE(nodes[6].read);
    const std::vector<uint8_t> text = table_.Content("20040106093000");
    EXPECT_EQ(std::string(text.begin(), text.end()), "{\\rtf1 a}");
    // Node rows and unknown ids both return empty content.
    EXPECT_TRUE(table_.Content("20040106999999").empty());
    EXPECT_TRUE(table_.Content("20040107093000").empty());

    // The host reissues the 5th with one report rewritten and one withdrawn; the 6th stays as it was.
    std::vector<Row> again = DayRows("20040105", "早盘综述（更正）");
    // Dropping the 150500 report shows an import replaces all of a day's rows. The report marked
    // read earlier comes back with the new title and unread.
    again.pop_back();
    WriteDay(again);
    ASSERT_TRUE(table_.ImportDay(NewTablePath(), "20040105"));
    const std::vector<TReportRow> rows = table_.Rows();
    EXPECT_EQ(Ids(), (std::vector<std::string>{"20040199999999", "20040106999999", "20040106150500",
                                               "20040106093000", "20040105999999", "20040105093000"}));
    EXPECT_EQ(rows.back().title, "早盘综述（更正）");
    EXPECT_EQ(std::string(rows.back().content.begin(), rows.back().content.end()), "{\\rtf1 a}");
    EXPECT_FALSE(rows.back().read);
    // One archive name per day held, newest first.
    EXPECT_EQ(table_.DayFilesPresent(), (std::vector<std::string>{"20040106.zip", "20040105.zip"}));
}

// Each refusal, whether a bad day string, a missing file, a database with another table or
// garbage, must leave the rows exactly as before.
TEST_F(ReportTableTest, ImportRefusesWhatIsNoDayTable) {
    OpenEmpty();
    WriteDay(DayRows("20040105"));
    ASSERT_TRUE(table_.ImportDay(NewTablePath(), "20040105"));
    const std::vector<std::string> before = Ids();

    const std::string other = dir_.File("Other.dat");
    ASSERT_TRUE(TReportTable::CreateDatabase(other, "ExpertReport"));
    dir_.Write("Garbage.dat", std::string(4096, 'x'));
    const struct {
        std::string path;
        const char* day;
    } cases[] = {
        {NewTablePath(), "2004010"}, {NewTablePath(), "2004o105"},
        {NewTablePath(), "'; DROP"}, {dir_.File("Missing.dat"), "20040105"},
        {other, "20040105"},         {dir_.File("Garbage.dat"), "20040105"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(table_.ImportDay(c.path, c.day)) << c.path << " " << c.day;
        EXPECT_EQ(Ids(), before);
    }
    // A failed import leaves the table usable for the next one.
    WriteDay(DayRows("20040106"));
    EXPECT_TRUE(table_.ImportDay(NewTablePath(), "20040106"));
}

TEST_F(ReportTableTest, DamagedTableIsSetAsideAndRebuilt) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not a database", std::string(8192, '\x5a')},
        {"truncated header", std::string("SQLite format 3\0", 16) + std::string(84, '\0')},
    };
    for (const auto& c : cases) {
        // The folder is emptied so each case sets aside only its own file.
        for (const auto& e : fs::directory_iterator(dir_.Path())) fs::remove(e.path());
        dir_.Write(TReportTable::kTableFile, c.bytes);
        TReportTable table(Folder());
        ASSERT_TRUE(table.Open()) << c.what;
        EXPECT_TRUE(table.IsEmpty());
        // Open succeeds with an empty table and reports where the damaged file went.
        ASSERT_FALSE(table.SetAsidePath().empty()) << c.what;
        EXPECT_TRUE(
            fs::path(table.SetAsidePath()).filename().string().starts_with("ExpertReport.dat.damaged-"));
        std::string kept(c.bytes.size(), '\0');
        std::FILE* f = std::fopen(table.SetAsidePath().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::fread(kept.data(), 1, kept.size(), f), kept.size());
        std::fclose(f);
        EXPECT_EQ(kept, c.bytes) << "the damaged file is kept as it was";
        WriteDay(DayRows("20040105"));
        // The rebuilt table accepts imports.
        EXPECT_TRUE(table.ImportDay(NewTablePath(), "20040105"));
    }
}

TEST_F(ReportTableTest, RebuildKeepsTheRowsBeforeTheDamage) {
    OpenEmpty();
    // Closed so the rows and the damage are written behind the table's back.
    table_.Close();
    std::string sql = "BEGIN;";
    for (int i = 0; i < 60; ++i) {
        char id[15];
        // Ids are "200401051" plus five digits, e.g. i = 7 gives "20040105100007"; 15 chars leave
        // room for the terminator.
        std::snprintf(id, sizeof id, "200401051%05d", i);
        sql += std::string("INSERT INTO ExpertReport VALUES ('") + id +
               "', '20040105999999', 't', zeroblob(300), 1);";
    }
    ExecRaw(TablePath(), sql + "COMMIT");
    // A page in the middle of the reports is overwritten: the pages before and after it still read.
    const auto size = fs::file_size(TablePath());
    // At least 8 pages of the 4096-byte size the overwrite assumes.
    ASSERT_GE(size, 8 * 4096u);
    {
        std::FILE* f = std::fopen(TablePath().c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        // Overwrites the middle page: for 40960 bytes, 10 pages, the page at 5 * 4096 = 20480.
        std::fseek(f, static_cast<long>(size / 4096 / 2 * 4096), SEEK_SET);
        const std::string junk(4096, '\xff');
        std::fwrite(junk.data(), 1, junk.size(), f);
        std::fclose(f);
    }
    ASSERT_TRUE(table_.Open());
    EXPECT_FALSE(table_.SetAsidePath().empty());
    const std::vector<TReportRow> rows = table_.Rows();
    // Rows on either side of the bad page survive, but not all 60.
    EXPECT_GT(rows.size(), 5u);
    EXPECT_LT(rows.size(), 60u);
    // Each kept row keeps its full 300-byte content and its read flag.
    for (const TReportRow& r : rows) {
        EXPECT_EQ(r.content.size(), 300u) << r.id;
        EXPECT_TRUE(r.read) << r.id;
    }
}

TEST_F(ReportTableTest, DatabaseWithoutTheTableIsSetAside) {
    ExecRaw(TablePath(), "CREATE TABLE Other (x)");
    ASSERT_TRUE(table_.Open());
    EXPECT_FALSE(table_.SetAsidePath().empty());
    EXPECT_TRUE(fs::exists(table_.SetAsidePath()));
    EXPECT_TRUE(table_.IsEmpty());
}

TEST_F(ReportTableTest, HealthyTableOpensAsItIs) {
    OpenEmpty();
    WriteDay(DayRows("20040105"));
    ASSERT_TRUE(table_.ImportDay(NewTablePath(), "20040105"));
    table_.Close();
    TReportTable again(Folder());
    ASSERT_TRUE(again.Open());
    // An intact table is used in place, with no set-aside file.
    EXPECT_TRUE(again.SetAsidePath().empty());
    EXPECT_EQ(again.Rows().size(), 4u);
}

// Lines split on CRLF or LF and blank lines are dropped. The last line must be a 14-character id,
// and a list with no id, or any name holding a slash, a backslash or "..", is refused.
TEST(ReportFileListParse, LinesAndRefusals) {
    const struct {
        const char* text;
        std::vector<std::string> lines; // empty: refused
    } cases[] = {
        {"20040105.zip\r\n20040106.zip\r\n20040106150500\r\n",
         {"20040105.zip", "20040106.zip", "20040106150500"}},
        {"20040105.zip\n\n20040105150500", {"20040105.zip", "20040105150500"}},
        {"20040105150500\r\n", {"20040105150500"}},
        {"", {}},
        {"\r\n\r\n", {}},
        {"20040105.zip\r\n", {}},
        {"20040105.zip\r\n2004010515050\r\n", {}},
        {"../20040105.zip\r\n20040105150500\r\n", {}},
        {"sub/20040105.zip\r\n20040105150500\r\n", {}},
        {"sub\\20040105.zip\r\n20040105150500\r\n", {}},
        {"/tmp/20040105.zip\r\n20040105150500\r\n", {}},
        {"..\r\n20040105150500\r\n", {}},
    };
    for (const auto& c : cases) {
        const auto lines = TReportFileList::Parse(c.text);
        if (c.lines.empty())
            EXPECT_FALSE(lines) << c.text;
        else
            EXPECT_EQ(lines.value_or(std::vector<std::string>{}), c.lines) << c.text;
    }
}

TEST_F(ReportTableTest, DownloadListLeavesOutWhatTheTableHas) {
    const std::vector<std::string> server = {"20040105.zip", "20040106.zip", "20040107.zip", "20040108.zip",
                                             "20040108150500"};
    OpenEmpty();
    // With nothing held, the whole list is returned, its final id included.
    EXPECT_EQ(TReportFileList::ToDownload(server, table_), server) << "an empty table takes the whole list";

    WriteDay(DayRows("20040105"));
    ASSERT_TRUE(table_.ImportDay(NewTablePath(), "20040105"));
    WriteDay(DayRows("20040107"));
    ASSERT_TRUE(table_.ImportDay(NewTablePath(), "20040107"));
    // Days 5 and 7 are dropped, and the final id stays while its report is missing.
    EXPECT_EQ(TReportFileList::ToDownload(server, table_),
              (std::vector<std::string>{"20040106.zip", "20040108.zip", "20040108150500"}));

    WriteDay(DayRows("20040108"));
    ASSERT_TRUE(table_.ImportDay(NewTablePath(), "20040108"));
    // Once the final id's report is held, nothing is left to fetch.
    EXPECT_TRUE(TReportFileList::ToDownload(server, table_).empty()) << "the newest report is in the table";

    const std::vector<std::string> onlyHeld = {"20040105.zip", "20040107.zip", "20040109093000"};
    // The held days fall out, and a list reduced to its final line yields nothing.
    EXPECT_TRUE(TReportFileList::ToDownload(onlyHeld, table_).empty()) << "only the last line would remain";
}

TEST_F(ReportTableTest, ProgressOverFiveLinesAfterTwoImports) {
    OpenEmpty();
    std::vector<std::string> list = {"20040105.zip", "20040106.zip", "20040107.zip", "20040108.zip",
                                     "20040108150500"};
    const std::string path = dir_.File(TReportFileList::kDownloadFile);
    // The list is saved to a file and reloaded each round, so the file's order drives the imports.
    ASSERT_TRUE(TReportFileList::Save(path, TReportFileList::ToDownload(list, table_)));
    const int total = TReportFileList::ProgressTotal(list.size());
    // Five lines give a total of 3.
    EXPECT_EQ(total, 3);
    for (const char* day : {"20040105", "20040106"}) {
        auto left = TReportFileList::Load(path);
        ASSERT_TRUE(left);
        ASSERT_EQ(left->front().substr(0, 8), day);
        WriteDay(DayRows(day));
        ASSERT_TRUE(table_.ImportDay(NewTablePath(), left->front().substr(0, 8)));
        left->erase(left->begin());
        ASSERT_TRUE(TReportFileList::Save(path, *left));
    }
    const auto left = TReportFileList::Load(path);
    ASSERT_TRUE(left);
    // After two imports 3 lines remain, and progress reads 2, the count of imports.
    EXPECT_EQ(TReportFileList::Progress(total, left->size()), 2);
}

} // namespace
} // namespace sorvik
