// The data manager's tasks against the local quote service: what lands in the day files, the minute files
// and the finance tables, and how each fault of the service shows (status text, batch goes on, nothing
// half-written).
#include "datamanage/DataManTasks.h"
#include "datacenter/MarketSource.h"
#include "datamanage/FinanceTables.h"
#include "market/CodeTable.h"
#include "platform/FileUtil.h"
#include "platform/GbkText.h"
#include "platform/SqlStatement.h"
#include "platform/ZipReader.h"
#include "screening/FindStockQuery.h"
#include "support/QuotedProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace sorvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The service below is started with this same date (--date 20240315) and a clock of 14:00:00, so
// CloseOfDay and TodayMinutes called with kTradeDate match what it serves, while kTradeDate - 1
// names a date it does not serve.
constexpr int32_t kTradeDate = 20240315;
const std::vector<std::string> kMarket = {"--speed", "0",        "--clock",  "14:00:00",
                                          "--date",  "20240315", "--stocks", "300"};

// Copies sizeof(T) bytes at offset into a value through memcpy, so the read needs no alignment;
// the caller must keep offset + sizeof(T) within bytes, because nothing here checks it.
template <typename T> T At(const std::vector<uint8_t>& bytes, std::size_t offset) {
    T v{};
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// Reads a whole file, up to 64 MiB (64 << 20 bytes), and ignores whether the read succeeded; the
// tests then judge the file by the size of what comes back.
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::vector<uint8_t> out;
    ReadFileBytes(path, 64u << 20, out);
    return out;
}

// Counts every entry of folder, subfolders included, and gives 0 both for a missing folder and for
// one that cannot be listed, because the error_code form of directory_iterator becomes the end
// iterator on failure.
std::size_t FilesIn(const std::string& folder) {
    std::error_code ec;
    if (!fs::exists(folder)) return 0;
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder, ec), fs::directory_iterator()));
}

// The data root with its config, a client and the task runner over one service, recording statuses.
class Stand {
public:
    // Members are built in declaration order: dir writes config.xml, TConfig gets its path, the
    // client is built over the config, and the task runner is built over the client with the
    // service's data URL and base address. Because dir is declared first, it is destroyed last, so
    // the temporary folder outlives the runner.
    Stand(const test::QuotedProcess& quoted) {
        dir.Write("data/sys/config.xml", "<Config/>");
        config = std::make_unique<TConfig>(dir.File("data/sys/config.xml"), dir.File("secret.key"));
        client = std::make_unique<TDataDownload>(*config);
        tasks = std::make_unique<TDataManTasks>(dir.Path().string(), *client, quoted.DataUrl(),
                                                "http://" + quoted.ServerAddr() + "/");
        // The status callback can run on a worker thread, as it does when
        // AbortEndsAStalledTransferAtOnce runs Finance on one, so each append takes the same mutex
        // that Said takes.
        tasks->OnStatus = [this](const std::string& text) {
            std::lock_guard lock(mutex);
            statuses.push_back(text);
        };
        tasks->OnItemDone = [this](std::size_t i) { done.push_back(i); };
    }
    // True when any status recorded so far equals text exactly. A test that replaces OnStatus, as
    // the stopped-minutes test does, records nothing here.
    bool Said(const std::string& text) {
        std::lock_guard lock(mutex);
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }
    test::TempDir dir;
    std::unique_ptr<TConfig> config;
    std::unique_ptr<TDataDownload> client;
    std::unique_ptr<TDataManTasks> tasks;
    std::mutex mutex;
    std::vector<std::string> statuses;
    std::vector<std::size_t> done;
};

// The service's code table, read once per suite.
struct Codes {
    std::vector<TDataManItem> stocks; // Shanghai and Shenzhen A shares
    // Holds at most four items, in code table order; SetUp requires exactly four.
    std::vector<TDataManItem> listed; // the first of them with history back to 2022
    std::vector<TDataManItem> indices;
    // Six characters when found; stays empty when the close archive could not be fetched or read.
    std::string closeCode; // the first security of todayclose.dat
};

