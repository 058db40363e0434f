#pragma once
// sorvik-cli screen: the oversold, weak-market and long-term screens over a data root, as CSV.
#include <string>
#include <vector>

namespace sorvik::cli {

int RunScreen(const std::vector<std::string>& args);

} // namespace sorvik::cli
