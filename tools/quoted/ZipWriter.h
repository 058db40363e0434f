#pragma once
// Builds zip archives in memory (libzip), with a fixed modification time per entry so that
// the same content always gives the same bytes, unless the entries are encrypted (AES-256 draws a
// fresh salt each time).
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik::quoted {

struct ZipEntry {
    std::string name;
    std::string_view data;
};

// Returns the archive bytes; an empty string when libzip fails. Every entry is encrypted with
// AES-256 when a password is given.
std::string MakeZip(const std::vector<ZipEntry>& entries, std::time_t modified,
                    const std::string& password = {});

} // namespace sorvik::quoted
