#pragma once
// The indicator engine: one shared object that computes any of the thirty named indicators over its
// own copy of a history series, reading each indicator's parameters from the parameter store at the
// moment of computation. Reached through ITechCalc, shared by reference count.
#include "analysis/Tech.h"
#include "market/BaseDataStruct.h"

#include <memory>
#include <string>
#include <vector>

namespace sorvik {

class ITechExtension;
class TTechParam;

class ITechCalc {
public:
    virtual ~ITechCalc() = default;
    // A known name overwrites result whole (reusing its buffers); an unknown one leaves it as passed.
    // Names beyond the built-in ones go to the parameter store's extension.
    virtual void CalcByName(const std::string& name, TTechValue& result) = 0;
    // Whether CalcByName computes name: a built-in one or one the store's extension knows.
    virtual bool Knows(const std::string& name) const = 0;
    // Where each line of the last result begins when the extension computed it; empty after a built-in
    // indicator (the chart knows their warm-ups).
    virtual const std::vector<std::size_t>& LineStarts() const = 0;
    // Deep copy of the seven arrays, cut or padded to the number of dates.
    virtual void SetData(const THistoryData& series) = 0;
    // The store is not owned; nullptr gives every indicator with parameters the empty result.
    virtual void SetParams(const TTechParam* store) = 0;
};

// True for the thirty names CalcByName knows (exact, case-sensitive).
bool IsTechName(const std::string& name);

class TStaticTechCalcEngine : public ITechCalc {
public:
    void CalcByName(const std::string& name, TTechValue& result) override;
    void SetData(const THistoryData& series) override;
    void SetParams(const TTechParam* store) override { params_ = store; }
    bool Knows(const std::string& name) const override;
    const std::vector<std::size_t>& LineStarts() const override { return starts_; }

private:
    ITechExtension* Extension() const;

    const TTechParam* params_ = nullptr;
    THistoryData data_;
    TTechScratch scratch_;
    std::vector<int32_t> values_;
    std::vector<std::size_t> starts_;
};

// The process-wide engine, created on the first call.
std::shared_ptr<ITechCalc> GetTechEngine();

} // namespace sorvik
