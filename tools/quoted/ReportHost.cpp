/*
 * Builds the report host's files once, on the first request. For each recent finished index day it
 * writes three report rows under a day node and a month node, stores the rows as SQLite tables in
 * the client's layout, and zips each table with the archive password. Build decides which days
 * feed the lagging ExpertReport table and which get their own day zip and a line in the file list.
 * File lower-cases the path, strips the root and looks the name up in files_, which nothing writes
 * after Build.
 */
#include "ReportHost.h"

#include "Payloads.h"
#include "ZipWriter.h"
#include "platform/GbkText.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace sorvik::quoted {
namespace {

constexpr std::string_view kRoot = "/tarvo/";

// Lower-cases ASCII letters only; bytes from 0x80 up, such as GBK lead and trail bytes, pass
// through unchanged, so the root match ignores case just for Latin letters.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

struct ReportRow {
    std::string id, parent, title, content;
};

// Three reports a day about the Shanghai index's bar of that day.
void AddDay(const DayBar& bar, double prevClose, std::vector<ReportRow>& rows) {
    // Every ID is 14 characters: for date 20240315 the month node is 20240399999999, the day node
    // 20240315999999 and the three reports 20240315092500, 20240315113500 and 20240315150500.
    const std::string day = std::to_string(bar.date);
    const std::string month = day.substr(0, 6) + "99999999";
    const std::string node = day + "999999";
    const std::string date = day.substr(0, 4) + "年" + day.substr(4, 2) + "月" + day.substr(6, 2) + "日";
    // Bar prices are held times 100, so 312345 becomes 3123.45.
    const double open = bar.open / 100.0, high = bar.high / 100.0, low = bar.low / 100.0;
    const double close = bar.close / 100.0;
    const double change = close - prevClose;
    // A zero or negative previous close gives 0 percent instead of a division by zero; the noon
    // amplitude is guarded the same way.
    const double percent = prevClose > 0 ? change * 100 / prevClose : 0;
    const char* mood = change > 0 ? "震荡走高" : change < 0 ? "震荡回落" : "窄幅整理";
    // Shared by the three formatted lines; snprintf truncates a longer text instead of overrunning
    // the buffer.
    char buf[320];
    // Build passes an empty vector for each day, so the month node is always added here, and Build
    // drops it when the table already has that month.
    if (rows.empty() || rows.back().id.substr(0, 6) != day.substr(0, 6))
        rows.push_back({month, "-1", "", ""});
    rows.push_back({node, month, "", ""});

    std::vector<std::string> morning = {"Tarvo专家 早盘提示  " + date};
    std::snprintf(buf, sizeof buf, "上证指数上一交易日收于%.2f点，今日以%.2f点开盘，%s。", prevClose, open,
                  open >= prevClose ? "高开" : "低开");
    morning.emplace_back(buf);
    morning.emplace_back("早盘关注量能变化，控制仓位，不宜追高。");
    morning.emplace_back("本报告为演示数据，所述行情均为模拟生成。");
    rows.push_back({day + "092500", node, Utf8ToGbk("早盘提示"), GbkRichText(morning)});

    std::vector<std::string> noon = {"Tarvo专家 午间评述  " + date};
    std::snprintf(buf, sizeof buf, "上午盘中上证指数最高%.2f点，最低%.2f点，振幅%.2f%%。", high, low,
                  prevClose > 0 ? (high - low) * 100 / prevClose : 0.0);
    noon.emplace_back(buf);
    noon.emplace_back("板块轮动较快，午后留意权重股动向。");
    noon.emplace_back("本报告为演示数据，所述行情均为模拟生成。");
    rows.push_back({day + "113500", node, Utf8ToGbk("午间评述"), GbkRichText(noon)});

    std::vector<std::string> closing = {"Tarvo专家 收盘点评  " + date};
    // The %+ conversions force a sign, so a fall of 12.3 points reads -12.30 and a rise reads
    // +12.30; the amount is shown in units of 1e8.
    std::snprintf(buf, sizeof buf, "上证指数今日%s，收于%.2f点，涨跌%+.2f点（%+.2f%%），成交%.1f亿元。", mood,
                  close, change, percent, bar.amount / 1e8);
    closing.emplace_back(buf);
    closing.emplace_back(change >= 0 ? "市场情绪回暖，可逢低关注业绩稳定的品种。"
                                     : "短线调整未完，建议观望为主，等待企稳信号。");
    closing.emplace_back("本报告为演示数据，所述行情均为模拟生成。");
    rows.push_back({day + "150500", node, Utf8ToGbk("收盘点评"), GbkRichText(closing)});
}

// The rows as an SQLite database file holding the table in the client's layout; empty on failure.
std::string TableFile(const char* table, const std::vector<ReportRow>& rows) {
    sqlite3* db = nullptr;
    std::string out;
    // sqlite3_open can return a handle even when it fails, so the handle is closed before
    // returning the empty result.
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    const std::string create = std::string("CREATE TABLE ") + table +
                               " (ID TEXT(14) NOT NULL, Parent_ID TEXT(14) NOT NULL, Content_Title TEXT(20),"
                               " Content BLOB, Read_Tga INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (ID DESC))"
                               " WITHOUT ROWID";
    const std::string insert = std::string("INSERT INTO ") + table + " VALUES (?1, ?2, ?3, ?4, 0)";
    sqlite3_stmt* stmt = nullptr;
    // Each step runs only if the one before it succeeded, and all inserts share one transaction.
    bool ok = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, insert.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
    for (std::size_t i = 0; ok && i < rows.size(); ++i) {
        const ReportRow& r = rows[i];
        sqlite3_reset(stmt);
        // SQLITE_STATIC is enough because the row strings outlive the step that reads them.
        sqlite3_bind_text(stmt, 1, r.id.data(), static_cast<int>(r.id.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, r.parent.data(), static_cast<int>(r.parent.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, r.title.data(), static_cast<int>(r.title.size()), SQLITE_STATIC);
        // Month and day nodes have empty content and are stored with a NULL Content.
        if (r.content.empty())
            sqlite3_bind_null(stmt, 4);
        else
            sqlite3_bind_blob(stmt, 4, r.content.data(), static_cast<int>(r.content.size()), SQLITE_STATIC);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
    }
    // Finalized before COMMIT so that no statement is still active; finalizing a null stmt left by
    // a failed prepare does nothing.
    sqlite3_finalize(stmt);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_int64 size = 0;
    // With flags 0, sqlite3_serialize returns a new copy owned by the caller, hence the
    // sqlite3_free. On failure it returns null, and out stays empty.
    unsigned char* bytes = ok ? sqlite3_serialize(db, "main", &size, 0) : nullptr;
    if (bytes) out.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    sqlite3_free(bytes);
    sqlite3_close(db);
    return out;
}

} // namespace

ReportHost::ReportHost(const Market& market, std::string archivePassword, std::time_t zipTime)
    : market_(market), password_(std::move(archivePassword)), zipTime_(zipTime) {}

bool ReportHost::IsReportPath(std::string_view path) {
    return Lower(path).starts_with(kRoot);
}

void ReportHost::Build() {
    std::vector<DayBar> bars;
    market_.IndexDays(0, bars);
    // The days reported on: the newest finished days, each with the close before it.
    const std::size_t days = std::min<std::size_t>(bars.size() > 0 ? bars.size() - 1 : 0, kListedDays + 15);
    // Example with 100 bars: days = min(99, 25) = 25, first = 75, listed = 90, tableEnd = 95. Bars
    // 75-94 go into the table and bars 90-99 get day zips, so the table ends five days before the
    // newest. Because days is at most size - 1, first is at least 1 whenever bars exist, which
    // keeps bars[i - 1] valid.
    const std::size_t first = bars.size() - days;
    const std::size_t listed = bars.size() - std::min<std::size_t>(days, kListedDays);
    const std::size_t tableEnd = std::min(bars.size(), listed + kTableLag);

    std::vector<ReportRow> table;
    std::string list;
    for (std::size_t i = first; i < bars.size(); ++i) {
        std::vector<ReportRow> day;
        AddDay(bars[i], bars[i - 1].close / 100.0, day);
        // The row erased below is day.front(), the month node AddDay puts first, which keeps one
        // month node per month.
        if (i < tableEnd) {
            // One month node per month in the table.
            if (!table.empty() && table.back().id.substr(0, 6) == day.front().id.substr(0, 6))
                day.erase(day.begin());
            table.insert(table.end(), day.begin(), day.end());
        }
        if (i >= listed) {
            const std::string name = std::to_string(bars[i].date) + ".zip";
            // Each day zip holds only that day's rows, its month node included.
            files_[name] = MakeZip({{"NewTable.dat", TableFile("NewTable", day)}}, zipTime_, password_);
            list += name + "\r\n";
        }
    }
    // The list ends with the ID of the newest day's closing report. With no bars it stays empty,
    // and File then reports it as absent.
    if (!bars.empty()) list += std::to_string(bars.back().date) + "150500\r\n";
    files_["filelist.txt"] = std::move(list);
    // Keys are lower-case because File looks names up after lower-casing the path.
    files_["expertreport.zip"] =
        MakeZip({{"ExpertReport.dat", TableFile("ExpertReport", table)}}, zipTime_, password_);
    const std::string intro = Utf8ToGbk("Tarvo专家\r\n\r\n"
                                        "Tarvo专家每个交易日发布早盘提示、午间评述和收盘点评，"
                                        "登录后自动下载最新报告。\r\n"
                                        "本栏目内容为演示数据，所述行情均为模拟生成，不构成投资建议。\r\n");
    files_["intro.zip"] = MakeZip({{"intro.txt", intro}}, zipTime_, password_);
}

std::optional<std::string> ReportHost::File(std::string_view path) {
    std::string name = Lower(path);
    if (!name.starts_with(kRoot)) return std::nullopt;
    name.erase(0, kRoot.size());
    // Build runs exactly once, even with concurrent first requests; afterwards files_ is only
    // read.
    std::call_once(once_, [this] { Build(); });
    const auto it = files_.find(name);
    // An empty entry, such as a table whose SQLite build failed, is answered as a file the host
    // does not offer.
    if (it == files_.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

} // namespace sorvik::quoted
