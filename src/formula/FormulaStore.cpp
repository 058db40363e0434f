#include "formula/FormulaStore.h"

#include "platform/FileUtil.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <sys/stat.h>

namespace sorvik {
namespace {

// Far above what kMaxStatements formulas of the longest text fill; anything larger is not ours.
constexpr std::size_t kMaxFileBytes = 32u << 20;
constexpr const char* kExamples = "formula-examples.xml";
// A text keeps its line ends exactly as written (no \r\n folding), so columns stay where the user saw them.
constexpr unsigned kParse = pugi::parse_default & ~pugi::parse_eol;

enum class TParse { Ok, Missing, Unreadable, Damaged };

TParse ReadRecords(const std::string& path, std::vector<TFormulaRecord>& out) {
    out.clear();
    std::vector<uint8_t> bytes;
    switch (ReadFileBytes(path, kMaxFileBytes, bytes)) {
    case TReadResult::Missing: return TParse::Missing;
    case TReadResult::Failed: return TParse::Unreadable;
    case TReadResult::TooLarge: return TParse::Damaged;
    case TReadResult::Ok: break;
    }
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size(), kParse, pugi::encoding_utf8)) return TParse::Damaged;
    const pugi::xml_node root = doc.child("Formulas");
    if (!root) return TParse::Damaged;
    for (const pugi::xml_node node : root.children("Formula")) {
        TFormulaRecord record{node.attribute("Name").value(), node.attribute("Title").value(),
                              node.child_value()};
        // A name the client could not show or look up means the file was not written by the store.
        if (!TFormulaStore::ValidName(record.Name)) return TParse::Damaged;
        const auto same = std::find_if(out.begin(), out.end(),
                                       [&](const TFormulaRecord& r) { return r.Name == record.Name; });
        if (same != out.end()) return TParse::Damaged;
        out.push_back(std::move(record));
    }
    return TParse::Ok;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The first free name beside the file: a second damaged file must not replace the first one kept.
std::string AsideName(const std::string& file) {
    std::string name = file + ".bad";
    for (int k = 2; Exists(name) && k < 1000; ++k) name = file + ".bad" + std::to_string(k);
    return name;
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TFormulaStore::TFormulaStore(std::string sysDir) : dir_(std::move(sysDir)) {
    if (!dir_.empty() && dir_.back() != '/') dir_ += '/';
}

bool TFormulaStore::Load(std::string& error) {
    error.clear();
    const std::string file = File();
    switch (ReadRecords(file, records_)) {
    case TParse::Ok: return true;
    case TParse::Unreadable:
        records_.clear();
        error = "无法读取公式文件 " + file + "。";
        return false;
    case TParse::Damaged: {
        records_.clear();
        const std::string aside = AsideName(file);
        if (std::rename(file.c_str(), aside.c_str()) != 0) {
            error = "公式文件 " + file + " 已损坏，且无法另存，请检查该文件。";
            return false;
        }
        error = "公式文件已损坏，原文件已另存为 " + BaseName(aside) + "，公式列表为空。";
        return false;
    }
    case TParse::Missing: break;
    }
    // The first start: the shipped examples, written out as the user's own file. Missing or damaged
    // examples leave an empty list; the user's file is then created by the first save.
    if (ReadRecords(dir_ + kExamples, records_) != TParse::Ok) {
        records_.clear();
        return true;
    }
    return Save(error);
}

bool TFormulaStore::Save(std::string& error) const {
    error.clear();
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("Formulas");
    for (const TFormulaRecord& record : records_) {
        pugi::xml_node node = root.append_child("Formula");
        node.append_attribute("Name") = record.Name.c_str();
        node.append_attribute("Title") = record.Title.c_str();
        if (!record.Text.empty()) node.append_child(pugi::node_pcdata).set_value(record.Text.c_str());
    }
    std::ostringstream out;
    // A record's text is its element's only child and is written inline, so the indentation never
    // becomes part of it.
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    if (!WriteFileAtomic(File(), out.str())) {
        error = "无法保存公式文件 " + File() + "，磁盘已满或没有写入权限。";
        return false;
    }
    return true;
}

const TFormulaRecord* TFormulaStore::Find(const std::string& name) const {
    const auto it =
        std::find_if(records_.begin(), records_.end(), [&](const TFormulaRecord& r) { return r.Name == name; });
    return it == records_.end() ? nullptr : &*it;
}

void TFormulaStore::Put(const TFormulaRecord& record) {
    Replace(record.Name, record);
}

void TFormulaStore::Replace(const std::string& oldName, const TFormulaRecord& record) {
    const auto old =
        std::find_if(records_.begin(), records_.end(), [&](const TFormulaRecord& r) { return r.Name == oldName; });
    if (old == records_.end()) {
        Remove(record.Name);
        records_.push_back(record);
        return;
    }
    *old = record;
    // Names stay unique: another record of the new name gives way to the renamed one.
    for (auto it = records_.begin(); it != records_.end(); ++it)
        if (it->Name == record.Name && &*it != &*old) {
            records_.erase(it);
            break;
        }
}

bool TFormulaStore::Remove(const std::string& name) {
    const auto it =
        std::find_if(records_.begin(), records_.end(), [&](const TFormulaRecord& r) { return r.Name == name; });
    if (it == records_.end()) return false;
    records_.erase(it);
    return true;
}

bool TFormulaStore::ValidName(const std::string& name) {
    if (name.empty() || name.size() > 16 || name[0] < 'A' || name[0] > 'Z') return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

} // namespace sorvik
