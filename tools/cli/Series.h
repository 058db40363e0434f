#pragma once
// sorvik-cli series and indicator: the shown series of a K-line and an indicator's lines over it, as CSV
// or JSON, computed by the same K-line and engine the charts use.
#include "CliCommon.h"
#include "market/BaseDataStruct.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sorvik::cli {

// A six-digit code as quan.dat and the file names write it, as the internal code; TCliError otherwise.
int32_t CodeOfText(const std::string& text);

// The shown K-line series of code below a data root (ending with '/'): its day file, or its five-minute
// file for the minute periods, with the events of the root's quan.dat, under the --period, --adjust and
// --adjust-date of a, exactly as `series` shows that file with --quan and --code.
THistoryData RootSeries(const std::string& root, int32_t code, const TArgs& a);

int RunSeries(const std::vector<std::string>& args);
int RunIndicator(const std::vector<std::string>& args);

} // namespace sorvik::cli
