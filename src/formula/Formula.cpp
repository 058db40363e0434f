/*
 * Wraps a compiled formula plan held through a shared pointer to a const plan, so copies of a
 * formula share one plan and no call can change it. Compile parses into a new plan and swaps it
 * into the target only on success. The query calls and Run all hand off to the plan. TFormulaWork
 * carries the plan's workspace between runs, and Run recreates that workspace when a moved-from
 * work object has none.
 */
#include "formula/Formula.h"

#include "formula/FormulaParser.h"
#include "formula/FormulaPlan.h"

namespace sorvik {

std::string TFormulaError::Text() const {
    return "第" + std::to_string(Line) + "行第" + std::to_string(Column) + "列：" + Message;
}

struct TFormulaWork::Impl {
    TFormulaPlan::TWorkspace Space;
};

TFormulaWork::TFormulaWork() : impl_(std::make_unique<Impl>()) {}
TFormulaWork::~TFormulaWork() = default;
TFormulaWork::TFormulaWork(TFormulaWork&&) noexcept = default;
TFormulaWork& TFormulaWork::operator=(TFormulaWork&&) noexcept = default;

namespace {

// What a default-made formula holds: no parameters, no outputs, nothing to run.
std::shared_ptr<const TFormulaPlan> EmptyPlan() {
    // A function-local static is built once, and its start-up is thread-safe, so every
    // default-made or moved-from formula shares this one plan instead of allocating its own.
    static const auto empty = std::make_shared<const TFormulaPlan>();
    return empty;
}

} // namespace

// plan_ is never null after any constructor or move, so every query below dereferences it without
// a check.
TFormula::TFormula() : plan_(EmptyPlan()) {}
TFormula::~TFormula() = default;
TFormula::TFormula(const TFormula&) = default;
TFormula& TFormula::operator=(const TFormula&) = default;
// A moved-from formula keeps a plan, so that every call on it stays valid.
TFormula::TFormula(TFormula&& other) noexcept : plan_(std::move(other.plan_)) {
    other.plan_ = EmptyPlan();
}
TFormula& TFormula::operator=(TFormula&& other) noexcept {
    if (this != &other) {
        plan_ = std::move(other.plan_);
        other.plan_ = EmptyPlan();
    }
    return *this;
}

bool TFormula::Compile(std::string_view text, TFormula& out, TFormulaError& err) {
    // Parsing goes into a fresh plan, so a failed parse drops the half-filled plan and out keeps
    // the plan it had.
    auto plan = std::make_shared<TFormulaPlan>();
    if (!TFormulaParser::Parse(text, *plan, err)) return false;
    // Copies of out made before this call keep the old plan.
    out.plan_ = std::move(plan);
    return true;
}

const std::vector<TFormulaParam>& TFormula::Params() const {
    return plan_->Params();
}

const std::vector<TFormulaOutput>& TFormula::Outputs() const {
    return plan_->Outputs();
}

std::size_t TFormula::Reach() const {
    return plan_->Reach(nullptr);
}

std::size_t TFormula::Reach(const int32_t* params) const {
    return plan_->Reach(params);
}

std::size_t TFormula::Steps() const {
    return plan_->Steps();
}

void TFormula::Run(const TFormulaBars& bars, const int32_t* params, std::vector<TFormulaLine>& lines,
                   TFormulaWork& work) const {
    // A moved-from TFormulaWork has a null impl_ after the defaulted unique_ptr move, so the
    // workspace is rebuilt here.
    if (!work.impl_) work.impl_ = std::make_unique<TFormulaWork::Impl>();
    plan_->Run(bars, params, lines, work.impl_->Space);
}

} // namespace sorvik
