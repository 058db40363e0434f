#pragma once
// Replaces many files so that each is either old or new after a crash, without paying a journal commit per
// file: every new file is written to a temporary name first (its write-out started at once), all of them
// are made durable together, and only then are they renamed over the old files.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sorvik {

class TFileBatch {
public:
    TFileBatch() = default;
    // Removes the temporary files of a batch that was not committed.
    ~TFileBatch();
    TFileBatch(const TFileBatch&) = delete;
    TFileBatch& operator=(const TFileBatch&) = delete;

    // Writes bytes to a temporary file beside path; false when it cannot be written (nothing staged then).
    bool Stage(const std::string& path, std::span<const uint8_t> bytes);
    // Makes every staged file durable, then renames each over its path and flushes the folders.
    // False when the flush or a rename failed; files already renamed stay new, the others stay old.
    // Without durable the files are only renamed into place: for scratch files that a crash may lose.
    bool Commit(bool durable = true);
    std::size_t Count() const { return staged_.size(); }

private:
    struct Staged {
        std::string temp, path;
    };
    std::vector<Staged> staged_;
};

} // namespace sorvik
