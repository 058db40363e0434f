/*
 * Keeps the report tree in one SQLite table, with a fresh prepared statement for each query. Open
 * accepts the file only if it passes the integrity check and has the ExpertReport table. Otherwise
 * Rebuild sets the file aside, creates an empty database and salvages rows from the old copy.
 * ImportDay attaches a day file as schema "day" and merges it into the table in one write
 * transaction. DateTimeTitle formats an ID into a title without touching the database.
 */
#include "reports/ReportTable.h"

#include "platform/DamagedFiles.h"
#include "platform/SqlStatement.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace sorvik {
namespace {

// Column order shared by the salvage, Rows and import code; bind positions 1..5 follow it.
constexpr std::string_view kFields = "ID, Parent_ID, Content_Title, Content, Read_Tga";

bool Digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Exec(sqlite3* db, const std::string& sql) {
    return db && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The table's shape; the key is kept in descending order, the newest report first.
std::string CreateSql(std::string_view schema, std::string_view table) {
    // Schema and table are spliced in as text because SQLite cannot bind identifiers; callers pass
    // fixed names only.
    return "CREATE TABLE " + std::string(schema) + "." + std::string(table) +
           " (ID TEXT(14) NOT NULL, Parent_ID TEXT(14) NOT NULL, Content_Title TEXT(20), Content BLOB,"
           " Read_Tga INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (ID DESC)) WITHOUT ROWID";
}

bool HasTable(sqlite3* db, std::string_view schema, std::string_view table) {
    TSqlStatement s(db, ("SELECT count(*) FROM " + std::string(schema) +
                         ".sqlite_master WHERE type = 'table' AND name = ?1")
                            .c_str());
    s.Bind(1, std::string(table));
    // The count must be exactly 1; a missing table gives 0.
    return s.Step() == SQLITE_ROW && s.Int(0) == 1;
}

} // namespace

TReportTable::TReportTable(std::string folder) : folder_(std::move(folder)) {}

TReportTable::~TReportTable() {
    Close();
}

bool TReportTable::OpenFile(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can allocate a handle even when it fails, so the handle is closed here.
        // Without SQLITE_OPEN_CREATE, a missing file fails the open.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // Waits up to 2000 ms for another connection's lock before a statement reports busy.
    sqlite3_busy_timeout(db_, 2000);
    // The day tables come from the report host: their schema is not to be trusted with functions or
    // triggers, and no SQL may alter this file's structure behind the engine's back.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return true;
}

bool TReportTable::Healthy() const {
    TSqlStatement check(db_, "PRAGMA integrity_check");
    // integrity_check returns a single row "ok" only when it finds no problem.
    return check.Step() == SQLITE_ROW && check.Text(0) == "ok" && HasTable(db_, "main", "ExpertReport");
}

bool TReportTable::Open() {
    Close();
    setAside_.clear();
    const std::string path = (fs::path(folder_) / kTableFile).string();
    std::error_code ec;
    // A missing file is not rebuilt; the table stays closed until one is stored.
    if (!fs::exists(path, ec)) return false;
    if (OpenFile(path) && Healthy()) return true;
    // The handle is closed before Rebuild renames the file.
    Close();
    Rebuild(path);
    return IsOpen();
}

void TReportTable::Rebuild(const std::string& path) {
    // SetAside gives the new path, or empty when the rename failed; in that case the table stays
    // closed.
    setAside_ = TDamagedFiles::SetAside(path);
    // CreateDatabase refuses an existing path, so this succeeds only because the file was moved
    // away.
    if (setAside_.empty() || !CreateDatabase(path, "ExpertReport") || !OpenFile(path)) return;
    // Whatever the damaged copy still yields is carried over; the days it lost are fetched again
    // because the table no longer names them.
    sqlite3* damaged = nullptr;
    if (sqlite3_open_v2(setAside_.c_str(), &damaged, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        HasTable(damaged, "main", "ExpertReport") && Exec(db_, "BEGIN")) {
        // OR IGNORE lets the ascending pass skip rows the descending pass already copied.
        TSqlStatement write(db_, ("INSERT OR IGNORE INTO ExpertReport (" + std::string(kFields) +
                                  ") VALUES (?1, ?2, ?3, ?4, ?5)")
                                     .c_str());
        // Row by row from either end of the key: each reading stops at the first damaged page, the rows
        // before it are kept.
        for (const char* order : {"DESC", "ASC"}) {
            TSqlStatement read(
                damaged,
                ("SELECT " + std::string(kFields) + " FROM ExpertReport ORDER BY ID " + order).c_str());
            while (read.Step() == SQLITE_ROW) {
                write.Reset();
                write.Bind(1, read.Text(0)).Bind(2, read.Text(1)).Bind(3, read.Text(2));
                // int64_t{} selects the 64-bit overload; a bare int32_t would convert equally well
                // to int64_t and double.
                write.BindBlob(4, read.Blob(3)).Bind(5, int64_t{read.Int(4)});
                write.Run();
            }
        }
        // One COMMIT for all salvaged rows, so they are written as a single transaction.
        Exec(db_, "COMMIT");
    }
    // Closing a null handle is a no-op, and a failed open still leaves a handle that must be
    // closed.
    sqlite3_close(damaged);
}

void TReportTable::Close() {
    sqlite3_close(db_);
    db_ = nullptr;
}

bool TReportTable::CreateDatabase(const std::string& path, std::string_view table) {
    std::error_code ec;
    // An existing file is never overwritten.
    if (fs::exists(path, ec)) return false;
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
                  SQLITE_OK &&
              Exec(db, CreateSql("main", table));
    sqlite3_close(db);
    // A half-made file is removed, so a later call can try again.
    if (!ok) fs::remove(path, ec);
    return ok;
}

bool TReportTable::IsEmpty() const {
    TSqlStatement s(db_, "SELECT 1 FROM ExpertReport LIMIT 1");
    // A closed table also counts as empty, because Step then fails.
    return s.Step() != SQLITE_ROW;
}

bool TReportTable::HasId(std::string_view id) const {
    TSqlStatement s(db_, "SELECT 1 FROM ExpertReport WHERE ID = ?1");
    s.Bind(1, std::string(id));
    return s.Step() == SQLITE_ROW;
}

std::vector<std::string> TReportTable::DayFilesPresent() const {
    std::vector<std::string> files;
    TSqlStatement s(db_, "SELECT ID FROM ExpertReport WHERE Parent_ID <> '-1' AND"
                         " (Content IS NULL OR length(Content) = 0)");
    while (s.Step() == SQLITE_ROW) files.push_back(s.Text(0).substr(0, 8) + ".zip");
    return files;
}

std::vector<TReportRow> TReportTable::Rows() const {
    std::vector<TReportRow> rows;
    TSqlStatement s(db_, ("SELECT " + std::string(kFields) + " FROM ExpertReport ORDER BY ID DESC").c_str());
    while (s.Step() == SQLITE_ROW)
        rows.push_back({s.Text(0), s.Text(1), s.Text(2), s.Blob(3), s.Int(4) != 0});
    return rows;
}

std::vector<TReportNode> TReportTable::Nodes() const {
    std::vector<TReportNode> nodes;
    TSqlStatement s(db_, "SELECT ID, Parent_ID, Content_Title, Read_Tga FROM ExpertReport ORDER BY ID DESC");
    while (s.Step() == SQLITE_ROW) nodes.push_back({s.Text(0), s.Text(1), s.Text(2), s.Int(3) != 0});
    return nodes;
}

std::vector<uint8_t> TReportTable::Content(std::string_view id) const {
    TSqlStatement s(db_, "SELECT Content FROM ExpertReport WHERE ID = ?1");
    s.Bind(1, std::string(id));
    return s.Step() == SQLITE_ROW ? s.Blob(0) : std::vector<uint8_t>{};
}

bool TReportTable::MarkRead(std::string_view id) {
    TSqlStatement s(db_, "UPDATE ExpertReport SET Read_Tga = 1 WHERE ID = ?1");
    s.Bind(1, std::string(id));
    // A single changed row is required, so an unknown id returns false.
    return s.Run() && sqlite3_changes(db_) == 1;
}

bool TReportTable::ImportDay(const std::string& newTablePath, std::string_view day) {
    // The day must be 8 digits because it is also used to form the day node's ID.
    if (!db_ || day.size() != 8 || !Digits(day)) return false;
    std::error_code ec;
    // SQLite's ATTACH would create a missing file, so only an existing regular file is attached.
    if (!fs::is_regular_file(newTablePath, ec)) return false;
    TSqlStatement attach(db_, "ATTACH DATABASE ?1 AS day");
    attach.Bind(1, newTablePath);
    if (!attach.Run()) return false;
    // BEGIN IMMEDIATE takes the write lock before anything is deleted.
    bool ok = HasTable(db_, "day", "NewTable") && Exec(db_, "BEGIN IMMEDIATE");
    if (ok) {
        TSqlStatement drop(db_, "DELETE FROM main.ExpertReport WHERE Parent_ID = ?1");
        // The day node's own ID, such as "20040105999999", is the Parent_ID of that day's reports.
        drop.Bind(1, std::string(day) + "999999");
        TSqlStatement add(db_, ("INSERT INTO main.ExpertReport (" + std::string(kFields) + ") SELECT " +
                                std::string(kFields) +
                                " FROM day.NewTable WHERE ID NOT IN (SELECT ID FROM main.ExpertReport)")
                                   .c_str());
        ok = drop.Run() && add.Run();
        // COMMIT runs only when both statements succeeded; a failed COMMIT also returns false.
        ok = Exec(db_, ok ? "COMMIT" : "ROLLBACK") && ok;
    }
    // The detach runs on every path, so the next import can attach "day" again.
    Exec(db_, "DETACH DATABASE day");
    return ok;
}

std::string TReportTable::DateTimeTitle(std::string_view id) {
    if (id.size() != 14 || !Digits(id)) return {};
    const std::string s(id);
    // The month test comes first because a month ID also ends in "999999"; "20040199999999" gives
    // 2004年01月.
    if (id.substr(6) == "99999999") return s.substr(0, 4) + "年" + s.substr(4, 2) + "月";
    if (id.substr(8) == "999999") return s.substr(4, 2) + "月" + s.substr(6, 2) + "日";
    return s.substr(8, 2) + ":" + s.substr(10, 2) + ":" + s.substr(12, 2);
}

} // namespace sorvik
