#pragma once
// sorvik-cli fetch: one request of the data center against a quote server, its answer as JSON.
#include <string>
#include <vector>

namespace sorvik::cli {

// Exit status 0 when the answer arrived, 2 when nothing arrived; TCliError for bad input or a code
// table that could not be had.
int RunFetch(const std::vector<std::string>& args);

} // namespace sorvik::cli
