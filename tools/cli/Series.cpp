/*
 * Implements the series and indicator commands, plus the RootSeries helper that the formula
 * command uses. Each path fills a TSeriesRequest, either from command options or from a data root.
 * Prepare then reads and checks the history file, attaches the matching quan.dat events and the
 * adjustment to a TBaseKLine, and sets the series last. The K-line's Shown series is what gets
 * printed or returned. indicator also copies the parameter file into a temporary folder, loads
 * parameters from there under a fatal handler that throws, sets the indicator before Prepare, and
 * prints its lines headed by labels from the parameters.
 */
#include "Series.h"

#include "CliCommon.h"
#include "analysis/KLine.h"
#include "analysis/TechEngine.h"
#include "analysis/TechParam.h"
#include "comm/FatalError.h"
#include "datacenter/HistoryDataCenter.h"
#include "platform/AppDir.h"
#include "platform/FileUtil.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace sorvik::cli {
namespace {

// Read limits: 256 MiB for a history file and 4 MiB for a parameter file.
constexpr std::size_t kMaxHistoryBytes = 256u << 20;
constexpr std::size_t kMaxParamBytes = 4u << 20;
// The adjustment date handed to the K-line for --adjust up.
constexpr int32_t kAllEventsFrom = 19910101;
// Day files are dated YYYYMMDD, five-minute files MMDDHHMM: no five-minute stamp reaches this.
constexpr uint32_t kFirstDayDate = 19000101;

constexpr const char* kSeriesOptions =
    "  --index                FILE holds index records (28 bytes each)\n"
    "  --quan QUANFILE        ex-rights events from quan.dat (needs --code)\n"
    "  --code CODE            six-digit code as quan.dat writes it\n"
    "  --period P             day|week|month|5|15|30|60 (default day; 5..60 need a five-minute file)\n"
    "  --adjust A             none|up|down (default none)\n"
    "  --adjust-date YYYYMMDD last event date of --adjust down (default: the last bar's date)\n"
    "  --format F             csv|json (default csv)\n";

// Value options shared by series and indicator. params is accepted by the parser for both, but
// series refuses it.
const std::set<std::string> kValueOptions = {"quan",        "code",   "period", "adjust",
                                             "adjust-date", "format", "params"};

// Everything Prepare needs to load one history file into a K-line, filled from options by
// RequestOf or from a data root by RootSeries.
struct TSeriesRequest {
    std::string File;
    bool Index = false;
    int32_t Code = 0; // internal; 0 when not given
    std::string QuanFile;
    uint8_t Period = TBaseKLine::kDay;
    // Holds none, up or down once ReadShownOptions has checked it.
    std::string Adjust = "none";
    // 0 when --adjust-date is absent, in which case Prepare uses the last bar's date for --adjust
    // down.
    int32_t AdjustDate = 0;
    bool Json = false;
};

uint8_t PeriodOf(const std::string& text) {
    // Maps the --period text to the K-line's period kind. Any other text is an error.
    static const std::pair<const char*, uint8_t> kPeriods[] = {
        {"day", TBaseKLine::kDay},           {"week", TBaseKLine::kWeek},
        {"month", TBaseKLine::kMonth},       {"5", TBaseKLine::kFiveMinutes},
        {"15", TBaseKLine::kFifteenMinutes}, {"30", TBaseKLine::kThirtyMinutes},
        {"60", TBaseKLine::kSixtyMinutes},
    };
    for (const auto& [name, kind] : kPeriods)
        if (text == name) return kind;
    throw TCliError("unknown period: " + text);
}

int32_t DateOf(const std::string& text) {
    // This is the same shape check as in the other commands: eight characters, not before
    // 19000101, month 1..12 and day 1..31.
    const int32_t date = IntOfText(text, 0);
    if (text.size() != 8 || date < 19000101 || date % 100 < 1 || date % 100 > 31 || date / 100 % 100 < 1 ||
        date / 100 % 100 > 12)
        throw TCliError("not a date (YYYYMMDD): " + text);
    return date;
}

// --period, --adjust and --adjust-date.
void ReadShownOptions(const TArgs& a, TSeriesRequest& r) {
    r.Period = PeriodOf(a.Value("period", "day"));
    r.Adjust = a.Value("adjust", "none");
    if (r.Adjust != "none" && r.Adjust != "up" && r.Adjust != "down")
        throw TCliError("unknown adjustment: " + r.Adjust);
    // The date is checked only when given. If it is absent, AdjustDate stays 0.
    if (a.Values.count("adjust-date")) r.AdjustDate = DateOf(a.Value("adjust-date"));
}

// fileAt is the positional index of the history file: 0 for series, and 1 for indicator, where
// NAME comes first.
TSeriesRequest RequestOf(const TArgs& a, std::size_t fileAt) {
    TSeriesRequest r;
    r.File = a.Positional[fileAt];
    r.Index = a.Has("index");
    if (a.Values.count("code")) r.Code = CodeOfText(a.Value("code"));
    r.QuanFile = a.Value("quan");
    // Prepare picks quan.dat entries by code, so --quan without --code is refused.
    if (!r.QuanFile.empty() && r.Code == 0) throw TCliError("--quan needs --code");
    ReadShownOptions(a, r);
    const std::string format = a.Value("format", "csv");
    if (format != "csv" && format != "json") throw TCliError("unknown format: " + format);
    r.Json = format == "json";
    return r;
}

// Loads the file, the events and the adjustment into the K-line and recomputes it.
void Prepare(const TSeriesRequest& r, TBaseKLine& kline) {
    const std::vector<uint8_t> bytes = ReadWholeFile(r.File, kMaxHistoryBytes);
    // The file must hold a whole number of fixed-size records. With the 28-byte index records the
    // option text names, 280 bytes is ten records and 281 bytes is refused.
    const std::size_t recordSize = r.Index ? sizeof(THisIndexRecord) : sizeof(THisStockRecord);
    if (bytes.size() % recordSize != 0)
        throw TCliError("not a " + std::string(r.Index ? "index" : "stock") +
                        " history file: " + std::to_string(bytes.size()) + " bytes is not a multiple of " +
                        std::to_string(recordSize));
    THistoryData series;
    // Three-decimal decoding is used only when a code is known and HistoryHasThreeDecimals accepts
    // it.
    THistoryDataCenter::DecodeRecords(bytes, r.Index, r.Code != 0 && HistoryHasThreeDecimals(r.Code), series);
    // Period kinds from kFiveMinutes upward are the minute periods.
    const bool minuteSeries = r.Period >= TBaseKLine::kFiveMinutes;
    // Every stamp must suit the period. Day dates are at least kFirstDayDate, while MMDDHHMM
    // stamps stay below it. So a single stamp such as 06151030 in a file read with --period day
    // rejects the whole file.
    for (uint32_t date : series.Dates)
        if ((date >= kFirstDayDate) == minuteSeries)
            throw TCliError(minuteSeries
                                ? "period " +
                                      std::string(r.Period == TBaseKLine::kFiveMinutes ? "5" : "15/30/60") +
                                      " needs a five-minute file"
                                : "not a day file (five-minute stamps found)");

    if (!r.QuanFile.empty()) {
        if (!std::filesystem::exists(r.QuanFile)) throw TCliError("file not found: " + r.QuanFile);
        // Each quan.dat entry whose code key maps to r.Code is passed to SetEvents.
        for (const TDiskQuanData& entry : THistoryDataCenter::LoadQuan(r.QuanFile))
            if (QuanCodeOfKey(IntOfText(entry.Code, 0)) == r.Code) kline.SetEvents(entry.Items);
    }
    kline.Code = r.Code;
    kline.PeriodKind = r.Period;
    // up sets mode 0 with AdjustDate kAllEventsFrom. down sets mode 1, anchored at --adjust-date
    // or else the last bar's date, which is 0 for an empty file. none leaves the K-line's
    // adjustment fields as constructed.
    if (r.Adjust == "up") {
        kline.AdjustMode = 0;
        kline.AdjustDate = kAllEventsFrom;
    } else if (r.Adjust == "down") {
        kline.AdjustMode = 1;
        kline.AdjustDate =
            r.AdjustDate ? r.AdjustDate : (series.Count() ? static_cast<int32_t>(series.Dates.back()) : 0);
    }
    // The series is set last, after code, period, events and adjustment are in place.
    kline.SetSeries(series);
}

} // namespace

