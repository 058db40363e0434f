// Finance import into the SQLite tables of data/info: take-over while a main table is missing, only new
// report dates afterwards, Stockjj appended whole, one transaction per stock, files from outside checked.
#include "datamanage/FinanceTables.h"
#include "platform/SqlStatement.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace sorvik {
namespace {

namespace fs = std::filesystem;

// One row of a test table: the three key columns and a value stored in the 每股收益 column.
struct Row {
    std::string code, date, reason;
    double value;
};

// A per-stock database file holding table with the key columns and one figure.
void WriteTable(const std::string& file, const char* table, const std::vector<Row>& rows,
                const char* columns = "股票代码 TEXT, 变动时间 TEXT, 变动原因 TEXT, 每股收益 REAL") {
    // Creates the table with the default columns or the caller's, then inserts each row by naming
    // its four columns, so a table in another column order still gets each value in the right
    // place. An ASSERT here ends only this helper, not the calling test. CREATE TABLE fails if the
    // table already exists in file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, (std::string("CREATE TABLE ") + table + " (" + columns + ")").c_str(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    for (const Row& r : rows) {
        TSqlStatement s(db, (std::string("INSERT INTO ") + table +
                             " (股票代码, 变动时间, 变动原因, 每股收益) VALUES (?1, ?2, ?3, ?4)")
                                .c_str());
        s.Bind(1, r.code).Bind(2, r.date).Bind(3, r.reason).Bind(4, r.value);
        ASSERT_TRUE(s.Run());
    }
    sqlite3_close(db);
}

// Writes the same rows into all three of the stock's files, one table each, so one call stands for
// a complete download.
void WriteStock(const TFinanceTables& t, const std::string& code, const std::vector<Row>& rows) {
    WriteTable(t.StockFile(code, TFinanceTables::kFinance), TFinanceTables::kFinance, rows);
    WriteTable(t.StockFile(code, TFinanceTables::kStructure), TFinanceTables::kStructure, rows);
    WriteTable(t.StockFile(code, TFinanceTables::kJj), TFinanceTables::kJj, rows);
}

// "code date value" of every row of table in file, ordered.
std::vector<std::string> Rows(const std::string& file, const char* table) {
    // Orders by code, date, then rowid, so rows with a repeated date keep their insertion order.
    // The value is read as text, so 0.5 comes out as "0.5". The result is empty if the file cannot
    // be opened.
    sqlite3* db = nullptr;
    std::vector<std::string> out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        TSqlStatement s(db, (std::string("SELECT 股票代码, 变动时间, 每股收益 FROM ") + table +
                             " ORDER BY 股票代码, 变动时间, rowid")
                                .c_str());
        while (s.Step() == SQLITE_ROW) out.push_back(s.Text(0) + " " + s.Text(1) + " " + s.Text(2));
    }
    sqlite3_close(db);
    return out;
}

class FinanceTablesTest : public ::testing::Test {
protected:
    // dir is declared before tables, so it exists when tables is built from its path; SetUp then
    // creates data/info.
    test::TempDir dir;
    TFinanceTables tables{dir.File("data/info")};
    void SetUp() override { fs::create_directories(dir.File("data/info")); }
};

// Main files are the table name plus .Dat. Stock files put the code in front; for Stockjj, only
// "jj" follows the code.
TEST_F(FinanceTablesTest, FileNamesTheScreenTestsFor) {
    EXPECT_EQ(tables.MainFile(TFinanceTables::kFinance), dir.File("data/info/StockFinance.Dat"));
    EXPECT_EQ(tables.MainFile(TFinanceTables::kStructure), dir.File("data/info/StockStructureTable.Dat"));
    EXPECT_EQ(tables.MainFile(TFinanceTables::kJj), dir.File("data/info/Stockjj.Dat"));
    EXPECT_EQ(tables.StockFile("600000", TFinanceTables::kFinance),
              dir.File("data/info/600000StockFinance.Dat"));
    EXPECT_EQ(tables.StockFile("600000", TFinanceTables::kJj), dir.File("data/info/600000jj.Dat"));
}

TEST_F(FinanceTablesTest, TakesOverThenAddsOnlyNewDates) {
    // The first import finds no main tables yet, so it takes the stock's files over and removes
    // them. Later imports add only rows whose code and date are new: 600000's repeated 2023-06-30
    // keeps 0.3, not 9.9, while 000001's 2023-12-31 is still added because the date check is per
    // stock.
    WriteStock(tables, "600000",
               {{"600000", "2022-12-31", "年报", 0.5}, {"600000", "2023-06-30", "中报", 0.3}});
    ASSERT_TRUE(tables.Import("600000")) << tables.LastError();
    for (const char* t : {TFinanceTables::kFinance, TFinanceTables::kStructure, TFinanceTables::kJj}) {
        EXPECT_TRUE(fs::exists(tables.MainFile(t))) << t;
        EXPECT_FALSE(fs::exists(tables.StockFile("600000", t))) << t;
    }
    // The next download repeats one date with another value and brings a new one; another stock shares a
    // date.
    WriteStock(tables, "600000",
               {{"600000", "2023-06-30", "中报", 9.9}, {"600000", "2023-12-31", "年报", 0.7}});
    ASSERT_TRUE(tables.Import("600000")) << tables.LastError();
    WriteStock(tables, "000001", {{"000001", "2023-12-31", "年报", 1.1}});
    ASSERT_TRUE(tables.Import("000001")) << tables.LastError();
    const std::vector<std::string> expected = {"000001 2023-12-31 1.1", "600000 2022-12-31 0.5",
                                               "600000 2023-06-30 0.3", "600000 2023-12-31 0.7"};
    EXPECT_EQ(Rows(tables.MainFile(TFinanceTables::kFinance), TFinanceTables::kFinance), expected);
    EXPECT_EQ(Rows(tables.MainFile(TFinanceTables::kStructure), TFinanceTables::kStructure), expected);
    // Stockjj takes every row, a repeated date too.
    EXPECT_EQ(Rows(tables.MainFile(TFinanceTables::kJj), TFinanceTables::kJj).size(), 5u);
    EXPECT_FALSE(fs::exists(tables.StockFile("600000", TFinanceTables::kFinance)));
}

