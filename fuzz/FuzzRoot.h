#pragma once
// A private temporary folder for targets that go through files, made once per process and removed when
// the run ends.
#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& FuzzRoot() {
    static const std::string root = [] {
        std::string pattern = "/tmp/sorvik-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern + "/";
    }();
    static const bool removedAtExit = std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }) == 0;
    (void)removedAtExit;
    return root;
}
