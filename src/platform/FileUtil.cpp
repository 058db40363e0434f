/*
 * Reads whole files under a size cap and writes files through a unique temporary name that is
 * flushed and renamed over the target. Interrupted writes leave such temporaries behind, which
 * IsAtomicWriteTemp recognises and RemoveAtomicWriteTemps deletes. ReadExistingFile and
 * WriteFileAtomicOrThrow turn the status results into TFileError for callers that would rather
 * throw.
 */
#include "platform/FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sorvik {

TReadResult ReadFileBytes(const std::string& path, std::size_t maxBytes, std::vector<uint8_t>& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Only a missing file or path component counts as Missing; permission and other open errors
    // are Failed.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? TReadResult::Missing : TReadResult::Failed;
    struct stat st {};
    // The size check below relies on st_size, so anything other than a regular file, such as a
    // FIFO or a device, is refused rather than read without bound.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return TReadResult::Failed;
    }
    // Checked before allocating, so a huge file never makes out grow; a file exactly maxBytes long
    // is still read.
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return TReadResult::TooLarge;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // A read error must not pass for a shorter file: callers rewrite what they read.
            ::close(fd);
            out.clear();
            return TReadResult::Failed;
        }
        if (n == 0) break; // the file shrank meanwhile
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Trims the buffer when the file got shorter after fstat; a file that grew is read only up to
    // its size at fstat.
    out.resize(done);
    return TReadResult::Ok;
}

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes) {
    // A unique temporary name: two writers of the same file never share one, and a leftover from a crash
    // is never mistaken for the next write.
    std::string temp = path + ".tmp-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::fchmod(fd, 0644);
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename so the new name never points at data not yet on disk; a failed
    // write still flushes and closes before cleanup.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

bool WriteFileAtomic(const std::string& path, const std::string& text) {
    return WriteFileAtomic(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool IsAtomicWriteTemp(std::string_view fileName) {
    constexpr std::string_view kMark = ".tmp-";
    constexpr std::size_t kRandom = 6; // the XXXXXX that mkostemp fills with letters and digits
    // Needs at least one character before the mark: "a.tmp-Ab3xY9" (12 characters) passes,
    // ".tmp-Ab3xY9" (11) does not.
    if (fileName.size() <= kMark.size() + kRandom) return false;
    const std::string_view tail = fileName.substr(fileName.size() - kRandom);
    return fileName.substr(fileName.size() - kRandom - kMark.size(), kMark.size()) == kMark &&
           std::all_of(tail.begin(), tail.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

int RemoveAtomicWriteTemps(const std::string& folder) {
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code fileEc;
        // Symlinks are skipped even when they point at a regular file, so only entries that are
        // themselves regular files are removed; an error on one entry only skips it.
        if (!entry.is_regular_file(fileEc) || entry.is_symlink(fileEc) ||
            !IsAtomicWriteTemp(entry.path().filename().string()))
            continue;
        if (std::filesystem::remove(entry.path(), fileEc)) ++removed;
    }
    return removed;
}

TFileError::TFileError(const std::string& message, std::string path)
    : std::runtime_error(message), path_(std::move(path)) {}

bool ReadExistingFile(const std::string& path, std::size_t maxBytes, std::vector<uint8_t>& out) {
    switch (ReadFileBytes(path, maxBytes, out)) {
    case TReadResult::Ok:
        return true;
    case TReadResult::Missing:
        return false;
    case TReadResult::TooLarge:
        throw TFileError("文件过大，无法读取: " + path, path);
    case TReadResult::Failed:
        break;
    }
    throw TFileError("无法读取文件: " + path, path);
}

void WriteFileAtomicOrThrow(const std::string& path, std::span<const uint8_t> bytes) {
    if (!WriteFileAtomic(path, bytes)) throw TFileError("无法写入文件: " + path, path);
}

} // namespace sorvik
