/*
 * Saves one downloaded file into a folder. A name without a ".zip" ending is written directly and
 * atomically. An archive is opened with the password, and every entry is checked and extracted
 * into memory before any file is written.
 */
#include "reports/ReportDownload.h"

#include "platform/FileUtil.h"
#include "platform/ZipReader.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace sorvik {
namespace {

bool IsZipName(std::string_view name) {
    if (name.size() < 4) return false;
    std::string ext(name.substr(name.size() - 4));
    // Lower-cases ASCII only; for example, "20040105.ZIP" becomes ".zip".
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext == ".zip";
}

} // namespace

bool TReportDownload::Store(const std::string& folder, const std::string& name,
                            std::span<const uint8_t> bytes, const std::string& archivePassword) {
    if (!IsSafeFileName(name)) return false;
    if (!IsZipName(name)) return WriteFileAtomic((fs::path(folder) / name).string(), bytes);

    TZipReader reader;
    if (!reader.Open(bytes, archivePassword)) return false;
    const std::vector<std::string> names = reader.StoredNames();
    // An archive with no entries is refused instead of storing nothing.
    if (names.empty()) return false;
    // Everything is read before anything is written: a bad entry leaves no part of the archive behind.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const std::string& entry : names) {
        // Stored names, not base names, are checked, so an entry such as "sub/a.dat" fails here
        // instead of being flattened.
        if (!IsSafeFileName(entry)) return false;
        std::vector<uint8_t> data;
        if (!reader.Extract(entry, data, kMaxEntryBytes)) return false;
        files.emplace_back(entry, std::move(data));
    }
    for (const auto& [entry, data] : files)
        if (!WriteFileAtomic((fs::path(folder) / entry).string(), data)) return false;
    return true;
}

} // namespace sorvik
