/*
 * Turns the user's formula records into indicators of a parameter store and acts as that store's
 * extension, answering Knows, Calc and Styles by indicator name. Load checks and compiles every
 * record, puts a parameter record for each good one into the store and swaps the new compiled set
 * in. Calc feeds a bar history to a compiled formula and hands its lines back, and the destructor
 * takes the records and the extension out again.
 */
#include "formula/FormulaLibrary.h"

#include "analysis/TechEngine.h"
#include "analysis/TechParam.h"

#include <algorithm>
#include <utility>

namespace sorvik {
namespace {

// Chart line kind for an output style; Line, and any style not listed, falls through to a plain
// line.
TTechLineKind KindOf(TFormulaStyle style) {
    switch (style) {
    case TFormulaStyle::ColorStick:
        return TTechLineKind::ColorStick;
    case TFormulaStyle::VolStick:
        return TTechLineKind::VolStick;
    case TFormulaStyle::Line:
        break;
    }
    return TTechLineKind::Line;
}

// The parameter record of a formula; values the user gave a parameter of the same name before (in this
// run or in the saved user set) are kept within the parameter's range.
TTechParamData RecordFor(const TFormulaRecord& source, const TFormula& formula,
                         const TTechParamData* previous) {
    TTechParamData record;
    record.Name = source.Name;
    record.FullName = source.Title.empty() ? source.Name : source.Title;
    for (const TFormulaParam& param : formula.Params()) {
        int32_t value = param.Default;
        // A value kept from before is looked up by parameter name and clamped into the new range:
        // a saved 50 for a parameter now ranging 1..30 becomes 30, and a name found nowhere keeps
        // its default.
        if (previous) {
            auto same =
                std::find_if(previous->ParamSet.begin(), previous->ParamSet.end(),
                             [&](const TTechParamValueItem& item) { return item.Title == param.Name; });
            if (same != previous->ParamSet.end()) value = std::clamp(same->Value, param.Min, param.Max);
        }
        record.ParamSet.push_back({param.Name, value});
    }
    for (const TFormulaOutput& output : formula.Outputs()) record.LabelSet.push_back({output.Name, {}});
    return record;
}

} // namespace

TFormulaLibrary::TFormulaLibrary(TTechParam& params) : params_(params) {
    params_.SetExtension(this);
}

TFormulaLibrary::~TFormulaLibrary() {
    // Only names the last Load registered are removed, and the extension is cleared only while it
    // is still this library, so one installed since stays.
    for (const std::string& name : names_) params_.RemoveExtra(name);
    if (params_.Extension() == this) params_.SetExtension(nullptr);
}

bool TFormulaLibrary::Check(const TFormulaRecord& record, TFormula& formula, TFormulaProblem& problem) const {
    // Reset first, so a problem object used before carries no old message or error place.
    problem = {record.Name, {}, {}};
    if (!TFormulaStore::ValidName(record.Name)) {
        problem.Message =
            "公式名“" + record.Name + "”不合规则：只能用大写字母、数字和下划线，以字母开头，最长16个字符。";
        return false;
    }
    if (IsTechName(record.Name) || TTechParam::IndexOf(record.Name, params_.SystemSet()) >= 0) {
        problem.Message = "公式名“" + record.Name + "”与系统指标重名，请换一个名字。";
        return false;
    }
    if (!TFormula::Compile(record.Text, formula, problem.Error)) {
        problem.Message = "第" + std::to_string(problem.Error.Line) + "行第" +
                          std::to_string(problem.Error.Column) + "列：" + problem.Error.Message;
        return false;
    }
    return true;
}

void TFormulaLibrary::Load(const std::vector<TFormulaRecord>& records,
                           std::vector<TFormulaProblem>& problems) {
    // Built aside, so formulas_ and names_ change only once every record has been seen.
    std::map<std::string, TFormula> fresh;
    std::vector<std::string> names;
    for (const TFormulaRecord& source : records) {
        TFormula formula;
        TFormulaProblem problem;
        if (!Check(source, formula, problem)) {
            problems.push_back(std::move(problem));
            continue;
        }
        // A later good record with a name already loaded is dropped without a problem; the first
        // one wins.
        if (fresh.count(source.Name)) continue;
        // Earlier values come from the live parameter records first, then from the saved user set.
        const TTechParamData* previous = params_.FindParam(source.Name);
        if (!previous) previous = params_.FindStored(source.Name);
        // The second record is built with no earlier values, so it holds only defaults.
        params_.PutExtra(RecordFor(source, formula, previous), RecordFor(source, formula, nullptr));
        fresh.emplace(source.Name, std::move(formula));
        names.push_back(source.Name);
    }
    // Names from the previous Load that did not come back leave the store.
    for (const std::string& name : names_)
        if (!fresh.count(name)) params_.RemoveExtra(name);
    formulas_ = std::move(fresh);
    names_ = std::move(names);
}

const TFormula* TFormulaLibrary::Find(const std::string& name) const {
    auto it = formulas_.find(name);
    return it == formulas_.end() ? nullptr : &it->second;
}

bool TFormulaLibrary::Knows(const std::string& name) const {
    return formulas_.count(name) > 0;
}

void TFormulaLibrary::Calc(const std::string& name, const THistoryData& data, const TTechParamData& record,
                           TTechValue& result, std::vector<std::size_t>& starts) {
    const TFormula* formula = Find(name);
    if (!formula) return;
    const std::vector<TFormulaParam>& params = formula->Params();
    values_.clear();
    // Values go by position: entry i of the record for parameter i, and the default when the
    // record is shorter.
    for (std::size_t i = 0; i < params.size(); ++i)
        values_.push_back(i < record.ParamSet.size() ? record.ParamSet[i].Value : params[i].Default);
    const std::size_t n = data.Count();
    // A column shorter than the bar count is taken as missing; only Amount may be missing, and a
    // missing one of the other five clears the output.
    auto column = [n](const PFloatArray& values) { return values.size() >= n ? values.data() : nullptr; };
    TFormulaBars bars{n,
                      column(data.Open),
                      column(data.High),
                      column(data.Low),
                      column(data.Close),
                      column(data.Volume),
                      column(data.Amount)};
    if (!bars.Open || !bars.High || !bars.Low || !bars.Close || !bars.Volume) {
        result.clear();
        starts.clear();
        return;
    }
    formula->Run(bars, values_.data(), lines_, work_);
    result.resize(lines_.size());
    starts.resize(lines_.size());
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        // Swapping hands the values out and leaves the caller's old buffers in lines_ for the next
        // run.
        result[k].swap(lines_[k].Values);
        starts[k] = lines_[k].Begin;
    }
}

std::vector<TTechLineStyle> TFormulaLibrary::Styles(const std::string& name) const {
    std::vector<TTechLineStyle> styles;
    const TFormula* formula = Find(name);
    if (!formula) return styles;
    for (const TFormulaOutput& output : formula->Outputs())
        styles.push_back({KindOf(output.Style), output.Color});
    return styles;
}

} // namespace sorvik
