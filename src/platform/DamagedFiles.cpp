/*
 * Moves unreadable files out of the way under a dated name and records each move in a process-wide
 * list guarded by one mutex, so any thread may set files aside while the UI later drains the list
 * with Take.
 */
#include "platform/DamagedFiles.h"

#include "platform/Log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

namespace sorvik {

std::mutex TDamagedFiles::mutex_;
std::vector<std::pair<std::string, std::string>> TDamagedFiles::noted_;

std::string TDamagedFiles::SetAside(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char date[40];
    std::snprintf(date, sizeof date, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const std::string base = path + ".damaged-" + date;
    std::error_code ec;
    // Tries base, then base-2 up to base-999; a name that exists in any form, even a dangling
    // symlink, is skipped, and the first rename error ends the search.
    for (int n = 1; n < 1000; ++n) {
        const std::string kept = n == 1 ? base : base + "-" + std::to_string(n);
        if (std::filesystem::symlink_status(kept, ec).type() != std::filesystem::file_type::not_found) continue;
        std::filesystem::rename(path, kept, ec);
        if (ec) break;
        LogNote("set aside unreadable " + path + " as " + kept);
        std::lock_guard lock(mutex_);
        noted_.emplace_back(path, kept);
        return kept;
    }
    LogNote("cannot set aside unreadable " + path);
    return {};
}

std::vector<std::pair<std::string, std::string>> TDamagedFiles::Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(noted_, {});
}

} // namespace sorvik
