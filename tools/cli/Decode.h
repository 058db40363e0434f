#pragma once
// sorvik-cli decode KIND FILE [--index]: one JSON document of a payload or cache file.
#include <string>
#include <vector>

namespace sorvik::cli {

// Writes the document to stdout; TCliError for bad input. Returns the exit status.
int RunDecode(const std::vector<std::string>& args);

} // namespace sorvik::cli
