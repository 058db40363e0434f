#pragma once
// Bounded reads of outside files and atomic writes of user files.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik {

enum class TReadResult { Ok, Missing, TooLarge, Failed };

// Reads the whole file when it is at most maxBytes long.
TReadResult ReadFileBytes(const std::string& path, std::size_t maxBytes, std::vector<uint8_t>& out);

// Writes to a temporary file in the same folder, flushes it and renames it over path,
// so a crash leaves either the old or the new file whole.
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes);
bool WriteFileAtomic(const std::string& path, const std::string& text);

// Whether a file name is one of WriteFileAtomic's temporary names ("<name>.tmp-" and six characters).
bool IsAtomicWriteTemp(std::string_view fileName);
// Removes the temporary files that interrupted atomic writes left in folder (not below it); only
// regular files of that name pattern are touched. Returns how many were removed.
int RemoveAtomicWriteTemps(const std::string& folder);

// The I/O error raised to callers when a file that exists cannot be read, or a file cannot be written.
// what() is the Chinese text shown to the user; Path() names the file.
class TFileError : public std::runtime_error {
public:
    TFileError(const std::string& message, std::string path);
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// ReadFileBytes for cache files: false when the file is missing; TFileError when it exists but cannot be
// read or is larger than maxBytes.
bool ReadExistingFile(const std::string& path, std::size_t maxBytes, std::vector<uint8_t>& out);

// WriteFileAtomic, raising TFileError when the file cannot be written; the old file stays whole then.
void WriteFileAtomicOrThrow(const std::string& path, std::span<const uint8_t> bytes);

} // namespace sorvik