// Builds the suite's code lists against the running service, using its own temporary config and
// client. If codetabl.zip cannot be fetched or unpacked, it returns an empty Codes, which SetUp
// then rejects. stocks keeps entries of kind 10 or 0. The two index codes are added by hand.
// listed keeps the first four stocks whose January 2022 history answer is not error text.
// closeCode comes from record 0 of todayclose.dat.
Codes LoadCodes(const test::QuotedProcess& quoted) {
    test::TempDir dir;
    dir.Write("config.xml", "<Config/>");
    TConfig config(dir.File("config.xml"), dir.File("key"));
    TDataDownload client(config);
    std::vector<uint8_t> zip, table;
    TZipReader reader;
    Codes codes;
    if (client.Get(quoted.DataUrl() + "sys/codetabl.zip", zip) != TDownloadResult::Ok || !reader.Open(zip) ||
        !reader.Extract("codetabl.dat", table, 16u << 20))
        return codes;
    TCodeTable t;
    t.LoadFromBytes(table);
    for (const TCodeEntry& e : t.Entries()) {
        if (e.Kind == 10 || e.Kind == 0)
            codes.stocks.push_back({e.Code, e.Kind, DisplayCode(e.Code), GbkToUtf8(e.Name)});
    }
    // Indices get kind -1 and use their display code as both text and name.
    for (int32_t code : {999901, 1399001})
        codes.indices.push_back({code, -1, DisplayCode(code), DisplayCode(code)});
    const std::string history =
        "http://" + quoted.ServerAddr() + "/hisdata/downhisdata.dll/stockData?strCode=";
    std::vector<uint8_t> answer;
    for (const TDataManItem& item : codes.stocks) {
        // Stops once four answer; if fewer than four do, every stock is tried and SetUp then
        // fails.
        if (codes.listed.size() == 4) break;
        if (client.Get(history + item.Text + "&RandomSeed=qmv1&StartDate=20220101&EndDate=20220131",
                       answer) == TDownloadResult::Ok &&
            !TDataManFiles::IsErrorText(answer))
            codes.listed.push_back(item);
    }
    std::vector<uint8_t> close;
    TZipReader closeZip;
    // The size check requires the 4-byte date that heads the file plus at least one 31-byte record
    // before record 0 is read.
    if (client.Get(quoted.DataUrl() + "now/todayclose.zip", zip) == TDownloadResult::Ok &&
        closeZip.Open(zip) && closeZip.Extract("todayclose.dat", close, 16u << 20) && close.size() >= 4 + 31)
        codes.closeCode = TDataManFiles::CloseRecordCode(close, 0);
    return codes;
}

class DataManTasksTest : public ::testing::Test {
protected:
    // One service process serves every test in the suite. Codes are loaded only when it started,
    // so a failed start leaves codes empty instead of sending requests nowhere.
    static void SetUpTestSuite() {
        quoted = new test::QuotedProcess(kMarket);
        if (quoted->Running()) codes = LoadCodes(*quoted);
    }
    static void TearDownTestSuite() {
        delete quoted;
        quoted = nullptr;
    }
    // The tests index listed[0..3] and stocks[0..2] and use the close code, so these checks end a
    // test before it could read past the end of an empty list.
    void SetUp() override {
        ASSERT_TRUE(quoted->Running());
        ASSERT_GE(codes.stocks.size(), 4u);
        ASSERT_EQ(codes.listed.size(), 4u);
        ASSERT_EQ(codes.closeCode.size(), 6u);
    }
    static inline test::QuotedProcess* quoted = nullptr;
    static inline Codes codes;
};

