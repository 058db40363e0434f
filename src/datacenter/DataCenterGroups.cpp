// The user's stock groups: one text file per group in data/group, one six-digit code a line.
#include "datacenter/DataCenter.h"

#include "datacenter/GroupFile.h"
#include "platform/DamagedFiles.h"
#include "platform/FileUtil.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace sorvik {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBadNameMessage = "错误 ：：板块名称中不能使用 \\/:*?\"<>| 等字符！";

} // namespace

// Rejects names holding any of the nine listed characters or NUL, or a "..", then leaves the rest
// of the check to IsSafeFileName.
bool TDataCenter::IsValidGroupName(const std::string& name) {
    // The explicit length of 10 keeps the trailing NUL in the set, so a name with an embedded zero
    // byte is refused too.
    if (name.find_first_of(std::string_view("\\/:*?\"<>|\0", 10)) != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    return IsSafeFileName(name);
}

std::string TDataCenter::GroupFile(const std::string& name) const {
    return root_ + "data/group/" + name + ".lst";
}

// groupNames_ is rebuilt from scratch. An error opening or stepping through the folder ends the
// scan quietly and keeps the names found so far.
void TDataCenter::ScanGroups() {
    groupNames_.clear();
    std::error_code ec;
    for (fs::directory_iterator it(root_ + "data/group", ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".lst" || !it->is_regular_file(ec)) continue;
        // A group file that cannot be read whole is kept aside, so no later save can cut it short.
        std::vector<uint8_t> bytes;
        const TReadResult read = ReadFileBytes(p.string(), TGroupFile::kMaxBytes, bytes);
        if (read == TReadResult::TooLarge || read == TReadResult::Failed) {
            TDamagedFiles::SetAside(p.string());
            continue;
        }
        groupNames_.push_back(p.stem().string());
    }
}

std::vector<int32_t> TDataCenter::LoadGroup(const std::string& name) {
    if (!IsValidGroupName(name)) return {};
    std::vector<uint8_t> bytes;
    const std::string path = GroupFile(name);
    const TReadResult read = ReadFileBytes(path, TGroupFile::kMaxBytes, bytes);
    // A missing group file is created empty, so the group exists on disk afterwards. The caller
    // still gets an empty list.
    if (read == TReadResult::Missing) {
        WriteFileAtomic(path, std::string());
        return {};
    }
    if (read != TReadResult::Ok) return {};
    // The lock is held because the predicate handed to Codes reads stockRows_.
    std::lock_guard guard(lock_);
    return TGroupFile::Codes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                             [this](int32_t code) { return stockRows_.count(code) != 0; });
}

bool TDataCenter::SaveGroup(const std::string& name, const std::vector<int32_t>& codes) {
    if (!IsValidGroupName(name)) return false;
    const std::string path = GroupFile(name);
    std::vector<uint8_t> old;
    const TReadResult read = ReadFileBytes(path, TGroupFile::kMaxBytes, old);
    // Rewriting a file that could not be read whole would lose what was not read.
    if (read != TReadResult::Ok && read != TReadResult::Missing) return false;
    std::string text;
    {
        // The lock covers only the merge, whose predicate reads stockRows_. Reading and writing
        // the file stay outside it.
        std::lock_guard guard(lock_);
        text = TGroupFile::Merge(codes, std::string_view(reinterpret_cast<const char*>(old.data()), old.size()),
                                 [this](int32_t code) { return stockRows_.count(code) != 0; });
    }
    if (!WriteFileAtomic(path, text)) return false;
    // Only a group not yet listed is added here. OnGroupsChanged fires only in that case, so
    // repeated saves raise no notice.
    if (std::find(groupNames_.begin(), groupNames_.end(), name) == groupNames_.end()) {
        groupNames_.push_back(name);
        if (OnGroupsChanged) OnGroupsChanged();
    }
    return true;
}

TGroupResult TDataCenter::NewGroup(std::string& name) {
    // Suffixes 0 through 10000 are tried in turn, skipping any whose file exists or cannot be
    // checked. For example, if suffixes 0 and 1 exist, the new group takes suffix 2. A failed
    // write ends the search at once.
    for (int i = 0; i <= 10000; ++i) {
        const std::string candidate = "新建板块" + std::to_string(i);
        const std::string path = GroupFile(candidate);
        std::error_code ec;
        if (fs::exists(path, ec) || ec) continue;
        if (!WriteFileAtomic(path, std::string())) break;
        name = candidate;
        // A full rescan keeps the list in step with the folder, rather than only appending the new
        // name.
        ScanGroups();
        if (OnGroupsChanged) OnGroupsChanged();
        return {true, {}};
    }
    return {false, "不能建立股票板块！"};
}

TGroupResult TDataCenter::RenameGroup(const std::string& oldName, const std::string& newName) {
    if (!IsValidGroupName(newName) || !IsValidGroupName(oldName)) return {false, kBadNameMessage};
    std::error_code ec;
    // An error from exists counts as no file, which leaves rename to report the failure.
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
    // remove returns false when no such file existed, so deleting an unknown group fails with the
    // message.
    if (!IsValidGroupName(name) || !fs::remove(GroupFile(name), ec) || ec)
        return {false, "不能删除股票板块！"};
    ScanGroups();
    if (OnGroupsChanged) OnGroupsChanged();
    return {true, {}};
}

} // namespace sorvik
