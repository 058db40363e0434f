// The report window over two years of reports (about 500 trading days of 5 reports): filling the tree from
// the table as activating the window does, and showing one report in the reading pane.
#include "UiBench.h"
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "platform/FileUtil.h"
#include "platform/GbkText.h"
#include "reports/ReportTable.h"
#include "reportsui/fmExpert.h"

#include <QApplication>
#include <QDate>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace sorvik;
namespace fs = std::filesystem;

// A report of about 1.5 KB: rich text with the GBK text written as \'hh escapes.
std::string ReportText(const std::string& title, const std::string& day) {
    // The group opened by this header is closed by the "}" appended on return, and all body text
    // goes between the two.
    std::string text =
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\f0\\fs24 ";
    // Converts UTF-8 to GBK and copies bytes below 0x80 as they are; every other byte becomes a
    // \'hh escape with two lowercase hex digits. For example, byte 0xC9 becomes \'c9, four
    // characters plus the terminator, which fits in hex[8].
    auto gbk = [&text](const std::string& utf8) {
        for (unsigned char c : Utf8ToGbk(utf8)) {
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\'%02x", c);
                text += hex;
            }
        }
    };
    // The heading line comes first and is ended with \par, like each paragraph after it.
    gbk("Tarvo专家 " + title + "  " + day);
    text += "\\par ";
    // The six identical paragraphs give most of the report's size.
    for (int i = 0; i < 6; ++i) {
        gbk("上证指数今日震荡走高，成交量温和放大，市场情绪回暖，可逢低关注业绩稳定的品种。");
        text += "\\par ";
    }
    return text + "}";
}

// Builds a temporary data root holding a config, an introduction and the report table. It then
// creates the config, the data center and the window in that order, because each one takes the one
// before it; the destructor tears them down in reverse.
class Stand {
public:
    // The process id in the folder name keeps two runs from sharing or deleting each other's data.
    Stand() : root_(fs::temp_directory_path() / ("sorvik-bench-expert-" + std::to_string(getpid()))) {
        fs::create_directories(root_ / "data/sys");
        fs::create_directories(root_ / "data/report");
        WriteFileAtomic((root_ / "data/sys/config.xml").string(), "<Config/>");
        WriteFileAtomic((root_ / "data/report/intro.txt").string(), Utf8ToGbk("Tarvo专家报告"));
        // The table is written before the data center and window exist, so the window finds it
        // when first shown.
        WriteTable((root_ / "data/report" / TReportTable::kTableFile).string());
        config_ =
            std::make_unique<TConfig>((root_ / "data/sys/config.xml").string(), (root_ / "key").string());
        center_ = std::make_unique<TDataCenter>(*config_, root_.string() + "/");
        window_ = std::make_unique<TfrmExpert>(nullptr, center_.get(), config_.get());
        window_->resize(1000, 640);
        window_->show();
        // Lets the first show and paint finish before any benchmark times anything.
        QApplication::processEvents();
    }
    // The window goes before the data center it points to; remove_all with an error code reports
    // failure instead of throwing.
    ~Stand() {
        window_.reset();
        center_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    TfrmExpert& Window() { return *window_; }

private:
    static void WriteTable(const std::string& path) {
        TReportTable::CreateDatabase(path, "ExpertReport");
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // A single transaction around every insert avoids one commit per row: 500 days of six rows
        // each, plus one row per month.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        // Columns are id, parent id, title and content; the fifth is always 0.
        sqlite3_prepare_v2(db, "INSERT INTO ExpertReport VALUES (?1, ?2, ?3, ?4, 0)", -1, &s, nullptr);
        // Resets the one prepared statement before each use; SQLITE_TRANSIENT makes SQLite copy
        // the bound strings, which are temporaries at most call sites.
        auto add = [s](const std::string& id, const std::string& parent, const std::string& title,
                       const std::string& content) {
            sqlite3_reset(s);
            sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, parent.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(s, 4, content.data(), static_cast<int>(content.size()), SQLITE_TRANSIENT);
            sqlite3_step(s);
        };
        // Report times as hhmmss; each is appended to the day to form a report id.
        static const std::pair<const char*, const char*> kReports[] = {{"092500", "早盘提示"},
                                                                       {"103000", "盘中快评"},
                                                                       {"113500", "午间评述"},
                                                                       {"143000", "尾盘提示"},
                                                                       {"150500", "收盘点评"}};
        std::string month;
        int days = 0;
        // Only weekdays count: Saturday and Sunday (dayOfWeek 6 and 7) are skipped, and the loop
        // stops after the 500th weekday.
        for (QDate date(2022, 3, 1); days < 500; date = date.addDays(1)) {
            if (date.dayOfWeek() > 5) continue;
            ++days;
            const std::string day = date.toString(QStringLiteral("yyyyMMdd")).toStdString();
            // A month row is added the first time a yyyyMM prefix appears. For 2022-03-01: month
            // 202203 gets id 20220399999999 under parent "-1", the day gets 20220301999999, and
            // the first report gets 20220301092500, so every id has 14 digits.
            if (day.substr(0, 6) != month) {
                month = day.substr(0, 6);
                add(month + "99999999", "-1", "", "");
            }
            add(day + "999999", month + "99999999", "", "");
            for (const auto& [time, title] : kReports)
                add(day + time, day + "999999", Utf8ToGbk(title), ReportText(title, day));
        }
        // The statement is finalized before COMMIT and close.
        sqlite3_finalize(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    fs::path root_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<TDataCenter> center_;
    std::unique_ptr<TfrmExpert> window_;
};

// Made once on first call and deleted through bench::AtAppExit rather than by static destruction.
Stand& TheStand() {
    static Stand* stand = [] {
        auto* s = new Stand;
        bench::AtAppExit([s] { delete s; });
        return s;
    }();
    return *stand;
}

// What activating the window does: the table read again, the tree filled, the introduction shown, and the
// window painted.
void BM_ExpertFillTree(benchmark::State& state) {
    TfrmExpert& window = TheStand().Window();
    for (auto _ : state) {
        // Each iteration re-reads the table and refills the tree, then processEvents runs the
        // paint this causes.
        window.ReopenTable();
        QApplication::processEvents();
    }
    state.counters["items"] = static_cast<double>(window.dxDBTreeList->topLevelItemCount());
}
BENCHMARK(BM_ExpertFillTree)->Unit(benchmark::kMillisecond);

// Choosing a report in the tree: its text read from the table, shown in the pane, the pane painted.
void BM_ExpertShowReport(benchmark::State& state) {
    TfrmExpert& window = TheStand().Window();
    // The tree is filled once so the first day and its reports exist before the loop.
    window.ReopenTable();
    // The first child of the first top-level item, expanded together with its parent so its report
    // rows are shown.
    QTreeWidgetItem* day = window.dxDBTreeList->topLevelItem(0)->child(0);
    day->parent()->setExpanded(true);
    day->setExpanded(true);
    int i = 0;
    for (auto _ : state) {
        // i++ % childCount cycles through the day's reports (0..4 with five), so each step changes
        // the selection and a new report is read and shown.
        window.dxDBTreeList->setCurrentItem(day->child(i++ % day->childCount()));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ExpertShowReport)->Unit(benchmark::kMillisecond);

} // namespace