int32_t CodeOfText(const std::string& text) {
    // Needs six characters and a positive value, which QuanCodeOfKey then maps to the internal
    // code. For example, 600000 passes, while 000000 (value 0) and 12345 (five characters) fail.
    const int32_t key = IntOfText(text, 0);
    if (text.size() != 6 || key <= 0) throw TCliError("not a six-digit code: " + text);
    return QuanCodeOfKey(key);
}

THistoryData RootSeries(const std::string& root, int32_t code, const TArgs& a) {
    TSeriesRequest r;
    r.Code = code;
    ReadShownOptions(a, r);
    // Whether the code is an index decides the record size Prepare expects.
    r.Index = IsIndexCode(code);
    const THistoryDataCenter files(root);
    // Minute periods read the code's five-minute file, and every other period reads its day file.
    r.File = r.Period >= TBaseKLine::kFiveMinutes ? files.MinuteFile(code) : files.DayFile(code);
    if (!std::filesystem::exists(r.File)) throw TCliError("no history of " + DisplayCode(code) + ": " + r.File);
    const std::string quan = root + "data/sys/quan.dat";
    // quan.dat is optional; without it the series carries no events.
    if (std::filesystem::exists(quan)) r.QuanFile = quan;
    // Default parameters are enough here, because only the bars are returned.
    const TTechParam params{TTechParamSet{}};
    TBaseKLine kline(params);
    Prepare(r, kline);
    // Only the Shown series leaves this function; the local K-line ends here.
    return kline.Shown;
}