TEST_F(DataManTasksTest, CloseOfDayAddsTodayToEveryDayFile) {
    Stand s(*quoted);
    // Uses the first code of the close file, so the day file written beforehand is the one the
    // import must extend.
    const TDataManItem a{0, 10, codes.closeCode, codes.closeCode};
    // An existing file of two earlier days, the first carrying the complete-history marker.
    std::vector<uint8_t> old(40, 0);
    // Builds two 20-byte records. The first record's date word 120240313 is the marker named above
    // and must come back unchanged; the second record's date, 20240314, sits at offset 20.
    const int32_t first = 120240313, second = 20240314;
    std::memcpy(old.data(), &first, 4);
    std::memcpy(old.data() + 20, &second, 4);
    s.dir.Write("data/his/" + a.Text + ".day", std::string(old.begin(), old.end()));
    bool changed = false;
    s.tasks->OnHistoryChanged = [&] { changed = true; };

    // Afterwards, todayclose.dat must stay in data/now with the trade date at offset 0, and its
    // zip must be gone.
    ASSERT_TRUE(s.tasks->CloseOfDay(kTradeDate));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(s.Said("正在处理[" + a.Text + "]"));
    const std::vector<uint8_t> file = FileBytes(s.dir.File("data/now/todayclose.dat"));
    ASSERT_GE(file.size(), 4u + 31u);
    EXPECT_EQ(At<int32_t>(file, 0), kTradeDate);
    EXPECT_FALSE(fs::exists(s.dir.File("data/now/todayclose.zip")));

    const std::vector<uint8_t> day = FileBytes(s.dir.File("data/his/" + a.Text + ".day"));
    // The 40 old bytes plus one appended 20-byte record make 60. Today's record starts at offset
    // 40, with open, high and low as 16-bit values at 44, 46 and 48.
    ASSERT_EQ(day.size(), 60u);
    EXPECT_EQ(At<int32_t>(day, 0), 120240313) << "the old records stay whole";
    EXPECT_EQ(At<int32_t>(day, 40), kTradeDate);
    const auto open = At<uint16_t>(day, 44), high = At<uint16_t>(day, 46), low = At<uint16_t>(day, 48);
    EXPECT_GT(open, 0);
    EXPECT_GE(high, low);
    EXPECT_GE(high, open);
    // Every index gets its 28-byte record.
    EXPECT_EQ(FileBytes(s.dir.File("data/his/999901.day")).size(), 28u);
    EXPECT_EQ(FileBytes(s.dir.File("data/his/399001.day")).size(), 28u);
    // Names that IsAtomicWriteTemp recognises belong to an unfinished atomic write; none may
    // remain once CloseOfDay returns.
    for (const auto& entry : fs::directory_iterator(s.dir.File("data/his")))
        EXPECT_FALSE(IsAtomicWriteTemp(entry.path().filename().string())) << entry.path();
}

TEST_F(DataManTasksTest, CloseFileOfAnotherDateImportsNothing) {
    Stand s(*quoted);
    // The service serves 20240315, so asking for 20240314 must still return true yet write
    // nothing. FilesIn also gives 0 if data/his was never created.
    ASSERT_TRUE(s.tasks->CloseOfDay(kTradeDate - 1));
    EXPECT_EQ(FilesIn(s.dir.File("data/his")), 0u);
}

