// The data manager's services: todayclose.zip read by its record offsets, the history service's ranges
// and error texts, the all-minutes archives and the finance tables as SQLite files.
#include "AccountHost.h"
#include "Market.h"
#include "QuoteService.h"
#include "platform/ZipReader.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <unistd.h>

namespace sorvik::quoted {
namespace {

// Copies sizeof(T) bytes from any offset, so fields packed at odd positions such as 11 or 15 are
// read without an aligned load.
template <typename T> T At(const std::string& bytes, std::size_t offset) {
    T v{};
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

class BulkTest : public ::testing::Test {
protected:
    // One market is built for the whole suite and shared by every test's service, which takes it
    // by reference, so it must exist before any fixture is constructed.
    static void SetUpTestSuite() { market_ = new Market({7, 300, 20240315}); }
    static void TearDownTestSuite() { delete market_; }
    static inline Market* market_ = nullptr;
    SessionClock clock_{10 * 3600, 0};
    AccountHost accounts_{{{"demo", "demo"}}, std::chrono::seconds(300)};
    QuoteService service_{*market_, clock_, accounts_, 4321};

    // The query is a multimap, so a parameter could be given more than once.
    Reply Get(const std::string& path, std::multimap<std::string, std::string> query = {}) {
        return service_.Get(path, query);
    }
    // Every entry of an archive by name.
    static std::map<std::string, std::string> Entries(const std::string& zip) {
        // An empty map comes back when the body is no archive at all, and entries that fail or
        // exceed 64 MiB (64 << 20 bytes) are dropped, so such cases show up as count or lookup
        // failures in the tests.
        TZipReader reader;
        std::map<std::string, std::string> out;
        if (!reader.Open(std::span(reinterpret_cast<const uint8_t*>(zip.data()), zip.size()))) return out;
        std::vector<uint8_t> bytes;
        for (const std::string& name : reader.EntryNames())
            if (reader.Extract(name, bytes, 64u << 20)) out[name] = std::string(bytes.begin(), bytes.end());
        return out;
    }
    int Row(const char* kind) const {
        // Matches the stock's numeric kind printed in decimal against the text, so Row("10") is
        // the first kind-10 row; -1 when no stock has that kind.
        for (std::size_t i = 0; i < market_->Stocks().size(); ++i)
            if (std::to_string(market_->Stocks()[i].kind) == kind) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(BulkTest, TodayCloseRecordsAtTheirOffsets) {
    const Reply r = Get("/webdata3/now/todayclose.zip");
    ASSERT_EQ(r.status, 200);
    const auto entries = Entries(r.body);
    ASSERT_EQ(entries.size(), 1u);
    const std::string& file = entries.at("todayclose.dat");
    ASSERT_GE(file.size(), 4u);
    // After a 4-byte date each record takes 31 bytes: one length byte, six characters and six
    // 4-byte floats (1 + 6 + 24).
    EXPECT_EQ((file.size() - 4) % 31, 0u);
    EXPECT_EQ(At<int32_t>(file, 0), 20240315);
    // The frame one minute after 15:00 (15*3600 + 60 = 54060 seconds) is compared, and the record
    // count must equal its traded stocks plus every index, so untraded stocks get no record.
    const auto frame = market_->FrameAt(15 * 3600 + 60);
    std::size_t traded = 0;
    for (const StockNow& s : frame->stocks) traded += s.traded ? 1 : 0;
    EXPECT_EQ((file.size() - 4) / 31, traded + kIndexCount);
    // The first traded stock, read by hand: length byte, six characters, open high low close volume amount.
    std::size_t row = 0;
    while (!frame->stocks[row].traded) ++row;
    const Stock& s = market_->Stocks()[row];
    // The first record starts at offset 4: length byte at 4, characters at 5 to 10, then the
    // floats at 11, 15, 19, 23, 27 and 31.
    EXPECT_EQ(file[4], 6);
    EXPECT_EQ(file.substr(5, 6), s.display);
    const StockNow& now = frame->stocks[row];
    // Prices are integers scaled by priceDiv and are stored divided back, e.g. an open of 1234
    // with priceDiv 100 is 12.34.
    EXPECT_FLOAT_EQ(At<float>(file, 11), static_cast<float>(now.open) / static_cast<float>(s.priceDiv));
    EXPECT_FLOAT_EQ(At<float>(file, 15), static_cast<float>(now.high) / static_cast<float>(s.priceDiv));
    EXPECT_FLOAT_EQ(At<float>(file, 19), static_cast<float>(now.low) / static_cast<float>(s.priceDiv));
    EXPECT_FLOAT_EQ(At<float>(file, 23), static_cast<float>(now.last) / static_cast<float>(s.priceDiv));
    EXPECT_FLOAT_EQ(At<float>(file, 27), static_cast<float>(now.volume));
    EXPECT_FLOAT_EQ(At<float>(file, 31), static_cast<float>(now.amount));
    // The indices close the file, the Shanghai composite first.
    const std::size_t firstIndex = 4 + traded * 31;
    // With, for instance, 3 traded stocks the first index record starts at 4 + 3*31 = 97, its
    // length byte there and its characters from 98.
    EXPECT_EQ(file.substr(firstIndex + 1, 6), market_->Indices()[0].display);
    EXPECT_EQ(Get("/webdata3/now/todayclose.zip").body, r.body) << "the same every time";
}

TEST_F(BulkTest, HistoryServiceRangesAndErrorTexts) {
    // A kind-10 stock is taken so the history service is asked about a plain listed share.
    const int row = Row("10");
    ASSERT_GE(row, 0);
    const std::string code = market_->Stocks()[static_cast<std::size_t>(row)].display;
    const std::string service = "/hisdata/downhisdata.dll/";
    auto query = [](const std::string& c, const std::string& seed, const std::string& start,
                    const std::string& end) {
        return std::multimap<std::string, std::string>{
            {"strCode", c}, {"RandomSeed", seed}, {"StartDate", start}, {"EndDate", end}};
    };
    // RandomSeed names the single entry of the reply, here "qmv012345678.day1".
    const Reply r = Get(service + "stockData", query(code, "qmv012345678", "20230101", "20230131"));
    ASSERT_EQ(r.status, 200);
    const auto entries = Entries(r.body);
    ASSERT_EQ(entries.size(), 1u);
    const std::string& day1 = entries.at("qmv012345678.day1");
    // Daily records are 20 bytes each, and January 2023 must yield at least 15 of them.
    ASSERT_EQ(day1.size() % 20, 0u);
    ASSERT_GE(day1.size() / 20, 15u);
    for (std::size_t at = 0; at < day1.size(); at += 20) {
        const int32_t stamp = At<int32_t>(day1, at);
        // DayFile marks a chunk's first record by adding hundreds of millions to its date; a stamp
        // in range shows this service sends unmarked dates.
        EXPECT_TRUE(stamp >= 20230101 && stamp <= 20230131) << stamp << ": no marker, inside the range";
        EXPECT_GE(At<uint16_t>(day1, at + 6), At<uint16_t>(day1, at + 8)) << "high >= low";
    }
    const auto indexEntries =
        Entries(Get(service + "indexData", query("999901", "qmv1", "20230101", "20230131")).body);
    ASSERT_EQ(indexEntries.size(), 1u);
    const std::string& index = indexEntries.begin()->second;
    // Index records are 28 bytes, not 20.
    EXPECT_EQ(index.size() % 28, 0u);
    EXPECT_GT(index.size(), 0u);

    struct Case {
        const char* what;
        std::string service;
        std::multimap<std::string, std::string> query;
    } errors[] = {
        {"unknown code", "stockData", query("609999", "qmv1", "20230101", "20230131")},
        {"an index asked as a stock", "stockData", query("999901", "qmv1", "20230101", "20230131")},
        {"empty range", "stockData", query(code, "qmv1", "20230131", "20230101")},
        {"weekend only", "stockData", query(code, "qmv1", "20230107", "20230108")},
        {"a seed that is no plain name", "stockData", query(code, "../x", "20230101", "20230131")},
        {"no dates", "stockData", query(code, "qmv1", "", "")},
    };
    // Errors are reported in the body: status 200 with text beginning "er", never an HTTP error
    // status.
    for (const auto& c : errors) {
        const Reply e = Get(service + c.service, c.query);
        EXPECT_EQ(e.status, 200) << c.what;
        EXPECT_EQ(e.body.substr(0, 2), "er") << c.what;
    }
    // DelTree needs only the seed and answers 200.
    EXPECT_EQ(Get(service + "DelTree", {{"RandomSeed", "qmv1"}}).status, 200);
    // Only an unknown service name under the same path gets 404.
    EXPECT_EQ(Get(service + "other").status, 404);
}

TEST_F(BulkTest, AllMinutesArchives) {
    const auto stocks = Entries(Get("/webdata3/min/allStockMinFile.zip").body);
    // One entry per stock, named by its display code plus ".min".
    ASSERT_EQ(stocks.size(), market_->Stocks().size());
    const std::string first = market_->Stocks()[0].display + ".min";
    ASSERT_TRUE(stocks.count(first));
    EXPECT_EQ(stocks.at(first).size(), 2586u);
    // Each stock's archived entry must match, byte for byte, what the single-minute-file path
    // returns.
    EXPECT_EQ(stocks.at(first), Get("/webdata3/min/" + market_->Stocks()[0].display + ".min").body)
        << "each entry is the stock's minute payload";
    const auto indices = Entries(Get("/webdata3/min/allIndexMinFile.zip").body);
    ASSERT_EQ(indices.size(), static_cast<std::size_t>(kIndexCount));
    // Index minute payloads are 2964 bytes against 2586 for a stock.
    EXPECT_EQ(indices.at("399001.min").size(), 2964u);
}

// Column names of the one table of an SQLite file, and its rows' (date, reason).
struct Table {
    std::set<std::string> columns;
    std::vector<std::pair<std::string, std::string>> rows;
};

// SQLite reads databases from files, so the bytes go to a temporary file from mkstemp, are read
// read-only and the file is removed afterwards. If the file cannot be created or fully written,
// the Table comes back empty and the callers' checks fail.
Table ReadTable(const std::string& bytes, const char* table, bool withReason) {
    Table t;
    char path[] = "/tmp/sorvik-bulk-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return t;
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    sqlite3* db = nullptr;
    if (written && sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, table, -1, SQLITE_STATIC);
        while (sqlite3_step(s) == SQLITE_ROW)
            t.columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        // A table name cannot be bound, so the second query is built as text; without a reason
        // column it selects an empty string in its place.
        const std::string sql =
            std::string("SELECT 变动时间, ") + (withReason ? "变动原因" : "''") + " FROM " + table;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            t.rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                                reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
        sqlite3_finalize(s);
    }
    // Runs on every path, including when the open call failed.
    sqlite3_close(db);
    std::remove(path);
    return t;
}

TEST_F(BulkTest, FinanceArchivesHoldTheThreeTables) {
    const int row = Row("10");
    const std::string code = market_->Stocks()[static_cast<std::size_t>(row)].display;
    // The client asks below a doubled slash.
    const Reply r = Get("/webdata3//info/finance/" + code + "SFSJ.zip");
    ASSERT_EQ(r.status, 200);
    // The single-slash path must return the same archive bytes.
    EXPECT_EQ(Get("/webdata3/info/finance/" + code + "SFSJ.zip").body, r.body);
    const auto entries = Entries(r.body);
    ASSERT_EQ(entries.size(), 3u);
    const Table finance = ReadTable(entries.at(code + "StockFinance.Dat"), "StockFinance", true);
    for (const char* c : {"股票代码", "变动时间", "变动原因", "每股净资产", "每股收益", "净资产收益率",
                          "固定资产", "流动资产", "总资产", "股东权益", "股本总额", "流动负债", "长期负债",
                          "主营业务利润", "主营业务收入", "营业利润", "所得税", "利润总额", "净利润"})
        EXPECT_TRUE(finance.columns.count(c)) << c;
    // At least four reports must be present, so several report dates are checked.
    ASSERT_GE(finance.rows.size(), 4u);
    std::set<std::string> dates, reasons;
    for (const auto& [date, reason] : finance.rows) {
        dates.insert(date);
        reasons.insert(reason);
    }
    EXPECT_EQ(dates.size(), finance.rows.size()) << "one row per report date";
    // Both reasons, the interim and the annual report, must occur, and no other.
    EXPECT_EQ(reasons, (std::set<std::string>{"中报", "年报"}));
    const Table structure =
        ReadTable(entries.at(code + "StockStructureTable.Dat"), "StockStructureTable", true);
    for (const char* c :
         {"股份总数", "境内人民币普通股", "境内外资股", "国家持股", "境内法人持股", "外资法人持股",
          "募集法人股", "内部职工股", "其他【未流通持股】", "其他【已流通持股数】"})
        EXPECT_TRUE(structure.columns.count(c)) << c;
    // The structure table must carry the same (date, reason) pairs in the same order as the
    // finance table.
    EXPECT_EQ(structure.rows, finance.rows);
    // The jj table has no reason column, so it is read with an empty second value, and it holds
    // exactly one row.
    EXPECT_EQ(ReadTable(entries.at(code + "jj.Dat"), "Stockjj", false).rows.size(), 1u);

    // An unknown code and an index code both get 404 rather than an empty archive.
    EXPECT_EQ(Get("/webdata3//info/finance/609999SFSJ.zip").status, 404);
    EXPECT_EQ(Get("/webdata3//info/finance/999901SFSJ.zip").status, 404);
    const int fund = Row("12");
    ASSERT_GE(fund, 0);
    EXPECT_EQ(Get("/webdata3//info/finance/" + market_->Stocks()[static_cast<std::size_t>(fund)].display +
                  "SFSJ.zip")
                  .status,
              404)
        << "funds publish no company accounts";
}

} // namespace
} // namespace sorvik::quoted
