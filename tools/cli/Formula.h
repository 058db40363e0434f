#pragma once
// sorvik-cli formula: a user formula's output lines over a security's shown series as CSV, or the
// securities a formula screens out of a data root.
#include <string>
#include <vector>

namespace sorvik::cli {

int RunFormula(const std::vector<std::string>& args);

} // namespace sorvik::cli
