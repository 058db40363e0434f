// Fundamental screening: validation of condition rows, the two queries over hand-made finance tables with
// their merge, the found code texts, and the formula file.
#include "platform/SqlStatement.h"
#include "screening/FindStockFormula.h"
#include "screening/FindStockQuery.h"
#include "support/FinanceTableFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvik {
namespace {

// kFin and kStr are the two group titles that validation accepts. A row's group decides which
// table its field is queried in: a finance field under kStr passes validation but fails at query
// time.
constexpr const char* kFin = "财务数据";
constexpr const char* kStr = "股本结构";

// Builds a condition with an empty fifth member. That slot holds the unit, as the formula tests
// show with 元 and 万股. Every query in these tests runs with it empty.
TFindCondition Row(const char* group, const char* title, const char* op, const char* value) {
    return {group, title, op, value, ""};
}

// The ASSERT inside a void helper only returns from the helper, so the calling test goes on after
// printing the failing SQL.
void Exec(sqlite3* db, const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
}

// dir is declared before query, so query is built from the directory path before SetUp writes any
// file. TFindStockQuery must therefore open the tables at Run time, not at construction.
class FindStockTables : public ::testing::Test {
protected:
    void SetUp() override {
        // With 每股收益 > 0.5 for 2001 中报, 600000 (0.6) and 000001 (0.8) are found. 600001 at 0.2 is
        // too low. 000002 is an annual report, and 600002 belongs to 2000.
        test::WriteFinanceTable(dir.Path().string(), "StockFinance", "每股收益", "净利润",
                                {{"600000", "2001-06-30", "中报", 0.6, 100},
                                 {"000001", "2001-06-30", "中报", 0.8, 50},
                                 {"600001", "2001-06-30", "中报", 0.2, 10},
                                 {"000002", "2001-12-31", "年报", 0.9, 100},
                                 {"600002", "2000-06-30", "中报", 0.9, 100}});
        // The 流通Ａ股 title is queried on the 境内人民币普通股 column. With > 1000, 600003 (50) drops out and
        // 600001, 000001 and 600004 remain, in table order.
        test::WriteFinanceTable(dir.Path().string(), "StockStructureTable", "股份总数", "境内人民币普通股",
                                {{"600001", "2001-06-30", "中报", 5000, 3000},
                                 {"000001", "2001-06-30", "中报", 8000, 6000},
                                 {"600003", "2001-06-30", "中报", 100, 50},
                                 {"600004", "2001-06-30", "中报", 9000, 7000}});
    }
    // The defaults pick the report that every fixture row matches except 000002 and 600002.
    TFindResult Run(const std::vector<TFindCondition>& rows, int32_t year = 2001, const char* kind = "中报") {
        return query.Run(rows, year, kind);
    }
    test::TempDir dir;
    TFindStockQuery query{dir.Path().string()};
};

TEST_F(FindStockTables, RunsEachGroupAndMergesStructureFindsBeforeFinancialOnes) {
    struct Case {
        const char* name;
        std::vector<TFindCondition> rows;
        int32_t year;
        const char* kind;
        std::vector<std::string> codes;
    };
    // Merge traced: the structure finds are 600001, 000001 and 600004, and the financial finds are
    // 600000 and 000001. Stocks found only by structure come first. The financial finds follow in
    // table order, and 000001 appears once, in its financial position. The "  1e2" value with
    // leading spaces reads as 100, so 600000 at exactly 100 fails the < test.
    const std::vector<Case> cases = {
        {"financial only, table order",
         {Row(kFin, "每股收益", ">", "0.5")},
         2001,
         "中报",
         {"600000", "000001"}},
        {"conditions are a conjunction",
         {Row(kFin, "每股收益", ">", "0.5"), Row(kFin, "净利润", ">=", "100")},
         2001,
         "中报",
         {"600000"}},
        {"values compare as numbers",
         {Row(kFin, "净利润", "<", "  1e2")},
         2001,
         "中报",
         {"000001", "600001"}},
        {"equality", {Row(kFin, "每股收益", "=", "0.2")}, 2001, "中报", {"600001"}},
        {"annual reports", {Row(kFin, "每股收益", ">", "0.5")}, 2001, "年报", {"000002"}},
        {"another year", {Row(kFin, "每股收益", ">", "0.5")}, 2000, "中报", {"600002"}},
        {"structure only, mapped column, table order",
         {Row(kStr, "流通Ａ股", ">", "1000")},
         2001,
         "中报",
         {"600001", "000001", "600004"}},
        {"stock found by both listed once, among the financial finds",
         {Row(kStr, "流通Ａ股", ">", "1000"), Row(kFin, "每股收益", ">", "0.5")},
         2001,
         "中报",
         {"600001", "600004", "600000", "000001"}},
        {"nothing found",
         {Row(kFin, "每股收益", ">", "5"), Row(kStr, "股份总数", "<=", "10")},
         2001,
         "中报",
         {}},
        {"a report kind carrying SQL matches nothing",
         {Row(kFin, "每股收益", ">", "0")},
         2001,
         "中报' OR '1'='1",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Results are checked only for rows that validation accepts, which is the order a caller
        // must keep.
        ASSERT_TRUE(TFindStockQuery::Validate(c.rows).Ok());
        const TFindResult r = Run(c.rows, c.year, c.kind);
        EXPECT_EQ(r.Status, TFindStatus::Ok) << r.Error;
        EXPECT_EQ(r.Codes, c.codes);
    }
}

// Two queries run here, one per group, and the callback is told 50 after the first and 100 after
// the second.
TEST_F(FindStockTables, ReportsProgressAfterEachQuery) {
    std::vector<int> seen;
    query.Run({Row(kStr, "股份总数", ">", "0"), Row(kFin, "每股收益", ">", "0")}, 2001, "中报",
              [&](int percent) { seen.push_back(percent); });
    EXPECT_EQ(seen, (std::vector<int>{50, 100}));
}

// Run must never serve a result kept from an earlier read. A value edited inside the file and a
// file replaced by rename both show up in the next Run.
TEST_F(FindStockTables, KeptTablesFollowFilesChangedOrReplaced) {
    const std::vector<TFindCondition> rows = {Row(kFin, "每股收益", ">", "0.5")};
    ASSERT_EQ(Run(rows).Codes, (std::vector<std::string>{"600000", "000001"}));

    sqlite3* db = nullptr;
    // The table file is opened directly with SQLite. Setting 600000's value to 0 leaves only
    // 000001 above 0.5.
    ASSERT_EQ(sqlite3_open(dir.File("StockFinance.Dat").c_str(), &db), SQLITE_OK);
    Exec(db, "UPDATE StockFinance SET 每股收益 = 0 WHERE 股票代码 = '600000'");
    sqlite3_close(db);
    EXPECT_EQ(Run(rows).Codes, (std::vector<std::string>{"000001"}));

    // The import renames a new file over a table file.
    test::TempDir other;
    test::WriteFinanceTable(other.Path().string(), "StockFinance", "每股收益", "净利润",
                            {{"600009", "2001-06-30", "中报", 1, 1}});
    // The replacing file holds the single row 600009, so the next result must come from the new
    // file.
    std::filesystem::rename(other.File("StockFinance.Dat"), dir.File("StockFinance.Dat"));
    EXPECT_EQ(Run(rows).Codes, (std::vector<std::string>{"600009"}));
}

TEST_F(FindStockTables, MissingTablesAndFailingQueriesAreReported) {
    // A field of the other group passes validation but names no column of the table.
    const std::vector<TFindCondition> crossed = {Row(kStr, "每股收益", ">", "0")};
    ASSERT_TRUE(TFindStockQuery::Validate(crossed).Ok());
    // The failure reaches the caller as a status plus an error text naming the column, with no
    // codes at all.
    TFindResult r = Run(crossed);
    EXPECT_EQ(r.Status, TFindStatus::QueryFailed);
    EXPECT_NE(r.Error.find("每股收益"), std::string::npos);
    EXPECT_TRUE(r.Codes.empty());

    // A catalogue column the imported table lacks: the engine's own error.
    r = Run({Row(kFin, "总资产", ">", "0")});
    EXPECT_EQ(r.Status, TFindStatus::QueryFailed);
    EXPECT_NE(r.Error.find("总资产"), std::string::npos);

    // Both files are needed even for a finance-only condition. With both missing the status is
    // NoFinanceFile, so the finance file is checked first.
    std::filesystem::remove(dir.File("StockStructureTable.Dat"));
    EXPECT_EQ(Run({Row(kFin, "每股收益", ">", "0")}).Status, TFindStatus::NoStructureFile);
    std::filesystem::remove(dir.File("StockFinance.Dat"));
    EXPECT_EQ(Run({Row(kFin, "每股收益", ">", "0")}).Status, TFindStatus::NoFinanceFile);
}

// Row in the validation result is zero-based. The first row is valid, even with its negative
// value, so the fault found is the second row's (index 1), not the third's.
TEST(FindStockValidation, StopsAtTheFirstFaultyRowWithItsText) {
    struct Case {
        TFindCondition bad;
        const char* message;
    };
    const std::vector<Case> cases = {
        {Row("财务", "每股收益", ">", "1"), TFindStockQuery::kNoTitle},
        {Row("财务数据\" OR 1=1", "每股收益", ">", "1"), TFindStockQuery::kNoTitle},
        {Row(kFin, "市盈率", ">", "1"), TFindStockQuery::kNoField},
        {Row(kFin, "每股收益\" > 0; DROP TABLE StockFinance; --", ">", "1"), TFindStockQuery::kNoField},
        {Row(kFin, "每股收益", "=>", "1"), TFindStockQuery::kBadOperator},
        {Row(kFin, "每股收益", "> 0 OR 1=1 OR 0 <", "1"), TFindStockQuery::kBadOperator},
        {Row(kFin, "每股收益", ">;", "1"), TFindStockQuery::kBadOperator},
        {Row(kFin, "每股收益", ">", "12a"), TFindStockQuery::kNotNumber},
        {Row(kFin, "每股收益", ">", ""), TFindStockQuery::kNotNumber},
        {Row(kFin, "每股收益", ">", "inf"), TFindStockQuery::kNotNumber},
        {Row(kFin, "每股收益", ">", "1'; DELETE FROM StockFinance; --"), TFindStockQuery::kNotNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad.Group + "|" + c.bad.Title + "|" + c.bad.Operator + "|" + c.bad.Value);
        // The faulty row is the second; a later fault does not hide it.
        const TFindValidation v =
            TFindStockQuery::Validate({Row(kStr, "流通Ｂ股", "<=", "-2.5"), c.bad, Row("x", "y", "z", "w")});
        EXPECT_EQ(v.Row, 1);
        EXPECT_EQ(v.Message, c.message);
    }
    // A sign and surrounding spaces are accepted in values. A finance field under the structure
    // group is accepted here too, though such a row fails later at query time.
    const TFindValidation ok = TFindStockQuery::Validate({Row(kFin, "每股净资产", ">=", "+1.5"),
                                                          Row(kStr, "其他【已流通持股数】", "<", " 3 "),
                                                          Row(kStr, "每股收益", "=", "0")});
    EXPECT_TRUE(ok.Ok());
    EXPECT_EQ(ok.Message, "公式验证成功！");
}

// UnitOf takes the group and the field. CanAdd refuses a second row with the same group and field,
// and a row with an empty group and field. The same field under the other group, or another field,
// may be added.
TEST(FindStockCatalog, UnitsAndTheSameFieldTwice) {
    EXPECT_EQ(TFindStockCatalog::UnitOf(TFindGroup::Finance, "每股收益"), "元");
    EXPECT_EQ(TFindStockCatalog::UnitOf(TFindGroup::Finance, "净利润"), "万元");
    EXPECT_EQ(TFindStockCatalog::UnitOf(TFindGroup::Structure, "流通Ａ股"), "万股");

    const std::vector<TFindCondition> rows = {Row(kFin, "每股收益", ">", "0.5")};
    EXPECT_FALSE(TFindStockQuery::CanAdd(rows, Row(kFin, "每股收益", "<", "9")));
    EXPECT_TRUE(TFindStockQuery::CanAdd(rows, Row(kStr, "每股收益", ">", "0")));
    EXPECT_TRUE(TFindStockQuery::CanAdd(rows, Row(kFin, "净利润", ">", "0")));
    EXPECT_FALSE(TFindStockQuery::CanAdd(rows, Row("", "", ">", "0")));
}

// The cases show the mapping from found text to code: 600000 stays as it is, while 000001 becomes
// 1000001 and 300750 becomes 1300750. The short "0001" reads as 1 and also gives 1000001. Text
// that is not a number, empty, zero or negative gives 0.
TEST(FindStockCodes, FoundTextsBecomeInternalCodes) {
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"000001", 1000001}, {"0001", 1000001}, {"300750", 1300750}, {"600000", 600000},
        {"abc", 0},          {"", 0},           {"000000", 0},       {"-5", 0},
    };
    for (const auto& [text, code] : cases) EXPECT_EQ(TFindStockQuery::CodeOfFound(text), code) << text;
}