TEST_F(DataManTasksTest, HistoryBatchGoesOnPastAnErrorAnswer) {
    Stand s(*quoted);
    // The service has no 609999, so its answer is error text. It sits between two listed stocks to
    // show the batch carries on past it.
    const TDataManItem unknown{609999, 10, "609999", "无此股"};
    const std::vector<TDataManItem> items = {codes.listed[0], unknown, codes.listed[1]};
    // The first stock already holds 2022-2023; the download replaces exactly January 2023.
    std::vector<uint8_t> old;
    // Five 20-byte records: 20221230 lies before January 2023, 20230103 and 20230131 lie inside
    // it, and 20230201 and 20231229 lie after it. Only the two January records may be replaced.
    for (int32_t d : {20221230, 20230103, 20230131, 20230201, 20231229}) {
        std::vector<uint8_t> r(20, 0);
        std::memcpy(r.data(), &d, 4);
        // Sets the low byte of the 16-bit field at offset 10, the field the loop below reads back
        // from the merged file.
        r[10] = 7; // close 7: not what the service sends
        old.insert(old.end(), r.begin(), r.end());
    }
    s.dir.Write("data/his/" + items[0].Text + ".day", std::string(old.begin(), old.end()));

    s.tasks->HistoryBatch(items, false, 20230101, 20230131, TDataManFiles::MakeSeed());
    EXPECT_TRUE(s.Said("接受【无此股】数据错误"));
    EXPECT_TRUE(s.Said("下载【" + items[2].Name + "】历史数据，请稍等"));
    // The unknown stock's index 1 is missing because OnItemDone fires only for items that
    // completed.
    EXPECT_EQ(s.done, (std::vector<std::size_t>{0, 2}));
    EXPECT_FALSE(fs::exists(s.dir.File("data/his/609999.day")));

    const std::vector<uint8_t> merged = FileBytes(s.dir.File("data/his/" + items[0].Text + ".day"));
    ASSERT_GT(merged.size(), 60u);
    std::vector<int32_t> dates;
    // Each date opens its 20-byte record, so stepping by 20 reads every date.
    for (std::size_t at = 0; at < merged.size(); at += 20) dates.push_back(At<int32_t>(merged, at));
    EXPECT_EQ(dates.front(), 20221230);
    EXPECT_EQ(dates.back(), 20231229);
    EXPECT_EQ(dates[dates.size() - 2], 20230201);
    EXPECT_TRUE(std::is_sorted(dates.begin(), dates.end()));
    // The range i = 1 to size - 3 skips the first record and the last two, which must be the
    // untouched 20221230, 20230201 and 20231229. For example, with 21 records the loop checks
    // records 1 to 18.
    for (std::size_t i = 1; i + 2 < dates.size(); ++i) {
        EXPECT_TRUE(dates[i] >= 20230101 && dates[i] <= 20230131) << dates[i];
        EXPECT_NE(At<uint16_t>(merged, i * 20 + 10), 7) << "January's old records are replaced";
    }
    const std::vector<uint8_t> third = FileBytes(s.dir.File("data/his/" + items[2].Text + ".day"));
    EXPECT_EQ(third.size() % 20, 0u);
    // The fresh download of January 2023 must consist of whole 20-byte records, at least 15 of
    // them.
    EXPECT_GE(third.size() / 20, 15u);
    // Nothing of the batch is left behind: no archive, no .day1.
    for (const auto& entry : fs::directory_iterator(s.dir.File("data/his")))
        EXPECT_EQ(entry.path().extension(), ".day") << entry.path();
}

TEST_F(DataManTasksTest, IndexHistoryUsesIndexRecords) {
    Stand s(*quoted);
    // Index files use 28-byte records, as in the close-of-day test. Dividing the first date by 100
    // leaves the month, 202401.
    s.tasks->HistoryBatch({codes.indices[0]}, true, 20240101, 20240131, "qmv000000001");
    const std::vector<uint8_t> day = FileBytes(s.dir.File("data/his/999901.day"));
    ASSERT_FALSE(day.empty());
    EXPECT_EQ(day.size() % 28, 0u);
    EXPECT_EQ(At<int32_t>(day, 0) / 100, 202401);
}

std::set<std::string> ColumnsOf(const std::string& file, const char* table) {
    std::set<std::string> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        TSqlStatement st(db, "SELECT name FROM pragma_table_info(?1)");
        st.Bind(1, std::string(table));
        while (st.Step() == SQLITE_ROW) out.insert(st.Text(0));
    }
    // Runs even when the open failed, since sqlite3_open_v2 may still hand back a handle that must
    // be closed, and closing a null handle does nothing.
    sqlite3_close(db);
    return out;
}

// Gives -1 when the file cannot be opened or the count yields no row, so that case reads
// differently from 0 rows. Only the code is bound; the table name is spliced in and comes from the
// TFinanceTables constants.
int RowsOf(const std::string& file, const char* table, const std::string& code) {
    sqlite3* db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        TSqlStatement st(db, (std::string("SELECT count(*) FROM ") + table + " WHERE 股票代码 = ?1").c_str());
        st.Bind(1, code);
        if (st.Step() == SQLITE_ROW) n = st.Int(0);
    }
    sqlite3_close(db);
    return n;
}

