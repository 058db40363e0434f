#pragma once
// Command line of sorvik-quoted.
#include "Faults.h"
#include "ReportHost.h"

#include <string>
#include <utility>
#include <vector>

namespace sorvik::quoted {

struct QuotedOptions {
    int port = 0;
    uint64_t seed = 1;
    int stocks = 1500;
    int32_t date = 0;     // YYYYMMDD; the latest weekday up to today when 0 after parsing
    int clockSecond = -1; // session clock at start; the local clock when -1 after parsing
    double speed = 1;
    std::vector<std::pair<std::string, std::string>> users;
    std::vector<FaultSpec> faults;
    int sessionTimeout = 300;
    std::string reportPassword = ReportHost::kDefaultPassword;
    std::string quanFile; // when set: write the market's ex-rights file there and exit
    bool help = false;
};

// Parses the arguments; fills the defaults that depend on the local date and clock.
// Returns false with a message in error for a bad argument.
bool ParseOptions(int argc, const char* const* argv, QuotedOptions& options, std::string& error);

const char* UsageText();

} // namespace sorvik::quoted
