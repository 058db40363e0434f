#pragma once
// What the quote server, the account host and the portal host answer for a path: the
// routing of every served path to its payload, without the HTTP transport.
#include "AccountHost.h"
#include "Market.h"
#include "ReportHost.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace sorvik::quoted {

// The session clock: starts at a clock second and runs at a multiple of real time
// (0 freezes it). It stops at 23:59:59.
class SessionClock {
public:
    SessionClock(int startSecond, double speed)
        : startSecond_(startSecond), speed_(speed), started_(std::chrono::steady_clock::now()) {}
    int Now() const;

private:
    int startSecond_;
    double speed_;
    std::chrono::steady_clock::time_point started_;
};

struct Reply {
    int status = 200;
    std::string body;
    const char* contentType = "application/octet-stream";
};

class QuoteService {
public:
    QuoteService(const Market& market, const SessionClock& clock, AccountHost& accounts, int port,
                 std::string reportPassword = ReportHost::kDefaultPassword);

    Reply Get(std::string_view path, const std::multimap<std::string, std::string>& query);
    // The market at the current session second.
    std::shared_ptr<const Frame> CurrentFrame() const { return market_.FrameAt(clock_.Now()); }

private:
    Reply Data(std::string_view rest);
    Reply History(std::string_view rest);
    // The history service of the data manager: stockData, indexData and DelTree.
    Reply HistoryService(std::string_view service, const std::multimap<std::string, std::string>& query);
    // Every stock's (or index's) minute payload as c.min, at the current session second.
    Reply AllMinutes(bool indices) const;
    Reply Zip(std::string entry, const std::string& data) const;
    void BuildDailyFiles();

    const Market& market_;
    const SessionClock& clock_;
    AccountHost& accounts_;
    int port_;
    std::time_t zipTime_;
    // Files that do not change during the day, packed once: the code table at start-up (every
    // client asks for it first), the others on their first request.
    std::string codeTableZip_;
    std::once_flag dailyOnce_;
    std::string quanZip_, fundZip_, newsRtf_;
    // todayclose.zip: the market a minute after the close.
    static constexpr int kCloseSecond = 15 * 3600 + 60;
    std::once_flag closeOnce_;
    std::string closeZip_;
    ReportHost reports_;
};

} // namespace sorvik::quoted
