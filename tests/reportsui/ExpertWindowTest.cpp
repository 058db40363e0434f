// The report window over a report host that answers from a table of files and records what it was asked:
// the order of the polling steps, the download list and its progress, failed fetches, day tables that
// never import, and the tree and reading pane over the local table.
#include "platform/DamagedFiles.h"
#include "platform/GbkText.h"
#include "reports/ReportFileList.h"
#include "reportsui/fmExpert.h"
#include "support/DataCenterFixture.h"
#include "support/MainStand.h"
#include "support/ZipBuilder.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace sorvik {
namespace {

namespace fs = std::filesystem;
using test::Pump;
using test::PumpUntil;

// One row of a report table, bound in column order id, parent, title, content, read. Rows link
// into a tree through parent; content is stored as a blob, and read is stored as 1 or 0.
struct Row {
    std::string id, parent, title, content;
    bool read = false;
};

// A report table file (ExpertReport or NewTable) holding rows, written as the host's tools would.
void WriteTable(const std::string& path, const char* table, const std::vector<Row>& rows) {
    // CreateDatabase makes the file and the named table first. The INSERT below assumes that table
    // has exactly five columns in this order. A failed ASSERT here returns from the helper before
    // any row is written.
    ASSERT_TRUE(TReportTable::CreateDatabase(path, table));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The table name cannot be a bound parameter, so it is joined into the SQL text. Only the five
    // values go through placeholders.
    const std::string sql = std::string("INSERT INTO ") + table + " VALUES (?1, ?2, ?3, ?4, ?5)";
    for (const Row& row : rows) {
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
        // Only the title is converted to GBK before storing, so the window must decode it to show
        // the expected text. Id and parent are plain digits or "-1" and are bound as they are.
        const std::string title = Utf8ToGbk(row.title);
        sqlite3_bind_text(s, 1, row.id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, row.parent.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, title.c_str(), -1, SQLITE_TRANSIENT);
        // Content is bound as a blob rather than text, so the RTF bytes are stored exactly as
        // given.
        sqlite3_bind_blob(s, 4, row.content.data(), static_cast<int>(row.content.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 5, row.read ? 1 : 0);
        // EXPECT rather than ASSERT, so a failed row is reported and its statement is still
        // finalized before the next row.
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
}

// Binary mode keeps archive and database bytes unchanged. A file that cannot be opened gives an
// empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A day's rows: its month and day nodes and one closing review.
std::vector<Row> DayRows(const std::string& day) {
    // Worked example for "20240314": the month node "20240399999999" with parent "-1", the day
    // node "20240314999999" under it, and the report "20240314150500" under the day. Month and day
    // nodes have no title or content.
    return {
        {day.substr(0, 6) + "99999999", "-1", "", ""},
        {day + "999999", day.substr(0, 6) + "99999999", "", ""},
        {day + "150500", day + "999999", "收盘点评", "{\\rtf1\\ansi Closing review of " + day + "\\par}"}};
}

// The report host: every path answers from the table, anything else is 404; each request is recorded.
class FakeReportHost {
public:
    // A single handler matches every GET path. The path is recorded before the lookup, so requests
    // that get 404 are counted too; the failed-fetch cases rely on this.
    FakeReportHost() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            // httplib runs handlers on its own threads while the test reads Asked and calls Put
            // from the main thread, so both sides take the same mutex.
            std::lock_guard lock(mutex_);
            asked_.push_back(req.path);
            const auto file = files_.find(req.path);
            if (file == files_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(file->second, "application/octet-stream");
        });
        // Binding before the thread starts means Addr is valid as soon as the constructor returns.
        // A free loopback port lets a second host, as in the failing cases, run beside the
        // fixture's host.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // listen_after_bind blocks until stop is called, so stop must come before join or the
    // destructor would hang.
    ~FakeReportHost() {
        server_.stop();
        thread_.join();
    }
    std::string Addr() const { return "127.0.0.1:" + std::to_string(port_); }
    // Names are stored under "/Tarvo/", the prefix the window requests. A later Put of the same
    // name replaces the bytes, which is how a test serves a new list for the next round.
    void Put(const std::string& name, std::string bytes) {
        std::lock_guard lock(mutex_);
        files_["/Tarvo/" + name] = std::move(bytes);
    }
    // Wraps one entry in a password-protected archive. Successful fetches use the default
    // password; the wrong-password case passes a different one.
    void PutZip(const std::string& name, const std::string& entry, const std::string& content,
                const char* password = "60817") {
        const std::vector<uint8_t> zip = test::MakeZip({{entry, content, password}});
        Put(name, std::string(zip.begin(), zip.end()));
    }
    // Returns a copy taken under the lock, so the caller can read it while server threads keep
    // appending.
    std::vector<std::string> Asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Mutable so that the const Asked can still lock it.
    mutable std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::vector<std::string> asked_;
};

class ExpertWindowTest : public testing::Test {
protected:
    // The host address must be in the config before Open builds a window. The introduction archive
    // is always served, so a window that lacks intro.txt can finish its first step.
    void SetUp() override {
        fx.config->ReportHost = host.Addr();
        host.PutZip("intro.zip", "intro.txt", Utf8ToGbk("欢迎阅读Tarvo专家报告"));
    }
    // The window is destroyed first, so it is gone before the host and the data folder it uses are
    // torn down with the fixture.
    void TearDown() override {
        window.reset();
        TDamagedFiles::Take();
    }
    // The window keeps its table, list files and introduction in this folder; Has checks for a
    // file there.
    std::string Folder() const { return fx.dir.File("data/report"); }
    std::string File(const std::string& name) const { return (fs::path(Folder()) / name).string(); }
    bool Has(const std::string& name) const { return fs::exists(File(name)); }
    // Online is set directly rather than through SetOnline, which would start the timer. Leaving
    // the timer off lets each test drive CheckUpdate itself, one step at a time.
    void Open() {
        window = std::make_unique<TfrmExpert>(nullptr, fx.center.get(), fx.config.get());
        window->OnNewReport = [this] { ++newReports; };
        // The steps are driven one by one; the worker still needs to be enabled.
        window->Worker->SetEnabled(true);
        window->Online = true;
    }
    // One check step, then waits until the host was asked for n files in all and what it sent is stored.
    void StepUntilAsked(std::size_t n, const std::string& arrives = {}) {
        // n counts every request since the host started, not just those from this call.
        window->CheckUpdate();
        ASSERT_TRUE(PumpUntil([&] { return host.Asked().size() >= n; }, 5000)) << host.Asked().size();
        // With no file named, only the request is awaited.
        if (!arrives.empty()) {
            ASSERT_TRUE(PumpUntil([&] { return Has(arrives); }, 5000)) << arrives;
        }
        // The worker stores after answering; a little time lets a refused file fail to appear.
        Pump(50);
    }
    // A table in the folder holding these days, and a list from the host naming days then newest.
    void PutTable(const std::vector<std::string>& days) {
        // Days in the same month share a month node: 20240313 and 20240314 both give
        // "20240399999999". That node is kept once.
        fs::create_directories(Folder());
        std::vector<Row> rows;
        for (const std::string& day : days)
            for (Row& row : DayRows(day))
                if (!std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.id == row.id; }))
                    rows.push_back(std::move(row));
        WriteTable(File(TReportTable::kTableFile), "ExpertReport", rows);
        // A stored introduction is written as well, so the window has one to show and, in these
        // tests, the first step goes straight to the list.
        fx.dir.Write("data/report/intro.txt", Utf8ToGbk("介绍"));
    }
    // The day table is built outside the report folder. It is served as "<day>.zip", holding a
    // file named like the one the window imports.
    void PutDay(const std::string& day) {
        const std::string path = fx.dir.File("day-" + day + ".dat");
        WriteTable(path, "NewTable", DayRows(day));
        host.PutZip(day + ".zip", TReportTable::kNewTableFile, ReadAll(path));
    }
    // Worked example: PutList({"20240313", "20240314"}, "20240314150500") serves
    // "20240313.zip\r\n20240314.zip\r\n20240314150500\r\n".
    void PutList(const std::vector<std::string>& days, const std::string& newest) {
        std::string text;
        for (const std::string& day : days) text += day + ".zip\r\n";
        host.Put("FileList.txt", text + newest + "\r\n");
    }

