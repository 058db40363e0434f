// The user's stock groups: one text file per group in data/group, one six-digit code a line.
#include "datacenter/DataCenter.h"

#include "platform/FileUtil.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace sorvik {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxGroupFileBytes = 1 << 20;
constexpr const char* kBadNameMessage = "错误 ：：板块名称中不能使用 \\/:*?\"<>| 等字符！";

// A line of a group file as an internal code, 0 when it names none.
int32_t CodeOfGroupLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    const int32_t value = IntOfText(std::string(line), 0);
    if (line.size() == 4) {
        // The older four-digit Shenzhen numbering.
        if (value <= 0) return 0;
        switch (line.front()) {
        case '0':
            return 1000000 + value;
        case '2':
            return 1200000 + value % 1000;
        case '4':
            return 1180000 + value;
        default:
            return 0;
        }
    }
    if (value <= 0) return 0;
    return value < 399000 ? value + kShenzhenOffset : value;
}

} // namespace

bool TDataCenter::IsValidGroupName(const std::string& name) {
    if (name.find_first_of(std::string_view("\\/:*?\"<>|\0", 10)) != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    return IsSafeFileName(name);
}

std::string TDataCenter::GroupFile(const std::string& name) const {
    return root_ + "data/group/" + name + ".lst";
}

void TDataCenter::ScanGroups() {
    groupNames_.clear();
    std::error_code ec;
    for (fs::directory_iterator it(root_ + "data/group", ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == ".lst" && it->is_regular_file(ec)) groupNames_.push_back(p.stem().string());
    }
}

std::vector<int32_t> TDataCenter::LoadGroup(const std::string& name) {
    std::vector<int32_t> codes;
    if (!IsValidGroupName(name)) return codes;
    std::vector<uint8_t> bytes;
    const std::string path = GroupFile(name);
    const TReadResult read = ReadFileBytes(path, kMaxGroupFileBytes, bytes);
    if (read == TReadResult::Missing) {
        WriteFileAtomic(path, std::string());
        return codes;
    }
    if (read != TReadResult::Ok) return codes;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::lock_guard guard(lock_);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const int32_t code = CodeOfGroupLine(line);
        if (code != 0 && stockRows_.count(code)) codes.push_back(code);
    }
    return codes;
}

bool TDataCenter::SaveGroup(const std::string& name, const std::vector<int32_t>& codes) {
    if (!IsValidGroupName(name)) return false;
    const std::string path = GroupFile(name);
    std::vector<uint8_t> old;
    const TReadResult read = ReadFileBytes(path, kMaxGroupFileBytes, old);
    // Rewriting a file that could not be read whole would lose what was not read.
    if (read != TReadResult::Ok && read != TReadResult::Missing) return false;
    std::string text;
    {
        std::lock_guard guard(lock_);
        for (int32_t code : codes)
            if (stockRows_.count(code)) text += DisplayCode(code) + "\n";
        // Lines naming no stock of today's table (suspended, delisted, not listed yet, or written by hand)
        // were never shown, so the caller could not keep them: they stay as they were.
        std::string_view rest(reinterpret_cast<const char*>(old.data()), old.size());
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
            if (line.empty() || stockRows_.count(CodeOfGroupLine(line))) continue;
            text.append(line);
            text += '\n';
        }
    }
    if (!WriteFileAtomic(path, text)) return false;
    if (std::find(groupNames_.begin(), groupNames_.end(), name) == groupNames_.end()) {
        groupNames_.push_back(name);
        if (OnGroupsChanged) OnGroupsChanged();
    }
    return true;
}

TGroupResult TDataCenter::NewGroup(std::string& name) {
    for (int i = 0; i <= 10000; ++i) {
        const std::string candidate = "新建板块" + std::to_string(i);
        const std::string path = GroupFile(candidate);
        std::error_code ec;
        if (fs::exists(path, ec) || ec) continue;
        if (!WriteFileAtomic(path, std::string())) break;
        name = candidate;
        ScanGroups();
        if (OnGroupsChanged) OnGroupsChanged();
        return {true, {}};
    }
    return {false, "不能建立股票板块！"};
}

TGroupResult TDataCenter::RenameGroup(const std::string& oldName, const std::string& newName) {
    if (!IsValidGroupName(newName) || !IsValidGroupName(oldName)) return {false, kBadNameMessage};
    std::error_code ec;
    if (fs::exists(GroupFile(newName), ec))
        return {false, "板块 ：：" + newName + "已经存在，请使用其他名称！"};
    fs::rename(GroupFile(oldName), GroupFile(newName), ec);
    if (ec) return {false, kBadNameMessage};
    ScanGroups();
    if (OnGroupsChanged) OnGroupsChanged();
    return {true, {}};
}

TGroupResult TDataCenter::DeleteGroup(const std::string& name) {
    std::error_code ec;
    if (!IsValidGroupName(name) || !fs::remove(GroupFile(name), ec) || ec)
        return {false, "不能删除股票板块！"};
    ScanGroups();
    if (OnGroupsChanged) OnGroupsChanged();
    return {true, {}};
}

} // namespace sorvik
