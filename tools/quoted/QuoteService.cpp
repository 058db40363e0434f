/*
 * Answers the GET requests of the quote service and routes each path to its producer. Those
 * producers are the account check, the server list, report files, portal pages, the data tree
 * under /webdata3/ and the history service. Payloads are built from the market, mostly at the
 * frame the session clock currently points to, and are packed into zip archives. All archives
 * carry one timestamp derived from the trade date. The code table is zipped once at construction.
 * The daily files and the closing file are built once, on first demand, under call_once. Every
 * other file is rebuilt per request.
 */
#include "QuoteService.h"

#include "Bulk.h"
#include "Calendar.h"
#include "Payloads.h"
#include "Portal.h"
#include "ZipWriter.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace sorvik::quoted {
namespace {

constexpr std::string_view kDataRoot = "/webdata3/";

// Consumes the prefix only when it matches and otherwise leaves s untouched, so several patterns
// can be tried on one view.
bool TakePrefix(std::string_view& s, std::string_view prefix) {
    if (!s.starts_with(prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
}

bool TakeSuffix(std::string_view& s, std::string_view suffix) {
    if (!s.ends_with(suffix)) return false;
    s.remove_suffix(suffix.size());
    return true;
}

// A non-negative decimal number without sign or blanks.
bool Number(std::string_view s, int& out) {
    // At most nine characters keep any accepted value within int. The whole string must parse, so
    // trailing letters or blanks fail.
    if (s.empty() || s.size() > 9) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool SixDigits(std::string_view s) {
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Reply NotFound() {
    return {404, "not found", "text/plain"};
}

std::string QueryValue(const std::multimap<std::string, std::string>& query, const char* key) {
    const auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
}

} // namespace

// Seconds since midnight at the scaled speed, capped at 86399. For example, a start of 34200 at
// speed 10 after 60 real seconds gives 34800.
int SessionClock::Now() const {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    return static_cast<int>(std::min(86399.0, startSecond_ + elapsed * speed_));
}

QuoteService::QuoteService(const Market& market, const SessionClock& clock, AccountHost& accounts, int port,
                           std::string reportPassword)
    : market_(market), clock_(clock), accounts_(accounts), port_(port),
      zipTime_(static_cast<std::time_t>(DayNumber(market.TradeDate()) * 86400 + 8 * 3600)),
      reports_(market, std::move(reportPassword), zipTime_) {
    codeTableZip_ = Zip("codetabl.dat", CodeTableFile(market)).body;
}

// Runs only through dailyOnce_ in Data, so these members are filled exactly once before any
// request reads them.
void QuoteService::BuildDailyFiles() {
    quanZip_ = Zip("quan.dat", QuanFile(market_)).body;
    fundZip_ = Zip("jjjb.txt", FundListText(market_)).body;
    newsRtf_ = NewsRtf(market_);
}

Reply QuoteService::Zip(std::string entry, const std::string& data) const {
    Reply r;
    r.body = MakeZip({{std::move(entry), data}}, zipTime_);
    r.contentType = "application/zip";
    // An empty archive means MakeZip failed, and it becomes a 500 rather than an empty zip.
    if (r.body.empty()) return {500, "zip failed", "text/plain"};
    return r;
}

Reply QuoteService::Get(std::string_view path, const std::multimap<std::string, std::string>& query) {
    // The account check passes the U, P and L values with the current time, and replies with the
    // numeric result as text.
    if (path == "/soft/QMVPlus.asp") {
        const int result = accounts_.Handle(QueryValue(query, "U"), QueryValue(query, "P"),
                                            QueryValue(query, "L"), AccountHost::Clock::now());
        return {200, std::to_string(result), "text/plain"};
    }
    if (path == "/softinfo/servers.txt") return {200, ServerListText(port_), "text/plain"};
    // Report paths are checked before the portal, and the portal before the data root. Each test
    // sees only paths not claimed by an earlier one.
    if (ReportHost::IsReportPath(path)) {
        std::optional<std::string> file = reports_.File(path);
        if (!file) return NotFound();
        return {200, std::move(*file), path.ends_with(".txt") ? "text/plain" : "application/zip"};
    }
    if (IsPortalPath(path)) {
        PortalPage page = PortalPageFor(market_, *CurrentFrame(), path, query);
        return {page.status, std::move(page.html), "text/html; charset=utf-8"};
    }
    if (TakePrefix(path, kDataRoot)) return Data(path);
    if (TakePrefix(path, "/hisdata/downhisdata.dll/")) return HistoryService(path, query);
    return NotFound();
}

Reply QuoteService::HistoryService(std::string_view service,
                                   const std::multimap<std::string, std::string>& query) {
    // DelTree is acknowledged without doing anything.
    if (service == "DelTree") return {200, "ok", "text/plain"};
    const bool index = service == "indexData";
    if (!index && service != "stockData") return NotFound();
    const std::string code = QueryValue(query, "strCode");
    const std::string seed = QueryValue(query, "RandomSeed");
    int start = 0, end = 0;
    // The seed names the file in the archive: only letters and digits make a plain file name.
    const bool seedOk = !seed.empty() && seed.size() <= 32 &&
                        std::all_of(seed.begin(), seed.end(),
                                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    if (!SixDigits(code) || !seedOk || !Number(QueryValue(query, "StartDate"), start) ||
        !Number(QueryValue(query, "EndDate"), end))
        return {200, "error: bad request", "text/plain"};
    // indexData looks the code up among indices and stockData among stocks. The same code can
    // therefore name either, depending on the service.
    const int row = index ? -1 : market_.StockRow(code);
    const int indexRow = index ? market_.IndexRow(code) : -1;
    if (row < 0 && indexRow < 0) return {200, "error: unknown code " + code, "text/plain"};
    std::vector<DayBar> bars;
    if (index)
        market_.IndexDays(indexRow, bars);
    else
        market_.StockDays(row, bars);
    // The start and end numbers are passed unchanged to HistoryRange. An empty result is reported
    // as no data in range.
    std::string data = HistoryRange(bars, index, start, end);
    if (data.empty()) return {200, "error: no data in range", "text/plain"};
    return Zip(seed + ".day1", data);
}

Reply QuoteService::AllMinutes(bool indices) const {
    const auto frame = CurrentFrame();
    std::vector<std::string> files;
    std::vector<std::string> names;
    if (indices) {
        // One entry per index row or per stock row, each named by its display code plus ".min",
        // all from a single frame.
        for (int i = 0; i < kIndexCount; ++i) {
            files.push_back(IndexMinutes(market_, *frame, i));
            names.push_back(market_.Indices()[i].display + ".min");
        }
    } else {
        for (std::size_t row = 0; row < market_.Stocks().size(); ++row) {
            files.push_back(StockMinutes(market_, *frame, static_cast<int>(row)));
            names.push_back(market_.Stocks()[row].display + ".min");
        }
    }
    std::vector<ZipEntry> entries;
    entries.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) entries.push_back({names[i], files[i]});
    Reply r{200, MakeZip(entries, zipTime_), "application/zip"};
    if (r.body.empty()) return {500, "zip failed", "text/plain"};
    return r;
}

Reply QuoteService::Data(std::string_view rest) {
    if (TakePrefix(rest, "sys/")) {
        // The code table is checked before call_once, so fetching it never triggers building the
        // daily files.
        if (rest == "codetabl.zip") return {200, codeTableZip_, "application/zip"};
        std::call_once(dailyOnce_, [this] { BuildDailyFiles(); });
        if (rest == "quan.zip") return {200, quanZip_, "application/zip"};
        if (rest == "jjjb.zip") return {200, fundZip_, "application/zip"};
        int edition = 0;
        // Any positive edition number serves the same news text, renamed after the requested
        // edition.
        if (TakePrefix(rest, "hotinfo") && TakeSuffix(rest, ".zip") && Number(rest, edition) && edition > 0)
            return Zip("hotinfo" + std::to_string(edition) + ".rtf", newsRtf_);
        return NotFound();
    }
    if (TakePrefix(rest, "his/")) return History(rest);
    if (rest == "now/todayclose.zip") {
        // The closing file is built once, from the frame at kCloseSecond, and the same bytes are
        // served all day.
        std::call_once(closeOnce_, [this] {
            // The day's closing figures, whatever the session clock shows.
            closeZip_ = Zip("todayclose.dat", TodayCloseFile(market_, *market_.FrameAt(kCloseSecond))).body;
        });
        return {200, closeZip_, "application/zip"};
    }
    if (rest == "min/allStockMinFile.zip") return AllMinutes(false);
    if (rest == "min/allIndexMinFile.zip") return AllMinutes(true);
    // The finance archives are asked for below a doubled slash.
    while (rest.starts_with('/')) rest.remove_prefix(1);
    if (TakePrefix(rest, "info/finance/")) {
        // Expects the six-digit code directly before "SFSJ.zip". A stock with no finance tables is
        // a 404, not an empty archive.
        if (!TakeSuffix(rest, "SFSJ.zip") || !SixDigits(rest)) return NotFound();
        const int row = market_.StockRow(rest);
        if (row < 0) return NotFound();
        const std::vector<FinanceFile> tables = FinanceFiles(market_, row);
        if (tables.empty()) return NotFound();
        std::vector<ZipEntry> entries;
        for (const FinanceFile& t : tables) entries.push_back({t.name, t.bytes});
        Reply r{200, MakeZip(entries, zipTime_), "application/zip"};
        if (r.body.empty()) return {500, "zip failed", "text/plain"};
        return r;
    }
    if (TakePrefix(rest, "info/")) {
        if (!TakeSuffix(rest, ".zip")) return NotFound();
        // The name before ".zip" goes to StockRow without the six-digit check used elsewhere.
        const int row = market_.StockRow(rest);
        if (row < 0) return NotFound();
        return Zip(std::string(rest) + ".txt", CompanyInfoText(market_, row));
    }
    if (TakePrefix(rest, "grid/")) {
        const auto frame = CurrentFrame();
        if (rest == "grd_idx.zip") return Zip("grd_idx.dat", GridIndexFile(market_, *frame));
        if (rest == "sortdata.zip") return Zip("sortdata.dat", RankingFile(market_, *frame));
        int page = 0;
        std::string_view name = rest;
        if (TakePrefix(name, "grddata") && TakeSuffix(name, ".zip") && Number(name, page)) {
            std::string data = GridPageFile(market_, *frame, page);
            // An empty page means the number is past the last page of the code table, so it
            // becomes a 404.
            if (data.empty()) return NotFound();
            return Zip("grddata" + std::to_string(page) + ".dat", data);
        }
        return NotFound();
    }
    std::string_view code = rest;
    enum { kNow, kMin, kDeal } what;
    // A failed suffix still leaves its prefix consumed, so `code` is reset to `rest` before each
    // further pattern.
    if (TakePrefix(code, "now/") && TakeSuffix(code, ".dat"))
        what = kNow;
    else if (code = rest; TakePrefix(code, "min/") && TakeSuffix(code, ".min"))
        what = kMin;
    else if (code = rest; TakePrefix(code, "deal/") && TakeSuffix(code, ".dat"))
        what = kDeal;
    else
        return NotFound();
    if (!SixDigits(code)) return NotFound();
    const int row = market_.StockRow(code);
    // A stock row wins when a code matches both tables. Deal lists exist only for stocks, so an
    // index code there is a 404.
    const int indexRow = row < 0 ? market_.IndexRow(code) : -1;
    if (row < 0 && (indexRow < 0 || what == kDeal)) return NotFound();
    const auto frame = CurrentFrame();
    switch (what) {
    case kNow:
        return {200,
                row >= 0 ? StockSnapshot(market_, *frame, row) : IndexSnapshot(market_, *frame, indexRow)};
    case kMin:
        return {200, row >= 0 ? StockMinutes(market_, *frame, row) : IndexMinutes(market_, *frame, indexRow)};
    case kDeal:
        return {200, DealList(market_, *frame, row)};
    }
    return NotFound();
}

Reply QuoteService::History(std::string_view rest) {
    // The accepted names are "min/<code>.zip" for five-minute data, "<code>_20.day" for the last
    // 20 days unzipped, "<code>.zip" for the recent years, and "<code>_<four-digit year>.zip" for
    // one year.
    const bool fiveMinutes = TakePrefix(rest, "min/");
    DayChunk chunk = DayChunk::Recent;
    int year = 0;
    std::string_view code = rest;
    bool zipped = true;
    if (fiveMinutes) {
        if (!TakeSuffix(code, ".zip")) return NotFound();
    } else if (TakeSuffix(code, "_20.day")) {
        chunk = DayChunk::Last20;
        zipped = false;
    } else if (TakeSuffix(code, ".zip")) {
        if (const std::size_t us = code.find('_'); us != std::string_view::npos) {
            // The year part must be exactly four characters that parse as a number. Anything else
            // after the underscore is a 404.
            if (code.size() - us - 1 != 4 || !Number(code.substr(us + 1), year)) return NotFound();
            chunk = DayChunk::Year;
            code = code.substr(0, us);
        }
    } else {
        return NotFound();
    }
    if (!SixDigits(code)) return NotFound();
    const int row = market_.StockRow(code);
    const int indexRow = row < 0 ? market_.IndexRow(code) : -1;
    if (row < 0 && indexRow < 0) return NotFound();
    const bool index = row < 0;
    std::vector<DayBar> bars;
    const std::string c(code);
    if (fiveMinutes) {
        if (index)
            market_.IndexFiveMinutes(indexRow, bars);
        else
            market_.StockFiveMinutes(row, bars);
        return Zip(c + ".dat", FiveMinuteFile(bars, index));
    }
    if (index)
        market_.IndexDays(indexRow, bars);
    else
        market_.StockDays(row, bars);
    std::string data = DayFile(bars, index, chunk, year, market_.TradeDate());
    // A chunk with no day in it, such as a year before the history begins, is a 404.
    if (data.empty()) return NotFound();
    if (!zipped) return {200, std::move(data)};
    // The entry inside the archive keeps the year in its name only for year chunks. Recent chunks
    // are named "<code>.day".
    return Zip(chunk == DayChunk::Year ? c + "_" + std::to_string(year) + ".day" : c + ".day", data);
}

} // namespace sorvik::quoted