    test::DataCenterFixture fx{{{600000, 10.0f}}, 20240315};
    FakeReportHost host;
    std::unique_ptr<TfrmExpert> window;
    // Counts OnNewReport calls; each call marks the end of a round that brought new reports.
    int newReports = 0;
};

TEST_F(ExpertWindowTest, FirstTickFetchesOnlyTheIntroductionThenTheTable) {
    Open();
    // A new window starts on the short first interval.
    EXPECT_EQ(window->Timer_CheckUpdate.interval(), TfrmExpert::kFirstInterval);
    PutDay("20240314");
    WriteTable(fx.dir.File("table.dat"), "ExpertReport", DayRows("20240313"));
    host.PutZip("ExpertReport.zip", TReportTable::kTableFile, ReadAll(fx.dir.File("table.dat")));

    // Although a day archive and the table are both on the host, the first step asks only for the
    // introduction.
    StepUntilAsked(1, "intro.txt");
    EXPECT_EQ(host.Asked(), (std::vector<std::string>{"/Tarvo/intro.zip"}));
    EXPECT_FALSE(Has("intro.zip")) << "the archive is unpacked and not kept";
    EXPECT_FALSE(Has(TReportTable::kTableFile));
    // The table has not been asked for yet, so its marker is still at Stop.
    EXPECT_EQ(window->TableMarker, TFetchMarker::Stop);

    StepUntilAsked(2, TReportTable::kTableFile);
    EXPECT_NE(window->ReportContent->toPlainText().indexOf(QStringLiteral("欢迎阅读")), -1)
        << "the step that notices the introduction shows it";
    EXPECT_EQ(host.Asked().back(), "/Tarvo/ExpertReport.zip");
    EXPECT_EQ(window->IntroMarker, TFetchMarker::Stop);
    // The list is served only now. The third step is the first one that asks for it.
    PutList({"20240313", "20240314"}, "20240314150500");
    StepUntilAsked(3, TReportFileList::kServerFile);
    EXPECT_EQ(host.Asked().back(), "/Tarvo/FileList.txt");
    // The tree item for the report in the fetched table, under day 20240313, shows that the
    // arrived table was read in.
    ASSERT_TRUE(window->ItemOf("20240313150500")) << "the arrived table fills the tree";
}

