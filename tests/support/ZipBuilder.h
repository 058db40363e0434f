#pragma once
// Builds zip archives in memory with libzip's writer, for tests that feed archives to the client.
#include <cstdint>
#include <string>
#include <vector>

namespace sorvik::test {

struct ZipEntry {
    std::string name;
    std::string content;
    const char* password = nullptr; // AES-256 when set
};

std::vector<uint8_t> MakeZip(const std::vector<ZipEntry>& entries);

} // namespace sorvik::test
