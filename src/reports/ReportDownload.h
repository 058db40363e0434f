#pragma once
// Stores a file fetched from the report host in the report folder: a ".zip" is opened with the archive
// password and its entries are written in its place (the archive itself is not kept), any other file is
// written under its name. Names from the host are bare file names; a name or an archive entry holding a
// path is refused. Each file appears whole or not at all, so the polling notices only complete files.
#include <cstdint>
#include <span>
#include <string>

namespace sorvik {

class TReportDownload {
public:
    // Largest entry taken from an archive: years of reports stay far below it.
    static constexpr std::size_t kMaxEntryBytes = 256u << 20;

    // False, and nothing written, when the name is refused, the archive is damaged, holds an entry with a
    // path or does not open with the password, or a file cannot be written.
    static bool Store(const std::string& folder, const std::string& name, std::span<const uint8_t> bytes,
                      const std::string& archivePassword);
};

} // namespace sorvik
