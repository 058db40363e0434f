/*
 * Builds the data manager's bulk answers: a closing file of 31-byte records, a date slice of day
 * bars written with PutStockDayRecord or PutIndexDayRecord, and a stock's accounts as three
 * single-table SQLite files. TableBuilder creates an in-memory database, inserts rows inside one
 * transaction and hands back the serialised database. FinanceFiles feeds it the reports from
 * FinanceReports, oldest first, and serialises each table after its last row.
 */
#include "Bulk.h"

#include "Finance.h"
#include "WireFormat.h"
#include "platform/GbkText.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace sorvik::quoted {
namespace {

// Lays out 1 length byte, up to 6 code bytes and 24 bytes of six floats, 31 in all. A shorter code
// leaves its unused bytes zero from the initialiser, and a longer one is cut to 6.
void PutCloseRecord(std::string& out, const std::string& code, const float (&values)[6]) {
    char record[kCloseRecordSize] = {};
    record[0] = static_cast<char>(std::min<std::size_t>(code.size(), 6));
    std::memcpy(record + 1, code.data(), std::min<std::size_t>(code.size(), 6));
    std::memcpy(record + 7, values, sizeof values); // little-endian floats, as the hosts run
    out.append(record, sizeof record);
}

// Rounds to the nearest whole number, maps zero and negatives to 0 and caps at the largest uint32,
// so 12.5 gives 13 and -3 gives 0.
uint32_t U32(double v) {
    return v <= 0 ? 0 : static_cast<uint32_t>(std::min(std::round(v), 4294967295.0));
}

// Splits a YYYYMMDD integer into zero-padded year, month and day joined by dashes.
std::string DateText(int32_t date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    return text;
}

// An in-memory database holding one table, filled row by row with bound values, as file bytes.
class TableBuilder {
public:
    // Code and time always come first. Without a text column, a 变动原因 column follows them and the
    // numbers come last; otherwise the numbers precede the text column. Each column gets its
    // numbered placeholder as it is added, keeping both statements in step.
    TableBuilder(const char* table, const std::vector<const char*>& numberColumns, const char* textColumn) {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) return;
        std::string create = std::string("CREATE TABLE ") + table + " (股票代码 TEXT, 变动时间 TEXT";
        std::string insert = std::string("INSERT INTO ") + table + " VALUES (?1, ?2";
        int n = 2;
        if (!textColumn) {
            create += ", 变动原因 TEXT";
            insert += ", ?" + std::to_string(++n);
        }
        for (const char* c : numberColumns) {
            create += std::string(", \"") + c + "\" REAL";
            insert += ", ?" + std::to_string(++n);
        }
        if (textColumn) {
            create += std::string(", ") + textColumn + " TEXT";
            insert += ", ?" + std::to_string(++n);
        }
        // BEGIN keeps every Row in one transaction that Bytes commits. Any failed step leaves ok_
        // false, after which Row does nothing and Bytes returns an empty string.
        ok_ = sqlite3_exec(db_, (create + ")").c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db_, (insert + ")").c_str(), -1, &stmt_, nullptr) == SQLITE_OK;
    }
    ~TableBuilder() {
        sqlite3_finalize(stmt_);
        sqlite3_close(db_);
    }
    // Texts bound first (code, date, reason or memo), then the numbers.
    void Row(const std::vector<std::string>& texts, const std::vector<double>& numbers, bool textLast) {
        if (!ok_) return;
        sqlite3_reset(stmt_);
        int i = 0;
        // Must mirror the constructor's column order. With textLast, only code and date precede
        // the numbers and the remaining texts follow them; otherwise every text goes first.
        const std::size_t leading = textLast ? 2 : texts.size();
        for (std::size_t t = 0; t < leading; ++t)
            sqlite3_bind_text(stmt_, ++i, texts[t].data(), static_cast<int>(texts[t].size()),
                              SQLITE_TRANSIENT);
        for (const double v : numbers) sqlite3_bind_double(stmt_, ++i, v);
        for (std::size_t t = leading; t < texts.size(); ++t)
            sqlite3_bind_text(stmt_, ++i, texts[t].data(), static_cast<int>(texts[t].size()),
                              SQLITE_TRANSIENT);
        // A failed insert disables the builder for good, so the file comes out empty rather than
        // partial.
        ok_ = sqlite3_step(stmt_) == SQLITE_DONE;
    }
    std::string Bytes() {
        std::string out;
        // Commits before serialising because the rows sit in the open transaction;
        // sqlite3_serialize with no flags returns a fresh copy released with sqlite3_free.
        if (!ok_ || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return out;
        sqlite3_int64 size = 0;
        unsigned char* bytes = sqlite3_serialize(db_, "main", &size, 0);
        if (bytes) out.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
        sqlite3_free(bytes);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

} // namespace

// Writes the trade date as a host-order int32, then one record per traded stock in row order, then
// one per index; every index is always included.
std::string TodayCloseFile(const Market& market, const Frame& close) {
    std::string out(4, '\0');
    const int32_t date = market.TradeDate();
    std::memcpy(out.data(), &date, sizeof date);
    const auto& stocks = market.Stocks();
    out.reserve(4 + (stocks.size() + kIndexCount) * kCloseRecordSize);
    for (std::size_t row = 0; row < stocks.size(); ++row) {
        const Stock& s = stocks[row];
        const StockNow& now = close.stocks[row];
        if (!now.traded) continue;
        // Stock prices are integers scaled by priceDiv, so a last of 1234 with priceDiv 100
        // becomes 12.34; index figures are written unscaled.
        const float div = static_cast<float>(s.priceDiv);
        const float values[6] = {static_cast<float>(now.open) / div, static_cast<float>(now.high) / div,
                                 static_cast<float>(now.low) / div,  static_cast<float>(now.last) / div,
                                 static_cast<float>(now.volume),     static_cast<float>(now.amount)};
        PutCloseRecord(out, s.display, values);
    }
    for (std::size_t i = 0; i < kIndexCount; ++i) {
        const IndexNow& now = close.indices[i];
        const float values[6] = {static_cast<float>(now.open),   static_cast<float>(now.high),
                                 static_cast<float>(now.low),    static_cast<float>(now.last),
                                 static_cast<float>(now.volume), static_cast<float>(now.amount)};
        PutCloseRecord(out, market.Indices()[i].display, values);
    }
    return out;
}

// Expects bars sorted by ascending date. first is the first bar dated at or after start, and last
// is one past the last bar dated at or before end, so both ends are inclusive. With d1 < d2 < d3,
// a start between d1 and d2 and an end of d3 give first 1, last 3 and two records.
std::string HistoryRange(const std::vector<DayBar>& bars, bool index, int32_t start, int32_t end) {
    auto before = [](const DayBar& b, int32_t d) { return b.date < d; };
    const std::size_t first = std::lower_bound(bars.begin(), bars.end(), start, before) - bars.begin();
    const std::size_t last = std::upper_bound(bars.begin(), bars.end(), end,
                                              [](int32_t d, const DayBar& b) { return d < b.date; }) -
                             bars.begin();
    if (first >= last) return {};
    const std::size_t size = index ? kIndexDayRecordSize : kStockDayRecordSize;
    std::string out((last - first) * size, '\0');
    for (std::size_t i = first; i < last; ++i) {
        const DayBar& bar = bars[i];
        auto* at = reinterpret_cast<uint8_t*>(out.data() + (i - first) * size);
        // Index amounts are divided by 100 and stock amounts by 1000 before rounding. Stock prices
        // are narrowed straight to uint16, while index prices go through U32.
        if (index)
            PutIndexDayRecord(at, {bar.date, U32(bar.open), U32(bar.high), U32(bar.low), U32(bar.close),
                                   U32(bar.amount / 100), bar.lots});
        else
            PutStockDayRecord(at, {bar.date, static_cast<uint16_t>(bar.open), static_cast<uint16_t>(bar.high),
                                   static_cast<uint16_t>(bar.low), static_cast<uint16_t>(bar.close),
                                   U32(bar.amount / 1000), bar.lots});
    }
    return out;
}

std::vector<FinanceFile> FinanceFiles(const Market& market, int row) {
    std::vector<FinanceReport> reports;
    FinanceReports(market, row, reports);
    if (reports.empty()) return {};
    const Stock& s = market.Stocks()[row];
    // For kinds 1 and 11, tradable shares go into the 境内外资股 column instead of 境内人民币普通股.
    const bool bShare = s.kind == 1 || s.kind == 11;
    TableBuilder finance("StockFinance",
                         {"每股净资产", "每股收益", "净资产收益率", "固定资产", "流动资产", "总资产",
                          "股东权益", "股本总额", "流动负债", "长期负债", "主营业务利润", "主营业务收入",
                          "营业利润", "所得税", "利润总额", "净利润"},
                         nullptr);
    TableBuilder structure("StockStructureTable",
                           {"股份总数", "境内人民币普通股", "境内外资股", "国家持股", "境内法人持股",
                            "外资法人持股", "募集法人股", "内部职工股", "其他【未流通持股】",
                            "其他【已流通持股数】"},
                           nullptr);
    TableBuilder jj("Stockjj", {}, "公司简介");
    const std::string name = GbkToUtf8(s.nameGbk);
    // Oldest first, as the reports came out.
    for (auto it = reports.rbegin(); it != reports.rend(); ++it) {
        const FinanceReport& r = *it;
        // The third key fills 变动原因 with 年报 for an annual report and 中报 for an interim one.
        const std::vector<std::string> keys = {s.display, DateText(r.date), r.annual ? "年报" : "中报"};
        finance.Row(keys,
                    {r.assetsPerShare, r.earningsPerShare, r.returnOnEquity, r.fixedAssets, r.currentAssets,
                     r.totalAssets, r.equity, r.totalShares, r.currentLiabilities, r.longTermLiabilities,
                     r.mainProfit, r.mainRevenue, r.operatingProfit, r.incomeTax, r.totalProfit, r.netProfit},
                    false);
        // The untraded shares split between the state and legal persons, the legal part three ways.
        const double domesticLegal = std::round(r.legalPersonShares * 0.6);
        const double raised = std::round(r.legalPersonShares * 0.25);
        const double foreignLegal = r.legalPersonShares - domesticLegal - raised;
        structure.Row(keys,
                      {r.totalShares, bShare ? 0 : r.tradableShares, bShare ? r.tradableShares : 0,
                       r.stateShares, domesticLegal, foreignLegal, raised, 0, 0, 0},
                      false);
    }
    // Stockjj gets a single row from the newest report, which sits at the front since
    // FinanceReports lists newest first.
    const FinanceReport& newest = reports.front();
    char memo[256];
    std::snprintf(memo, sizeof memo, "%s（%s）：总股本%.0f万股，流通股%.0f万股，最近报告期%s。", name.c_str(),
                  s.display.c_str(), newest.totalShares, newest.tradableShares,
                  DateText(newest.date).c_str());
    jj.Row({s.display, DateText(newest.date), memo}, {}, true);
    // A builder that failed along the way yields empty bytes, but its file name is still listed.
    return {{s.display + "StockFinance.Dat", finance.Bytes()},
            {s.display + "StockStructureTable.Dat", structure.Bytes()},
            {s.display + "jj.Dat", jj.Bytes()}};
}

} // namespace sorvik::quoted