TEST_F(DataManTasksTest, FinanceTablesCarryTheScreensColumns) {
    Stand s(*quoted);
    const std::vector<TDataManItem> items = {codes.listed[0], codes.listed[1]};
    s.tasks->Finance(items);
    s.tasks->Finance({codes.listed[0]}); // again: no new dates, no new rows
    TFinanceTables t(s.dir.File("data/info"));
    const std::string finance = t.MainFile(TFinanceTables::kFinance);
    const std::string structure = t.MainFile(TFinanceTables::kStructure);
    ASSERT_TRUE(fs::exists(finance));
    ASSERT_TRUE(fs::exists(structure));
    ASSERT_TRUE(fs::exists(t.MainFile(TFinanceTables::kJj)));
    const std::set<std::string> fc = ColumnsOf(finance, TFinanceTables::kFinance);
    for (const char* c : {"股票代码", "变动时间", "变动原因", "每股净资产", "每股收益", "净资产收益率",
                          "固定资产", "流动资产", "总资产", "股东权益", "股本总额", "流动负债", "长期负债",
                          "主营业务利润", "主营业务收入", "营业利润", "所得税", "利润总额", "净利润"})
        EXPECT_TRUE(fc.count(c)) << c;
    const std::set<std::string> sc = ColumnsOf(structure, TFinanceTables::kStructure);
    for (const char* c : {"股票代码", "变动时间", "变动原因", "股份总数", "境内人民币普通股", "境内外资股",
                          "国家持股", "境内法人持股", "外资法人持股", "募集法人股", "内部职工股",
                          "其他【未流通持股】", "其他【已流通持股数】"})
        EXPECT_TRUE(sc.count(c)) << c;
    const int first = RowsOf(finance, TFinanceTables::kFinance, items[0].Text);
    EXPECT_GE(first, 2) << "several reports per stock";
    // Both tables come from the same downloaded reports, so the stock's structure rows must match
    // its finance rows in number.
    EXPECT_EQ(RowsOf(structure, TFinanceTables::kStructure, items[0].Text), first);
    EXPECT_GE(RowsOf(finance, TFinanceTables::kFinance, items[1].Text), 2);
    // Only the three main files may remain: StockFinance, StockStructureTable and Stockjj, named
    // as FinanceTablesTest checks.
    EXPECT_EQ(FilesIn(s.dir.File("data/info")), 3u) << "the stocks' files and archives are gone";

    // A query of the kind the fundamental screen runs: bound year pattern and report kind.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(finance.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    int found = 0;
    {
        // The statement ends before the connection, which cannot close while a statement is open.
        TSqlStatement q(db,
                        "SELECT 股票代码 AS DM FROM StockFinance WHERE 每股净资产 > ?1 AND 变动时间 LIKE ?2 AND "
                        "变动原因 = ?3");
        // Bind returns the statement, so the three bindings chain. The pattern %2022% matches any
        // date text that contains 2022.
        q.Bind(1, 0.0).Bind(2, std::string("%2022%")).Bind(3, std::string("年报"));
        while (q.Step() == SQLITE_ROW) ++found;
    }
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    EXPECT_GE(found, 1);

    // The screen itself over the imported tables, one condition on every field of its catalogue: each
    // names a column the import brought, and both stocks come out once.
    std::vector<TFindCondition> every;
    // Each condition is group caption, field title, ">=", "-1e30" and an empty last part. A bound
    // that low lets any stored number pass, so only the year 2022 and the report kind 年报 narrow
    // the result.
    for (const TFindGroup group : {TFindGroup::Finance, TFindGroup::Structure})
        for (const TFindField& field : TFindStockCatalog::Fields(group))
            every.push_back({std::string(TFindStockCatalog::Caption(group)), std::string(field.Title),
                             ">=", "-1e30", ""});
    ASSERT_TRUE(TFindStockQuery::Validate(every).Ok());
    TFindStockQuery screen(s.dir.File("data/info"));
    const TFindResult result = screen.Run(every, 2022, "年报");
    ASSERT_EQ(result.Status, TFindStatus::Ok) << result.Error;
    std::vector<std::string> codesFound = result.Codes;
    std::sort(codesFound.begin(), codesFound.end());
    std::vector<std::string> expected = {items[0].Text, items[1].Text};
    std::sort(expected.begin(), expected.end());
    // Sorting both sides makes the check ignore the order in which Run returns codes; the exact
    // match also rules out a code appearing twice.
    EXPECT_EQ(codesFound, expected);
}

