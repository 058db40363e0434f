#include "reports/ReportFileList.h"

#include "platform/FileUtil.h"
#include "platform/ZipReader.h"
#include "reports/ReportTable.h"

#include <algorithm>
#include <unordered_set>

namespace sorvik {
namespace {

// A list of years of trading days stays far below this.
constexpr std::size_t kMaxListBytes = 1 << 20;

bool IsReportId(std::string_view s) {
    return s.size() == 14 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<std::vector<std::string>> TReportFileList::Parse(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is taken whole through the npos case.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (!line.empty()) lines.emplace_back(line);
    }
    if (lines.empty() || !IsReportId(lines.back())) return std::nullopt;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (!IsSafeFileName(lines[i])) return std::nullopt;
    return lines;
}

std::optional<std::vector<std::string>> TReportFileList::Load(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (ReadFileBytes(path, kMaxListBytes, bytes) != TReadResult::Ok) return std::nullopt;
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool TReportFileList::Save(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    // Parse strips the CR again, so a saved list loads back unchanged.
    for (const std::string& line : lines) text += line + "\r\n";
    return WriteFileAtomic(path, text);
}

std::vector<std::string> TReportFileList::ToDownload(const std::vector<std::string>& server,
                                                     const TReportTable& table) {
    if (server.empty() || table.IsEmpty()) return server;
    // If the newest report ID is already present, the table is current.
    if (table.HasId(server.back())) return {};
    const std::vector<std::string> present = table.DayFilesPresent();
    const std::unordered_set<std::string> have(present.begin(), present.end());
    std::vector<std::string> left;
    for (std::size_t i = 0; i + 1 < server.size(); ++i)
        if (!have.contains(server[i])) left.push_back(server[i]);
    // The ID line stays last so that the saved list passes Parse.
    left.push_back(server.back());
    // Example: for the server list "20040105.zip", "20040106.zip", "20040106093000", a table with
    // both days leaves only the ID line, so nothing is returned.
    if (left.size() < 2) return {};
    return left;
}

} // namespace sorvik
