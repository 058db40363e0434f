#include "market/CodeTable.h"
#include "platform/GbkText.h"
#include "support/ByteBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sorvik {
namespace {

using test::ByteBuilder;
using test::TempDir;

struct StockRow {
    int32_t code;
    const char* name; // UTF-8
    float prevClose;
};

// codetabl.dat from its offset table: 16-byte header, 39 x 34-byte index block, 25-byte stock records.
ByteBuilder CodeTableBytes(const std::vector<StockRow>& rows, int32_t declaredCount = -1,
                           int32_t date = 20041231) {
    ByteBuilder b;
    b.I32(0, declaredCount < 0 ? static_cast<int32_t>(rows.size()) : declaredCount).I32(4, date);
    for (int i = 0; i < 39; ++i) b.F32(16 + i * 34 + 26, 1000.0f + i).I32(16 + i * 34 + 30, i * 7);
    std::size_t at = 16 + 1326;
    for (const StockRow& r : rows) {
        b.I32(at, r.code).Bytes(at + 4, Utf8ToGbk(r.name)).F32(at + 13, r.prevClose);
        b.F32(at + 17, 1234.5f).F32(at + 21, 5e7f);
        at += 25;
    }
    b.Resize(at);
    return b;
}

std::string Pinyin(const char* utf8Name) {
    return TCodeTable::PinyinOf(Utf8ToGbk(utf8Name));
}

TEST(PinyinOf, InitialsOfNames) {
    struct Case {
        const char* name;
        const char* initials;
    } cases[] = {
        {"浦发银行", "PFYH"},                               // 银行 corrected from YX
        {"ST 东 电", "STDD"},                               // blanks removed, ASCII copied
        {"深圳机场", "SZJC"},                               // 圳 from the special list
        {"西藏药业", "XZYY"},                               // 西藏 corrected from XC
        {"重庆啤酒", "CQPJ"},                               // 重庆 corrected from ZQ
        {"泸州老窖", "LZLJ"},    {"中国石化股份", "ZGSHG"}, // five letters at most
        {"ＴＣＬ集团", "TCLJT"},                            // full-width letters
        {"宁波甬港", "NBYG"},    {"ab12", "ab12"},          // ASCII letters and digits copied unchanged
        {"１号", "AH"}, // full-width digit counts as below the first boundary
    };
    for (const Case& c : cases) EXPECT_EQ(Pinyin(c.name), c.initials) << c.name;
    EXPECT_EQ(TCodeTable::PinyinOf("\xFE\xFE"), "?"); // beyond the known characters
    EXPECT_EQ(TCodeTable::PinyinOf("A\xC9"), "A");    // trailing single byte yields nothing
    EXPECT_EQ(TCodeTable::PinyinOf("*ST"), "AT");     // a symbol pairs with its neighbour
}

TEST(CodeTable, LoadsHeaderAndRecordsFromFile) {
    TempDir dir;
    dir.Write(
        "codetabl.dat",
        CodeTableBytes({{600000, "浦发银行", 10.5f}, {1000001, "深发展Ａ", 8.25f}, {1200002, "万科Ｂ", 3.1f}})
            .Str());
    TCodeTable table(dir.File("codetabl.dat"));
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.TradeDate(), 20041231);
    TCodeEntry e = table.EntryAt(0);
    EXPECT_EQ(e.Code, 600000);
    EXPECT_EQ(GbkToUtf8(e.Name), "浦发银行");
    EXPECT_STREQ(e.Pinyin, "PFYH");
    EXPECT_EQ(e.Kind, 10);
    EXPECT_FLOAT_EQ(e.PrevClose, 10.5f);
    EXPECT_FLOAT_EQ(e.AvgDailyVolume, 1234.5f);
    EXPECT_FLOAT_EQ(e.TradableShares, 5e7f);
    EXPECT_EQ(table.EntryAt(2).Kind, 1);
    EXPECT_EQ(table.EntryAt(3).Code, 0);
    EXPECT_EQ(table.FindRow(1000001), 1);
    EXPECT_EQ(table.FindRow(999901), -1);
    EXPECT_EQ(table.EntryOf(999901).Code, 0); // indices are not in the stock table
    EXPECT_EQ(table.CodeOfName(Utf8ToGbk("深发展Ａ")), 1000001);
    EXPECT_EQ(table.CodeOfName(""), 0);
    EXPECT_EQ(table.CodeOfName(Utf8ToGbk("深发展")), 0);
}