TEST_F(DataManTasksTest, CompanyInfoAndExRights) {
    Stand s(*quoted);
    std::vector<std::size_t> counted;
    s.tasks->OnItemStarted = [&](std::size_t i) { counted.push_back(i); };
    // The middle item is unknown to the service. OnItemStarted still fires for it, so counted is
    // 0, 1, 2, while only the other two get a .txt file.
    s.tasks->CompanyInfo({codes.stocks[0], {609999, 10, "609999", "无此股"}, codes.stocks[1]});
    EXPECT_TRUE(fs::exists(s.dir.File("data/info/" + codes.stocks[0].Text + ".txt")));
    EXPECT_TRUE(fs::exists(s.dir.File("data/info/" + codes.stocks[1].Text + ".txt")));
    EXPECT_TRUE(s.Said("未找到【无此股】公司资料"));
    EXPECT_EQ(counted, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_FALSE(fs::exists(s.dir.File("data/info/" + codes.stocks[0].Text + ".zip")));
    ASSERT_TRUE(s.tasks->ExRights());
    EXPECT_GT(FileBytes(s.dir.File("data/sys/quan.dat")).size(), 0u);
    EXPECT_TRUE(s.Said("下载分红配股数据，请稍等"));
}

// Hands out a fixed previous close, as a data center copy would.
class FixedSource : public TMarketSource {
public:
    // Resets the whole record so no field carries over from an earlier code. Each call adds to
    // asked, which the minute tests compare with the number of stocks handled.
    void GetStock(int32_t code, int32_t, TStockData& into) override {
        into = TStockData{};
        into.Code = code;
        into.Now.PrevClose = 10;
        ++asked;
    }
    // Indices are not counted, so asked reflects stocks only.
    void GetIndex(int32_t code, int32_t, TIndexData& into) override {
        into = TIndexData{};
        into.Code = code;
    }
    uint64_t Generation(int32_t) const override { return 1; }
    int asked = 0;
};

TEST_F(DataManTasksTest, TodayMinutesWriteMinuteFiles) {
    Stand s(*quoted);
    FixedSource source;
    const std::vector<TDataManItem> stocks(codes.stocks.begin(), codes.stocks.begin() + 3);
    // Three stocks and both indices. Each stock file must be 3044 bytes, with the previous close
    // as a float at offset 4, the date at 3036 and a time at 3040. Index files are 2970 bytes.
    s.tasks->TodayMinutes(source, kTradeDate, stocks, codes.indices);
    for (const TDataManItem& item : stocks) {
        const std::vector<uint8_t> file = FileBytes(s.dir.File("data/min/" + item.Text + ".min"));
        ASSERT_EQ(file.size(), 3044u) << item.Text;
        EXPECT_EQ(At<int32_t>(file, 3036), kTradeDate);
        EXPECT_FLOAT_EQ(At<float>(file, 4), 10.0f) << "the copy's previous close is kept";
        // The service clock was started at 14:00:00, so the value at 3040 divided by 10000 must
        // give 14.
        EXPECT_EQ(At<int32_t>(file, 3040) / 10000, 14) << "LastTime from the record";
        EXPECT_FALSE(fs::exists(s.dir.File("data/min/Temp/" + item.Text + ".min")));
    }
    EXPECT_EQ(FileBytes(s.dir.File("data/min/999901.min")).size(), 2970u);
    // One GetStock call for each of the three stocks passed in.
    EXPECT_EQ(source.asked, 3);
    // The stocks not in the list stay in the temporary folder, like the stopped import below.
    EXPECT_GT(FilesIn(s.dir.File("data/min/Temp")), 0u);
}

TEST_F(DataManTasksTest, StoppingTodayMinutesLeavesTheTemporaryFiles) {
    Stand s(*quoted);
    FixedSource source;
    // Replacing OnStatus drops Stand's recorder. Abort fires at the first item's status, yet asked
    // must reach 1, so that item is still finished before the loop stops.
    s.tasks->OnStatus = [&](const std::string& text) {
        if (text.starts_with("正在处理[")) s.client->Abort();
    };
    s.tasks->TodayMinutes(source, kTradeDate, codes.stocks, codes.indices);
    EXPECT_EQ(source.asked, 1) << "the loop ends before its next item";
    std::size_t left = 0;
    for (const TDataManItem& item : codes.stocks)
        left += fs::exists(s.dir.File("data/min/Temp/" + item.Text + ".min")) ? 1 : 0;
    // Every stock except the one handled keeps its file in data/min/Temp, and no index minute file
    // is written.
    EXPECT_EQ(left, codes.stocks.size() - 1);
    EXPECT_FALSE(fs::exists(s.dir.File("data/min/999901.min")));
}

// A service whose finance archives fail in each way the service can fail.
TEST_F(DataManTasksTest, FaultsShowTheirTextAndTheBatchGoesOn) {
    // listed holds four items: the first three each get one fault on their finance archive, and
    // the fourth gets none.
    const std::vector<TDataManItem> items = codes.listed;
    std::vector<std::string> args = kMarket;
    for (const auto& [kind, i] :
         std::vector<std::pair<std::string, int>>{{"404", 0}, {"truncate", 1}, {"corrupt", 2}}) {
        args.push_back("--fault");
        // Builds patterns such as 404:*<code>SFSJ.zip, one per faulted stock. The fault added
        // after the loop cuts short every answer under /hisdata/.
        args.push_back(kind + ":*" + items[static_cast<std::size_t>(i)].Text + "SFSJ.zip");
    }
    args.push_back("--fault");
    args.push_back("truncate:/hisdata/*");
    test::QuotedProcess faulty(args);
    ASSERT_TRUE(faulty.Running());
    // Runs a separate process, so the suite's shared service stays free of faults; this Stand
    // talks only to the faulty one.
    Stand s(faulty);
    s.tasks->Finance(items);
    EXPECT_TRUE(s.Said("未找到【" + items[0].Name + "】财务数据"));
    EXPECT_TRUE(s.Said("解压【" + items[1].Name + "】财务数据失败"));
    EXPECT_TRUE(s.Said("解压【" + items[2].Name + "】财务数据失败"));
    TFinanceTables t(s.dir.File("data/info"));
    const std::string finance = t.MainFile(TFinanceTables::kFinance);
    // RowsOf gives 0 rather than -1, so the main file exists, made by the fourth stock, yet holds
    // no rows of the faulted stocks.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(RowsOf(finance, TFinanceTables::kFinance, items[i].Text), 0) << i;
    EXPECT_GE(RowsOf(finance, TFinanceTables::kFinance, items[3].Text), 2) << "the batch went on";
    EXPECT_TRUE(fs::exists(s.dir.File("data/info/" + items[2].Text + "SFSJ.zip"))) << "a bad archive stays";

    // Every history answer cut in half: each stock says so, the batch goes on, no day file is written.
    s.tasks->HistoryBatch({items[0], items[1], items[2]}, false, 20230101, 20231231, "qmv000000002");
    // The history run reuses the same Stand, so the finance statuses above are still in the list
    // alongside these.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(s.Said("接受【" + items[i].Name + "】数据错误")) << i;
        EXPECT_FALSE(fs::exists(s.dir.File("data/his/" + items[i].Text + ".day"))) << i;
    }
}

TEST_F(DataManTasksTest, AbortEndsAStalledTransferAtOnce) {
    std::vector<std::string> args = kMarket;
    // Every finance archive stalls, so the first transfer is still hanging when Abort is called.
    args.insert(args.end(), {"--fault", "stall=60000:*SFSJ.zip"});
    test::QuotedProcess stalling(args);
    ASSERT_TRUE(stalling.Running());
    Stand s(stalling);
    const auto started = std::chrono::steady_clock::now();
    // Finance runs on a worker so the main thread can call Abort on the shared client after 300
    // ms; the statuses then arrive from that worker.
    std::thread worker([&] { s.tasks->Finance({codes.listed[0], codes.listed[1]}); });
    std::this_thread::sleep_for(300ms);
    s.client->Abort();
    worker.join();
    // The 3 s bound is far below the stall, so passing shows that Abort ended the hanging transfer
    // rather than waiting it out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_TRUE(s.Said("下载终止"));
    EXPECT_FALSE(s.Said("下载【" + codes.listed[1].Name + "】财务数据，请稍等")) << "nothing after the stop";
    // FilesIn also gives 0 when data/info was never created.
    EXPECT_EQ(FilesIn(s.dir.File("data/info")), 0u);
}

} // namespace
} // namespace sorvik
