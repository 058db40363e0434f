/*
 * Implements the screen command: it checks the options and the data root, loads the root's market
 * once, runs one history scan and prints each hit as list,code,name,date CSV. fall and weak share
 * one path. Both dates are moved off weekends, the index change over that window decides whether
 * the decline scan runs at all, and an incomplete or bad index ends with the window's own message
 * on stderr and status 1. long takes either one day or one month and expands it through
 * TScreenRules::LongDates before scanning.
 */
#include "Screen.h"

#include "CliCommon.h"
#include "market/TimeUtils.h"
#include "market/TypeDefs.h"
#include "platform/AppDir.h"
#include "screening/ScreenMarket.h"
#include "screening/ScreenScan.h"

#include <cstdio>
#include <filesystem>

namespace sorvik::cli {
namespace {

constexpr const char* kUsage =
    "usage: sorvik-cli screen fall|weak --start YYYYMMDD --end YYYYMMDD [--root DIR]\n"
    "       sorvik-cli screen long --date YYYYMMDD|--month YYYYMM [--root DIR]\n"
    "Screens every A share's day history below DIR/data (default: the client's data root) and prints\n"
    "list,code,name,date per hit in scan order; list is fall, strong, potential or long.\n"
    "fall and weak move weekend dates back to the Friday before, as the windows do.\n";

int32_t DateOf(const std::string& text) {
    // This is the same shape check as elsewhere: eight characters, not before 19000101, month
    // 1..12 and day 1..31.
    const int32_t date = IntOfText(text, 0);
    if (text.size() != 8 || date < 19000101 || date % 100 < 1 || date % 100 > 31 || date / 100 % 100 < 1 ||
        date / 100 % 100 > 12)
        throw TCliError("not a date (YYYYMMDD): " + text);
    return date;
}

int32_t MonthOf(const std::string& text) {
    // Six characters, not before 190001, with month 1..12. For example, 202406 passes and 202413
    // fails.
    const int32_t month = IntOfText(text, 0);
    if (text.size() != 6 || month < 190001 || month % 100 < 1 || month % 100 > 12)
        throw TCliError("not a month (YYYYMM): " + text);
    return month;
}

const char* ListName(TScreenList list) {
    switch (list) {
    case TScreenList::Fall: return "fall";
    case TScreenList::Strong: return "strong";
    case TScreenList::Potential: return "potential";
    // Every list other than Fall, Strong and Potential prints as long.
    default: return "long";
    }
}

// Lines end with "\n" like every CSV of this program.
void PrintHits(const TScreenMarket& market, const std::vector<TScreenHit>& hits) {
    std::string out = "list,code,name,date\n";
    for (const TScreenHit& hit : hits) {
        // hit.Row is an index into market.Stocks.
        const TScreenStock& stock = market.Stocks[static_cast<std::size_t>(hit.Row)];
        out += std::string(ListName(hit.List)) + ',' + DisplayCode(stock.Code) + ',' + CsvField(stock.Name) + ',' +
               std::to_string(hit.Date) + '\n';
    }
    // The whole table goes out in one write, and main checks stdout for errors afterwards.
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// The window's own message, alone on its line.
int WindowError(const char* text) {
    // Returns status 1 with no CSV at all, so a caller cannot mistake the failure for an empty hit
    // list.
    std::fprintf(stderr, "%s\n", text);
    return 1;
}

} // namespace

int RunScreen(const std::vector<std::string>& args) {
    const TArgs a = ParseArgs(args, {"start", "end", "date", "month", "root"}, {});
    if (a.Help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The screen kind is the only positional argument.
    if (a.Positional.size() != 1) throw TCliError("screen needs one of fall, weak or long");
    const std::string& kind = a.Positional[0];
    // fall and weak are the two decline screens. weak differs only in passing true as Decline's
    // last argument.
    const bool decline = kind == "fall" || kind == "weak";
    if (!decline && kind != "long") throw TCliError("unknown screen: " + kind + " (fall, weak or long)");

    std::string root = a.Value("root", AppDir());
    if (!std::filesystem::is_directory(root)) throw TCliError("not a folder: " + root);
    if (root.back() != '/') root += '/';
    // Checked before any loading, so a root without a code table fails with a plain message.
    if (!std::filesystem::exists(root + "data/sys/codetabl.dat"))
        throw TCliError("no code table below " + root + ": data/sys/codetabl.dat");

    if (decline) {
        if (!a.Values.count("start") || !a.Values.count("end")) throw TCliError(kind + " needs --start and --end");
        if (a.Values.count("date") || a.Values.count("month")) throw TCliError(kind + " takes --start and --end only");
        // Both ends are moved off weekends before they are compared, so the order check runs on
        // the moved dates. Per the usage text, a Saturday or Sunday becomes the Friday before it.
        const int32_t end = TScreenRules::MoveOffWeekend(DateOf(a.Value("end")));
        const int32_t start = TScreenRules::MoveOffWeekend(DateOf(a.Value("start")));
        if (end < start) throw TCliError("the end date is before the start date");
        const TScreenMarket market = TScreenMarket::FromRoot(root);
        // The index's move over start..end decides whether the decline scan runs.
        const TIndexChange change = TScreenRules::IndexChange(market.Index, start, end);
        if (change.Move == TIndexMove::Incomplete) return WindowError("指数数据不完整！");
        if (change.Move == TIndexMove::BadData) return WindowError("数据错误！");
        std::vector<TScreenHit> hits;
        // Only a fallen index produces hits. Any other move that gets this far prints just the
        // header.
        if (change.Move == TIndexMove::Fell) hits = TScreenScan(market).Decline(start, end, change.X, kind == "weak").Hits;
        PrintHits(market, hits);
        return 0;
    }

    const bool byDate = a.Values.count("date") > 0, byMonth = a.Values.count("month") > 0;
    // Exactly one of --date and --month must be given.
    if (byDate == byMonth) throw TCliError("long needs either --date or --month");
    if (a.Values.count("start") || a.Values.count("end")) throw TCliError("long takes --date or --month only");
    // A month becomes its first day, e.g. 202406 becomes 20240601. byMonth tells LongDates which
    // form was meant.
    const int32_t date = byDate ? DateOf(a.Value("date")) : MonthOf(a.Value("month")) * 100 + 1;
    const TScreenMarket market = TScreenMarket::FromRoot(root);
    PrintHits(market, TScreenScan(market).Long(TScreenRules::LongDates(date, byMonth)).Hits);
    return 0;
}

} // namespace sorvik::cli
