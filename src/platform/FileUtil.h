#pragma once
// Bounded reads of outside files and atomic writes of user files.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sorvik {

enum class TReadResult { Ok, Missing, TooLarge, Failed };

// Reads the whole file when it is at most maxBytes long.
TReadResult ReadFileBytes(const std::string& path, std::size_t maxBytes, std::vector<uint8_t>& out);

// Writes to a temporary file in the same folder, flushes it and renames it over path,
// so a crash leaves either the old or the new file whole.
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes);
bool WriteFileAtomic(const std::string& path, const std::string& text);

} // namespace sorvik
