// sorvik-cli: export of series and indicator values, a look inside payloads and cache files, and one
// answer of a quote server through the data center.
#include "CliCommon.h"
#include "Decode.h"
#include "Fetch.h"
#include "Formula.h"
#include "Screen.h"
#include "Series.h"

#include "platform/FileUtil.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: sorvik-cli COMMAND ...\n"
                               "Commands:\n"
                               "  decode KIND FILE [--index]        a payload or cache file as JSON\n"
                               "  series FILE [options]             the shown K-line series as CSV or JSON\n"
                               "  indicator NAME FILE [options]     an indicator's lines as CSV or JSON\n"
                               "  fetch --server HOST[:PORT] now|min|deals|his|info CODE\n"
                               "                                    one answer of a quote server as JSON\n"
                               "  screen fall|weak|long [options]   the history screens over a data root as CSV\n"
                               "  formula --expr TEXT|--file F ...  a user formula's lines, or a screen, as CSV\n"
                               "Run sorvik-cli COMMAND --help for the options of a command.\n";

// Folds CR and LF into spaces, so each failure is one stderr line prefixed with the tool name. The
// status is always 1.
int Fail(const std::string& message) {
    std::string line = message;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "sorvik-cli: %s\n", line.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    using namespace sorvik::cli;
    // The program name is dropped here and the command is split off below, so each Run function
    // sees only its own arguments.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        // With no command, usage goes to stderr with status 1. An explicit help request prints it
        // on stdout with status 0.
        std::fputs(kUsage, stderr);
        return 1;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    try {
        int status = 0;
        if (command == "--help" || command == "-h" || command == "help") {
            std::fputs(kUsage, stdout);
        } else if (command == "decode") {
            status = RunDecode(args);
        } else if (command == "series") {
            status = RunSeries(args);
        } else if (command == "indicator") {
            status = RunIndicator(args);
        } else if (command == "screen") {
            status = RunScreen(args);
        } else if (command == "formula") {
            status = RunFormula(args);
        } else if (command == "fetch") {
            status = RunFetch(args);
        } else {
            // An unknown command returns before stdout is checked.
            return Fail("unknown command: " + command);
        }
        // Output cut short (a full disk, a closed pipe) must not pass for a complete export.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) return Fail("cannot write the output");
        return status;
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
