// Storing what the report host sends, and a fresh report folder filled day by day from sorvik-quoted.
#include "reports/ReportDownload.h"
#include "reports/ReportFileList.h"
#include "reports/ReportTable.h"
#include "support/QuotedProcess.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>

namespace sorvik {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    // Sorted, so the comparison does not depend on directory order.
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::span<const uint8_t> Bytes(const std::string& s) {
    // A view without a copy; the string must outlive the span.
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Each case gets a fresh folder. Store returns true only when it left files, and an archive is
// unpacked in place of being kept. Any refused entry, even beside a valid one, leaves nothing
// behind.
TEST(ReportDownload, StoresFilesAndUnpacksArchivesWithThePassword) {
    const std::vector<uint8_t> good = test::MakeZip({{"NewTable.dat", "table", "60817"}});
    const std::vector<uint8_t> two =
        test::MakeZip({{"intro.txt", "intro", "60817"}, {"ExpertReport.dat", "table", "60817"}});
    // An archive with no entries: the end-of-directory record alone.
    std::vector<uint8_t> empty = {'P', 'K', 5, 6};
    // Zero-padded to the 22 bytes of a bare end-of-directory record.
    empty.resize(22);
    std::vector<uint8_t> damaged = good;
    // Half an archive, cut inside its data.
    damaged.resize(damaged.size() / 2);
    const struct {
        const char* what;
        std::string name;
        std::vector<uint8_t> bytes;
        std::vector<std::string> files; // in the folder afterwards; empty: refused
    } cases[] = {
        {"a list", "ServerFileList.txt", {'a', '\r', '\n'}, {"ServerFileList.txt"}},
        {"a day", "20240314.zip", good, {"NewTable.dat"}},
        {"a day, name in capitals", "20240314.ZIP", good, {"NewTable.dat"}},
        {"two entries", "ExpertReport.zip", two, {"ExpertReport.dat", "intro.txt"}},
        {"wrong password", "20240314.zip", test::MakeZip({{"NewTable.dat", "table", "60818"}}), {}},
        {"archive not encrypted",
         "20240314.zip",
         test::MakeZip({{"NewTable.dat", "table"}}),
         {"NewTable.dat"}},
        {"damaged archive", "20240314.zip", damaged, {}},
        {"no archive", "20240314.zip", {'P', 'K', 3, 4, 0, 0}, {}},
        {"empty archive", "20240314.zip", empty, {}},
        {"entry in a folder", "20240314.zip", test::MakeZip({{"sub/NewTable.dat", "table", "60817"}}), {}},
        {"entry climbing out",
         "20240314.zip",
         test::MakeZip({{"NewTable.dat", "t", "60817"}, {"../NewTable.dat", "table", "60817"}}),
         {}},
        {"entry with a backslash",
         "20240314.zip",
         test::MakeZip({{"a\\NewTable.dat", "table", "60817"}}),
         {}},
        {"name with a path", "../ServerFileList.txt", {'a'}, {}},
        {"name with a folder", "sub/20240314.zip", good, {}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path folder = dir.Path() / "report";
        fs::create_directories(folder);
        // Every case stores with password "60817"; the wrong-password archive was made with
        // another.
        EXPECT_EQ(TReportDownload::Store(folder.string(), c.name, c.bytes, "60817"), !c.files.empty())
            << c.what;
        EXPECT_EQ(FolderNames(folder), c.files) << c.what;
        // Nothing may appear beside the report folder, so no entry or name escaped it.
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"report"}) << c.what;
    }
}

// A fresh report folder against the service: the table, the list, then one day after another until
// the newest report is in the table.
TEST(ReportDownloadQuoted, FreshFolderFillsTheTableDayByDay) {
    // Runs the real service with a fixed date. fetch stores under saveAs only when the host
    // answered 200.
    test::QuotedProcess quoted({"--date", "20240315"});
    ASSERT_TRUE(quoted.Running());
    httplib::Client host("127.0.0.1", quoted.Port());
    TempDir dir;
    const std::string folder = dir.Path().string();
    auto fetch = [&](const std::string& name, const std::string& saveAs) {
        const auto res = host.Get("/Tarvo/" + name);
        return res && res->status == 200 && TReportDownload::Store(folder, saveAs, Bytes(res->body), "60817");
    };

    // The table archive unpacks into the folder and is not kept, so the table can open straight
    // away.
    ASSERT_TRUE(fetch("ExpertReport.zip", "ExpertReport.zip"));
    TReportTable table(folder);
    ASSERT_TRUE(table.Open());
    ASSERT_FALSE(table.IsEmpty());
    EXPECT_FALSE(fs::exists(dir.File("ExpertReport.zip")));

    ASSERT_TRUE(fetch("FileList.txt", TReportFileList::kServerFile));
    const auto server = TReportFileList::Load(dir.File(TReportFileList::kServerFile));
    ASSERT_TRUE(server);
    std::vector<std::string> left = TReportFileList::ToDownload(*server, table);
    // At least two day archives must be missing, and the list ends with a report id rather than an
    // archive.
    ASSERT_GE(left.size(), 3u) << "the table lags some days behind the list";
    EXPECT_EQ(left.back(), server->back());
    EXPECT_FALSE(table.HasId(server->back()));

    const int total = TReportFileList::ProgressTotal(left.size());
    int imported = 0;
    // Imports every archive and stops at the final line, the report id checked after the loop.
    while (left.size() > 1) {
        // The first 8 characters of an archive name are its day.
        const std::string day = left.front().substr(0, 8);
        EXPECT_FALSE(table.HasId(day + "999999")) << day;
        ASSERT_TRUE(fetch(left.front(), left.front())) << left.front();
        ASSERT_TRUE(table.ImportDay(dir.File(TReportTable::kNewTableFile), day)) << day;
        // The unpacked day table is removed before the next fetch writes its own.
        fs::remove(dir.File(TReportTable::kNewTableFile));
        EXPECT_TRUE(table.HasId(day + "999999")) << day;
        EXPECT_TRUE(table.HasId(day + "150500")) << day;
        left.erase(left.begin());
        // Progress equals the count of days imported so far.
        EXPECT_EQ(TReportFileList::Progress(total, left.size()), ++imported);
    }
    EXPECT_TRUE(table.HasId(server->back()));
    EXPECT_TRUE(TReportFileList::ToDownload(*server, table).empty());

    // The wrong archive password and a name the host does not have leave no file behind.
    const auto day = host.Get("/Tarvo/" + server->front());
    ASSERT_TRUE(day && day->status == 200);
    // A day that was served fine is refused under another password, and no table file is left.
    EXPECT_FALSE(TReportDownload::Store(folder, server->front(), Bytes(day->body), "97082"));
    EXPECT_FALSE(fs::exists(dir.File(TReportTable::kNewTableFile)));
    const auto missing = host.Get("/Tarvo/19990104.zip");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

} // namespace
} // namespace sorvik
