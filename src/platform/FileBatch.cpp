#include "platform/FileBatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace sorvik {
namespace {

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Flushes in flight at once: enough for the journal to group them, few enough not to swamp two cores.
constexpr std::size_t kFlushThreads = 16;

std::string FolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

} // namespace

TFileBatch::~TFileBatch() {
    for (const Staged& s : staged_) std::remove(s.temp.c_str());
}

bool TFileBatch::Stage(const std::string& path, std::span<const uint8_t> bytes) {
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::fchmod(fd, 0644);
    bool ok = WriteAll(fd, bytes);
    // Start writing the data out now, so the disk works while the next files are prepared; Commit waits.
    if (ok) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        std::remove(temp.c_str());
        return false;
    }
    staged_.push_back({std::move(temp), path});
    return true;
}

bool TFileBatch::Commit(bool durable) {
    if (staged_.empty()) return true;
    std::set<std::string> folders;
    for (const Staged& s : staged_) folders.insert(FolderOf(s.path));
    // Every file's data durable before any rename can expose it. The flushes run side by side, so the
    // file system commits its journal for many of them at once instead of once per file, and only this
    // batch's data is waited for.
    std::atomic<std::size_t> next{durable ? 0 : staged_.size()};
    std::atomic<bool> flushed{true};
    auto flush = [&] {
        for (std::size_t i = next++; i < staged_.size(); i = next++)
            if (!SyncPath(staged_[i].temp, O_RDONLY)) flushed = false;
    };
    const std::size_t helpers = std::min<std::size_t>(kFlushThreads, staged_.size()) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(flush);
    flush();
    for (std::thread& t : threads) t.join();
    bool ok = flushed;
    if (!ok) return false; // the destructor removes the temporary files, the old files stay
    std::size_t renamed = 0;
    for (; renamed < staged_.size(); ++renamed) {
        if (std::rename(staged_[renamed].temp.c_str(), staged_[renamed].path.c_str()) != 0) {
            ok = false;
            break;
        }
    }
    staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(renamed));
    if (durable)
        for (const std::string& folder : folders) ok = SyncPath(folder, O_RDONLY | O_DIRECTORY) && ok;
    return ok;
}

} // namespace sorvik
