/*
 * Runs the data center against one quote server for a single request and prints the resulting
 * stock or index data as JSON. RunFetch validates the request, server address and code, then loads
 * the configuration with fatal errors redirected into TCliError and points it at the given server
 * for this run only. Next it builds a TDataCenter, replaces a stale code table with the server's,
 * and checks that the code exists. TAnswer hooks the center's arrival and error callbacks before
 * the center goes online, so the main thread can wait on a condition variable that the worker
 * signals. Once the answer has arrived, the JSON is built from what the center holds, not from the
 * raw payload.
 */
#include "Fetch.h"

#include "CliCommon.h"
#include "Decode.h"
#include "comm/Config.h"
#include "comm/FatalError.h"
#include "comm/HttpComm.h"
#include "datacenter/DataCenter.h"
#include "market/TimeUtils.h"
#include "platform/AppDir.h"
#include "platform/FileUtil.h"
#include "platform/GbkText.h"
#include "platform/ZipReader.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>

namespace sorvik::cli {
namespace {

using namespace std::chrono_literals;

// The one timeout, used both for the code table download and for the answer.
constexpr auto kWait = 10s;
// 4 << 20 bytes (4 MiB) is the cap on a company information file.
constexpr std::size_t kMaxInfoBytes = 4u << 20;

constexpr const char* kUsageLine = "usage: sorvik-cli fetch --server HOST[:PORT] now|min|deals|his|info CODE";

constexpr const char* kHelp =
    "usage: sorvik-cli fetch --server HOST[:PORT] now|min|deals|his|info CODE\n"
    "Runs the data center online against the quote server, makes one request and prints the answer as\n"
    "JSON. A code table of an earlier day is first replaced by the server's (sys/codetabl.zip).\n"
    "  now    the snapshot record with its derived fields\n"
    "  min    the record and its minute points\n"
    "  deals  the deals of the day (stocks only)\n"
    "  his    the day series\n"
    "  info   the company information text (stocks only)\n"
    "CODE is the six-digit code as typed in the client (indices: 999901, 399001).\n"
    "Exit status 2 when nothing arrived within 10 seconds.\n";

struct TWhat {
    const char* Name;
    int32_t Kind;
    // False for requests that RunFetch refuses for an index code (deals and info).
    bool Index; // meaningful for an index
};

constexpr TWhat kWhats[] = {{"now", dkSnapshot, true},
                            {"min", dkMinutes, true},
                            {"deals", dkDeals, false},
                            {"his", dkHistory, true},
                            {"info", dkInfo, false}};

// HOST[:PORT] of plain host-name characters, so the address cannot reshape the URL it is put into.
bool IsServerAddress(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::string host = text.substr(0, colon);
    // An empty host, as in ":80", is rejected.
    if (host.empty()) return false;
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-'))
            return false;
    if (colon == std::string::npos) return true;
    const std::string port = text.substr(colon + 1);
    const int32_t value = IntOfText(port, 0);
    // The port must be 1 to 65535 written with at most five digits only, so "0", "65536" and
    // "000080" are all refused.
    return port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos && value > 0 &&
           value <= 65535;
}

// Arrivals and failures of the data center's worker, waited for by the main thread.
class TAnswer {
public:
    void Attach(TDataCenter& center, int32_t code, int32_t kind) {
        // Replaces the center's callback. Arrivals for any other code or data kind are ignored, so
        // only the requested data ends the wait.
        center.OnDataArrived = [this, code, kind](int32_t c, int32_t k) {
            if (c != code || k != kind) return;
            std::lock_guard lock(mutex_);
            arrived_ = true;
            changed_.notify_all();
        };
        // Any worker error ends the wait, whichever request it came from.
        center.Worker().OnError = [this](THttpComm& worker) {
            std::lock_guard lock(mutex_);
            failure_ = worker.LastError();
            changed_.notify_all();
        };
    }
    // True when the answer arrived; otherwise why not (a failed download or the time running out).
    bool Wait(std::string& why) {
        std::unique_lock lock(mutex_);
        // The predicate also covers an event that fired before the wait began, and it filters out
        // spurious wakeups.
        changed_.wait_for(lock, kWait, [&] { return arrived_ || failure_; });
        // An arrival counts as success even if a failure was also recorded.
        if (arrived_) return true;
        why = failure_ ? "the download failed: " + *failure_ : std::string("no answer within 10 seconds");
        return false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool arrived_ = false;
    std::optional<std::string> failure_;
};

// The code table archive of the server, downloaded on its own worker as the login does.
std::vector<uint8_t> DownloadCodeTable(const TConfig& config) {
    // A worker separate from the data center's, enabled for just this one download.
    THttpComm comm(config);
    comm.SetEnabled(true);
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::string failure;
    std::vector<uint8_t> body;
    // Both callbacks set done under the lock; failure stays empty only when the body arrived.
    comm.OnError = [&](THttpComm& sender) {
        std::lock_guard lock(mutex);
        failure = sender.LastError();
        done = true;
        changed.notify_all();
    };
    comm.Add({"codetable", config.ServerUrl() + "sys/codetabl.zip",
              [&](const std::string&, std::span<const uint8_t> bytes) {
                  std::lock_guard lock(mutex);
                  body.assign(bytes.begin(), bytes.end());
                  done = true;
                  changed.notify_all();
              }});
    std::unique_lock lock(mutex);
    // wait_for returns false only when the time ran out without either callback firing.
    if (!changed.wait_for(lock, kWait, [&] { return done; }))
        throw TCliError("cannot download the code table: no answer within 10 seconds");
    if (!failure.empty()) throw TCliError("cannot download the code table: " + failure);
    return body;
}

// Replaces the data root's code table by the server's when it is not of today's date.
void RefreshCodeTable(TDataCenter& center, const TConfig& config) {
    // Nothing is downloaded when the loaded table already carries today's date.
    if (center.TradeDate() == TTimeUtil::DateToInt(TTimeUtil::Now())) return;
    const std::vector<uint8_t> archive = DownloadCodeTable(config);
    TZipReader zip;
    std::vector<uint8_t> table;
    if (!zip.Open(archive)) throw TCliError("the server's sys/codetabl.zip is not a zip archive");
    const std::vector<std::string> names = zip.EntryNames();
    if (std::find(names.begin(), names.end(), "codetabl.dat") == names.end())
        throw TCliError("the server's sys/codetabl.zip holds no codetabl.dat");
    // Extraction is capped at the table's maximum size; shifting it right by 20 gives that size in
    // MB for the message.
    if (!zip.Extract("codetabl.dat", table, TCodeTable::kMaxFileBytes))
        throw TCliError("the server's codetabl.dat is damaged or larger than " +
                        std::to_string(TCodeTable::kMaxFileBytes >> 20) + " MB");
    // A damaged table must not replace a readable one.
    if (std::string why; !TCodeTable::IsReadable(table, &why))
        throw TCliError("the server's code table is damaged: " + why);
    // The table is checked as readable before anything is cleared or written.
    center.ClearLocalNow();
    const std::string path = center.AppDir() + TCodeTable::kDefaultFile;
    // The file is replaced atomically and then the center reloads it, so the lookups that follow
    // see the server's codes.
    if (!WriteFileAtomic(path, table)) throw TCliError("cannot write " + path);
    center.Reload();
}

std::string Text(const char* field, std::size_t width) {
    return GbkToUtf8(FieldText(field, width));
}

TJson HistoryJson(const THistoryData& h) {
    TJson a = TJson::array();
    for (std::size_t i = 0; i < h.Count(); ++i) {
        TJson& o = a.emplace_back(TJson::object());
        o["Date"] = h.Dates[i];
        o["Open"] = JsonNumber(h.Open[i]);
        o["High"] = JsonNumber(h.High[i]);
        o["Low"] = JsonNumber(h.Low[i]);
        o["Close"] = JsonNumber(h.Close[i]);
        o["Volume"] = JsonNumber(h.Volume[i]);
        o["Amount"] = JsonNumber(h.Amount[i]);
    }
    return a;
}

TJson StockJson(TDataCenter& center, int32_t code, const std::string& what) {
    // The center's current data for the code, with its day series.
    const TStockData s = center.GetStock(code, hpDay);
    TJson o = TJson::object();
    o["Code"] = DisplayCode(code);
    o["Name"] = Text(s.Name, sizeof s.Name);
    if (what == "now" || what == "min") {
        o["LastTime"] = s.LastTime;
        o["Now"] = StockNowJson(s.Now);
    }
    if (what == "min") {
        // Always all kMinutesPerDay points, whether or not they have arrived.
        o["Minutes"] = MinutesJson(s.Minutes, kMinutesPerDay, false);
    } else if (what == "deals") {
        o["Deals"] = DealsJson(s.Deals);
    } else if (what == "his") {
        o["History"] = HistoryJson(s.History);
    } else if (what == "info") {
        std::vector<uint8_t> bytes;
        // The information text is read from the file under the data root, not from the center's
        // memory. It is present only once the requested download has been stored there.
        const std::string path = center.AppDir() + "data/info/" + DisplayCode(code) + ".txt";
        if (ReadFileBytes(path, kMaxInfoBytes, bytes) != TReadResult::Ok)
            throw TCliError("cannot read " + path);
        o["Text"] = GbkToUtf8(std::string(bytes.begin(), bytes.end()));
    }
    return o;
}

TJson IndexJson(TDataCenter& center, int32_t code, const std::string& what) {
    // deals and info never reach this point for an index, because RunFetch refuses them, so the
    // else branch covers now and min.
    const TIndexData d = center.GetIndex(code, hpDay);
    TJson o = TJson::object();
    o["Code"] = DisplayCode(code);
    o["Name"] = Text(d.Name, sizeof d.Name);
    if (what == "his") {
        o["History"] = HistoryJson(d.History);
    } else {
        o["LastTime"] = d.LastTime;
        o["Now"] = IndexNowJson(d.Now);
        if (what == "min") o["Minutes"] = MinutesJson(d.Minutes, kMinutesPerDay, true);
    }
    return o;
}

// Queues the one request; false when there was nothing to ask (the stored day series is complete).
bool Request(TDataCenter& center, int32_t code, const std::string& what) {
    if (what == "now")
        center.RequestNow(code);
    else if (what == "min")
        center.RequestMinutes(code);
    else if (what == "deals")
        center.RequestDeals(code);
    else if (what == "his")
        return center.RequestHistory(code, hpDay);
    else
        center.RequestInfo(code);
    return true;
}

} // namespace

int RunFetch(const std::vector<std::string>& args) {
    const TArgs a = ParseArgs(args, {"server"}, {});
    if (a.Help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    const std::string server = a.Value("server");
    // Checked before the request name, so a missing server or a wrong argument count shows the
    // usage line.
    if (a.Positional.size() != 2 || server.empty()) throw TCliError(kUsageLine);
    const std::string& what = a.Positional[0];
    const TWhat* request = nullptr;
    for (const TWhat& w : kWhats)
        if (what == w.Name) request = &w;
    if (!request) throw TCliError("unknown request: " + what + " (now, min, deals, his or info)");
    if (!IsServerAddress(server)) throw TCliError("not a server address (HOST[:PORT]): " + server);
    const int32_t code = CodeOfUserText(a.Positional[1]);
    if (code <= 0) throw TCliError("not a six-digit code: " + a.Positional[1]);
    const bool index = IsIndexCode(code);
    // Requests flagged false in TWhat are refused for index codes.
    if (index && !request->Index) throw TCliError("an index has no " + what);

    // The configuration's failures (a missing or unreadable config.xml) end the command with their text.
    const TFatalError::Handler previous =
        TFatalError::SetHandler([](const std::string& message) { throw TCliError(message); });
    TConfig& config = TConfigFactory::GetConfig();
    TFatalError::SetHandler(previous);
    // The server of this run only: the saved configuration keeps its own.
    config.ServerAddr = server;
    TDataCenter center(config, AppDir());
    // Called after ServerAddr is changed so the center picks up the new server.
    center.ServerChanged();
    RefreshCodeTable(center, config);
    // Checked after the refresh, so a code that only the server's table lists is still found.
    const bool known = index ? center.IndexTable().FindRow(code) >= 0 : center.FindRow(code) >= 0;
    if (!known) throw TCliError("unknown code: " + a.Positional[1] + " is not in the server's code table");

    TAnswer answer;
    // Attached before SetOnline so that no arrival can happen before the callbacks are in place.
    answer.Attach(center, code, request->Kind);
    center.SetOnline(true);
    std::string why;
    // When Request returns false nothing is awaited, and the stored series is printed as it is.
    if (Request(center, code, what) && !answer.Wait(why)) {
        std::fprintf(stderr, "sorvik-cli: nothing arrived for %s %s: %s\n", what.c_str(),
                     a.Positional[1].c_str(), why.c_str());
        // Exit status 2 marks "nothing arrived", which is kept apart from TCliError's bad-input
        // failures.
        return 2;
    }
    const std::string text =
        JsonText(index ? IndexJson(center, code, what) : StockJson(center, code, what));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

} // namespace sorvik::cli
