// Stock groups: the text files in data/group, their names and the messages of failed operations.
#include "platform/DamagedFiles.h"
#include "support/DataCenterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace sorvik {
namespace {

using test::DataCenterFixture;

// Today's code table for the fixture: only codes listed here resolve when a group is loaded or
// saved.
const std::vector<test::TableStock> kStocks = {
    {600000, 10.0f}, {1000001, 8.0f}, {1200001, 3.0f}, {1184001, 1.0f}, {1000696, 5.0f}, {696, 100.0f},
};

std::string FileText(const std::string& path) {
    // Binary mode, so line endings are compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class GroupsTest : public ::testing::Test {
protected:
    DataCenterFixture f{kStocks, 20240315};
    TDataCenter& dc = *f.center;
    // Counts OnGroupsChanged calls, so tests can check that only new names are announced.
    int changes = 0;
    void SetUp() override {
        dc.OnGroupsChanged = [this] { ++changes; };
    }
    std::vector<std::string> SortedNames() {
        // GroupNames order is not relied on when there are several names.
        std::vector<std::string> names = dc.GroupNames();
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(GroupsTest, LoadReadsOldAndNewNumberingAndDropsTheRest) {
    f.dir.Write("data/group/自选.lst",
                "0001\r\n2001\r\n4001\r\n600000\r\nabc\r\n0000\r\n3001\r\n600001\r\n000696\n");
    // Worked example: 0001→1000001, 2001→1200001, 4001→1184001 and 000696→1000696 are kept in file
    // order. abc, 0000, 3001 and 600001 are dropped, and CRLF and LF lines are both read.
    EXPECT_EQ(dc.LoadGroup("自选"), (std::vector<int32_t>{1000001, 1200001, 1184001, 600000, 1000696}));
}

TEST_F(GroupsTest, LoadOfAMissingGroupCreatesItEmpty) {
    EXPECT_TRUE(dc.LoadGroup("新的").empty());
    // A missing group is not just reported empty; its .lst file is created.
    EXPECT_TRUE(fs::exists(f.dir.File("data/group/新的.lst")));
}

TEST_F(GroupsTest, SaveWritesKnownCodesAndAnnouncesNewNames) {
    ASSERT_TRUE(dc.SaveGroup("A组", {1000001, 600001, 600000}));
    // 1000001 is written in its six-digit spelling 000001, and 600001 is dropped because it is not
    // in kStocks. Lines end in LF.
    EXPECT_EQ(FileText(f.dir.File("data/group/A组.lst")), "000001\n600000\n");
    EXPECT_EQ(dc.GroupNames(), (std::vector<std::string>{"A组"}));
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(dc.SaveGroup("A组", {600000}));
    // Saving over an existing name does not announce it again.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dc.LoadGroup("A组"), (std::vector<int32_t>{600000}));
}

// Codes missing from today's table (a suspended stock, a table of a short day) are not shown, so the
// caller cannot hand them back: a save must keep them, in their own spelling.
TEST_F(GroupsTest, SaveKeepsTheLinesTodaysTableCannotResolve) {
    f.dir.Write("data/group/自选.lst", "600001\r\n600000\n3001\n000696\n601988\n");
    ASSERT_EQ(dc.LoadGroup("自选"), (std::vector<int32_t>{600000, 1000696}));
    struct Step {
        std::vector<int32_t> codes;
        const char* file;
    };
    const Step steps[] = {
        {{600000, 1000696, 1000001}, "600000\n000696\n000001\n600001\n3001\n601988\n"},
        {{1000001}, "000001\n600001\n3001\n601988\n"},
        {{}, "600001\n3001\n601988\n"},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(dc.SaveGroup("自选", step.codes));
        EXPECT_EQ(FileText(f.dir.File("data/group/自选.lst")), step.file);
        // Each save reads back as exactly the codes just saved.
        EXPECT_EQ(dc.LoadGroup("自选"), step.codes);
    }
}

// A group that could not be read whole shows as empty; saving over it would shrink it to the new line.
TEST_F(GroupsTest, AFileNotReadWholeIsNeverRewritten) {
    std::string big;
    while (big.size() <= (1u << 20)) big += "600000\n";
    f.dir.Write("data/group/大.lst", big);
    EXPECT_TRUE(dc.LoadGroup("大").empty());
    EXPECT_FALSE(dc.SaveGroup("大", {1000001}));
    EXPECT_EQ(FileText(f.dir.File("data/group/大.lst")), big);

    // A directory with a group file's name: the save must fail and leave the directory in place.
    fs::create_directories(f.dir.Path() / "data/group/目录.lst");
    EXPECT_FALSE(dc.SaveGroup("目录", {1000001}));
    EXPECT_TRUE(fs::is_directory(f.dir.Path() / "data/group/目录.lst"));
}

TEST_F(GroupsTest, AnOversizedGroupFileAtStartIsSetAsideAndTheOthersStay) {
    std::string big;
    while (big.size() <= (1u << 20)) big += "600000\n";
    f.dir.Write("data/group/大.lst", big);
    f.dir.Write("data/group/小.lst", "600000\n");
    // Clears earlier notes, so the next Take returns only what this Reload set aside.
    TDamagedFiles::Take();
    dc.Reload();
    EXPECT_EQ(dc.GroupNames(), (std::vector<std::string>{"小"}));
    EXPECT_FALSE(fs::exists(f.dir.File("data/group/大.lst")));
    const auto noted = TDamagedFiles::Take();
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0].first, f.dir.File("data/group/大.lst"));
    // The file is renamed to its own path plus ".damaged-" and a suffix, with its contents
    // unchanged.
    EXPECT_TRUE(noted[0].second.starts_with(f.dir.File("data/group/大.lst.damaged-"))) << noted[0].second;
    EXPECT_EQ(FileText(noted[0].second), big);
    EXPECT_EQ(dc.LoadGroup("小"), (std::vector<int32_t>{600000}));
}

TEST_F(GroupsTest, NewGroupTakesTheFirstFreeName) {
    // Names 0 and 1 are taken, so the first free suffix is 2.
    f.dir.Write("data/group/新建板块0.lst", "");
    f.dir.Write("data/group/新建板块1.lst", "");
    std::string name;
    const TGroupResult r = dc.NewGroup(name);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(name, "新建板块2");
    EXPECT_EQ(SortedNames(), (std::vector<std::string>{"新建板块0", "新建板块1", "新建板块2"}));
}

TEST_F(GroupsTest, RenameRefusesTakenAndUnsafeNames) {
    f.dir.Write("data/group/甲.lst", "600000\n");
    f.dir.Write("data/group/乙.lst", "");
    dc.ScanGroups();
    TGroupResult r = dc.RenameGroup("甲", "乙");
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "板块 ：：乙已经存在，请使用其他名称！");
    for (const char* bad :
         {"a/b", "..", "../x", "a\\b", "a:b", "a*", "a?", "a\"b", "a<b", "a>b", "a|b", ""}) {
        r = dc.RenameGroup("甲", bad);
        EXPECT_FALSE(r.Ok) << bad;
        EXPECT_EQ(r.Message, "错误 ：：板块名称中不能使用 \\/:*?\"<>| 等字符！") << bad;
    }
    // An embedded NUL is refused as well.
    EXPECT_FALSE(dc.RenameGroup("甲", std::string("a\0b", 3)).Ok);
    EXPECT_TRUE(fs::exists(f.dir.File("data/group/甲.lst")));
    // Path escapes are refused through SaveGroup too, not only through RenameGroup.
    EXPECT_FALSE(dc.SaveGroup("../escape", {600000}));
    EXPECT_FALSE(fs::exists(f.dir.File("data/escape.lst")));

    r = dc.RenameGroup("甲", "丙");
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(SortedNames(), (std::vector<std::string>{"丙", "乙"}));
    EXPECT_EQ(dc.LoadGroup("丙"), (std::vector<int32_t>{600000}));
}

TEST_F(GroupsTest, DeleteRemovesTheFileOrSaysItCannot) {
    f.dir.Write("data/group/甲.lst", "");
    dc.ScanGroups();
    ASSERT_TRUE(dc.DeleteGroup("甲").Ok);
    EXPECT_TRUE(dc.GroupNames().empty());
    const TGroupResult r = dc.DeleteGroup("甲");
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, "不能删除股票板块！");
    // A name reaching outside data/group cannot delete the system code table.
    EXPECT_FALSE(dc.DeleteGroup("../sys/codetabl").Ok);
    EXPECT_TRUE(fs::exists(f.dir.File("data/sys/codetabl.dat")));
}

} // namespace
} // namespace sorvik
