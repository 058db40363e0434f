/*
 * Turns the command line into a QuotedOptions value and supplies the usage text. ParseOptions
 * walks the arguments as flag/value pairs and checks each value against its range, with ParseClock
 * and the from_chars-based Parse helper doing the strict numeric checks. Only after every argument
 * is accepted does it fill the defaults that need outside state: the demo user and the date and
 * clock taken from the local time.
 */
#include "Options.h"

#include "Calendar.h"
#include "Market.h"

#include <charconv>
#include <cstdlib>
#include <ctime>

namespace sorvik::quoted {
namespace {

// Succeeds only when the whole string is a number of T, so "12x" and "" both fail. The same
// template serves the int, int32_t and uint64_t fields.
template <typename T> bool Parse(const std::string& s, T& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// Needs exactly HH:MM:SS with colons at positions 2 and 5, so "9:30:00" is refused. "09:30:00"
// gives 9*3600 + 30*60 = 34200 seconds.
bool ParseClock(const std::string& s, int& seconds) {
    int h = 0, m = 0, sec = 0;
    if (s.size() != 8 || s[2] != ':' || s[5] != ':' || !Parse(s.substr(0, 2), h) ||
        !Parse(s.substr(3, 2), m) || !Parse(s.substr(6, 2), sec) || h > 23 || m > 59 || sec > 59)
        return false;
    seconds = h * 3600 + m * 60 + sec;
    return true;
}

} // namespace

const char* UsageText() {
    return "usage: sorvik-quoted [--port P] [--seed S] [--stocks N] [--date YYYYMMDD] [--clock HH:MM:SS]\n"
           "                     [--speed X] [--user NAME:PASSWORD]... [--fault SPEC]... [--session-timeout "
           "S]\n"
           "                     [--report-password P]\n"
           "       sorvik-quoted [--seed S] [--stocks N] [--date YYYYMMDD] --quan-file PATH\n"
           "Serves a synthetic market on 127.0.0.1. --port 0 (the default) picks a free port; the port is\n"
           "printed on the first line of standard output. Without --user the user demo/demo exists.\n"
           "A fault SPEC is KIND[=MS]:PATTERN[:PROBABILITY], KIND one of delay=MS, stall[=MS], drop,\n"
           "truncate, corrupt, 404, 500; PATTERN a glob on the request path.\n"
           "--quan-file writes the market's ex-rights file (quan.dat, as inside /webdata3/sys/quan.zip)\n"
           "to PATH and exits without serving.\n"
           "--report-password sets the password of the report host's archives (default 60817).\n";
}

// Every flag except --help takes the following argument as its value. A failure stops at the first
// bad argument and leaves the earlier fields of o already set.
bool ParseOptions(int argc, const char* const* argv, QuotedOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --help only sets the flag and parsing continues, so a bad argument after it still fails.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        // A flag in last position has no value. Text without a leading "--" is reported as an
        // unknown argument instead.
        if (i + 1 >= argc) {
            error = arg.starts_with("--") ? arg + " needs a value" : "unknown argument " + arg;
            return false;
        }
        const std::string value = argv[++i];
        bool ok = true;
        if (arg == "--port")
            ok = Parse(value, o.port) && o.port >= 0 && o.port <= 65535;
        else if (arg == "--seed")
            ok = Parse(value, o.seed);
        else if (arg == "--stocks")
            ok = Parse(value, o.stocks) && o.stocks >= 1 && o.stocks <= Market::kMaxStocks;
        else if (arg == "--date")
            ok = Parse(value, o.date) && IsValidDate(o.date);
        else if (arg == "--clock")
            ok = ParseClock(value, o.clockSecond);
        else if (arg == "--speed") {
            char* end = nullptr;
            o.speed = std::strtod(value.c_str(), &end);
            ok = !value.empty() && end == value.c_str() + value.size() && o.speed >= 0 && o.speed <= 100000;
        } else if (arg == "--quan-file") {
            o.quanFile = value;
            ok = !value.empty();
        } else if (arg == "--report-password") {
            o.reportPassword = value;
            ok = !value.empty();
        } else if (arg == "--session-timeout")
            ok = Parse(value, o.sessionTimeout) && o.sessionTimeout >= 0;
        else if (arg == "--user") {
            // The split is at the first colon, so the password may itself contain colons or be
            // empty. The name must not be empty.
            const std::size_t colon = value.find(':');
            ok = colon != std::string::npos && colon > 0;
            if (ok) o.users.emplace_back(value.substr(0, colon), value.substr(colon + 1));
        } else if (arg == "--fault") {
            std::string why;
            auto spec = ParseFault(value, why);
            if (!spec) {
                error = "--fault " + value + ": " + why;
                return false;
            }
            o.faults.push_back(std::move(*spec));
        } else {
            error = "unknown argument " + arg;
            return false;
        }
        if (!ok) {
            error = "bad value for " + arg + ": " + value;
            return false;
        }
    }
    // Any --user replaces the demo account instead of adding to it.
    if (o.users.empty()) o.users.emplace_back("demo", "demo");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // By default the latest trading day: today, or the Friday before a weekend.
    if (o.date == 0) {
        const int32_t today = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
        o.date = IsWeekday(today) ? today : PrevTradeDay(today);
    }
    // Only a clock left at -1 takes the current local time of day.
    if (o.clockSecond < 0) o.clockSecond = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return true;
}

} // namespace sorvik::quoted
