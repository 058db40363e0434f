#pragma once
// The report host: the analysts' daily commentary on the synthetic market's finished trading days
// (up to the day before the trade date) under "/Tarvo/" of the portal host. It offers intro.zip (the
// introduction), ExpertReport.zip (the report table as it stood some trading days ago), FileList.txt (one day
// file per recent trading day, the newest report's ID last) and one YYYYMMDD.zip per listed day with that
// day's reports as the table NewTable. Every zip is encrypted with the archive password; the tables are
// SQLite databases with the client's layout.
#include "Market.h"

#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sorvik::quoted {

class ReportHost {
public:
    static constexpr const char* kDefaultPassword = "60817";
    // Trading days named by FileList.txt, and days the table of ExpertReport.zip ends before the newest.
    static constexpr int kListedDays = 10;
    static constexpr int kTableLag = 5;

    ReportHost(const Market& market, std::string archivePassword, std::time_t zipTime);

    // True for a path below "/Tarvo/" (any case, as the portal's ASP host).
    static bool IsReportPath(std::string_view path);
    // The file for a path below "/Tarvo/"; nothing for a name the host does not offer.
    std::optional<std::string> File(std::string_view path);

private:
    void Build();

    const Market& market_;
    std::string password_;
    std::time_t zipTime_;
    std::once_flag once_;
    std::map<std::string, std::string> files_; // lower-case name -> bytes
};

} // namespace sorvik::quoted
