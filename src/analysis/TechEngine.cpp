/*
 * Looks indicator names up in a fixed table and runs the matching routine over the engine's own
 * copy of the series. For a built-in name, CalcByName copies the leading values of the store's
 * record into values_ and passes them to the routine together with the shared scratch. Any other
 * name goes to the store's extension, which also fills starts_. SetData and SetParams set what
 * later calls read, and GetTechEngine hands out a single instance made on its first call.
 */
#include "analysis/TechEngine.h"

#include "analysis/TechExtension.h"
#include "analysis/TechParam.h"

#include <array>
#include <string_view>

namespace sorvik {
namespace {

struct TTechEntry {
    std::string_view Name;
    // Only this many leading values are passed; a longer record is accepted and its extra values
    // are ignored.
    std::size_t ParamCount; // values the indicator reads from its record
    TTechRoutine Routine;
};

// Matched in this order, exactly.
constexpr std::array<TTechEntry, 30> kTechTable{{
    {"EXPMA", 2, CalcEXPMA},   {"MACD", 3, CalcMACD},   {"MTM", 2, CalcMTM},     {"KDJ", 1, CalcKDJ},
    {"RSI", 2, CalcRSI},       {"ROC", 2, CalcROC},     {"OBV", 0, CalcOBV},     {"CCI", 1, CalcCCI},
    {"PSY", 1, CalcPSY},       {"WR", 1, CalcWR},       {"BRAR", 1, CalcBRAR},   {"BIAS", 3, CalcBIAS},
    {"CR", 5, CalcCR},         {"B3612", 0, CalcB3612}, {"OSC", 2, CalcOSC},     {"DMI", 1, CalcDMI},
    {"EMV", 2, CalcEMV},       {"TAPI", 1, CalcTAPI},   {"DMA", 2, CalcDMA},     {"ASI", 0, CalcASI},
    {"TRIX", 2, CalcTRIX},     {"WVAD", 1, CalcWVAD},   {"VR", 2, CalcVR},       {"TWR", 1, CalcTWR},
    {"SAR", 1, CalcSAR},       {"BOLL", 1, CalcBOLL},   {"TREND", 3, CalcTREND}, {"CHAIKIN", 2, CalcCHAIKIN},
    {"SLOWKD", 4, CalcSLOWKD}, {"MASS", 2, CalcMASS},
}};

// Linear, case-sensitive scan; nullptr for any name not among the thirty.
const TTechEntry* FindEntry(std::string_view name) {
    for (const TTechEntry& entry : kTechTable)
        if (entry.Name == name) return &entry;
    return nullptr;
}

} // namespace

bool IsTechName(const std::string& name) {
    return FindEntry(name) != nullptr;
}

void TStaticTechCalcEngine::SetData(const THistoryData& series) {
    data_ = series;
    // Seven arrays of one length whatever the caller hands over; missing elements read as 0.
    data_.Resize(series.Dates.size());
}

ITechExtension* TStaticTechCalcEngine::Extension() const {
    return params_ ? params_->Extension() : nullptr;
}

bool TStaticTechCalcEngine::Knows(const std::string& name) const {
    if (FindEntry(name)) return true;
    const ITechExtension* extension = Extension();
    return extension && extension->Knows(name);
}

void TStaticTechCalcEngine::CalcByName(const std::string& name, TTechValue& result) {
    const TTechEntry* entry = FindEntry(name);
    if (!entry) {
        ITechExtension* extension = Extension();
        // A name unknown to both leaves result and starts_ exactly as they were.
        if (!extension || !extension->Knows(name)) return;
        const TTechParamData* record = params_->FindParam(name);
        // A missing record becomes a default-constructed one, so the extension still runs; starts_
        // is filled by the extension instead of being cleared here.
        extension->Calc(name, data_, record ? *record : TTechParamData{}, result, starts_);
        return;
    }
    // Clearing starts_ makes LineStarts empty after a built-in indicator.
    starts_.clear();
    values_.clear();
    if (entry->ParamCount > 0) {
        const TTechParamData* record = params_ ? params_->FindParam(name) : nullptr;
        // A record shorter than the indicator reads is a fault of the parameter file, never read past.
        if (!record || record->ParamSet.size() < entry->ParamCount) {
            result.clear();
            return;
        }
        // For example, MACD reads 3: a record of 4 values passes the first three, while a record
        // of 2 empties the result above.
        for (std::size_t i = 0; i < entry->ParamCount; ++i) values_.push_back(record->ParamSet[i].Value);
    }
    entry->Routine(TTechInput{data_, values_.data(), scratch_}, result);
}

std::shared_ptr<ITechCalc> GetTechEngine() {
    // A function-local static, so every caller shares one engine, and SetData from any caller
    // changes the series for all of them.
    static const std::shared_ptr<ITechCalc> engine = std::make_shared<TStaticTechCalcEngine>();
    return engine;
}

} // namespace sorvik
