/*
 * Reads and writes the parameter documents and keeps the parameter sets in memory. Load reads the
 * shipped file first, then the user file. It remakes the user file from the shipped bytes when
 * that file is missing or was set aside, and moves user records whose names the shipped set lacks
 * into stored_. PutExtra and RemoveExtra keep such extra records in UserSet_, with their defaults
 * in extraDefaults_, which GetSystemParam consults after the shipped set. Lookups scan by name and
 * take the first match; SaveUser writes UserSet_ back through WriteTechParamSet.
 */
#include "analysis/TechParam.h"

#include "comm/FatalError.h"
#include "platform/AppDir.h"
#include "platform/DamagedFiles.h"
#include "platform/FileUtil.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <pugixml.hpp>
#include <sstream>
#include <utility>

namespace sorvik {
namespace {

constexpr const char* kMissingText = "技术参数配置文件未找到，请重新安装软件。";
constexpr const char* kUnreadableText = "读技术参数配置文件错误，请安装MSXML。";
// Thirty indicators with a handful of lines each take a few kilobytes; anything near this is not ours.
constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

// Strips spaces, tabs and line breaks at both ends, so " 12\n" gives "12" and all-blank text gives
// an empty view.
std::string_view Trimmed(std::string_view text) {
    const char* blanks = " \t\r\n";
    std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos) return {};
    // A last non-blank exists here because a first one was found.
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// A value that is not a whole decimal number reads as 0.
int32_t ValueOfText(std::string_view text) {
    text = Trimmed(text);
    // std::from_chars takes a minus sign but not a plus, so "+5" has its sign dropped here and
    // reads as 5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, trailing characters as in "12px" and values outside int32_t all give 0.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// The pointer is into the vector itself and holds only until that set changes.
const TTechParamData* Find(const std::string& name, const TTechParamSet& set) {
    int index = TTechParam::IndexOf(name, set);
    return index < 0 ? nullptr : &set[index];
}

} // namespace

// Records are pushed only once complete, so after a false return set holds just the records parsed
// before the failing one.
bool ReadTechParamSet(const std::vector<uint8_t>& bytes, TTechParamSet& set) {
    set.clear();
    pugi::xml_document doc;
    // encoding_auto reads the byte-order mark, so the UTF-16 file WriteTechParamSet makes reads
    // back here.
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto)) return false;
    pugi::xml_node root = doc.child("ParamConfig");
    if (!root) return false;
    // Each element under ParamConfig becomes one record named by its tag, in document order; the
    // order matters because the first kFirstIndicator records are the average settings.
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        TTechParamData record;
        record.Name = node.name();
        pugi::xml_attribute fullName = node.attribute("FullName");
        pugi::xml_node params = node.child("ParamSet");
        pugi::xml_node labels = node.child("LabelSet");
        pugi::xml_node coor = node.child("CoorAttr");
        // One record lacking FullName or any of the three parts fails the whole document.
        if (!fullName || !params || !labels || !coor) return false;
        record.FullName = fullName.value();
        for (pugi::xml_node param : params.children()) {
            if (param.type() != pugi::node_element) continue;
            pugi::xml_attribute title = param.attribute("Title");
            if (!title) return false;
            // Only the Title attribute is read, not the element's tag; a value that is not a
            // number becomes 0 instead of failing.
            record.ParamSet.push_back({title.value(), ValueOfText(param.child_value())});
        }
        for (pugi::xml_node label : labels.children()) {
            if (label.type() != pugi::node_element) continue;
            pugi::xml_attribute attr = label.attribute("Attr");
            if (!attr) return false;
            record.LabelSet.push_back({label.child_value(), attr.value()});
        }
        record.CoorAttr = coor.child_value();
        set.push_back(std::move(record));
    }
    return true;
}