// Parse takes raw bytes, so the XML text is copied into a byte vector.
std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(FindStockFormula, RoundTripsAsUtf16) {
    const std::vector<TFindCondition> rows = {{kFin, "每股收益", ">", "0.500", "元"},
                                              {kStr, "其他【未流通持股】", "<=", "12", "万股"}};
    const std::string bytes = TFindStockFormula::ToBytes(rows, 20261215);
    ASSERT_GE(bytes.size(), 4u);
    // The text opens with FF FE, the UTF-16 little-endian byte order mark. Each ASCII character
    // follows as its byte and a zero.
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0xFE);
    // '<' then '?' of the declaration, each as two bytes.
    EXPECT_EQ(bytes.substr(2, 4), std::string("<\0?\0", 4));

    test::TempDir dir;
    const std::string file = dir.File("公式.xml");
    ASSERT_TRUE(TFindStockFormula::Save(file, rows, 20261215));
    std::vector<TFindCondition> back;
    ASSERT_TRUE(TFindStockFormula::Load(file, back));
    // The values come back as text exactly as written, for example "0.500", so saving never
    // reformats numbers.
    EXPECT_EQ(back, rows);
}

// Every case starts from one stale row. The failing cases that end with zero rows show that Parse
// empties the vector even when it returns false. A missing second item keeps the one item already
// read.
TEST(FindStockFormula, ReadsOnlyConfigFormulaItemCountAndItems) {
    struct Case {
        const char* name;
        std::string xml;
        bool ok;
        std::size_t rows;
    };
    const std::string item0 =
        "<Item0><SubItem0>财务数据</SubItem0><SubItem1>每股收益</SubItem1><SubItem2>&gt;</SubItem2>"
        "<SubItem3>1</SubItem3><SubItem4>元</SubItem4></Item0>";
    const std::vector<Case> cases = {
        {"notice and version ignored",
         "<Config><Other>x</Other><Formula ItemCount=\"1\">" + item0 + "</Formula></Config>", true, 1},
        {"ItemCount 0", "<Config><Formula Ver=\"9\" ItemCount=\"0\">" + item0 + "</Formula></Config>", true,
         0},
        {"missing sub-items read empty", "<Config><Formula ItemCount=\"1\"><Item0/></Formula></Config>", true,
         1},
        {"an item missing keeps the rows read",
         "<Config><Formula ItemCount=\"2\">" + item0 + "</Formula></Config>", false, 1},
        {"count no number", "<Config><Formula ItemCount=\"x\">" + item0 + "</Formula></Config>", false, 0},
        {"no formula", "<Config/>", false, 0},
        {"not XML", "<Config><Formula", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TFindCondition> rows = {Row("old", "old", "old", "old")};
        EXPECT_EQ(TFindStockFormula::Parse(Bytes(c.xml), rows), c.ok);
        EXPECT_EQ(rows.size(), c.rows);
    }
    std::vector<TFindCondition> rows;
    test::TempDir dir;
    // Loading a file that does not exist returns false.
    EXPECT_FALSE(TFindStockFormula::Load(dir.File("none.xml"), rows));
}

TEST(FindStockFormula, LoadedTextsCarryingSqlAreRefusedByValidation) {
    const std::vector<TFindCondition> hostile = {
        {kFin, "每股收益\"; DROP TABLE StockFinance; --", ">", "0", "元"},
        {kFin, "每股收益", "> 0 OR \"1\"=\"1\" OR 0 <", "0", "元"}};
    std::vector<TFindCondition> rows;
    // ToBytes and Parse carry the SQL-bearing texts over unchanged, so refusing them is left to
    // Validate.
    ASSERT_TRUE(TFindStockFormula::Parse(Bytes(TFindStockFormula::ToBytes(hostile, 20010101)), rows));
    ASSERT_EQ(rows, hostile);
    TFindValidation v = TFindStockQuery::Validate(rows);
    // Validate stops at the first faulty row, index 0, on its field. The operator fault of the
    // second row shows only when that row is checked alone.
    EXPECT_EQ(v.Row, 0);
    EXPECT_EQ(v.Message, TFindStockQuery::kNoField);
    v = TFindStockQuery::Validate({rows[1]});
    EXPECT_EQ(v.Row, 0);
    EXPECT_EQ(v.Message, TFindStockQuery::kBadOperator);
}

} // namespace
} // namespace sorvik
