/*
 * Builds and reads back the list item texts of two screen windows. DeclineItem writes " name
 * [code]", and LongItem writes "name[code],date" with padding before the date. CodeOfItem takes
 * the digits between the first bracket pair and applies the given Shenzhen threshold. Explanation
 * lists yield no codes.
 */
#include "screening/ScreenItems.h"

#include "platform/GbkText.h"

#include <gtest/gtest.h>

namespace sorvik {
namespace {

TEST(ScreenItems, ItemTexts) {
    EXPECT_EQ(TScreenItems::DeclineItem("浦发银行", 600000), " 浦发银行  [600000]");
    EXPECT_EQ(TScreenItems::DeclineItem("万科A", 1000002), " 万科A  [000002]");
    EXPECT_EQ(TScreenItems::LongItem("浦发银行", 600000, 10, 20261211), "浦发银行[600000],2026-12-11");
    EXPECT_EQ(TScreenItems::LongItem("万科A", 1000002, 0, 20260105), "万科A[000002],  2026-01-05");
    // NameText reads a fixed-size GBK buffer. The four characters take two GBK bytes each, so the
    // nine-byte buffer holds eight bytes and a zero.
    const std::string gbk = Utf8ToGbk("平安银行");
    char name[9] = {};
    std::copy(gbk.begin(), gbk.end(), name);
    EXPECT_EQ(TScreenItems::NameText(name, sizeof name), "平安银行");
}

// Traced: "[399001]" gives 399001 with the decline threshold but 1399001 with the long one, so the
// threshold decides which codes get 1000000 added. Text without brackets gives 1000000, and
// brackets around a non-number give 1000001.
TEST(ScreenItems, CodeOfItemByTheBracketRule) {
    struct Case {
        const char* item;
        int32_t shenzhenBelow, code;
    } cases[] = {
        {" 浦发银行  [600000]", TScreenItems::kDeclineShenzhenBelow, 600000},
        {" 万科A  [000002]", TScreenItems::kDeclineShenzhenBelow, 1000002},
        {"no brackets", TScreenItems::kDeclineShenzhenBelow, 1000000},
        {"[abc]", TScreenItems::kDeclineShenzhenBelow, 1000001}, // not a number: the default
        {"x]y[600000", TScreenItems::kDeclineShenzhenBelow, 1000001},
        {"[399001]", TScreenItems::kDeclineShenzhenBelow, 399001},
        {"[399001]", TScreenItems::kLongShenzhenBelow, 1399001},
        // Names shorter than eight bytes: the long window's items parse by the brackets as well.
        {"万科A[000002],  2026-01-05", TScreenItems::kLongShenzhenBelow, 1000002},
        {"A[600001],2026-01-05", TScreenItems::kLongShenzhenBelow, 600001},
    };
    for (const Case& c : cases) EXPECT_EQ(TScreenItems::CodeOfItem(c.item, c.shenzhenBelow), c.code) << c.item;
}

// The date follows the comma and may be preceded by spaces. Short text or slashes give 0.
TEST(ScreenItems, DateOfLongItem) {
    EXPECT_EQ(TScreenItems::DateOfLongItem("万科A[000002],  2026-01-05"), 20260105);
    EXPECT_EQ(TScreenItems::DateOfLongItem("浦发银行[600000],2026-12-11"), 20261211);
    EXPECT_EQ(TScreenItems::DateOfLongItem("short"), 0);
    EXPECT_EQ(TScreenItems::DateOfLongItem("x[600000],2026/12/11"), 0);
}

TEST(ScreenItems, ExplanationListsGiveNoCodes) {
    const std::vector<std::string> explanation{"说明：", "无符合条件的的股票."};
    EXPECT_TRUE(TScreenItems::IsExplanation(explanation));
    EXPECT_TRUE(TScreenItems::CodesOfList(explanation, TScreenItems::kDeclineShenzhenBelow).empty());
    // An empty list is not an explanation.
    EXPECT_FALSE(TScreenItems::IsExplanation({}));
    EXPECT_EQ(TScreenItems::CodesOfList({" 甲  [600001]", " 乙  [000003]"}, TScreenItems::kDeclineShenzhenBelow),
              (std::vector<int32_t>{600001, 1000003}));
}

} // namespace
} // namespace sorvik
