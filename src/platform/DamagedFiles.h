#pragma once
// Local files that cannot be read are set aside instead of stopping the client: renamed with a
// ".damaged-<yyyymmdd>" suffix (never deleted, so the user can still recover them), and listed so the UI
// can say once which files it set aside.
#include <mutex>
#include <string>
#include <vector>

namespace sorvik {

class TDamagedFiles {
public:
    // Renames path to path + ".damaged-<today>" (with "-2", "-3", ... when that name is taken) and notes
    // it. Returns the new name, or empty when nothing could be renamed (then nothing is noted).
    static std::string SetAside(const std::string& path);
    // The files set aside since the last call, as "old name -> kept copy" pairs; the list is emptied.
    static std::vector<std::pair<std::string, std::string>> Take();

private:
    static std::mutex mutex_;
    static std::vector<std::pair<std::string, std::string>> noted_;
};

} // namespace sorvik
