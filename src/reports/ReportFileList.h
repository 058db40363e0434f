#pragma once
// The report host's list of files (FileList.txt, kept as ServerFileList.txt) and the list of day files
// still to fetch (DownloadFileList.txt): one day file per line, the newest report's ID as the last line.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvik {

class TReportTable;

class TReportFileList {
public:
    static constexpr const char* kServerFile = "ServerFileList.txt";
    static constexpr const char* kDownloadFile = "DownloadFileList.txt";

    // The lines of a list (CR LF or LF, blank lines ignored). Nothing when the list is empty, a day line
    // is not a bare file name (a line holding a path is refused, the files are saved under these names)
    // or the last line is no report ID.
    static std::optional<std::vector<std::string>> Parse(std::string_view text);
    // Reads and parses the list at path; nothing when it is missing, too large or refused.
    static std::optional<std::vector<std::string>> Load(const std::string& path);
    static bool Save(const std::string& path, const std::vector<std::string>& lines);

    // The lines still to fetch from the host's list: all of them while the table is empty; none when the
    // table already holds the newest report; otherwise the list without the days the table has (the
    // last line always stays). Fewer than two lines mean nothing is to be fetched.
    static std::vector<std::string> ToDownload(const std::vector<std::string>& server,
                                               const TReportTable& table);

    // The progress bar over a download list: its total when the list is first made, and the days done
    // while lineCount lines are left.
    static int ProgressTotal(std::size_t lineCount) { return static_cast<int>(lineCount) - 2; }
    static int Progress(int total, std::size_t lineCount) { return total - static_cast<int>(lineCount) + 2; }
};

} // namespace sorvik