TEST(CodeTable, NameUsesOnlyEightBytes) {
    ByteBuilder b = CodeTableBytes({{600001, "", 1}});
    b.Bytes(16 + 1326 + 4, "ABCDEFGHI"); // nine bytes without a terminator
    TCodeTable table("/nonexistent/none.dat");
    table.LoadFromBytes(b.Span());
    EXPECT_STREQ(table.EntryAt(0).Name, "ABCDEFGH");
    EXPECT_FLOAT_EQ(table.EntryAt(0).PrevClose, 1); // the ninth byte is not read over the float
}

TEST(CodeTable, MalformedFiles) {
    TempDir dir;
    // Missing file: empty table, no error.
    TCodeTable table(dir.File("missing.dat"));
    EXPECT_EQ(table.Count(), 0);

    // One record short of the header's count: read error, table empty, new date kept.
    ByteBuilder shortFile = CodeTableBytes({{600000, "A", 1}, {600001, "B", 1}}, 3, 20050105);
    dir.Write("short.dat", shortFile.Str());
    EXPECT_THROW(table.Load(dir.File("short.dat")), TCodeTableReadError);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.TradeDate(), 20050105);

    // Truncated inside the index block, truncated header, absurd and negative counts.
    for (std::size_t length : {std::size_t{20}, std::size_t{8}, std::size_t{0}}) {
        ByteBuilder b = CodeTableBytes({});
        EXPECT_THROW(table.LoadFromBytes(b.Span(std::min(length, b.Size()))), TCodeTableReadError) << length;
    }
    EXPECT_THROW(table.LoadFromBytes(CodeTableBytes({}, 0x7FFFFFFF).Span()), TCodeTableReadError);
    EXPECT_THROW(table.LoadFromBytes(CodeTableBytes({}).I32(0, -5).Span()), TCodeTableReadError);
    EXPECT_EQ(table.Count(), 0);

    // Bytes after the promised records are ignored.
    ByteBuilder longer = CodeTableBytes({{600000, "A", 1}});
    longer.Resize(longer.Size() + 11);
    table.LoadFromBytes(longer.Span());
    EXPECT_EQ(table.Count(), 1);
}

TEST(CodeTable, SearchCodesPinyinAndOldShenzhenCodes) {
    std::vector<StockRow> rows;
    rows.push_back({1000001, "深发展Ａ", 1});
    for (int i = 0; i < 30; ++i) rows.push_back({600000 + i * 4, "浦发银行", 1});
    rows.push_back({1200001, "深物业Ｂ", 1});
    rows.push_back({600100, "同方股份", 1});
    TCodeTable table("/nonexistent/none.dat");
    table.LoadFromBytes(CodeTableBytes(rows).Span());

    std::vector<int32_t> result{42};
    table.Search("  ", result);
    EXPECT_EQ(result, std::vector<int32_t>{42}); // blank text leaves the list alone

    table.Search("6000", result);
    ASSERT_EQ(result.size(), 20u); // stops at the 20th match, in table order
    EXPECT_EQ(result.front(), 600000);
    EXPECT_EQ(result.back(), 600076);

    table.Search("0001", result); // last four digits of 000001 and 200001
    EXPECT_EQ(result, (std::vector<int32_t>{1000001, 1200001}));

    table.Search("tfg", result); // pinyin, upper-cased
    EXPECT_EQ(result, std::vector<int32_t>{600100});

    table.Search("0100", result); // a Shanghai code's last digits do not count
    EXPECT_TRUE(result.empty());

    table.Search("6001000", result); // longer than any code
    EXPECT_TRUE(result.empty());
}

