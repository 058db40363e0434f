#pragma once
// Reads formula text into a plan: statements, parameters, output lines and their drawing hints. Names are
// case-insensitive. Stops at the first fault and describes it with its place.
#include "formula/Formula.h"
#include "formula/FormulaPlan.h"

#include <string_view>

namespace sorvik {

class TFormulaParser {
public:
    // Builds plan from text (and finishes it); false with err at the first fault.
    static bool Parse(std::string_view text, TFormulaPlan& plan, TFormulaError& err);
};

} // namespace sorvik