TEST_F(ExpertWindowTest, AListWhoseNewestReportIsHeldFetchesNothing) {
    // The table already holds the list's newest ID, 20240314150500, so the round has nothing to
    // fetch.
    PutTable({"20240313", "20240314"});
    PutList({"20240312", "20240313", "20240314"}, "20240314150500");
    Open();
    StepUntilAsked(1, TReportFileList::kServerFile);
    // The second step reads the list, finds the newest report held and sends no request. It also
    // removes both list files.
    window->CheckUpdate();
    Pump(100);
    EXPECT_EQ(host.Asked(), (std::vector<std::string>{"/Tarvo/FileList.txt"}));
    EXPECT_FALSE(Has(TReportFileList::kDownloadFile));
    EXPECT_FALSE(Has(TReportFileList::kServerFile));
    EXPECT_EQ(newReports, 0);
    // Up to date: the list is asked for again on the slow interval.
    EXPECT_EQ(window->Timer_CheckUpdate.interval(), TfrmExpert::kUpToDateInterval);
    EXPECT_EQ(window->FileListMarker, TFetchMarker::Stop);
}

TEST_F(ExpertWindowTest, FetchesMissingDaysOneAtATimeWithProgress) {
    // Only 20240308 is held; 20240311 to 20240314 must be fetched.
    PutTable({"20240308"});
    for (const char* day : {"20240311", "20240312", "20240313", "20240314"}) PutDay(day);
    // Five lines: four days (the first already held) and the newest report.
    PutList({"20240308", "20240311", "20240312", "20240313", "20240314"}, "20240314150500");
    Open();
    StepUntilAsked(1, TReportFileList::kServerFile);

    // The step after the list asks for the first missing day and switches the timer to the
    // download interval.
    StepUntilAsked(2, TReportTable::kNewTableFile);
    EXPECT_EQ(host.Asked().back(), "/Tarvo/20240311.zip") << "days the table holds are skipped";
    EXPECT_EQ(window->Timer_CheckUpdate.interval(), TfrmExpert::kDownloadInterval);
    EXPECT_EQ(window->RzProgressBar_Download->maximum(), 3);
    EXPECT_FALSE(window->RzProgressBar_Download->isHidden());
    EXPECT_FALSE(window->RzLabel_DownloadStatus->isHidden());
    EXPECT_EQ(window->RzLabel_DownloadStatus->text(), QStringLiteral("下载中..."));
    EXPECT_EQ(window->DayMarker, TFetchMarker::Running);

    // A tick that imports a day table sends no request. The next tick asks for the next day, so
    // imports and requests alternate.
    window->CheckUpdate(); // imports 20240311
    EXPECT_FALSE(Has(TReportTable::kNewTableFile));
    EXPECT_TRUE(window->Table.HasId("20240311150500"));
    EXPECT_EQ(window->DayMarker, TFetchMarker::Stop);
    StepUntilAsked(3, TReportTable::kNewTableFile);
    window->CheckUpdate(); // imports 20240312
    window->CheckUpdate(); // asks for 20240313
    // The bar's value counts the days imported so far: 20240311 and 20240312.
    EXPECT_EQ(window->RzProgressBar_Download->value(), 2);
    EXPECT_EQ(TReportFileList::Load(File(TReportFileList::kDownloadFile))->size(), 3u);

    // The request for 20240313 went out with the CheckUpdate two lines up, so only its file is
    // awaited here.
    ASSERT_TRUE(PumpUntil([&] { return Has(TReportTable::kNewTableFile); }, 5000));
    window->CheckUpdate(); // imports 20240313
    StepUntilAsked(5, TReportTable::kNewTableFile);
    window->CheckUpdate(); // imports 20240314
    EXPECT_EQ(newReports, 0);
    // OnNewReport fires once, on the tick that ends the round, not once per imported day.
    window->CheckUpdate(); // only the newest ID is left: the round ends
    EXPECT_EQ(newReports, 1);
    EXPECT_FALSE(Has(TReportFileList::kDownloadFile));
    EXPECT_TRUE(window->RzProgressBar_Download->isHidden());
    EXPECT_TRUE(window->RzLabel_DownloadStatus->isHidden());
    EXPECT_EQ(window->Timer_CheckUpdate.interval(), TfrmExpert::kUpToDateInterval);
    EXPECT_EQ(window->FileListMarker, TFetchMarker::Stop);
    for (const char* id : {"20240311150500", "20240312150500", "20240313150500", "20240314150500"})
        EXPECT_TRUE(window->ItemOf(id)) << id;
    // Five requests in all: the list and four days. The introduction and table were already held,
    // so they were never asked for.
    EXPECT_EQ(host.Asked().size(), 5u);
}

