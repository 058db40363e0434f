#pragma once
// Builds zip archives in memory (libzip), with a fixed modification time per entry so that
// the same content always gives the same bytes.
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik::quoted {

struct ZipEntry {
    std::string name;
    std::string_view data;
};

// Returns the archive bytes; an empty string when libzip fails.
std::string MakeZip(const std::vector<ZipEntry>& entries, std::time_t modified);

} // namespace sorvik::quoted
