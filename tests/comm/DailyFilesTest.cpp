/*
 * Tests that TDailyFiles unpacks only the one expected entry of a downloaded zip into data/sys or
 * data/info, and that it turns down hostile or damaged archives without touching the disk. Each
 * test gets a fresh temporary directory, which SetUp seeds with the user's settings files. SetUp
 * also installs a log sink that collects every logged line into log_, so a test can check what was
 * reported. Snapshot captures every file below data/, so a test can compare the tree before and
 * after Store. Archives are built in memory with MakeZip, and code tables with the CodeTable
 * helper.
 */
#include "comm/DailyFiles.h"

#include "market/CodeTable.h"
#include "platform/Log.h"
#include "support/ByteBuilder.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace sorvik {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    // Binary mode leaves bytes such as CR untranslated, so the content compares exactly with what
    // was written.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A code table of `stocks` records whose header claims `count` of them.
std::string CodeTable(int32_t count, int32_t stocks) {
    // The buffer is sized for the header, the index block and `stocks` records. The count written
    // at offset 0 is independent of that, so a test can make the header disagree with the records:
    // CodeTable(5000, 3) has room for 3 records but claims 5000.
    test::ByteBuilder b(TCodeTable::kHeaderSize + TCodeTable::kIndexBlockSize +
                        static_cast<std::size_t>(stocks) * TCodeTable::kStockRecordSize);
    b.I32(0, count).I32(4, 20240315);
    // Each record starts with a stock code, 600000 + i, so the records are told apart.
    for (int32_t i = 0; i < stocks; ++i)
        b.I32(TCodeTable::kHeaderSize + TCodeTable::kIndexBlockSize + i * TCodeTable::kStockRecordSize,
              600000 + i);
    return b.Str();
}

class DailyFilesTest : public testing::Test {
protected:
    void SetUp() override {
        // Store writes into these folders, so they must exist before any test stores a file.
        fs::create_directories(dir_.Path() / "data/sys");
        fs::create_directories(dir_.Path() / "data/info");
        // Each settings file holds its own recognisable text, so an archive entry overwriting it
        // shows up in Snapshot or ReadText.
        for (const char* name : {"config.xml", "techparam.xml", "userparam.xml", "servers.txt", "cmdtable.dat"})
            dir_.Write(std::string("data/sys/") + name, std::string("user's ") + name);
        // TearDown removes the sink again, so nothing logs into log_ after the fixture is gone.
        SetLogSink([this](const std::string& line) { log_.push_back(line); });
    }
    void TearDown() override { SetLogSink({}); }

    // Every file below data/ with its content.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(dir_.Path() / "data"))
            if (e.is_regular_file()) files[fs::relative(e.path(), dir_.Path()).string()] = ReadText(e.path());
        return files;
    }

    test::TempDir dir_;
    // dir_ is declared first and so is constructed first, which makes its path valid when daily_
    // is built from it.
    TDailyFiles daily_{dir_.Path().string(), 1};
    std::vector<std::string> log_;
};

// A hostile archive must not replace the user's settings, leave its folder or plant a huge file.
TEST_F(DailyFilesTest, HostileArchiveChangesNothing) {
    // None of the three daily files' target entries is in here; the archive holds only traversal
    // names, an absolute path, a 40 MiB entry (40u << 20 = 41,943,040 bytes) and names of user
    // settings.
    const std::vector<uint8_t> hostile = test::MakeZip({{"config.xml", "<evil/>"},
                                                        {"../x", "escape"},
                                                        {"/abs", "absolute"},
                                                        {"quan.dat", std::string(40u << 20, '\x7f')},
                                                        {"servers.txt", "evil.example,x\n"}});
    const auto before = Snapshot();
    // Every daily file must answer NoTarget, whichever one it is, and the loop prints the file's
    // UrlPath when it does not.
    for (const TDailyFile* file : {&daily_.CodeTable(), &daily_.News(), &daily_.Funds()})
        EXPECT_EQ(daily_.Store(*file, hostile), TUnpackResult::NoTarget) << file->UrlPath;
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(fs::exists(dir_.Path() / "x"));
    EXPECT_FALSE(fs::exists(dir_.Path() / "data/x"));
    // The skipped entries must be reported in the log.
    EXPECT_FALSE(log_.empty());
}

TEST_F(DailyFilesTest, OnlyTheTargetEntryIsUnpacked) {
    const std::vector<uint8_t> news =
        test::MakeZip({{"dir/hotinfo1.rtf", "{\\rtf1 news}"}, {"userparam.xml", "<evil/>"}});
    ASSERT_EQ(daily_.Store(daily_.News(), news), TUnpackResult::Stored);
    EXPECT_EQ(ReadText(dir_.Path() / "data/sys/hotinfo1.rtf"), "{\\rtf1 news}");
    EXPECT_EQ(ReadText(dir_.Path() / "data/sys/userparam.xml"), "user's userparam.xml");
    // On success the downloaded zip is kept beside the unpacked file.
    EXPECT_TRUE(fs::exists(dir_.Path() / "data/sys/hotinfo1.zip"));
    // Exactly one line is logged, and it names the skipped entry.
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("userparam.xml"), std::string::npos);

    // Funds land in data/info rather than data/sys.
    ASSERT_EQ(daily_.Store(daily_.Funds(), test::MakeZip({{"jjjb.txt", "funds"}})), TUnpackResult::Stored);
    EXPECT_EQ(ReadText(dir_.Path() / "data/info/jjjb.txt"), "funds");
}

// A damaged table must not replace the one on disk: kept, it would carry today's date and stop the next
// login from asking again.
TEST_F(DailyFilesTest, CodeTableIsCheckedBeforeItIsStored) {
    // The table on disk is valid: the header claims 2 records and holds 2.
    const std::string good = CodeTable(2, 2);
    dir_.Write("data/sys/codetabl.dat", good);
    struct Case {
        const char* what;
        std::vector<uint8_t> archive;
        TUnpackResult expected;
    };
    const Case cases[] = {
        {"header only", test::MakeZip({{"codetabl.dat", CodeTable(5, 0).substr(0, 16)}}), TUnpackResult::Damaged},
        {"count beyond the records", test::MakeZip({{"codetabl.dat", CodeTable(5000, 3)}}), TUnpackResult::Damaged},
        {"negative count", test::MakeZip({{"codetabl.dat", CodeTable(-1, 3)}}), TUnpackResult::Damaged},
        {"not a zip", {'P', 'K', 3, 4, 0, 0}, TUnpackResult::NotAnArchive},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(daily_.Store(daily_.CodeTable(), c.archive), c.expected) << c.what;
        EXPECT_EQ(ReadText(dir_.Path() / "data/sys/codetabl.dat"), good) << c.what;
        // A rejected archive must also leave no zip copy behind, unlike the successful store in
        // the news test.
        EXPECT_FALSE(fs::exists(dir_.Path() / "data/sys/codetabl.zip")) << c.what;
    }
    // A consistent table with 3 records does replace the stored one.
    const std::string fresh = CodeTable(3, 3);
    ASSERT_EQ(daily_.Store(daily_.CodeTable(), test::MakeZip({{"codetabl.dat", fresh}})), TUnpackResult::Stored);
    EXPECT_EQ(ReadText(dir_.Path() / "data/sys/codetabl.dat"), fresh);
}

} // namespace
} // namespace sorvik