// A failed fetch leaves its marker running and no file: the step is not repeated in this run.
TEST_F(ExpertWindowTest, FailedFetchesLeaveTheirMarkerAndNoFile) {
    // Each case sets up a host that makes the introduction fetch fail in a different way.
    struct Case {
        const char* what;
        std::function<void(FakeReportHost&)> serve;
    };
    const std::vector<Case> cases = {
        {"404", [](FakeReportHost&) {}},
        {"damaged archive", [](FakeReportHost& h) { h.Put("intro.zip", "PK\3\4 not really a zip"); }},
        {"wrong archive password",
         [](FakeReportHost& h) { h.PutZip("intro.zip", "intro.txt", "x", "97082"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host per case, so its request count starts at zero.
        FakeReportHost failing;
        c.serve(failing);
        // Changed before Open, so the new window asks the failing host.
        fx.config->ReportHost = failing.Addr();
        Open();
        window->CheckUpdate();
        ASSERT_TRUE(PumpUntil([&] { return failing.Asked().size() == 1; }, 5000));
        Pump(100);
        EXPECT_FALSE(Has("intro.txt"));
        EXPECT_FALSE(Has("intro.zip"));
        EXPECT_EQ(window->IntroMarker, TFetchMarker::Running);
        // While the marker stays Running, the second tick does not ask again.
        window->CheckUpdate();
        Pump(100);
        EXPECT_EQ(failing.Asked().size(), 1u);
        // The window goes before the next case opens a new one on the same folder, and before this
        // case's host is destroyed at the end of the loop body.
        window.reset();
    }
}

TEST_F(ExpertWindowTest, ADayTableThatNeverImportsIsSetAsideAndTheDaySkipped) {
    PutTable({"20240308"});
    // The archive unpacks, but the entry is not a database, so every import of it fails.
    host.PutZip("20240311.zip", TReportTable::kNewTableFile, "not a database at all, damaged in transit");
    PutDay("20240312");
    PutList({"20240311", "20240312"}, "20240312150500");
    Open();
    StepUntilAsked(1, TReportFileList::kServerFile);
    StepUntilAsked(2, TReportTable::kNewTableFile);
    // The request tick at StepUntilAsked brought the file. Ticks 1 to kImportTries-1 each try it
    // and keep it, so the tick after the loop is attempt number kImportTries.
    for (int tick = 1; tick < TfrmExpert::kImportTries; ++tick) {
        window->CheckUpdate();
        EXPECT_TRUE(Has(TReportTable::kNewTableFile)) << "retried on the next tick, tick " << tick;
    }
    window->CheckUpdate();
    EXPECT_FALSE(Has(TReportTable::kNewTableFile));
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(Folder()))
        kept |= entry.path().filename().string().starts_with("NewTable.dat.damaged-");
    EXPECT_TRUE(kept) << "the damaged day table is kept beside the folder's files";
    // The status bar names the day that was skipped.
    EXPECT_NE(window->StatusBar->currentMessage().indexOf(QStringLiteral("20240311")), -1);

    StepUntilAsked(3, TReportTable::kNewTableFile);
    EXPECT_EQ(host.Asked().back(), "/Tarvo/20240312.zip");
    // The first tick imports 20240312. The second ends the round, giving one new-report call even
    // though 20240311 was skipped.
    window->CheckUpdate();
    window->CheckUpdate();
    EXPECT_TRUE(window->Table.HasId("20240312150500"));
    EXPECT_EQ(newReports, 1);

    // The next round does not fetch the set-aside day again in this run.
    PutDay("20240313");
    // The new list names 20240311 again.
    PutList({"20240311", "20240312", "20240313"}, "20240313150500");
    StepUntilAsked(4, TReportFileList::kServerFile);
    EXPECT_EQ(host.Asked().back(), "/Tarvo/FileList.txt");
    // The day request after the list is 20240313, so the set-aside day is not asked for again in
    // this run.
    StepUntilAsked(5, TReportTable::kNewTableFile);
    EXPECT_EQ(host.Asked().back(), "/Tarvo/20240313.zip");
}

TEST_F(ExpertWindowTest, ADamagedTableIsSetAsideAndRebuiltAtStart) {
    // 4096 identical bytes are not a valid SQLite file, so opening the table fails.
    fx.dir.Write("data/report/ExpertReport.dat", std::string(4096, '\x5a'));
    Open();
    // Opening sets the damaged file aside, then opens a new, empty table in its place.
    EXPECT_TRUE(window->Table.IsOpen());
    EXPECT_TRUE(window->Table.IsEmpty());
    ASSERT_FALSE(window->Table.SetAsidePath().empty());
    EXPECT_TRUE(fs::exists(window->Table.SetAsidePath()));
    EXPECT_EQ(window->dxDBTreeList->topLevelItemCount(), 0);
}

TEST_F(ExpertWindowTest, TreeShowsMonthsDaysAndReportsAndReadingMarksThemRead) {
    PutTable({"20240229", "20240301"});
    {
        // A second report for 1 March, added directly with read already set, so the tree shows one
        // read and one unread report on that day.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(File(TReportTable::kTableFile).c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "INSERT INTO ExpertReport VALUES ('20240301092500', '20240301999999', 'a',"
                               " '{\\rtf1 Morning\\par}', 1)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // A stale download list from a previous run, which construction must remove.
    fx.dir.Write("data/report/DownloadFileList.txt", "20240304.zip\r\n20240304150500\r\n");
    Open();
    EXPECT_FALSE(Has(TReportFileList::kDownloadFile)) << "an old download list is dropped at start";
    QTreeWidget& tree = *window->dxDBTreeList;
    EXPECT_EQ(tree.headerItem()->text(0), QStringLiteral("发布时间"));
    EXPECT_EQ(tree.headerItem()->text(1), QStringLiteral("文章题目"));
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("2024年03月")) << "newest first";
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("2024年02月"));
    QTreeWidgetItem* day = tree.topLevelItem(0)->child(0);
    ASSERT_TRUE(day);
    EXPECT_EQ(day->text(0), QStringLiteral("03月01日"));
    // Reports run newest first: 15:05:00 before 09:25:00. The time column is formed from the ID's
    // last six digits, e.g. "150500" gives 15:05:00.
    ASSERT_EQ(day->childCount(), 2);
    QTreeWidgetItem* unread = day->child(0);
    EXPECT_EQ(unread->text(0), QStringLiteral("15:05:00"));
    EXPECT_EQ(unread->text(1), QStringLiteral("收盘点评"));
    EXPECT_EQ(day->child(1)->text(0), QStringLiteral("09:25:00"));
    EXPECT_EQ(day->child(1)->foreground(0).color(), QColor(Qt::black)) << "a read report is drawn in black";
    EXPECT_NE(unread->foreground(0).color(), QColor(Qt::black));
    const QImage unreadIcon = unread->icon(0).pixmap(16).toImage();
    // Day nodes and report nodes get different icons.
    EXPECT_NE(day->icon(0).pixmap(16).toImage(), unread->icon(0).pixmap(16).toImage());

    window->show();
    day->parent()->setExpanded(true);
    // Expanding a node also makes it the current item.
    EXPECT_EQ(tree.currentItem(), day->parent()) << "expanding moves the cursor to the node";
    const QImage closedFolder = tree.topLevelItem(1)->icon(0).pixmap(16).toImage();
    EXPECT_NE(day->parent()->icon(0).pixmap(16).toImage(), closedFolder) << "an open folder";
    EXPECT_EQ(window->ReportContent->toPlainText(), QStringLiteral("介绍"));

    // Choosing an unread report shows its RTF as text, marks it read, turns its text black and
    // swaps its icon.
    tree.setCurrentItem(unread);
    EXPECT_EQ(window->ReportContent->toPlainText().trimmed(), QStringLiteral("Closing review of 20240301"));
    EXPECT_TRUE(window->ReportContent->isReadOnly());
    EXPECT_EQ(unread->foreground(0).color(), QColor(Qt::black));
    EXPECT_NE(unread->icon(0).pixmap(16).toImage(), unreadIcon) << "the read icon";
    {
        // A separate connection confirms that the read flag was written to the file, not only to
        // the tree.
        TReportTable check(Folder());
        ASSERT_TRUE(check.Open());
        for (const TReportNode& node : check.Nodes())
            if (node.id == "20240301150500") {
                EXPECT_TRUE(node.read);
            }
    }

    // A selection in the pane does not stay.
    QTextCursor cursor = window->ReportContent->textCursor();
    // The window drops any selection set in the pane, so the check right after finds none.
    cursor.select(QTextCursor::Document);
    window->ReportContent->setTextCursor(cursor);
    EXPECT_FALSE(window->ReportContent->textCursor().hasSelection());

    // A click on the box shows the introduction again.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 5), QPointF(20, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The press lands near the box's top edge, where its title is. It brings back the introduction
    // and restores the title.
    QApplication::sendEvent(window->RzGroupBox_ReportContent, &press);
    EXPECT_EQ(window->ReportContent->toPlainText(), QStringLiteral("介绍"));
    EXPECT_EQ(window->RzGroupBox_ReportContent->title(), QStringLiteral(" Tarvo专家 "));

    // A month or day node shows the introduction too.
    tree.setCurrentItem(day);
    EXPECT_EQ(window->ReportContent->toPlainText(), QStringLiteral("介绍"));

    // Activation reads the table again: a row added meanwhile appears.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(File(TReportTable::kTableFile).c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(
                      db, "INSERT INTO ExpertReport VALUES ('20240301113500', '20240301999999', 'b', '', 0)",
                      nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    EXPECT_FALSE(window->ItemOf("20240301113500"));
    QEvent activate(QEvent::WindowActivate);
    // WindowActivate makes the window read the table again; the new row appears and the pane
    // returns to the introduction.
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_TRUE(window->ItemOf("20240301113500"));
    EXPECT_EQ(window->ReportContent->toPlainText(), QStringLiteral("介绍"));
}

TEST_F(ExpertWindowTest, StatusBarClockShowsDateWeekdayAndTime) {
    Open();
    const QString text = window->RzClockStatus->text();
    // Date, one weekday character, then time, for example "2024-03-15 周五 14:30:00".
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d 周[一二三四五六日] \\d\\d:\\d\\d:\\d\\d$"))
            .match(text)
            .hasMatch())
        << text.toStdString();
}

