/*
 * Implements the formula command: it reads a formula from --expr or from a file, compiles it once,
 * and then either prints the formula's output lines over one code's shown series or screens a data
 * root's market with it. RunFormula parses the options and compiles the text, then hands the
 * compiled formula to PrintLines or PrintHits. Each of these builds its whole CSV in memory and
 * writes it with a single Print call. Usage and compile problems surface as TCliError for the
 * caller to report.
 */
#include "Formula.h"

#include "CliCommon.h"
#include "Series.h"
#include "formula/Formula.h"
#include "market/TypeDefs.h"
#include "platform/AppDir.h"
#include "platform/WorkerPool.h"
#include "screening/FormulaScreen.h"
#include "screening/ScreenMarket.h"

#include <cstdio>
#include <filesystem>

namespace sorvik::cli {
namespace {

constexpr const char* kUsage =
    "usage: sorvik-cli formula --expr TEXT|--file F --code C [--period P] [--adjust A] [--root DIR]\n"
    "       sorvik-cli formula --screen --expr TEXT|--file F [--date YYYYMMDD] [--root DIR]\n"
    "Runs a formula over the shown series of code C below DIR/data (default: the client's data root) and\n"
    "prints CSV: date, then one column per output line named as the formula names it, one row per bar,\n"
    "oldest first; warm-up cells are empty. --period and --adjust (with --adjust-date) are those of series.\n"
    "With --screen, prints code,name of every A share whose last output line is non-zero on the bar of\n"
    "--date (default: each stock's last bar), in code-table order; that line must be a condition.\n"
    "A formula error names its line and column.\n";

std::string FormulaText(const TArgs& a) {
    // Exactly one source is allowed: expr == file catches both the case where neither option is
    // given and the case where both are.
    const bool expr = a.Values.count("expr") > 0, file = a.Values.count("file") > 0;
    if (expr == file) throw TCliError("formula needs either --expr or --file");
    if (expr) return a.Value("expr");
    // TFormula::kMaxText is passed as the read limit for the file.
    const std::vector<uint8_t> bytes = ReadWholeFile(a.Value("file"), TFormula::kMaxText);
    std::string text(bytes.begin(), bytes.end());
    // Editors on other systems start UTF-8 files with a byte-order mark; it is no part of the text.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return text;
}

TFormula CompiledOf(const std::string& text) {
    TFormula formula;
    TFormulaError error;
    // Compile signals failure through its return value and fills error with a position, so the
    // message can point the user at the exact line and column.
    if (!TFormula::Compile(text, formula, error))
        throw TCliError("formula error at line " + std::to_string(error.Line) + ", column " +
                        std::to_string(error.Column) + ": " + error.Message);
    return formula;
}

std::string RootOf(const TArgs& a) {
    // The root defaults to AppDir(). A trailing '/' is added so paths can be joined by plain
    // concatenation, e.g. "/x" becomes "/x/" and then "/x/data/sys/codetabl.dat".
    std::string root = a.Value("root", AppDir());
    if (!std::filesystem::is_directory(root)) throw TCliError("not a folder: " + root);
    if (root.back() != '/') root += '/';
    return root;
}

int32_t DateOf(const std::string& text) {
    const int32_t date = IntOfText(text, 0);
    // Only the shape is checked: eight characters, not before 19000101, month 1..12 and day 1..31.
    // For example, 20240615 gives day 15 and month 6. With 0 as IntOfText's default, a result of 0
    // fails the lower bound.
    if (text.size() != 8 || date < 19000101 || date % 100 < 1 || date % 100 > 31 || date / 100 % 100 < 1 ||
        date / 100 % 100 > 12)
        throw TCliError("not a date (YYYYMMDD): " + text);
    return date;
}

// Raw bytes go to stdout, and main checks the stream for write errors after the command returns.
void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int PrintLines(const TArgs& a, const TFormula& formula) {
    // A line export needs a code, and --date belongs to screening only, so it is refused here
    // rather than silently ignored.
    if (!a.Values.count("code")) throw TCliError("formula needs --code (or --screen)");
    if (a.Values.count("date")) throw TCliError("--date goes with --screen");
    // RootSeries reads --period, --adjust and --adjust-date from a.
    const THistoryData series = RootSeries(RootOf(a), CodeOfText(a.Value("code")), a);
    // The bars hold the count plus raw pointers into the arrays of series, so series must outlive
    // the Run call.
    const TFormulaBars bars{series.Count(),     series.Open.data(),  series.High.data(),  series.Low.data(),
                            series.Close.data(), series.Volume.data(), series.Amount.data()};
    std::vector<TFormulaLine> lines;
    TFormulaWork work;
    // nullptr is passed as the second argument, and work is handed in for Run to use. Run fills
    // lines, which are read below one cell per row.
    formula.Run(bars, nullptr, lines, work);
    std::string out = "date";
    for (const TFormulaOutput& output : formula.Outputs()) out += ',' + CsvField(output.Name);
    out += '\n';
    for (std::size_t i = 0; i < series.Count(); ++i) {
        out += std::to_string(series.Dates[i]);
        for (const TFormulaLine& line : lines) {
            out += ',';
            // A cell is written only from line.Begin up to the line's length, so warm-up rows and
            // rows past the end stay empty. For example, Begin 4 leaves rows 0..3 blank.
            if (i >= line.Begin && i < line.Values.size()) out += FormatNumber(line.Values[i]);
        }
        out += '\n';
    }
    Print(out);
    return 0;
}

int PrintHits(const TArgs& a, const TFormula& formula) {
    // A screen runs over every stock, so the per-code series options are refused.
    for (const char* option : {"code", "period", "adjust", "adjust-date"})
        if (a.Values.count(option)) throw TCliError(std::string("--screen takes no --") + option);
    // Without --date, 0 is handed to Run as the date.
    const int32_t date = a.Values.count("date") ? DateOf(a.Value("date")) : 0;
    const std::string root = RootOf(a);
    // Checked before the market is loaded, so a wrong root gives a plain message.
    if (!std::filesystem::exists(root + "data/sys/codetabl.dat"))
        throw TCliError("no code table below " + root + ": data/sys/codetabl.dat");
    // Hits come from the last output line, so that line must be a condition. This is checked
    // before the market load.
    if (!TFormulaScreen::EndsInCondition(formula))
        throw TCliError("the formula's last output line is not a condition");
    const TScreenMarket market = TScreenMarket::FromRoot(root);
    // The screen uses the shared worker pool, and each hit's Row indexes market.Stocks.
    const TScreenResult result = TFormulaScreen(market, TWorkerPool::Shared()).Run(formula, date);
    std::string out = "code,name\n";
    for (const TScreenHit& hit : result.Hits) {
        // Row indexes market.Stocks, so market must stay alive until printing ends.
        const TScreenStock& stock = market.Stocks[static_cast<std::size_t>(hit.Row)];
        out += DisplayCode(stock.Code) + ',' + CsvField(stock.Name) + '\n';
    }
    Print(out);
    return 0;
}

} // namespace

int RunFormula(const std::vector<std::string>& args) {
    // Value options come first, then the single flag --screen.
    const TArgs a = ParseArgs(args, {"expr", "file", "code", "period", "adjust", "adjust-date", "date", "root"},
                              {"screen"});
    if (a.Help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!a.Positional.empty()) throw TCliError("formula takes no positional argument: " + a.Positional.front());
    // The formula is compiled before PrintLines or PrintHits checks its options, so a syntax error
    // is reported even when other options are also wrong.
    const TFormula formula = CompiledOf(FormulaText(a));
    return a.Has("screen") ? PrintHits(a, formula) : PrintLines(a, formula);
}

} // namespace sorvik::cli
