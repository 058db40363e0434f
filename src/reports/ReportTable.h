#pragma once
// The local table of analyst reports (data/report/ExpertReport.dat, an SQLite database with the table
// ExpertReport): month nodes, day nodes and reports in one tree keyed by ID, and the import of one day's
// reports from the NewTable.dat the host ships for that day.
// SQLite does not encrypt: the table password of the settings is kept for an engine that does, but this
// file is stored in the clear.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace sorvik {

// A row of the tree without its text, which is read only when the report is shown.
struct TReportNode {
    std::string id;
    std::string parentId;
    std::string title; // GBK
    bool read = false;
};

struct TReportRow {
    std::string id;               // YYYYMM99999999 month, YYYYMMDD999999 day, YYYYMMDDhhmmss report
    std::string parentId;         // "-1" for a month
    std::string title;            // GBK; empty for month and day nodes
    std::vector<uint8_t> content; // the report's rich text (GBK)
    bool read = false;
};

class TReportTable {
public:
    static constexpr const char* kTableFile = "ExpertReport.dat";
    static constexpr const char* kNewTableFile = "NewTable.dat";

    explicit TReportTable(std::string folder);
    ~TReportTable();
    TReportTable(const TReportTable&) = delete;
    TReportTable& operator=(const TReportTable&) = delete;

    // Opens ExpertReport.dat when it exists. A file that fails SQLite's integrity check or holds no
    // report table is renamed aside (never deleted), a fresh table is made in its place and the rows
    // that can still be read from the damaged copy are carried over. False when no table is open.
    bool Open();
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    // The kept copy's path when Open had to set a damaged table aside; empty otherwise.
    const std::string& SetAsidePath() const { return setAside_; }

    bool IsEmpty() const;
    bool HasId(std::string_view id) const;
    // "YYYYMMDD.zip" for every day node already in the table: the day files that need no fetching.
    std::vector<std::string> DayFilesPresent() const;
    // All rows, newest ID first.
    std::vector<TReportRow> Rows() const;
    // All rows without their text, newest ID first: what the tree shows.
    std::vector<TReportNode> Nodes() const;
    // The rich text of one row; empty when there is no such row or it has no text.
    std::vector<uint8_t> Content(std::string_view id) const;
    bool MarkRead(std::string_view id);

    // Imports the reports of day (YYYYMMDD) from newTablePath: the day's reports are replaced, and every
    // row of NewTable not yet in the table is added, in one transaction. False, nothing changed, when
    // the day is no date or the file is no report table.
    bool ImportDay(const std::string& newTablePath, std::string_view day);

    // Creates an empty report database at path with the table named table ("ExpertReport" or
    // "NewTable"). False when the file exists or cannot be written.
    static bool CreateDatabase(const std::string& path, std::string_view table);

    // The tree's time column cut from an ID: "2004年01月" for a month, "01月05日" for a day, "09:30:00"
    // for a report; empty for an ID of another shape.
    static std::string DateTimeTitle(std::string_view id);

private:
    bool OpenFile(const std::string& path);
    bool Healthy() const;
    void Rebuild(const std::string& path);

    std::string folder_;
    std::string setAside_;
    sqlite3* db_ = nullptr;
};

} // namespace sorvik
