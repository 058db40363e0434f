/*
 * Tests TKeyList, the keyboard search list: each typed key extends the search text, and the list
 * fills its GBK result lines from whichever command, code and index tables it points at. Every
 * test wires a fresh list to tables from KeyTables, types a string with Type, and compares
 * Results, converted to UTF-8, line by line. The expected lines show commands in parentheses
 * before stocks in brackets, with indices in angle brackets. Other tests cover the result cap, the
 * eight-key cap, keypad digits, removing keys, a list with no tables and the shipped command file.
 */
#include "keys/KeyList.h"

#include "support/KeyTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sorvik {
namespace {

using test::KeyTables;
using test::Utf8Lines;
using ::testing::ElementsAreArray;

// Feeds each byte of text to AddKey as a key code, as if typed one at a time, so ASCII letters and
// digits arrive as their character codes.
void Type(TKeyList& list, const std::string& text) {
    for (char c : text) list.AddKey(static_cast<uint16_t>(c));
}

// The list only holds pointers to the three tables, so the tables must outlive it. A pointer left
// null means that table is not searched: see the test without tables and the test that sets only
// CmdTable.
TKeyList ListOver(KeyTables& tables) {
    TKeyList list;
    list.CmdTable = &tables.Commands;
    list.CodeTable = &tables.Codes;
    list.IndexTable = &tables.Indices;
    return list;
}

TEST(KeyListSearch, TypedTextListsMatchesInPassOrder) {
    struct Case {
        const char* typed;
        std::vector<std::string> lines;
    } cases[] = {
        // Commands, then stocks; kind 14 (700001) and the Shenzhen 000600 (last four 0600) stay out.
        {"6",
         {"(61) 上A涨幅排名,00", "(62) 上B涨幅排名,00", "(60MIN) 60分钟线,00", "[600000] 浦发银行,10",
          "[600001] 邯郸钢铁,10", "[600016] 民生银行,10"}},
        {"60",
         {"(60MIN) 60分钟线,00", "[600000] 浦发银行,10", "[600001] 邯郸钢铁,10", "[600016] 民生银行,10"}},
        // The four-digit Shenzhen code; the kind -1 entry 030001 ends in 0001 too but is never listed.
        {"0001", {"[000001] 深发展Ａ,00"}},
        {"000001", {"[000001] 深发展Ａ,00"}},
        {"2016", {"[002016] 中小板,00"}},
        // A Shanghai bond (kind 13) matches by its six digits only, never by its last four.
        {"0107", {}},
        {"010", {"[010107] 国债,13"}},
        {"01", {"(01) 成交明细,00", "[010107] 国债,13"}},
        {"03", {"(03) 上证指数,00"}},
        {"PFYH", {"[600000] 浦发银行,10"}},
        {"WK", {"[000002] 万科Ａ,00", "[200002] 万科Ｂ,01"}},
        {"YH", {}}, // pinyin matches from its first letter only
        {"PG", {}}, // the pinyin of kinds 14 and -1 does not count either
        {"DAY", {"(DAY) 日线,00"}},
        {"9999",
         {"<999901> 上证指数,01", "<999902> 上证Ａ股,01", "<999903> 上证Ｂ股,01", "<999904> 上工业股,01",
          "<999905> 上商业股,01", "<999906> 上地产股,01", "<999907> 上公用股,01", "<999908> 上证综合,01",
          "<999909> 上证３０,01", "<999910> 上证基金,01"}},
        {"3990",
         {"<399001> 深成指数,00", "<399002> 成份Ａ指,00", "<399003> 成份Ｂ指,00", "<399006> 深证综指,00",
          "<399007> 深综Ａ指,00", "<399008> 深综Ｂ指,00"}},
        {"DAYS", {}}, // longer than every code: no prefix
    };
    KeyTables tables;
    for (const Case& c : cases) {
        // A new list for each case, so keys typed in an earlier case never carry over into the
        // next.
        TKeyList list = ListOver(tables);
        Type(list, c.typed);
        EXPECT_EQ(list.Text(), c.typed);
        // Results are GBK, so Utf8Lines converts them before comparing; the streamed text names
        // the failing case.
        EXPECT_THAT(Utf8Lines(list.Results()), ElementsAreArray(c.lines)) << "typed " << c.typed;
    }
}

TEST(KeyListSearch, StopsAtTwelveLinesCommandsFirst) {
    std::vector<test::StockRow> stocks;
    // Twenty stocks, 600100 to 600119. With the three commands for "6" that is 23 candidates, more
    // than the twelve lines allowed.
    for (int32_t code = 600100; code < 600120; ++code) stocks.push_back({code, "股票"});
    KeyTables tables(stocks);
    TKeyList list = ListOver(tables);
    Type(list, "6");
    std::vector<std::string> expected{"(61) 上A涨幅排名,00", "(62) 上B涨幅排名,00", "(60MIN) 60分钟线,00"};
    // The three commands plus nine stocks, 600100 to 600108, make twelve lines, so 600109 and
    // later never appear.
    for (int32_t code = 600100; code < 600109; ++code)
        expected.push_back("[" + std::to_string(code) + "] 股票,10");
    EXPECT_THAT(Utf8Lines(list.Results()), ElementsAreArray(expected));

    // "399" matches all 29 Shenzhen indices: the index pass alone fills the list.
    list.Clear();
    Type(list, "399");
    // ASSERT rather than EXPECT, so back() is never called on a short or empty list.
    ASSERT_EQ(list.Results().size(), TKeyList::kMaxResults);
    EXPECT_EQ(list.Results().back(), "<399133> " + Utf8ToGbk("木材指数") + ",00");
}

TEST(KeyListKeys, EightKeysKeypadDigitsAndEditing) {
    KeyTables tables;
    TKeyList list = ListOver(tables);
    // Nine keys against a cap of kMaxKeys, eight, so the list holds "12345678".
    Type(list, "123456789");
    EXPECT_EQ(list.Text(), "12345678"); // the ninth key is ignored
    EXPECT_EQ(list.Keys().size(), TKeyList::kMaxKeys);

    list.Clear();
    EXPECT_TRUE(list.Text().empty());
    EXPECT_TRUE(list.Keys().empty());
    // Keypad keys are kNumpad0 plus the digit; the list stores them as the ASCII digits '6' and
    // '0', as the Keys check shows.
    for (uint16_t key : {uint16_t(TKeyList::kNumpad0 + 6), uint16_t(TKeyList::kNumpad0 + 0)})
        list.AddKey(key);
    EXPECT_EQ(list.Text(), "60");
    EXPECT_EQ(list.Keys(), (std::vector<uint16_t>{'6', '0'}));
    // Four lines, the same as for "60" in the first test.
    EXPECT_EQ(list.Results().size(), 4u);

    list.RemoveLastKey();
    EXPECT_EQ(list.Text(), "6");
    // Six lines, the same as for "6" in the first test.
    EXPECT_EQ(list.Results().size(), 6u); // searched again
    list.RemoveLastKey();
    EXPECT_TRUE(list.Results().empty());
    list.RemoveLastKey(); // nothing left to remove
    EXPECT_TRUE(list.Text().empty());
}

// A default list with no tables still records the key but finds nothing.
TEST(KeyListSearch, WithoutTablesFindsNothing) {
    TKeyList list;
    Type(list, "6");
    EXPECT_EQ(list.Text(), "6");
    EXPECT_TRUE(list.Results().empty());
}

TEST(KeyListSearch, ShippedCommandTableInFileOrder) {
    // Reads the real command file under SORVIK_SOURCE_DIR, so that variable must be set when the
    // test runs.
    TCmdTable commands(std::string(std::getenv("SORVIK_SOURCE_DIR")) + "/data/sys/cmdtable.dat");
    ASSERT_GT(commands.Count(), 0);
    TKeyList list;
    list.CmdTable = &commands;
    Type(list, "6");
    // Only command lines appear because the code and index tables are null. Their order follows
    // the file: here "60MIN" comes before "61", while the KeyTables fixture lists it after "62".
    EXPECT_THAT(Utf8Lines(list.Results()),
                ElementsAreArray({"(60MIN) 60分钟线,00", "(61) 上A涨幅排名,00", "(62) 上B涨幅排名,00",
                                  "(63) 深A涨幅排名,00", "(64) 深B涨幅排名,00"}));
    list.Clear();
    // A letter prefix matches every command key that starts with K.
    Type(list, "K");
    EXPECT_THAT(Utf8Lines(list.Results()),
                ElementsAreArray({"(K0) Ｋ线+量,00", "(K1) Ｋ线+量+指标,00", "(K2) Ｋ线,00",
                                  "(K3) Ｋ线+指标,00", "(K4) 指标,00", "(KDJ) 随机指标,00"}));
}

} // namespace
} // namespace sorvik
