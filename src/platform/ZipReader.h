#pragma once
// Reads entries of a downloaded zip archive held in memory, some protected by a password. Entries are
// found by their base name only: folders stored in the archive are ignored, and nothing is written to disk.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace sorvik {

class TZipReader {
public:
    TZipReader() = default;
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    // Opens an archive over bytes that must outlive the reader's use of them; false when they are no zip.
    bool Open(std::span<const uint8_t> bytes, const std::string& password = {});
    void Close();

    // Base names of the file entries, in archive order.
    std::vector<std::string> EntryNames() const;
    // Every entry's name as stored, folders included, in archive order.
    std::vector<std::string> StoredNames() const;
    // Extracts the first entry whose base name equals name (ASCII case ignored) into out. False when it is
    // missing, larger than maxBytes, damaged, or the password is wrong.
    bool Extract(std::string_view name, std::vector<uint8_t>& out, std::size_t maxBytes) const;

private:
    zip* archive_ = nullptr;
    std::string password_;
};

// The last path component of an archive entry name ("a/b\\c.dat" -> "c.dat").
std::string_view ZipBaseName(std::string_view entryName);

// A name from outside that may be used as a file name inside one folder: not empty, not "." or "..",
// no '/', '\\' or NUL, no control characters.
bool IsSafeFileName(std::string_view name);

} // namespace sorvik
