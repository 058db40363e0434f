/*
 * Edits one "MA" group record of a parameter store. The user parameters are backed up at
 * construction, and each setter changes the local copy record_ and then calls Write. SelectGroup
 * switches the group, Default reloads the system record, and Restore brings back the backup.
 */
#include "analysis/MAGroupEdit.h"

namespace sorvik {

TMAGroupEdit::TMAGroupEdit(TTechParam& store) : store_(store), backup_(store.BackupUser()) {
    record_ = store_.GetParam(name_);
}

int TMAGroupEdit::GroupEntryOf(const std::string& name) {
    // Only "MA" plus one character is accepted; anything else maps to entry 0.
    if (name.size() != 3 || name.compare(0, 2, "MA") != 0) return 0;
    // Gives "MA3" entry 2. A non-digit or "MA0" falls outside 1..kGroups and gives 0.
    const int n = name[2] - '0';
    return n >= 1 && n <= kGroups ? n - 1 : 0;
}

int TMAGroupEdit::PeriodEntryOf(const std::string& coorAttr) {
    if (coorAttr.empty()) return kDayEntry;
    // Only the first letter counts: "W" is week, "M" is month, and an empty or other attribute is
    // day.
    if (coorAttr[0] == 'W') return kWeekEntry;
    if (coorAttr[0] == 'M') return kMonthEntry;
    return kDayEntry;
}

void TMAGroupEdit::SelectGroup(int entry) {
    // An out-of-range entry leaves the selected group and record as they are.
    if (entry < 0 || entry >= kGroups) return;
    group_ = entry + 1;
    name_ = "MA" + std::to_string(group_);
    record_ = store_.GetParam(name_);
}

std::string TMAGroupEdit::Label() const {
    return record_.LabelSet.empty() ? std::string() : record_.LabelSet[0].Text;
}

int32_t TMAGroupEdit::Period(int k) const {
    return k >= 0 && static_cast<std::size_t>(k) < record_.ParamSet.size()
               ? record_.ParamSet[static_cast<std::size_t>(k)].Value
               : 0;
}

bool TMAGroupEdit::SetPeriod(int k, int32_t value) {
    if (k < 0 || static_cast<std::size_t>(k) >= record_.ParamSet.size()) return false;
    record_.ParamSet[static_cast<std::size_t>(k)].Value = value;
    Write();
    return true;
}

void TMAGroupEdit::SetLabel(const std::string& text) {
    // A group stored without a name gets one, so what the user typed is kept.
    if (record_.LabelSet.empty())
        record_.LabelSet.push_back({text, ""});
    else
        record_.LabelSet[0].Text = text;
    Write();
}

bool TMAGroupEdit::SetPeriodEntry(int entry) {
    static const char* const letters[] = {"D", "W", "M"};
    if (entry < kDayEntry || entry > kMonthEntry) return false;
    record_.CoorAttr = letters[entry];
    Write();
    return true;
}

void TMAGroupEdit::Default() {
    // Overwrites the user record with the system one, then rereads it so record_ matches the
    // store.
    store_.SetParam(name_, store_.GetSystemParam(name_));
    record_ = store_.GetParam(name_);
}

bool TMAGroupEdit::Save() const {
    return store_.SaveUser();
}

void TMAGroupEdit::Restore() {
    // Every edit made since construction is undone, across all groups, not just the selected one.
    store_.RestoreUser(backup_);
    record_ = store_.GetParam(name_);
}

} // namespace sorvik