TEST_F(ExpertWindowTest, GoingOnlineFetchesTheIntroductionAgainAndRunsTheTimer) {
    fx.dir.Write("data/report/intro.txt", Utf8ToGbk("旧的介绍"));
    // Built directly rather than through Open, so it starts offline with its worker disabled and
    // its timer stopped.
    window = std::make_unique<TfrmExpert>(nullptr, fx.center.get(), fx.config.get());
    EXPECT_FALSE(window->Online);
    EXPECT_FALSE(window->Worker->Enabled());
    EXPECT_FALSE(window->Timer_CheckUpdate.isActive());
    // The stored introduction is shown at construction, before anything is fetched.
    EXPECT_EQ(window->ReportContent->toPlainText(), QStringLiteral("旧的介绍"));

    // A fetch left running by the last session was dropped with its worker's queue: asked for again.
    window->FileListMarker = window->DayMarker = TFetchMarker::Running;
    // The slow interval is set here to show that SetOnline resets it to the first interval.
    window->Timer_CheckUpdate.setInterval(TfrmExpert::kUpToDateInterval);
    window->SetOnline(true);
    EXPECT_TRUE(window->Worker->Enabled());
    EXPECT_TRUE(window->Timer_CheckUpdate.isActive());
    EXPECT_EQ(window->Timer_CheckUpdate.interval(), TfrmExpert::kFirstInterval);
    EXPECT_EQ(window->FileListMarker, TFetchMarker::Stop);
    EXPECT_EQ(window->DayMarker, TFetchMarker::Stop);
    // Going online deletes the stored introduction, so it must be fetched again.
    EXPECT_FALSE(Has("intro.txt"));
    // The timer's own first tick asks for the introduction.
    ASSERT_TRUE(PumpUntil([&] { return Has("intro.txt"); }, 5000));
    EXPECT_EQ(host.Asked().front(), "/Tarvo/intro.zip");

    window->SetOnline(false);
    EXPECT_FALSE(window->Worker->Enabled());
    EXPECT_FALSE(window->Timer_CheckUpdate.isActive());
    const std::size_t asked = host.Asked().size();
    // Enough time for timer ticks to fire if the timer were still running.
    Pump(1500);
    EXPECT_EQ(host.Asked().size(), asked) << "no polling while offline";
}