// Children are written as Param and Label elements; the reader ignores those tag names and takes
// only their attributes and text.
std::vector<uint8_t> WriteTechParamSet(const TTechParamSet& set) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-16";
    pugi::xml_node root = doc.append_child("ParamConfig");
    for (const TTechParamData& record : set) {
        pugi::xml_node node = root.append_child(record.Name.c_str());
        node.append_attribute("FullName") = record.FullName.c_str();
        pugi::xml_node params = node.append_child("ParamSet");
        for (const TTechParamValueItem& item : record.ParamSet) {
            pugi::xml_node param = params.append_child("Param");
            param.append_attribute("Title") = item.Title.c_str();
            param.text() = item.Value;
        }
        pugi::xml_node labels = node.append_child("LabelSet");
        for (const TTechParamShowLabel& item : record.LabelSet) {
            pugi::xml_node label = labels.append_child("Label");
            label.append_attribute("Attr") = item.Attr.c_str();
            // Empty text leaves the element empty, which child_value reads back as an empty
            // string.
            if (!item.Text.empty()) label.text() = item.Text.c_str();
        }
        pugi::xml_node coor = node.append_child("CoorAttr");
        if (!record.CoorAttr.empty()) coor.text() = record.CoorAttr.c_str();
    }
    std::ostringstream out;
    // The stream is written as UTF-16 little-endian with a mark, matching the declaration above.
    doc.save(out, "  ", pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf16_le);
    const std::string text = out.str();
    return {text.begin(), text.end()};
}

TTechParam::TTechParam(std::string sysDir) : dir_(std::move(sysDir)) {
    // Appending the slash lets SystemFile and UserFile simply concatenate the file name.
    if (!dir_.empty() && dir_.back() != '/') dir_ += '/';
    Load();
}

TTechParam::TTechParam() : TTechParam(AppPath("data/sys/")) {}

// dir_ stays empty, which is what makes SaveUser return false; stored_ and extraDefaults_ start
// empty.
TTechParam::TTechParam(TTechParamSet set) : SystemSet_(set), UserSet_(std::move(set)) {}

void TTechParam::Load() {
    std::vector<uint8_t> bytes;
    TReadResult read = ReadFileBytes(SystemFile(), kMaxFileBytes, bytes);
    if (read == TReadResult::Missing) {
        // Both sets are still empty at this point, so returning leaves nothing half-loaded.
        TFatalError::Fatal(kMissingText);
        return;
    }
    if (read != TReadResult::Ok || !ReadTechParamSet(bytes, SystemSet_)) {
        SystemSet_.clear();
        TFatalError::Fatal(kUnreadableText);
        return;
    }
    std::vector<uint8_t> userBytes;
    read = ReadFileBytes(UserFile(), kMaxFileBytes, userBytes);
    // The user's copy is theirs, not the program's: a damaged one is kept under another name and made
    // afresh from the shipped defaults, as on the first start.
    if ((read == TReadResult::Ok && !ReadTechParamSet(userBytes, UserSet_)) ||
        read == TReadResult::TooLarge || read == TReadResult::Failed) {
        // Only when the file was renamed, meaning a non-empty name came back, does it count as
        // missing and get remade; otherwise the check below fails and the error is fatal.
        if (!TDamagedFiles::SetAside(UserFile()).empty()) read = TReadResult::Missing;
    }
    // The user file is seeded with the shipped bytes as they are, and those same bytes are parsed
    // below. A failed write leaves read at Missing, which is fatal below.
    if (read == TReadResult::Missing && WriteFileAtomic(UserFile(), bytes)) {
        userBytes = std::move(bytes);
        read = TReadResult::Ok;
    }
    if (read != TReadResult::Ok || !ReadTechParamSet(userBytes, UserSet_)) {
        SystemSet_.clear();
        UserSet_.clear();
        TFatalError::Fatal(kUnreadableText);
        return;
    }
    // Records the shipped set does not have belong to indicators that may no longer exist: aside until
    // they register.
    auto extra = std::stable_partition(UserSet_.begin(), UserSet_.end(), [this](const TTechParamData& r) {
        // stable_partition keeps the order within both groups: a user set [MA, X, VOL] against a
        // shipped set with MA and VOL leaves [MA, VOL] in UserSet_ and [X] in stored_.
        return IndexOf(r.Name, SystemSet_) >= 0;
    });
    stored_.assign(std::make_move_iterator(extra), std::make_move_iterator(UserSet_.end()));
    // The tail holds only moved-from records by now.
    UserSet_.erase(extra, UserSet_.end());
}

