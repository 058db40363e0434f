// The editing behind the indicator parameter and average dialogs, over the shipped parameter file: what a
// change writes into the store, what the hint line says, and that the restore copy puts back every record.
#include "analysis/MAGroupEdit.h"
#include "analysis/TechParam.h"
#include "analysis/TechParamEdit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace sorvik {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary directory holding a copy of the shipped techparam.xml and a
// store built over it. Saving then writes userparam.xml into that same directory, which is where
// the Save test reads it back from.
class ParamEditTest : public testing::Test {
protected:
    // The copy must exist before the store is constructed, because a store reads its files when it
    // is built. Without SORVIK_SOURCE_DIR the shipped file is looked for under the current
    // directory.
    void SetUp() override {
        const char* source = std::getenv("SORVIK_SOURCE_DIR");
        fs::copy_file(fs::path(source ? source : ".") / "data/sys/techparam.xml",
                      dir.Path() / "techparam.xml");
        store = std::make_unique<TTechParam>(dir.Path().string());
    }
    // The store as a new start reads it from the files.
    std::unique_ptr<TTechParam> Restart() const { return std::make_unique<TTechParam>(dir.Path().string()); }
    // A user set that differs from the shipped one: MACD 10/20/5, KDJ 14, MA5 with periods 4..9.
    void SaveOwnUserSet() {
        // Each record is edited as a local copy and only changes the store once it is handed back
        // through SetParam.
        TTechParamData macd = store->GetParam("MACD");
        macd.ParamSet[0].Value = 10;
        macd.ParamSet[1].Value = 20;
        macd.ParamSet[2].Value = 5;
        store->SetParam("MACD", macd);
        TTechParamData kdj = store->GetParam("KDJ");
        kdj.ParamSet[0].Value = 14;
        store->SetParam("KDJ", kdj);
        TTechParamData ma5 = store->GetParam("MA5");
        // This writes periods 4 to 9 into the first six MA5 entries, so the group tests later
        // expect the user's MA5 to show 4 in its first period.
        for (int k = 0; k < 6; ++k) ma5.ParamSet[static_cast<std::size_t>(k)].Value = 4 + k;
        store->SetParam("MA5", ma5);
        // A failed ASSERT here only returns from this helper, and the calling test goes on. The
        // store is rebuilt afterwards so the test starts from what was read back from disk, not
        // from the edits still in memory.
        ASSERT_TRUE(store->SaveUser());
        store = Restart();
    }
    // The user set is serialized so that whole records can be compared byte for byte.
    std::vector<uint8_t> UserBytes() const { return WriteTechParamSet(store->UserSet()); }

    // Members are destroyed in reverse order, so the store goes before its directory does.
    test::TempDir dir;
    std::unique_ptr<TTechParam> store;
};

TEST_F(ParamEditTest, AValueOfZeroOrBelowLeavesTheStoredValueAndTheHintNamesTheSystemValue) {
    SaveOwnUserSet();
    TTechParamEdit edit(*store);
    edit.Open("MACD");
    EXPECT_EQ(edit.ParamIndex(), 0);
    EXPECT_EQ(edit.Titles(), (std::vector<std::string>{"短期", "长期", "信号周期"}));
    edit.SelectParam(1);
    EXPECT_EQ(edit.Value(), 20) << "the user's value";
    EXPECT_EQ(edit.Hint(), "最大:999, 最小:3, 推荐:26") << "the shipped value";
    // 20 is the value already held, yet SetValue still returns false for it, just as for 0 and -3.
    // In every one of these cases the store keeps 20.
    for (int32_t refused : {0, -3, 20}) {
        EXPECT_FALSE(edit.SetValue(refused)) << refused;
        EXPECT_EQ(store->GetParam("MACD").ParamSet[1].Value, 20) << refused;
        EXPECT_EQ(edit.Value(), 20) << refused;
    }
    // An accepted value reaches the store without any Save.
    EXPECT_TRUE(edit.SetValue(31));
    EXPECT_EQ(store->GetParam("MACD").ParamSet[1].Value, 31) << "in the store at once";
    EXPECT_EQ(store->GetParam("MACD").ParamSet[0].Value, 10) << "the other values stay";
}

TEST_F(ParamEditTest, ARecordWithoutParametersOrAnUnknownNameHasNothingToChange) {
    // Going by these cases, a record the store has without parameters and a name it lacks behave
    // alike: no parameter is selected, and SetValue leaves the serialized user set unchanged.
    for (const char* name : {"OBV", "NOSUCH"}) {
        TTechParamEdit edit(*store);
        edit.Open(name);
        EXPECT_EQ(edit.ParamIndex(), -1) << name;
        EXPECT_EQ(edit.Value(), 0) << name;
        EXPECT_EQ(edit.Hint(), "") << name;
        const std::vector<uint8_t> before = UserBytes();
        EXPECT_FALSE(edit.SetValue(12)) << name;
        EXPECT_EQ(UserBytes(), before) << name;
    }
}

TEST_F(ParamEditTest, AHintForAPositionTheShippedRecordLacksRecommendsZero) {
    // This adds a second KDJ parameter that the shipped record lacks. Its hint keeps the maximum
    // and minimum but recommends 0, and selecting index 5, past the end, leaves no parameter
    // selected.
    TTechParamData kdj = store->GetParam("KDJ");
    kdj.ParamSet.push_back({"平滑", 3});
    store->SetParam("KDJ", kdj);
    TTechParamEdit edit(*store);
    edit.Open("KDJ");
    edit.SelectParam(1);
    EXPECT_EQ(edit.Value(), 3);
    EXPECT_EQ(edit.Hint(), "最大:999, 最小:3, 推荐:0");
    edit.SelectParam(5);
    EXPECT_EQ(edit.ParamIndex(), -1);
}