// Against the local quote service: a fresh data root fills the table day by day on the timer alone.
TEST(ExpertWindowQuoted, FreshRootFillsTheTableOnTheTimer) {
    test::QuotedProcess quoted({"--date", "20240315"});
    ASSERT_TRUE(quoted.Running());
    test::DataCenterFixture fx({{600000, 10.0f}}, 20240315);
    // The window polls the local quote service as its report host.
    fx.config->ReportHost = quoted.ServerAddr();
    TfrmExpert window(nullptr, fx.center.get(), fx.config.get());
    int arrived = 0;
    window.OnNewReport = [&] { ++arrived; };
    window.SetOnline(true);
    // Only the timer drives the steps here. One new-report call marks the end of the first full
    // round.
    ASSERT_TRUE(PumpUntil([&] { return arrived == 1; }, 30000));
    EXPECT_EQ(window.Timer_CheckUpdate.interval(), TfrmExpert::kUpToDateInterval);
    const auto rows = window.Table.Nodes();
    int days = 0;
    for (const TReportNode& node : rows)
        days += node.id.ends_with("999999") && !node.id.ends_with("99999999");
    EXPECT_GE(days, 10) << "every listed day is in the table";
    EXPECT_TRUE(window.ItemOf(rows.front().id));
    // The pane shows the introduction fetched from the quote service.
    EXPECT_NE(window.ReportContent->toPlainText().indexOf(QStringLiteral("Tarvo专家")), -1);
    window.SetOnline(false);
}

} // namespace
} // namespace sorvik