TEST_F(FinanceTablesTest, ColumnsMatchedByName) {
    WriteStock(tables, "600000", {{"600000", "2022-12-31", "年报", 0.5}});
    ASSERT_TRUE(tables.Import("600000"));
    // A stock table with its columns in another order, and one column the main table lacks.
    const char* shuffled = "每股收益 REAL, 额外 TEXT, 变动时间 TEXT, 股票代码 TEXT, 变动原因 TEXT";
    // Only the finance table gets a row; the other two exist but are empty, which the import
    // accepts. The column 额外 is dropped, and the values still land by column name.
    WriteTable(tables.StockFile("600000", TFinanceTables::kFinance), TFinanceTables::kFinance,
               {{"600000", "2023-12-31", "年报", 0.8}}, shuffled);
    WriteTable(tables.StockFile("600000", TFinanceTables::kStructure), TFinanceTables::kStructure, {},
               shuffled);
    WriteTable(tables.StockFile("600000", TFinanceTables::kJj), TFinanceTables::kJj, {}, shuffled);
    ASSERT_TRUE(tables.Import("600000")) << tables.LastError();
    EXPECT_EQ(Rows(tables.MainFile(TFinanceTables::kFinance), TFinanceTables::kFinance),
              (std::vector<std::string>{"600000 2022-12-31 0.5", "600000 2023-12-31 0.8"}));
}

// Each case must fail as a whole: Import returns false and sets LastError, the main finance rows
// stay equal to those before, and the stock's finance file remains even where that file itself is
// valid.
TEST_F(FinanceTablesTest, BadStockFilesChangeNothing) {
    WriteStock(tables, "600000", {{"600000", "2022-12-31", "年报", 0.5}});
    ASSERT_TRUE(tables.Import("600000"));
    const std::vector<std::string> before =
        Rows(tables.MainFile(TFinanceTables::kFinance), TFinanceTables::kFinance);

    struct Case {
        const char* what;
        std::function<void()> prepare;
    } cases[] = {
        {"one table missing",
         [&] {
             WriteTable(tables.StockFile("600001", TFinanceTables::kFinance), TFinanceTables::kFinance,
                        {{"600001", "2023-12-31", "年报", 1}});
             WriteTable(tables.StockFile("600001", TFinanceTables::kStructure), TFinanceTables::kStructure,
                        {{"600001", "2023-12-31", "年报", 1}});
         }},
        {"not a database",
         [&] {
             WriteStock(tables, "600001", {{"600001", "2023-12-31", "年报", 1}});
             // Overwrites the structure file that WriteStock just made with bytes that are not an
             // SQLite database.
             dir.Write("data/info/600001StockStructureTable.Dat", "junk that is no database at all........");
         }},
        {"a table without the key columns",
         [&] {
             WriteStock(tables, "600001", {{"600001", "2023-12-31", "年报", 1}});
             // Removed first, because WriteTable's CREATE TABLE would fail on the table WriteStock
             // already made.
             fs::remove(tables.StockFile("600001", TFinanceTables::kJj));
             WriteTable(tables.StockFile("600001", TFinanceTables::kJj), TFinanceTables::kJj, {},
                        "股票代码 TEXT, 每股收益 REAL, 变动原因 TEXT");
         }},
    };
    // The 600001 files are removed before each case so that no case's files carry into the next.
    for (const auto& c : cases) {
        for (const char* t : {TFinanceTables::kFinance, TFinanceTables::kStructure, TFinanceTables::kJj})
            fs::remove(tables.StockFile("600001", t));
        c.prepare();
        EXPECT_FALSE(tables.Import("600001")) << c.what;
        EXPECT_FALSE(tables.LastError().empty()) << c.what;
        EXPECT_EQ(Rows(tables.MainFile(TFinanceTables::kFinance), TFinanceTables::kFinance), before)
            << c.what;
        EXPECT_TRUE(fs::exists(tables.StockFile("600001", TFinanceTables::kFinance)))
            << c.what << ": the stock's files stay for a look";
    }
}

TEST_F(FinanceTablesTest, CodeIsBoundNotSpliced) {
    WriteStock(tables, "600000", {{"600000", "2022-12-31", "年报", 0.5}});
    ASSERT_TRUE(tables.Import("600000"));
    // A code text that would break a statement built by splicing: the import must treat it as a value.
    const std::string odd = "6'); DROP TABLE StockFinance; --";
    // The odd text both names the stock files and fills their code column.
    WriteStock(tables, odd, {{odd, "2022-12-31", "年报", 2}});
    ASSERT_TRUE(tables.Import(odd)) << tables.LastError();
    // Two rows, the earlier 600000 row and this one, show that the main table survived and the
    // text was stored as an ordinary code.
    EXPECT_EQ(Rows(tables.MainFile(TFinanceTables::kFinance), TFinanceTables::kFinance).size(), 2u);
}

} // namespace
} // namespace sorvik
