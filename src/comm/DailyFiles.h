#pragma once
// The archives the login fetches every day and how each is checked and unpacked. An archive comes from
// the server: only the one entry the client reads is taken from it, and only after it was checked, so an
// archive can never replace the user's settings or plant other files.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace sorvik {

struct TDailyFile {
    std::string UrlPath; // after the server's data URL
    std::string Stored;  // where the archive is kept, relative to the data root
    std::string Folder;  // where its entry is unpacked, relative to the data root
    std::string Target;  // the entry the client reads
    std::size_t MaxTarget = 0;
};

enum class TUnpackResult { Stored, NotAnArchive, NoTarget, Damaged, WriteFailed };

class TDailyFiles {
public:
    static constexpr std::size_t kMaxArchive = 64u << 20;

    // dataRoot holds data/, with or without a trailing '/'.
    TDailyFiles(std::string dataRoot, int32_t edition);

    const TDailyFile& CodeTable() const { return codeTable_; }
    const TDailyFile& News() const { return news_; }
    const TDailyFile& Funds() const { return funds_; }
    std::string Path(const std::string& relative) const { return root_ + relative; }

    // Opens the archive, checks its target entry (the code table must read as one) and only then saves
    // the archive and the entry, by base name, into the file's folder. Every other entry is ignored and
    // noted in the log; on any failure nothing is written.
    TUnpackResult Store(const TDailyFile& file, std::span<const uint8_t> archive) const;

private:
    std::string root_;
    TDailyFile codeTable_;
    TDailyFile news_;
    TDailyFile funds_;
};

} // namespace sorvik