TEST(CodeTable, CodesOfKind) {
    TCodeTable table("/nonexistent/none.dat");
    table.LoadFromBytes(
        CodeTableBytes({{1200001, "", 1}, {600000, "", 1}, {1200002, "", 1}, {900901, "", 1}}).Span());
    EXPECT_EQ(table.CodesOfKind(1), (std::vector<int32_t>{1200001, 1200002}));
    EXPECT_EQ(table.CodesOfKind(5), (std::vector<int32_t>{1200001, 1200002})); // treated as kind 1
    EXPECT_EQ(table.CodesOfKind(14), (std::vector<int32_t>{1200001, 1200002}));
    EXPECT_EQ(table.CodesOfKind(11), std::vector<int32_t>{900901});
}

TEST(IndexCodeTable, BuiltInEntriesAndPrevCloses) {
    TempDir dir;
    TIndexCodeTable table(dir.File("missing.dat"));
    ASSERT_EQ(table.Count(), 39);
    TIndexEntry first = table.EntryAt(0);
    EXPECT_EQ(first.Code, 999901);
    EXPECT_STREQ(first.ShortCode, "1A0001");
    EXPECT_EQ(GbkToUtf8(first.Name), "上证指数");
    EXPECT_EQ(first.Market, 1);
    EXPECT_EQ(first.PrevClose, 0);
    TIndexEntry szse = table.EntryAt(10);
    EXPECT_EQ(szse.Code, 1399001);
    EXPECT_EQ(GbkToUtf8(szse.FullName), "深证成份指数");
    EXPECT_EQ(szse.Market, 0);
    EXPECT_EQ(GbkToUtf8(table.EntryAt(25).FullName), "金属非金属指");
    EXPECT_EQ(table.EntryAt(38).Code, 1399305);
    EXPECT_EQ(table.EntryAt(39).Code, 0);

    dir.Write("codetabl.dat", CodeTableBytes({{600000, "A", 1}}).Str());
    table.Load(dir.File("codetabl.dat"));
    EXPECT_FLOAT_EQ(table.EntryAt(0).PrevClose, 1000.0f);
    EXPECT_FLOAT_EQ(table.EntryAt(38).PrevClose, 1038.0f);
    EXPECT_EQ(table.EntryAt(38).Extra, 38 * 7);

    int32_t row = -1;
    EXPECT_EQ(table.EntryOf(1399006, &row).Code, 1399006);
    EXPECT_EQ(row, 13);
    EXPECT_EQ(table.EntryOf(600000, &row).Code, 0);
    EXPECT_EQ(row, 39);
    EXPECT_EQ(table.FindRow(999910), 9);
    EXPECT_EQ(table.EntryOfShortCode("1B0007").Code, 999909);
    EXPECT_EQ(table.EntryOfShortCode("1B000").Code, 0);

    // A file cut inside the index block changes nothing.
    table.LoadFromBytes(CodeTableBytes({}).Span(100));
    EXPECT_FLOAT_EQ(table.EntryAt(0).PrevClose, 1000.0f);
}