// Two changes to MACD, a Default on KDJ and a change to VMA are all undone by a single Restore.
// The user set goes back to what it was when the edit was created.
TEST_F(ParamEditTest, RestoreAfterSeveralChangesAndDefaultsPutsBackEveryRecord) {
    SaveOwnUserSet();
    const std::vector<uint8_t> original = UserBytes();
    TTechParamEdit edit(*store);
    edit.Open("MACD");
    edit.SetValue(15);
    edit.SetValue(16);
    edit.Open("KDJ");
    edit.Default();
    EXPECT_EQ(store->GetParam("KDJ").ParamSet[0].Value, 9) << "the shipped value";
    edit.Open("VMA");
    edit.SelectParam(2);
    edit.SetValue(40);
    EXPECT_NE(UserBytes(), original);
    edit.Restore();
    EXPECT_EQ(UserBytes(), original);
    EXPECT_EQ(edit.Value(), 20) << "the dialog shows the restored value";
}

TEST_F(ParamEditTest, SaveWritesTheUserFileInUtf16AndANewStartReadsItBack) {
    TTechParamEdit edit(*store);
    edit.Open("MACD");
    edit.SelectParam(2);
    edit.SetValue(7);
    ASSERT_TRUE(edit.Save());
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(dir.File("userparam.xml"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GE(bytes.size(), 2u);
    // 0xFF 0xFE is the UTF-16 little-endian byte order mark.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(Restart()->GetParam("MACD").ParamSet[2].Value, 7);
}

// In these cases only MA1 to MA5 map to entries 0 to 4. Any other name, and any letter other than
// W or M, falls back to entry 0; "Month" counts as M.
TEST(MAGroupEdit, GroupAndPeriodEntriesOfNamesAndLetters) {
    const std::pair<const char*, int> groups[] = {{"MA1", 0}, {"MA3", 2}, {"MA5", 4}, {"MA0", 0}, {"MA6", 0},
                                                  {"MAX", 0}, {"MA", 0},  {"", 0},    {"VMA", 0}};
    for (const auto& [name, entry] : groups) EXPECT_EQ(TMAGroupEdit::GroupEntryOf(name), entry) << name;
    const std::pair<const char*, int> periods[] = {{"D", 0}, {"", 0},      {"W", 1},
                                                   {"M", 2}, {"Month", 2}, {"x", 0}};
    for (const auto& [letter, entry] : periods)
        EXPECT_EQ(TMAGroupEdit::PeriodEntryOf(letter), entry) << letter;
}

// Group entries count from 0 while Group() counts from 1, so entry 4 is MA5. Out-of-range groups,
// periods and period entries are refused or ignored, and every accepted change can be read back
// from the store at once.
TEST_F(ParamEditTest, AGroupsChangesGoIntoItsRecordAtOnce) {
    TMAGroupEdit edit(*store);
    EXPECT_EQ(edit.GroupName(), "MA1");
    edit.SelectGroup(4);
    EXPECT_EQ(edit.Group(), 5);
    EXPECT_EQ(edit.GroupName(), "MA5");
    EXPECT_EQ(edit.PeriodEntry(), TMAGroupEdit::kMonthEntry) << "the shipped MA5 is monthly";
    EXPECT_EQ(edit.Period(0), 3);
    EXPECT_EQ(edit.Period(7), 0) << "no eighth average";
    EXPECT_TRUE(edit.SetPeriod(5, 48));
    EXPECT_FALSE(edit.SetPeriod(7, 10));
    EXPECT_TRUE(edit.SetPeriodEntry(TMAGroupEdit::kWeekEntry));
    EXPECT_FALSE(edit.SetPeriodEntry(3));
    edit.SetLabel("我的均线");
    const TTechParamData ma5 = store->GetParam("MA5");
    EXPECT_EQ(ma5.ParamSet[5].Value, 48);
    EXPECT_EQ(ma5.CoorAttr, "W");
    EXPECT_EQ(ma5.LabelSet.at(0).Text, "我的均线");
    edit.SelectGroup(5);
    EXPECT_EQ(edit.Group(), 5) << "there is no sixth group";
}

// Default resets only the selected group, here MA5 back to the shipped 3. Restore then undoes
// changes across MA1 and MA5, including the period entry, and refreshes what the edit shows.
TEST_F(ParamEditTest, AGroupsDefaultAndRestoreOverSeveralGroups) {
    SaveOwnUserSet();
    const std::vector<uint8_t> original = UserBytes();
    TMAGroupEdit edit(*store);
    edit.SetPeriod(0, 7);
    edit.SelectGroup(4);
    EXPECT_EQ(edit.Period(0), 4) << "the user's MA5";
    edit.Default();
    EXPECT_EQ(edit.Period(0), 3);
    EXPECT_EQ(store->GetParam("MA5").ParamSet[0].Value, 3);
    edit.SetPeriodEntry(TMAGroupEdit::kDayEntry);
    edit.Restore();
    EXPECT_EQ(UserBytes(), original);
    EXPECT_EQ(edit.Period(0), 4);
    EXPECT_EQ(edit.PeriodEntry(), TMAGroupEdit::kMonthEntry);
}

} // namespace
} // namespace sorvik
