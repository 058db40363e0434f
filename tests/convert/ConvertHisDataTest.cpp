/*
 * Tests TConvertHisData, which copies an old installation's history and text files into a current
 * installation under six-digit names. Two static functions map the old four- and six-character
 * names, and an empty result means the file is skipped. ConvertInstallation first checks both
 * paths, then converts data/his (.DAY) before data/info (.TXT), and reports through OnProgress and
 * OnMessage into a TConvertResult. Convert handles one folder. Snapshots of both trees before and
 * after a run prove that copies keep their bytes and modification times and that the old tree is
 * not touched.
 */
#include "ConvertHisData.h"

#include "ConvertFixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace sorvik {
namespace {

using test::PathOf;
using test::Snapshot;
using test::TreeSnapshot;
using test::WriteFile;
namespace fs = std::filesystem;

// One expected mapping; an empty New means the converter skips the file.
struct NameCase {
    const char* Old;
    const char* New; // "" when the file has no new name
};

// The 2A, 2B and 2C names go through a fixed rewrite. Digit names depend on the first character,
// and for 1 also on the second: 0 gives 00, 2 gives 20, 4 gives 18 and 5 gives 12 in front of the
// four digits. 1001 becomes 111001, 1801 becomes 131801 and 1901 becomes 101901, while 1101 and
// 1234 have no new name. Names starting with 99 map to 399 codes, for example 9911 to 399110 and
// 9931 to 399131, with gaps such as 9904 and 9941.
TEST(ConvertHisData, ShenzhenNamesTable) {
    const NameCase cases[] = {
        // Every old Shenzhen index name: rewritten first, then the digit rules.
        {"2A01", "399001"},
        {"2A02", "399002"},
        {"2A03", "399003"},
        {"2B03", "399190"},
        {"2B04", "399200"},
        {"2B07", "399305"},
        {"2C01", "399006"},
        {"2C02", "399007"},
        {"2C03", "399008"},
        // The digit rules, by first character.
        {"0001", "000001"},
        {"0999", "000999"},
        {"1001", "111001"},
        {"1801", "131801"},
        {"1901", "101901"},
        {"1234", ""},
        {"1101", ""},
        {"2001", "200001"},
        {"2580", "200580"},
        {"4001", "184001"},
        {"5001", "125001"},
        {"9901", "399001"},
        {"9902", "399002"},
        {"9903", "399003"},
        {"9906", "399006"},
        {"9907", "399007"},
        {"9908", "399008"},
        {"9905", "399305"},
        {"9904", ""},
        {"9909", ""},
        {"9900", ""},
        {"9911", "399110"},
        {"9929", "399290"},
        {"9931", "399131"},
        {"9939", "399139"},
        {"9941", ""},
        {"3001", ""},
        {"6001", ""},
        {"8001", ""},
        // Not in the rewrite table and not digits: no six-digit name exists for these.
        {"2A04", ""},
        {"0A01", ""},
        // Only four characters are a Shenzhen code.
        {"001", ""},
        {"00001", ""},
    };
    // Each mismatch names the old code it came from.
    for (const NameCase& c : cases)
        EXPECT_EQ(TConvertHisData::ShenzhenNewCode(c.Old), c.New) << "old code " << c.Old;
}

// Only the 1A, 1B and 1C names in the table map, all to 9999xx. Six digits are kept as they are,
// and any other name, including a four-character Shenzhen one, has no new name.
TEST(ConvertHisData, SixCharacterNamesTable) {
    const NameCase cases[] = {
        // Every old Shanghai index name.
        {"1A0001", "999901"},
        {"1A0002", "999902"},
        {"1A0003", "999903"},
        {"1B0001", "999904"},
        {"1B0002", "999905"},
        {"1B0004", "999906"},
        {"1B0005", "999907"},
        {"1B0006", "999908"},
        {"1B0007", "999909"},
        {"1C0001", "999910"},
        // Old-looking index names outside the table are skipped.
        {"1A0004", ""},
        {"1B0003", ""},
        {"2C0001", ""},
        // Six digits are already the current naming.
        {"600000", "600000"},
        {"000001", "000001"},
        {"399001", "399001"},
        {"60000X", ""},
        {"1D0001", ""},
        {"0001", ""},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(TConvertHisData::SixCharNewCode(c.Old), c.New) << "old code " << c.Old;
}

// An old installation with names in mixed case, names that are skipped, a sub-folder and files of
// other kinds, and a current installation that already holds some files.
class ConvertInstallationTest : public testing::Test {
protected:
    // Day files are written with .DAY, .day and .Day extensions, and each copy is named with a
    // lowercase extension. Three different modification times let the snapshots tell the copies
    // apart. The skipped entries cover no new name, a name outside the table, a name too short,
    // the wrong extension, a folder named like a day file, a sub-folder and a day file in the info
    // folder. The new root holds a stale 000001.day that must be overwritten and 600036.day that
    // must stay as it is.
    void SetUp() override {
        ASSERT_TRUE(oldDir.isValid() && newDir.isValid());
        oldRoot = PathOf(oldDir);
        newRoot = PathOf(newDir);
        const struct timespec t1 { 1054857600, 111111111 }, t2{1086480000, 222222222}, t3{946684800, 0};
        WriteFile(oldRoot, "data/his/0001.DAY", "day 0001", t1);
        WriteFile(oldRoot, "data/his/2b03.day", "day 2B03", t2);
        WriteFile(oldRoot, "data/his/4001.Day", "day 4001", t3);
        WriteFile(oldRoot, "data/his/1A0001.DAY", "day 1A0001", t1);
        WriteFile(oldRoot, "data/his/1a0002.day", "day 1A0002", t2);
        WriteFile(oldRoot, "data/his/600000.DAY", "day 600000", t3);
        WriteFile(oldRoot, "data/his/9904.DAY", "no new name");
        WriteFile(oldRoot, "data/his/1234.DAY", "no new name");
        WriteFile(oldRoot, "data/his/1A0004.DAY", "not an index of the table");
        WriteFile(oldRoot, "data/his/01.DAY", "too short");
        WriteFile(oldRoot, "data/his/0002.TXT", "other extension");
        WriteFile(oldRoot, "data/his/0003.DAY/inner.DAY", "a folder named like a day file");
        WriteFile(oldRoot, "data/his/min/0001.DAT", "five-minute files are not converted");
        WriteFile(oldRoot, "data/info/0001.TXT", "info 0001", t2);
        WriteFile(oldRoot, "data/info/5001.txt", "info 5001", t1);
        WriteFile(oldRoot, "data/info/600000.TXT", "info 600000", t3);
        WriteFile(oldRoot, "data/info/0001.DAY", "a day file among the texts");
        WriteFile(newRoot, "data/his/000001.day", "stale copy");
        WriteFile(newRoot, "data/his/600036.day", "current file");
    }

    QTemporaryDir oldDir;
    QTemporaryDir newDir;
    fs::path oldRoot;
    fs::path newRoot;
};

TEST_F(ConvertInstallationTest, CopiesUnderNewNamesWithTimesAndLeavesOriginals) {
    const TreeSnapshot oldBefore = Snapshot(oldRoot);
    const TreeSnapshot newBefore = Snapshot(newRoot);
    // The access time is read after the snapshots, which have already read the source.
    const long long sourceAtime = test::Nanoseconds(test::StatOf(oldRoot / "data/his/0001.DAY").st_atim);
    TConvertHisData converter;
    TConvertResult result = converter.ConvertInstallation(oldRoot.string(), newRoot.string());
    EXPECT_TRUE(result.Copied);
    EXPECT_FALSE(result.Stopped);
    EXPECT_EQ(result.Error, "");
    // The access time travels with the copy too (looked at before anything reads the copy).
    EXPECT_EQ(test::Nanoseconds(test::StatOf(newRoot / "data/his/000001.day").st_atim), sourceAtime);

    const std::vector<std::tuple<const char*, const char*>> copies = {
        {"data/his/0001.DAY", "data/his/000001.day"},     {"data/his/2b03.day", "data/his/399190.day"},
        {"data/his/4001.Day", "data/his/184001.day"},     {"data/his/1A0001.DAY", "data/his/999901.day"},
        {"data/his/1a0002.day", "data/his/999902.day"},   {"data/his/600000.DAY", "data/his/600000.day"},
        {"data/info/0001.TXT", "data/info/000001.txt"},   {"data/info/5001.txt", "data/info/125001.txt"},
        {"data/info/600000.TXT", "data/info/600000.txt"},
    };
    // The expected new tree is the untouched 600036.day plus each copy carrying its source's bytes
    // and modification time, replacing the stale 000001.day.
    TreeSnapshot expected = {{"data/his/600036.day", newBefore.at("data/his/600036.day")}};
    for (const auto& [from, to] : copies) expected[to] = oldBefore.at(from);
    EXPECT_EQ(Snapshot(newRoot), expected);
    EXPECT_EQ(Snapshot(oldRoot), oldBefore);

    // A second run arrives at the same tree.
    const TreeSnapshot afterFirst = Snapshot(newRoot);
    // The second run overwrites the same files with the same bytes and times, so the tree is
    // unchanged and Copied is still true.
    result = converter.ConvertInstallation(oldRoot.string(), newRoot.string());
    EXPECT_TRUE(result.Copied);
    EXPECT_EQ(result.Error, "");
    EXPECT_EQ(Snapshot(newRoot), afterFirst);
    EXPECT_EQ(Snapshot(oldRoot), oldBefore);
}

TEST_F(ConvertInstallationTest, UnreadableOrUnwritableFoldersAreReported) {
    // The old history folder is a file: the texts still convert, the failure is reported.
    fs::remove_all(oldRoot / "data/his");
    // A regular file where the history folder should be makes listing it fail, while the info
    // folder still converts.
    WriteFile(oldRoot, "data/his", "not a folder");
    TConvertHisData converter;
    std::vector<std::string> messages;
    converter.OnMessage = [&](const std::string& text) { messages.push_back(text); };
    TConvertResult result = converter.ConvertInstallation(oldRoot.string(), newRoot.string());
    EXPECT_TRUE(result.Copied);
    // The error names the folder, and OnMessage received that same text exactly once.
    EXPECT_EQ(result.Error, "无法读取目录：" + (oldRoot / "data/his").string());
    EXPECT_EQ(messages, std::vector<std::string>{result.Error});
    EXPECT_TRUE(fs::exists(newRoot / "data/info/000001.txt"));

    // The target's data folder is a file: nothing can be written, and the run says so.
    QTemporaryDir blocked;
    WriteFile(PathOf(blocked), "data", "not a folder");
    result = converter.ConvertInstallation(oldRoot.string(), PathOf(blocked).string());
    EXPECT_FALSE(result.Copied);
    // The error names data/his below the blocked root, so the first folder the run tries to create
    // is the history one.
    EXPECT_EQ(result.Error, "无法建立目录：" + (PathOf(blocked) / "data/his").string());
}

TEST_F(ConvertInstallationTest, StopEndsTheRunAfterTheFileInHand) {
    TConvertHisData converter;
    // The stop is requested at the first per-file progress event, which is the one for 0001.DAY.
    // That file is still copied, but the run ends before the next history file and before the info
    // folder. Stopped and Copied are then both true.
    converter.OnProgress = [&](int phase, int, const std::string&) {
        if (phase == 1) converter.RequestStop();
    };
    TConvertResult result = converter.ConvertInstallation(oldRoot.string(), newRoot.string());
    EXPECT_TRUE(result.Stopped);
    EXPECT_TRUE(result.Copied);
    EXPECT_TRUE(fs::exists(newRoot / "data/his/000001.day"));
    EXPECT_FALSE(fs::exists(newRoot / "data/his/999901.day"));
    EXPECT_FALSE(fs::exists(newRoot / "data/info"));
    // The next run starts afresh.
    converter.OnProgress = nullptr;
    result = converter.ConvertInstallation(oldRoot.string(), newRoot.string());
    EXPECT_FALSE(result.Stopped);
    EXPECT_TRUE(fs::exists(newRoot / "data/info/600000.txt"));
}

TEST(ConvertHisData, ProgressAndResultOfOneFolder) {
    QTemporaryDir oldDir, newDir;
    WriteFile(PathOf(oldDir), "9904.DAY", "no new name");
    WriteFile(PathOf(oldDir), "600000.DAY", "b");
    WriteFile(PathOf(oldDir), "0001.day", "a");
    WriteFile(PathOf(oldDir), "readme.txt", "skipped, not counted");
    using Event = std::tuple<int, int, std::string>;
    std::vector<Event> events;
    std::vector<std::string> messages;
    TConvertHisData converter;
    converter.OnProgress = [&](int phase, int count, const std::string& text) {
        events.emplace_back(phase, count, text);
    };
    converter.OnMessage = [&](const std::string& text) { messages.push_back(text); };
    EXPECT_TRUE(converter.Convert(PathOf(oldDir).string(), ".DAY", PathOf(newDir).string()));
    // The order is by file name: phase 0 carries the count of candidates (3, with readme.txt
    // excluded), phase 1 carries the running count for each file, including 9904.DAY that has no
    // new name, and phase 2 repeats the total.
    const std::vector<Event> expected = {
        {0, 3, "开始转换"},       {1, 1, "转换[0001.day]"}, {1, 2, "转换[600000.DAY]"},
        {1, 3, "转换[9904.DAY]"}, {2, 3, "转换完毕。"},
    };
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(messages.empty());

    // Only files without a new name: progress runs, nothing is copied.
    QTemporaryDir none;
    WriteFile(PathOf(none), "9904.DAY", "no new name");
    // Convert returns true only when at least one file was copied.
    EXPECT_FALSE(converter.Convert(PathOf(none).string(), ".DAY", PathOf(newDir).string()));
}

TEST(ConvertHisData, NothingToConvert) {
    QTemporaryDir otherKinds, newDir;
    WriteFile(PathOf(otherKinds), "0001.TXT", "other extension");
    // Five- and seven-character .DAY names are neither Shenzhen nor six-character names, so they
    // are not counted.
    WriteFile(PathOf(otherKinds), "00001.DAY", "five characters");
    WriteFile(PathOf(otherKinds), "1A00001.DAY", "seven characters");
    // A folder with no candidates and a folder that does not exist both give the single "nothing
    // to convert" message, no progress, and nothing written.
    const fs::path folders[] = {PathOf(otherKinds), PathOf(otherKinds) / "missing"};
    for (const fs::path& folder : folders) {
        TConvertHisData converter;
        std::vector<std::string> messages;
        bool progressed = false;
        converter.OnMessage = [&](const std::string& text) { messages.push_back(text); };
        converter.OnProgress = [&](int, int, const std::string&) { progressed = true; };
        EXPECT_FALSE(converter.Convert(folder.string(), ".DAY", PathOf(newDir).string())) << folder;
        EXPECT_EQ(messages, std::vector<std::string>{"没有可转换的数据。"}) << folder;
        EXPECT_FALSE(progressed) << folder;
    }
    EXPECT_TRUE(fs::is_empty(PathOf(newDir)));
}

TEST(ConvertHisData, FailedCopyIsSkippedWithoutLeftovers) {
    QTemporaryDir oldDir, newDir;
    WriteFile(PathOf(oldDir), "0001.DAY", "a");
    WriteFile(PathOf(oldDir), "0002.DAY", "b");
    // A folder sits where the first copy must go: that copy fails, the next one goes on.
    fs::create_directory(PathOf(newDir) / "000001.day");
    TConvertHisData converter;
    EXPECT_TRUE(converter.Convert(PathOf(oldDir).string(), ".DAY", PathOf(newDir).string()));
    std::vector<std::string> names;
    // Listing the whole folder shows that a failed copy leaves no extra file behind.
    for (const auto& entry : fs::directory_iterator(PathOf(newDir))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"000001.day", "000002.day"}));
    EXPECT_TRUE(fs::is_directory(PathOf(newDir) / "000001.day"));
    EXPECT_EQ(test::ReadAll(PathOf(newDir) / "000002.day"), "b");
}