TEST(CmdTable, ParsesLinesAndDispatches) {
    TCmdTable table("/nonexistent/none.dat");
    EXPECT_EQ(table.Count(), 0);
    table.LoadFromText(" 61 , " + Utf8ToGbk("上A涨幅排名") +
                       "\r\nnocomma\n,empty key\nDAY,\n  \nLONGKEY12,caption\n"
                       "CAP,123456789012345678\n61,second\n");
    ASSERT_EQ(table.Count(), 4);
    EXPECT_EQ(table.EntryAt(0).KeyText(), "61");
    EXPECT_EQ(GbkToUtf8(table.EntryAt(0).CaptionText()), "上A涨幅排名");
    EXPECT_EQ(table.EntryAt(1).KeyText(), "LONGKEY"); // cut to 7 bytes, no terminator
    EXPECT_EQ(table.EntryAt(2).CaptionText(), "123456789012345");
    EXPECT_EQ(table.EntryAt(9).KeyText(), "");
    EXPECT_EQ(table.FindRow("61"), 0);
    EXPECT_EQ(table.FindRow("LONGKEY"), 1);
    EXPECT_EQ(table.FindRow("6"), -1);

    std::vector<std::string> calls;
    table.Execute("61"); // unbound: nothing happens
    table.Bind("61", [&](TCmdTable& t, const std::string& key) {
        EXPECT_EQ(&t, &table);
        calls.push_back(key);
    });
    table.Bind("NOPE", [&](TCmdTable&, const std::string&) { calls.push_back("wrong"); });
    table.Execute("61");
    table.Execute("NOPE");
    table.Execute("CAP");
    EXPECT_EQ(calls, std::vector<std::string>{"61"});
    EXPECT_FALSE(table.EntryAt(3).Handler); // only the first entry with the key is bound
}

TEST(CmdTable, ExtraRowsFollowTheFileAndReplaceEachOther) {
    TCmdTable table("/nonexistent/none.dat");
    table.LoadFromText("61,one\nMACD,two\n");
    std::vector<std::string> calls;
    auto handler = [&calls](const char* tag) {
        return [&calls, tag](TCmdTable&, const std::string& key) { calls.push_back(key + tag); };
    };
    table.Bind("MACD", handler(":file"));
    table.SetExtraRows({{"MYF", Utf8ToGbk("我的公式甲乙丙丁戊己"), handler(":mine")},
                        {"MACD", "taken by the file", handler(":thief")},
                        {"", "no key", handler(":empty")},
                        {"TOOLONG8", "longer than a key", handler(":long")},
                        {"MYF", "taken by the row before", handler(":second")},
                        {"ABCDEFG", "x", {}}});
    ASSERT_EQ(table.Count(), 4);
    EXPECT_EQ(table.EntryAt(2).KeyText(), "MYF");
    // Cut at a whole character: seven of the ten fit the fifteen bytes.
    EXPECT_EQ(GbkToUtf8(table.EntryAt(2).CaptionText()), "我的公式甲乙丙");
    EXPECT_EQ(table.EntryAt(3).KeyText(), "ABCDEFG");
    table.Execute("MYF");
    table.Execute("MACD");
    table.Execute("ABCDEFG");
    EXPECT_EQ(calls, (std::vector<std::string>{"MYF:mine", "MACD:file"}));

    table.SetExtraRows({{"NEW", "n", {}}});
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.FindRow("MYF"), -1);
    EXPECT_EQ(table.FindRow("NEW"), 2);
    EXPECT_EQ(table.FindRow("61"), 0);

    // Loading the file again drops the extra rows.
    table.LoadFromText("DAY,d\n");
    EXPECT_EQ(table.Count(), 1);
}

TEST(CmdTable, ShippedFileHoldsTheControlCenterCommands) {
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    TCmdTable table(std::string(source) + "/data/sys/cmdtable.dat");
    for (const char* key : {"01", "03", "04", "05", "06", "08",  "DAY", "WEEK", "MONTH", "5MIN", "60MIN",
                            "61", "64", "81", "84", "10", "QMV", "K0",  "K4",   "C1",    "C4",
                            "CDFT", "RSXG", "QSXG"})
        EXPECT_GE(table.FindRow(key), 0) << key;
    EXPECT_EQ(GbkToUtf8(table.EntryAt(table.FindRow("C3")).CaptionText()), "白色淡雅");
}

} // namespace
} // namespace sorvik
