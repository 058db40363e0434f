#pragma once
// sorvik-cli series and indicator: the shown series of a K-line and an indicator's lines over it, as CSV
// or JSON, computed by the same K-line and engine the charts use.
#include <string>
#include <vector>

namespace sorvik::cli {

int RunSeries(const std::vector<std::string>& args);
int RunIndicator(const std::vector<std::string>& args);

} // namespace sorvik::cli
