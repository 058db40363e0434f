#pragma once
// The user's formulas as indicators: each record of the formula store compiled once and registered in a
// parameter store (name, title as the full name, the formula's parameters with their values, the output
// names as line labels), so every indicator list and the parameter dialog see it, and the store's
// extension through which the indicator engine computes it and the chart draws it.
#include "analysis/TechExtension.h"
#include "formula/Formula.h"
#include "formula/FormulaStore.h"

#include <map>
#include <string>
#include <vector>

namespace sorvik {

class TTechParam;

// A record that could not become an indicator, and why (a Chinese message; Error holds the place of a
// fault of the text).
struct TFormulaProblem {
    std::string Name;
    std::string Message;
    TFormulaError Error;
};

class TFormulaLibrary : public ITechExtension {
public:
    // Installs itself as params' extension; the destructor takes itself and its records out again.
    explicit TFormulaLibrary(TTechParam& params);
    ~TFormulaLibrary() override;
    TFormulaLibrary(const TFormulaLibrary&) = delete;
    TFormulaLibrary& operator=(const TFormulaLibrary&) = delete;

    // Compiles and registers every record, replacing what was registered before: records of formulas no
    // longer there leave the parameter store, parameter values the user set are kept for parameters of the
    // same name (clamped to their new range). Records that cannot be registered go to problems.
    void Load(const std::vector<TFormulaRecord>& records, std::vector<TFormulaProblem>& problems);

    // Whether record can be registered: its name well formed and no built-in indicator's, its text
    // compiling. False with problem filled otherwise; formula gets the compiled text.
    bool Check(const TFormulaRecord& record, TFormula& formula, TFormulaProblem& problem) const;

    const TFormula* Find(const std::string& name) const;

    bool Knows(const std::string& name) const override;
    void Calc(const std::string& name, const THistoryData& data, const TTechParamData& record,
              TTechValue& result, std::vector<std::size_t>& starts) override;
    std::vector<TTechLineStyle> Styles(const std::string& name) const override;

private:
    TTechParam& params_;
    std::map<std::string, TFormula> formulas_;
    std::vector<std::string> names_;
    std::vector<TFormulaLine> lines_;
    std::vector<int32_t> values_;
    TFormulaWork work_;
};

} // namespace sorvik
