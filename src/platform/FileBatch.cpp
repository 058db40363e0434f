#include "platform/FileBatch.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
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
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        std::remove(temp.c_str());
        return false;
    }
    staged_.push_back({std::move(temp), path});
    return true;
}

bool TFileBatch::Commit() {
    if (staged_.empty()) return true;
    std::set<std::string> folders;
    for (const Staged& s : staged_) folders.insert(FolderOf(s.path));
    bool ok = true;
    if (staged_.size() == 1) {
        ok = SyncPath(staged_.front().temp, O_RDONLY);
    } else {
        // One flush of each file system that holds staged files makes all their data durable before any
        // rename can expose a file whose data is not on disk yet; a flush per file costs a journal commit
        // each.
        for (const std::string& folder : folders) {
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ok = fd >= 0 && ::syncfs(fd) == 0 && ok;
            if (fd >= 0) ::close(fd);
        }
    }
    if (!ok) return false; // the destructor removes the temporary files, the old files stay
    std::size_t renamed = 0;
    for (; renamed < staged_.size(); ++renamed) {
        if (std::rename(staged_[renamed].temp.c_str(), staged_[renamed].path.c_str()) != 0) {
            ok = false;
            break;
        }
    }
    staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(renamed));
    for (const std::string& folder : folders) ok = SyncPath(folder, O_RDONLY | O_DIRECTORY) && ok;
    return ok;
}

} // namespace sorvik
