#pragma once
// A fresh folder below the system temp folder, removed with everything in it at the end of the test.
#include <filesystem>
#include <string>

namespace sorvik::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& relative) const { return (path_ / relative).string(); }
    // Writes bytes to a file below the folder, creating its parent folders.
    void Write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

} // namespace sorvik::test
