#pragma once
// What the indicator parameter dialog does to the parameter store, without the dialog: one record of the
// user set at a time, each change written into the store at once so the chart can show it, and a copy of
// the whole user set from the start to go back to.
#include "analysis/TechParam.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sorvik {

class TTechParamEdit {
public:
    // The bounds the hint line names; the value box itself accepts up to kValueMax.
    static constexpr int32_t kHintMax = 999;
    static constexpr int32_t kHintMin = 3;
    static constexpr int32_t kValueMin = 3;
    static constexpr int32_t kValueMax = 1500;

    // Keeps a copy of the store's user set as it is now, for Restore.
    explicit TTechParamEdit(TTechParam& store);

    TTechParam& Store() const { return store_; }

    // The record of name becomes the edited one, its first parameter selected (none when it has none).
    void Open(const std::string& name);
    const std::string& Name() const { return name_; }
    const TTechParamData& Record() const { return record_; }
    std::vector<std::string> Titles() const;

    // index outside the record's parameters: none selected.
    void SelectParam(int index);
    int ParamIndex() const { return param_; }
    // The selected parameter's value, 0 when none is selected.
    int32_t Value() const;
    // "最大:999, 最小:3, 推荐:" and the system record's value at the selected position (0 when the system
    // record has none); empty when no parameter is selected.
    std::string Hint() const;

    // The selected parameter takes value and the store the record. A value of 0 or below, the value it
    // already has, or no parameter selected changes nothing: false.
    bool SetValue(int32_t value);
    // The record back to the system record (values, labels, value axis), in the store and here.
    void Default();

    // Writes the user set to its file; false when it could not be written.
    bool Save() const;
    // The user set back to the copy taken at the start.
    void Restore();

private:
    TTechParam& store_;
    TTechParamSet backup_;
    std::string name_;
    TTechParamData record_;
    int param_ = -1;
};

} // namespace sorvik