bool TTechParam::PutExtra(const TTechParamData& record, const TTechParamData& defaults) {
    // Empty names and shipped names are refused, so an extra record can never shadow a shipped
    // one.
    if (record.Name.empty() || IndexOf(record.Name, SystemSet_) >= 0) return false;
    auto put = [](TTechParamSet& set, const TTechParamData& value) {
        const int index = IndexOf(value.Name, set);
        if (index >= 0)
            set[index] = value;
        else
            set.push_back(value);
    };
    put(UserSet_, record);
    TTechParamData named = defaults;
    // The defaults are filed under the record's name whatever name they carry, so GetSystemParam
    // finds them.
    named.Name = record.Name;
    put(extraDefaults_, named);
    return true;
}

bool TTechParam::RemoveExtra(const std::string& name) {
    const int index = IndexOf(name, UserSet_);
    // Unknown and shipped names are refused. stored_ is left untouched.
    if (index < 0 || IndexOf(name, SystemSet_) >= 0) return false;
    UserSet_.erase(UserSet_.begin() + index);
    const int defaults = IndexOf(name, extraDefaults_);
    if (defaults >= 0) extraDefaults_.erase(extraDefaults_.begin() + defaults);
    return true;
}

const TTechParamData* TTechParam::FindStored(const std::string& name) const {
    return Find(name, stored_);
}

int TTechParam::IndexOf(const std::string& name, const TTechParamSet& set) {
    for (std::size_t i = 0; i < set.size(); ++i)
        if (set[i].Name == name) return static_cast<int>(i);
    return -1;
}

const TTechParamData* TTechParam::FindParam(const std::string& name) const {
    return Find(name, UserSet_);
}

TTechParamData TTechParam::GetParam(const std::string& name) const {
    const TTechParamData* record = Find(name, UserSet_);
    // Unknown names give an empty record, not an error.
    return record ? *record : TTechParamData{};
}

TTechParamData TTechParam::GetSystemParam(const std::string& name) const {
    const TTechParamData* record = Find(name, SystemSet_);
    // The shipped set is asked first and the extras' defaults after it.
    if (!record) record = Find(name, extraDefaults_);
    return record ? *record : TTechParamData{};
}

void TTechParam::SetParam(const std::string& name, const TTechParamData& record) {
    int index = IndexOf(name, UserSet_);
    // Unknown names are ignored; the target keeps its own Name and FullName.
    if (index < 0) return;
    TTechParamData& target = UserSet_[index];
    target.ParamSet = record.ParamSet;
    target.LabelSet = record.LabelSet;
    target.CoorAttr = record.CoorAttr;
}

std::vector<std::string> TTechParam::Names() const {
    std::vector<std::string> names;
    names.reserve(UserSet_.size());
    for (const TTechParamData& record : UserSet_) names.push_back(record.Name);
    return names;
}

std::vector<std::string> TTechParam::IndicatorNames() const {
    std::vector<std::string> names;
    // Starting at kFirstIndicator (6) leaves out the average records; a set of 6 records or fewer
    // gives an empty list.
    for (std::size_t i = kFirstIndicator; i < UserSet_.size(); ++i) names.push_back(UserSet_[i].Name);
    return names;
}

std::string TTechParam::NextName(const std::string& name) const {
    if (UserSet_.empty()) return {};
    int index = IndexOf(name, UserSet_);
    if (index < 0) return UserSet_.front().Name;
    std::size_t next = static_cast<std::size_t>(index) + 1;
    if (next < UserSet_.size()) return UserSet_[next].Name;
    // With 8 records, the last one (index 7) wraps to index 6 and so skips the average records;
    // with 6 or fewer it wraps to the front. An unknown name gives the front record above.
    return UserSet_.size() > kFirstIndicator ? UserSet_[kFirstIndicator].Name : UserSet_.front().Name;
}

std::string TTechParam::PrevName(const std::string& name) const {
    if (UserSet_.empty()) return {};
    int index = IndexOf(name, UserSet_);
    // From the first indicator, from an average record or from an unknown name: wrap to the last record.
    if (index <= static_cast<int>(kFirstIndicator)) return UserSet_.back().Name;
    return UserSet_[index - 1].Name;
}

bool TTechParam::SaveUser() const {
    // The in-memory store has no directory, so it never writes.
    if (dir_.empty()) return false;
    return WriteFileAtomic(UserFile(), WriteTechParamSet(UserSet_));
}

TTechParam& TTechParamFactory::GetTechParam() {
    // A function-local static is built once, on the first call, and that is when Load runs and
    // reads both files.
    static TTechParam store;
    return store;
}

} // namespace sorvik
