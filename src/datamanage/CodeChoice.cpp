/*
 * Builds the data manager's chooser lists from the code tables and turns the chosen chooser
 * entries into one flag per list line. StockList and IndexList produce rows whose Text is the
 * display code. Select matches those rows either by Kind, against the fixed market entries, or by
 * Text, against the trimmed lines of group files read from the group folder. GroupFiles supplies
 * the file-backed names shown after the fixed entries.
 */
#include "datamanage/CodeChoice.h"

#include "market/CodeTable.h"
#include "market/TypeDefs.h"
#include "platform/FileUtil.h"
#include "platform/GbkText.h"
#include "platform/ZipReader.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace sorvik {
namespace {

// Group files are read only up to this many bytes; any result other than Ok from ReadFileBytes
// makes that group select nothing.
constexpr std::size_t kMaxGroupBytes = 1u << 20;

// The kind each fixed market entry selects; -1 for 自选股, which is a file.
int32_t KindOfEntry(const std::string& name) {
    // Names missing from the map, 自选股 and every group file name, give -1, which Select takes as a
    // file to open.
    static const std::map<std::string, int32_t> kinds = {{"沪Ａ", 10}, {"沪Ｂ", 11}, {"沪基金", 12},
                                                         {"深Ａ", 0},  {"深Ｂ", 1},  {"深基金", 2}};
    const auto it = kinds.find(name);
    return it == kinds.end() ? -1 : it->second;
}

// Strips spaces, tabs and line ends at both ends, so a file written with CRLF line ends still
// matches: "600000\r" becomes "600000". An all-blank line becomes an empty string.
std::string Trimmed(std::string_view line) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return std::string(line);
}

} // namespace

std::vector<TDataManItem> TCodeChoice::StockList(const TCodeTable& table) {
    std::vector<TDataManItem> out;
    out.reserve(static_cast<std::size_t>(table.Count()));
    for (const TCodeEntry& e : table.Entries()) {
        // Rows of these three kinds are left out; every other entry is kept in table order.
        if (e.Kind == 3 || e.Kind == 13 || e.Kind == 14) continue;
        out.push_back({e.Code, e.Kind, DisplayCode(e.Code), GbkToUtf8(e.Name)});
    }
    return out;
}

std::vector<TDataManItem> TCodeChoice::IndexList(const TIndexCodeTable& table) {
    std::vector<TDataManItem> out;
    for (int32_t row = 0; row < table.Count(); ++row) {
        const TIndexEntry e = table.EntryAt(row);
        // Index rows get Kind -1, which no fixed market entry maps to, so they can be selected
        // only through group files.
        out.push_back({e.Code, -1, DisplayCode(e.Code), GbkToUtf8(e.Name)});
    }
    return out;
}

std::vector<std::string> TCodeChoice::GroupFiles(const std::string& groupFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code overload: a missing or unopenable folder gives an empty list instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(groupFolder, ec)) {
        const std::filesystem::path& p = entry.path();
        if (p.extension() != ".lst" || !entry.is_regular_file(ec)) continue;
        const std::string name = p.stem().string();
        // 自选股 is the first fixed entry, so its file is not listed again among the groups.
        if (name != kFixedGroups[0]) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<bool> TCodeChoice::Select(const std::vector<TDataManItem>& list,
                                      const std::vector<std::string>& chosen,
                                      const std::string& groupFolder) {
    std::set<int32_t> kinds;
    std::set<std::string> codes;
    const std::string folder = groupFolder.ends_with('/') ? groupFolder : groupFolder + "/";
    for (const std::string& name : chosen) {
        const int32_t kind = KindOfEntry(name);
        if (kind >= 0) {
            kinds.insert(kind);
            continue;
        }
        // Names that fail IsSafeFileName are skipped before any path is built from them.
        if (!IsSafeFileName(name + ".lst")) continue;
        std::vector<uint8_t> bytes;
        if (ReadFileBytes(folder + name + ".lst", kMaxGroupBytes, bytes) != TReadResult::Ok) continue;
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // Splits on '\n', and the last line needs no line end. Every trimmed line, blank ones
        // included, goes into codes; a blank one can match only a row whose Text is empty.
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            codes.insert(Trimmed(text.substr(0, end)));
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        }
    }
    std::vector<bool> selected(list.size(), false);
    for (std::size_t i = 0; i < list.size(); ++i)
        selected[i] = kinds.count(list[i].Kind) != 0 || codes.count(list[i].Text) != 0;
    return selected;
}

} // namespace sorvik
