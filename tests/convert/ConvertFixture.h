#pragma once
// Small file-tree helpers for the converter's tests: files with chosen times, and a snapshot of a
// tree (names, bytes, modification times) to compare before and after a run.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>

namespace sorvik::test {

struct FileState {
    std::string Bytes;
    long long MtimeNs = 0;
    bool operator==(const FileState&) const = default;
};

// Relative path -> state of every regular file below root.
using TreeSnapshot = std::map<std::string, FileState>;

inline long long Nanoseconds(const struct timespec& t) {
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

inline struct stat StatOf(const std::filesystem::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st;
}

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes a file below root with the given access and modification times (seconds + nanoseconds).
inline void WriteFile(const std::filesystem::path& root, const std::string& relative,
                      const std::string& bytes, struct timespec mtime = {1054857600, 123456789},
                      struct timespec atime = {1054944000, 987654321}) {
    std::filesystem::path file = root / relative;
    std::filesystem::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    const struct timespec times[2] = {atime, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

inline TreeSnapshot Snapshot(const std::filesystem::path& root) {
    TreeSnapshot tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        tree[std::filesystem::relative(entry.path(), root).string()] = {
            ReadAll(entry.path()), Nanoseconds(StatOf(entry.path()).st_mtim)};
    }
    return tree;
}

inline std::filesystem::path PathOf(const QTemporaryDir& dir) {
    return dir.path().toStdString();
}

} // namespace sorvik::test
