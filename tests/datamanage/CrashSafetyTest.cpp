// A kill -9 in the middle of the close-of-day job leaves every day file whole: either as it was or with the
// new day merged, never cut short.
#include "comm/Config.h"
#include "datamanage/DataManTasks.h"
#include "platform/FileUtil.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace sorvik {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 400;
constexpr int kBars = 300;

std::vector<uint8_t> CloseFile(int32_t date) {
    std::vector<uint8_t> file(4 + 31 * kFiles);
    std::memcpy(file.data(), &date, 4);
    for (int k = 0; k < kFiles; ++k) {
        uint8_t* r = file.data() + 4 + 31 * k;
        const std::string code = std::to_string(600000 + k);
        r[0] = 6;
        std::memcpy(r + 1, code.data(), 6);
        const float values[6] = {10.5f, 10.9f, 10.1f, 10.7f, 1e6f, 1e7f};
        std::memcpy(r + 7, values, sizeof values);
    }
    return file;
}

TEST(CrashSafety, KillDuringTheCloseOfDayJobLosesNoDayFile) {
    test::TempDir dir;
    std::vector<uint8_t> old(static_cast<std::size_t>(kBars) * 20, 0);
    for (int i = 0; i < kBars; ++i) {
        const int32_t stamp = 20000101 + i;
        std::memcpy(old.data() + i * 20, &stamp, 4);
    }
    for (int k = 0; k < kFiles; ++k)
        dir.Write("data/his/" + std::to_string(600000 + k) + ".day", std::string(old.begin(), old.end()));
    dir.Write("data/sys/config.xml", "<Config/>");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The job over and over, a new day each time, until the parent kills it.
        TConfig config(dir.File("data/sys/config.xml"), dir.File("key"));
        TDataDownload client(config);
        TDataManTasks tasks(dir.Path().string(), client, "http://127.0.0.1:1/", "http://127.0.0.1:1/");
        for (int32_t date = 20300101;; ++date) tasks.ImportCloseFile(CloseFile(date), date);
    }
    // Kill it once a round has landed, somewhere inside a later one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code ec;
    while (fs::file_size(dir.File("data/his/600000.day"), ec) <= old.size() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    std::set<std::size_t> sizes;
    for (int k = 0; k < kFiles; ++k) {
        std::vector<uint8_t> bytes;
        ASSERT_EQ(ReadFileBytes(dir.File("data/his/" + std::to_string(600000 + k) + ".day"), 1u << 20, bytes),
                  TReadResult::Ok)
            << k;
        ASSERT_EQ(bytes.size() % 20, 0u) << k;
        ASSERT_GE(bytes.size(), old.size()) << k;
        EXPECT_EQ(std::memcmp(bytes.data(), old.data(), old.size()), 0)
            << k << ": the old days stay as they were";
        for (std::size_t at = old.size(); at < bytes.size(); at += 20) {
            int32_t stamp = 0;
            std::memcpy(&stamp, bytes.data() + at, 4);
            EXPECT_EQ(stamp, static_cast<int32_t>(20300101 + (at - old.size()) / 20)) << k;
        }
        sizes.insert(bytes.size());
    }
    EXPECT_GT(*sizes.rbegin(), old.size()) << "a round landed before the kill";
    // The kill may fall between two renames of one round, never inside a file.
    ASSERT_LE(sizes.size(), 2u);
    if (sizes.size() == 2) {
        EXPECT_EQ(*sizes.rbegin() - *sizes.begin(), 20u);
    }
}

} // namespace
} // namespace sorvik