namespace {

// A private copy of the parameter file: the store writes its user file beside the file it reads, and
// that must never land next to the user's own file.
class TParamDir {
public:
    // First checks that the bytes parse as a parameter set, then creates a fresh folder under the
    // system temp path with mkdtemp and writes the same bytes there as techparam.xml.
    explicit TParamDir(const std::string& paramFile) {
        const std::vector<uint8_t> bytes = ReadWholeFile(paramFile, kMaxParamBytes);
        TTechParamSet set;
        if (!ReadTechParamSet(bytes, set)) throw TCliError("not a parameter file: " + paramFile);
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvik-cli-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw TCliError("cannot create a temporary folder");
        dir_ = pattern + "/";
        if (!WriteFileAtomic(dir_ + "techparam.xml", bytes)) throw TCliError("cannot write " + dir_);
    }
    // Removes the folder and its contents. Errors go into ec, so the destructor never throws.
    ~TParamDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Copying is not allowed, because two owners would both remove the same folder.
    TParamDir(const TParamDir&) = delete;
    TParamDir& operator=(const TParamDir&) = delete;
    const std::string& Dir() const { return dir_; }

private:
    std::string dir_;
};

// The store reports a broken file through the fatal handler; here that is an ordinary failure.
std::unique_ptr<TTechParam> LoadParams(const std::string& dir) {
    // Installs a handler that throws TCliError. The previous handler is put back on both the
    // throwing path and the normal path.
    auto previous = TFatalError::SetHandler([](const std::string& message) { throw TCliError(message); });
    std::unique_ptr<TTechParam> params;
    try {
        params = std::make_unique<TTechParam>(dir);
    } catch (...) {
        TFatalError::SetHandler(previous);
        throw;
    }
    TFatalError::SetHandler(previous);
    return params;
}

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

constexpr const char* kColumns[] = {"date", "open", "high", "low", "close", "volume", "amount"};

void PrintSeries(const TBaseKLine& kline, bool json) {
    const THistoryData& s = kline.Shown;
    // JSON output is one object per bar, with capitalised keys.
    if (json) {
        TJson bars = TJson::array();
        for (std::size_t i = 0; i < s.Count(); ++i)
            bars.push_back({{"Date", s.Dates[i]},
                            {"Open", JsonNumber(s.Open[i])},
                            {"High", JsonNumber(s.High[i])},
                            {"Low", JsonNumber(s.Low[i])},
                            {"Close", JsonNumber(s.Close[i])},
                            {"Volume", JsonNumber(s.Volume[i])},
                            {"Amount", JsonNumber(s.Amount[i])}});
        Print(JsonText(bars));
        return;
    }
    // The CSV header names the date and then the six value columns, in the order the loop below
    // writes them.
    std::string out = "date,open,high,low,close,volume,amount\n";
    for (std::size_t i = 0; i < s.Count(); ++i) {
        out += std::to_string(s.Dates[i]);
        // The six value columns follow the date, in header order.
        for (const PFloatArray* column : {&s.Open, &s.High, &s.Low, &s.Close, &s.Volume, &s.Amount}) {
            out += ',';
            out += FormatNumber((*column)[i]);
        }
        out += '\n';
    }
    Print(out);
}

// Labels come from the record's LabelSet by position. A missing or empty label k becomes
// line(k+1), so a third line without text is headed line3.
std::vector<std::string> LabelsOf(const TTechParam& params, const std::string& name, std::size_t lines) {
    const TTechParamData record = params.GetParam(name);
    std::vector<std::string> labels;
    for (std::size_t k = 0; k < lines; ++k)
        labels.push_back(k < record.LabelSet.size() && !record.LabelSet[k].Text.empty()
                             ? record.LabelSet[k].Text
                             : "line" + std::to_string(k + 1));
    return labels;
}

void PrintLines(const TBaseKLine& kline, const TTechValue& lines, const std::vector<std::string>& labels,
                bool json) {
    // Rows follow the shown dates, and each indicator line adds one cell per row.
    const PLongwordArray& dates = kline.Shown.Dates;
    if (json) {
        TJson lineList = TJson::array();
        for (std::size_t k = 0; k < lines.size(); ++k) {
            TJson values = TJson::array();
            for (float v : lines[k]) values.push_back(JsonNumber(v));
            lineList.push_back({{"Label", labels[k]}, {"Values", std::move(values)}});
        }
        // The JSON holds the dates once, followed by each line's label and values.
        Print(JsonText(TJson{{"Dates", dates}, {"Lines", std::move(lineList)}}));
        return;
    }
    std::string out = "date";
    for (const std::string& label : labels) out += ',' + label;
    out += '\n';
    for (std::size_t i = 0; i < dates.size(); ++i) {
        out += std::to_string(dates[i]);
        for (const PFloatArray& line : lines) {
            out += ',';
            // A line shorter than the dates leaves its trailing cells empty.
            if (i < line.size()) out += FormatNumber(line[i]);
        }
        out += '\n';
    }
    Print(out);
}

} // namespace

