// The group chooser's selection over the code list: market entries by kind, groups by their file lines.
#include "datamanage/CodeChoice.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace sorvik {
namespace {

// Entries with kinds 10, 11 and 12 carry six-digit codes. Kinds 0, 1 and 2 carry codes from
// 1000000 up whose Text is the last six digits.
const std::vector<TDataManItem> kList = {
    {600000, 10, "600000", "浦发银行"}, {600001, 10, "600001", "邯郸钢铁"},
    {900901, 11, "900901", "云赛Ｂ股"}, {900902, 11, "900902", "市北Ｂ股"},
    {500001, 12, "500001", "基金金泰"}, {1000001, 0, "000001", "平安银行"},
    {1200002, 1, "200002", "万科Ｂ"},   {1184688, 2, "184688", "基金开元"},
};

// Flags are matched to kList by index, so Select must return one flag per list entry.
std::vector<std::string> Selected(const std::vector<bool>& flags) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i]) out.push_back(kList[i].Text);
    return out;
}

TEST(CodeChoice, EntriesSelectTheirUnion) {
    test::TempDir dir;
    // Group lines are matched after trimming spaces and CRLF. Blank lines and codes absent from
    // the list (999999) select nothing.
    dir.Write("group/银行.lst", "600000\r\n  000001 \r\n\r\n999999\r\n");
    dir.Write("group/自选股.lst", "184688\n");
    dir.Write("group/空.lst", "");
    struct Case {
        const char* what;
        std::vector<std::string> chosen;
        std::vector<std::string> expected;
    } cases[] = {
        {"沪Ｂ plus a group holding 600000", {"沪Ｂ", "银行"}, {"600000", "900901", "900902", "000001"}},
        {"沪Ａ", {"沪Ａ"}, {"600000", "600001"}},
        {"沪基金 and 深Ｂ", {"沪基金", "深Ｂ"}, {"500001", "200002"}},
        {"深Ａ", {"深Ａ"}, {"000001"}},
        {"自选股 from its file", {"自选股"}, {"184688"}},
        {"an empty group", {"空"}, {}},
        {"a missing group", {"没有"}, {}},
        {"a name that is a path", {"../group/银行"}, {}},
        {"nothing chosen", {}, {}},
    };
    // The expected texts follow list order, not the order of the chosen entries, because flags map
    // back by index.
    for (const auto& c : cases)
        EXPECT_EQ(Selected(TCodeChoice::Select(kList, c.chosen, dir.File("group"))), c.expected) << c.what;
    // Only "空" and "银行" are expected; "自选股" is left out.
    EXPECT_EQ(TCodeChoice::GroupFiles(dir.File("group")), (std::vector<std::string>{"空", "银行"}))
        << "自选股 is a fixed entry, not listed again";
}

} // namespace
} // namespace sorvik
