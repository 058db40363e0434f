#include "platform/AppDir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sorvik {
namespace {

std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

fs::path ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

fs::path UserDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "sorvik";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local/share/sorvik";
}

// A folder counts as the shipped data when it holds the parameter file every program reads.
bool HoldsShippedData(const fs::path& data) {
    std::error_code ec;
    return fs::is_regular_file(data / "sys/techparam.xml", ec);
}

// The data the programs ship with: beside the executable (the client in the build tree), in a folder above
// it (the companions in the build tree's subfolders) or in share/sorvik of an installed system.
fs::path ShippedData(const fs::path& exeDir) {
    for (fs::path dir = exeDir;; dir = dir.parent_path()) {
        for (const fs::path& data : {dir / "data", dir / "share/sorvik/data"})
            if (HoldsShippedData(data)) return data;
        if (dir == dir.parent_path()) return {};
    }
}

std::string ComputeAppDir() {
    if (const char* env = std::getenv("SORVIK_HOME"); env && *env) return WithSlash(env);
    fs::path exeDir = ExecutableDir();
    fs::path beside = exeDir / "data";
    if (fs::is_directory(beside) && access(beside.c_str(), W_OK) == 0) return WithSlash(exeDir.string());
    fs::path user = UserDataDir();
    std::error_code ec;
    fs::create_directories(user / "data", ec);
    // Seeded whenever the shipped files are missing, also for a data root an earlier run made without them;
    // files already there are the user's and stay.
    if (!HoldsShippedData(user / "data"))
        if (const fs::path shipped = ShippedData(exeDir); !shipped.empty())
            fs::copy(shipped, user / "data", fs::copy_options::recursive | fs::copy_options::skip_existing,
                     ec);
    return WithSlash(user.string());
}

} // namespace

const std::string& AppDir() {
    static const std::string dir = ComputeAppDir();
    return dir;
}

std::string AppPath(std::string_view relative) {
    if (!relative.empty() && relative.front() == '/') return std::string(relative);
    return AppDir() + std::string(relative);
}

std::string ShippedPath(std::string_view relative) {
    std::error_code ec;
    for (fs::path dir = ExecutableDir();; dir = dir.parent_path()) {
        for (const fs::path& file : {dir / "share/sorvik" / relative, dir / "lib/sorvik" / relative})
            if (fs::is_regular_file(file, ec)) return file.string();
        if (dir == dir.parent_path()) return {};
    }
}

} // namespace sorvik
