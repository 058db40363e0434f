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

std::string ComputeAppDir() {
    if (const char* env = std::getenv("SORVIK_HOME"); env && *env) return WithSlash(env);
    fs::path exeDir = ExecutableDir();
    fs::path shipped = exeDir / "data";
    if (fs::is_directory(shipped) && access(shipped.c_str(), W_OK) == 0) return WithSlash(exeDir.string());
    fs::path user = UserDataDir();
    std::error_code ec;
    if (!fs::exists(user / "data", ec)) {
        fs::create_directories(user, ec);
        if (fs::is_directory(shipped))
            fs::copy(shipped, user / "data", fs::copy_options::recursive | fs::copy_options::skip_existing,
                     ec);
        else
            fs::create_directories(user / "data", ec);
    }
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

} // namespace sorvik