int RunSeries(const std::vector<std::string>& args) {
    const TArgs a = ParseArgs(args, kValueOptions, {"index"});
    if (a.Help) {
        std::printf("usage: sorvik-cli series FILE [options]\n"
                    "Prints the shown K-line series of a day or five-minute file, oldest bar first:\n"
                    "CSV columns date,open,high,low,close,volume,amount.\n%s",
                    kSeriesOptions);
        return 0;
    }
    // series takes exactly one FILE. --params is parsed for indicator's sake but refused here.
    if (a.Positional.size() != 1 || a.Values.count("params"))
        throw TCliError("usage: sorvik-cli series FILE [options]");
    const TSeriesRequest request = RequestOf(a, 0);
    // The bars alone need no parameter file: no averages or indicator lines are printed.
    const TTechParam params{TTechParamSet{}};
    TBaseKLine kline(params);
    Prepare(request, kline);
    PrintSeries(kline, request.Json);
    return 0;
}

int RunIndicator(const std::vector<std::string>& args) {
    const TArgs a = ParseArgs(args, kValueOptions, {"index"});
    if (a.Help) {
        std::printf("usage: sorvik-cli indicator NAME FILE [--params XMLFILE] [options]\n"
                    "Prints the lines of indicator NAME over the shown series: CSV column date, then one\n"
                    "column per line headed by its label (lineK without one). Warm-up positions are 0.\n"
                    "  --params XMLFILE       parameter file (default: the shipped techparam.xml)\n%s",
                    kSeriesOptions);
        return 0;
    }
    // Two positionals are expected: NAME, then FILE.
    if (a.Positional.size() != 2) throw TCliError("usage: sorvik-cli indicator NAME FILE [options]");
    const std::string name = a.Positional[0];
    if (!IsTechName(name)) throw TCliError("unknown indicator: " + name);
    const TSeriesRequest request = RequestOf(a, 1);
    // The parameter file, by default the shipped one, is copied into a temporary folder that dir
    // removes when the function returns, after printing.
    TParamDir dir(a.Value("params", AppPath("data/sys/techparam.xml")));
    const std::unique_ptr<TTechParam> params = LoadParams(dir.Dir());
    TBaseKLine kline(*params);
    // The indicator is set before Prepare, so it is already in place when Prepare sets the series.
    kline.SetIndicator(name);
    Prepare(request, kline);
    // When the K-line has no lines, only the date column is printed.
    static const TTechValue kNoLines;
    const TTechValue& lines = kline.IndicatorLines() ? *kline.IndicatorLines() : kNoLines;
    PrintLines(kline, lines, LabelsOf(*params, name, lines.size()), request.Json);
    return 0;
}

} // namespace sorvik::cli
