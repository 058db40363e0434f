#pragma once
// What the moving-average dialog does to the parameter store, without the dialog: one of the five average
// groups "MA1" .. "MA5" at a time (the periods of its averages, its name and its bar period), each change
// written into the store at once so the chart can show it, and a copy of the whole user set from the
// start to go back to.
#include "analysis/TechParam.h"

#include <cstdint>
#include <string>

namespace sorvik {

class TMAGroupEdit {
public:
    static constexpr int kGroups = 5;
    // Averages whose periods the dialog shows; the last of them is not offered for editing.
    static constexpr int kPeriods = 7;
    static constexpr int kEditedPeriods = 6;
    // Bar periods of a group: the entries of the dialog's period list.
    enum TPeriodEntry : int { kDayEntry = 0, kWeekEntry = 1, kMonthEntry = 2 };

    // Keeps a copy of the store's user set as it is now, for Restore. Group 1 is edited first.
    explicit TMAGroupEdit(TTechParam& store);

    // The group list entry of a record name "MA" + n: n − 1 for n = 1 .. 5, otherwise 0.
    static int GroupEntryOf(const std::string& name);
    // The period list entry of a group's value axis: "W" week, "M" month, anything else (also nothing) day.
    static int PeriodEntryOf(const std::string& coorAttr);

    // Group list entry 0 .. 4 becomes the edited group "MA1" .. "MA5"; other entries change nothing.
    void SelectGroup(int entry);
    int Group() const { return group_; }
    const std::string& GroupName() const { return name_; }
    const TTechParamData& Record() const { return record_; }

    int PeriodEntry() const { return PeriodEntryOf(record_.CoorAttr); }
    // The group's name (its first label); empty when it has none.
    std::string Label() const;
    // Period of average k (0 .. 6); 0 when the group has no such average.
    int32_t Period(int k) const;

    // Each writes the record into the store at once. An average the group does not have, or a period
    // entry outside 0 .. 2, changes nothing: false.
    bool SetPeriod(int k, int32_t value);
    void SetLabel(const std::string& text);
    bool SetPeriodEntry(int entry);
    // The group back to the system record, in the store and here.
    void Default();

    // Writes the user set to its file; false when it could not be written.
    bool Save() const;
    // The user set back to the copy taken at the start.
    void Restore();

private:
    void Write() { store_.SetParam(name_, record_); }

    TTechParam& store_;
    TTechParamSet backup_;
    int group_ = 1;
    std::string name_ = "MA1";
    TTechParamData record_;
};

} // namespace sorvik
