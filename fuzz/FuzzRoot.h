#pragma once
// A private temporary folder for targets that go through files, made once per process.
#include <cstdlib>
#include <string>

inline const std::string& FuzzRoot() {
    static const std::string root = [] {
        std::string pattern = "/tmp/sorvik-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern + "/";
    }();
    return root;
}