TEST(ConvertHisData, SameFolderIsRefused) {
    QTemporaryDir dir;
    WriteFile(PathOf(dir), "0001.DAY", "a");
    WriteFile(PathOf(dir), "000001.day", "an old file of the same name");
    // The target is reached through a symlink to the old folder, so the two are compared as the
    // same folder. The refusal message names the old folder, and the snapshot shows nothing
    // changed, including the old 000001.day.
    fs::create_directory_symlink(PathOf(dir), PathOf(dir) / "alias");
    const TreeSnapshot before = Snapshot(PathOf(dir));
    TConvertHisData converter;
    std::vector<std::string> messages;
    converter.OnMessage = [&](const std::string& text) { messages.push_back(text); };
    EXPECT_FALSE(converter.Convert(PathOf(dir).string(), ".DAY", (PathOf(dir) / "alias").string()));
    EXPECT_EQ(messages, std::vector<std::string>{"老版本与当前版本的数据目录相同：" + PathOf(dir).string()});
    EXPECT_EQ(Snapshot(PathOf(dir)), before);
}

TEST(ConvertHisData, InstallPathChecks) {
    QTemporaryDir oldDir, newDir;
    const std::string oldRoot = PathOf(oldDir).string(), newRoot = PathOf(newDir).string();
    const std::string missing = newRoot + "/missing";
    WriteFile(PathOf(newDir), "file", "x");
    const std::string file = newRoot + "/file";
    struct Case {
        std::string Old, New, Problem;
    };
    // An empty string means the paths are usable. An existing regular file counts as a missing
    // installation. A trailing "/." still counts as the same folder.
    const Case cases[] = {
        {oldRoot, newRoot, ""},
        {oldRoot, "", "当前版本的安装路径为空，请在 Convert.ini 的 [Install] 节中设置 PathXP。"},
        {"", newRoot, "请输入老版本的安装路径。"},
        {missing, newRoot, "老版本的安装路径不存在：" + missing},
        {file, oldRoot, "老版本的安装路径不存在：" + file},
        {oldRoot, missing, "当前版本的安装路径不存在：" + missing + "（Convert.ini 中的 PathXP）"},
        {oldRoot, oldRoot + "/.", "老版本的安装路径与当前版本的安装路径相同，无需转换。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TConvertHisData::CheckInstallPaths(c.Old, c.New), c.Problem) << c.Old << " -> " << c.New;

    // The whole run refuses the same way, writing nothing.
    TConvertHisData converter;
    // The whole run refuses with the same text as CheckInstallPaths and creates no data folder
    // under the old root.
    TConvertResult result = converter.ConvertInstallation(oldRoot, "");
    EXPECT_EQ(result.Error, cases[1].Problem);
    EXPECT_FALSE(result.Copied);
    EXPECT_FALSE(fs::exists(PathOf(oldDir) / "data"));
}

} // namespace
} // namespace sorvik
