/*
 * Edits one user record at a time against a TTechParam store. The constructor copies the whole
 * user set for Restore. Open loads a record by name into record_ and selects its first parameter.
 * SetValue and Default write changes into the store at once, and Save writes the store's user set
 * to its file. param_ is -1 whenever no parameter is selected, and Value, Hint and SetValue check
 * it before indexing.
 */
#include "analysis/TechParamEdit.h"

namespace sorvik {

TTechParamEdit::TTechParamEdit(TTechParam& store) : store_(store), backup_(store.BackupUser()) {}

void TTechParamEdit::Open(const std::string& name) {
    name_ = name;
    record_ = store_.GetParam(name);
    // A record without parameters, as for an unknown name, leaves nothing selected.
    SelectParam(0);
}

std::vector<std::string> TTechParamEdit::Titles() const {
    std::vector<std::string> titles;
    titles.reserve(record_.ParamSet.size());
    for (const TTechParamValueItem& item : record_.ParamSet) titles.push_back(item.Title);
    return titles;
}

void TTechParamEdit::SelectParam(int index) {
    param_ = index >= 0 && static_cast<std::size_t>(index) < record_.ParamSet.size() ? index : -1;
}

int32_t TTechParamEdit::Value() const {
    return param_ < 0 ? 0 : record_.ParamSet[static_cast<std::size_t>(param_)].Value;
}

std::string TTechParamEdit::Hint() const {
    if (param_ < 0) return {};
    const TTechParamData system = store_.GetSystemParam(name_);
    const std::size_t at = static_cast<std::size_t>(param_);
    // The recommended value is the system record's value at the same position, 0 when that record
    // is shorter.
    const int32_t recommended = at < system.ParamSet.size() ? system.ParamSet[at].Value : 0;
    return "最大:" + std::to_string(kHintMax) + ", 最小:" + std::to_string(kHintMin) +
           ", 推荐:" + std::to_string(recommended);
}

bool TTechParamEdit::SetValue(int32_t value) {
    if (value <= 0 || param_ < 0 || value == Value()) return false;
    record_.ParamSet[static_cast<std::size_t>(param_)].Value = value;
    // SetParam copies all parameters, labels and the value axis, not just the one value changed.
    store_.SetParam(name_, record_);
    return true;
}

void TTechParamEdit::Default() {
    // For a name with no system record, GetSystemParam gives an empty record and SetParam ignores
    // names the user set lacks; Open then re-reads and selects the first parameter again.
    store_.SetParam(name_, store_.GetSystemParam(name_));
    Open(name_);
}

bool TTechParamEdit::Save() const {
    return store_.SaveUser();
}

void TTechParamEdit::Restore() {
    store_.RestoreUser(backup_);
    record_ = store_.GetParam(name_);
    // The earlier selection is kept if it is still in range after the restore, and cleared
    // otherwise.
    SelectParam(param_);
}

} // namespace sorvik
