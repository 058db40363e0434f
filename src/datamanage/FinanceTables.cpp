/*
 * Merges a stock's downloaded finance tables into the main finance tables, all of them SQLite
 * files. Import first opens each of the stock's three files read-only to check it holds its table
 * with both key columns. It then attaches every existing main file and its stock file to one
 * in-memory connection, so all inserts commit or roll back together. Only after the commit are the
 * merged stock files deleted, and a stock file whose main file is absent is renamed into place.
 */
#include "datamanage/FinanceTables.h"

#include "platform/SqlStatement.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

namespace sorvik {
namespace {

// The two key columns: a row's stock code and its change time, used to skip rows the main table
// already holds.
constexpr const char* kCodeColumn = "股票代码";
constexpr const char* kDateColumn = "变动时间";

// An identifier quoted for SQL, any quote inside doubled.
std::string Quoted(const std::string& name) {
    // Example: a"b becomes "a""b", so a quote inside a column name cannot end the identifier
    // early.
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Closes the connection on every return path; sqlite3_close accepts a null handle, so a failed
// open needs no special case.
struct Db {
    sqlite3* handle = nullptr;
    ~Db() { sqlite3_close(handle); }
    bool Exec(const char* sql) const {
        return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
};

// The columns of schema.table in their order; empty when the table does not exist.
std::vector<std::string> Columns(sqlite3* db, const std::string& schema, const char* table) {
    std::vector<std::string> columns;
    TSqlStatement s(db, ("SELECT name FROM pragma_table_info(?1, ?2)"));
    s.Bind(1, std::string(table)).Bind(2, schema);
    while (s.Step() == SQLITE_ROW) columns.push_back(s.Text(0));
    return columns;
}

bool HasKeyColumns(const std::vector<std::string>& columns) {
    const std::set<std::string> names(columns.begin(), columns.end());
    return names.count(kCodeColumn) && names.count(kDateColumn);
}

// Whether file is an SQLite database holding table with the two key columns.
bool IsStockTable(const std::string& file, const char* table) {
    Db db;
    // Read-only, so checking a file never creates or changes it.
    if (sqlite3_open_v2(file.c_str(), &db.handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
    return HasKeyColumns(Columns(db.handle, "main", table));
}

} // namespace

TFinanceTables::TFinanceTables(std::string folder) : folder_(std::move(folder)) {
    // Makes the path joins in MainFile and StockFile work whether or not the caller passed the
    // trailing slash.
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

std::string TFinanceTables::MainFile(const char* table) const {
    return folder_ + table + kFileExtension;
}

std::string TFinanceTables::StockFile(const std::string& code, const char* table) const {
    // Stockjj is the one table whose stock file is shortened, to code + "jj.Dat".
    const std::string name = std::string(table) == kJj ? std::string("jj") : std::string(table);
    return folder_ + code + name + kFileExtension;
}

bool TFinanceTables::Import(const std::string& code) {
    error_.clear();
    // The index of each table here names its attach aliases, m0/s0, m1/s1, m2/s2, in both loops
    // below.
    const std::array<const char*, 3> tables = {kFinance, kStructure, kJj};
    for (const char* table : tables) {
        if (!IsStockTable(StockFile(code, table), table)) {
            error_ = "财务数据文件不完整: " + StockFile(code, table);
            return false;
        }
    }
    // The tables whose main file exists take the rows, all in one transaction over the attached files.
    Db db;
    // The in-memory connection only hosts the attached files, so a single transaction spans every
    // main table.
    if (sqlite3_open_v2(":memory:", &db.handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error_ = "无法打开财务数据库";
        return false;
    }
    // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(db.handle, 5000);
    std::vector<const char*> merged, taken;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const char* table = tables[i];
        // With no main file there is nothing to merge into; the stock file is renamed into place
        // after the commit.
        if (!std::filesystem::exists(MainFile(table))) {
            taken.push_back(table);
            continue;
        }
        const std::string n = std::to_string(i);
        TSqlStatement main(db.handle, "ATTACH DATABASE ?1 AS ?2");
        main.Bind(1, MainFile(table)).Bind(2, "m" + n);
        TSqlStatement stock(db.handle, "ATTACH DATABASE ?1 AS ?2");
        stock.Bind(1, StockFile(code, table)).Bind(2, "s" + n);
        if (!main.Run() || !stock.Run()) {
            error_ = "无法打开财务数据库: " + MainFile(table);
            return false;
        }
        merged.push_back(table);
    }
    // IMMEDIATE takes the write lock before any insert, so a busy main file fails here rather than
    // halfway through.
    bool ok = db.Exec("BEGIN IMMEDIATE");
    for (std::size_t i = 0; ok && i < tables.size(); ++i) {
        const char* table = tables[i];
        if (std::find(merged.begin(), merged.end(), table) == merged.end()) continue;
        const std::string n = std::to_string(i);
        const std::vector<std::string> mainColumns = Columns(db.handle, "m" + n, table);
        const std::vector<std::string> stockColumns = Columns(db.handle, "s" + n, table);
        // A main file without both key columns is reported as damaged, and the transaction is
        // rolled back.
        if (!HasKeyColumns(mainColumns)) {
            error_ = "财务数据表已损坏: " + MainFile(table);
            ok = false;
            break;
        }
        // Columns by name, so a stock table with its columns in another order still lands right; the names
        // are quoted, never trusted as SQL.
        const std::set<std::string> have(stockColumns.begin(), stockColumns.end());
        std::string list;
        for (const std::string& c : mainColumns) {
            if (!have.count(c)) continue;
            if (!list.empty()) list += ',';
            list += Quoted(c);
        }
        // For table index 0 this gives m0."StockFinance", with the insert reading
        // s0."StockFinance".
        const std::string target = "m" + n + "." + Quoted(table);
        std::string sql =
            "INSERT INTO " + target + " (" + list + ") SELECT " + list + " FROM s" + n + "." + Quoted(table);
        // Stockjj takes every row; the other two skip change times already stored for this code.
        const bool dedupe = std::string(table) != kJj;
        // The IS NOT NULL filter matters: with a NULL in the subquery, NOT IN is never true and no
        // row would be inserted.
        if (dedupe)
            sql += " WHERE " + Quoted(kDateColumn) + " NOT IN (SELECT " + Quoted(kDateColumn) + " FROM " +
                   target + " WHERE " + Quoted(kCodeColumn) + " = ?1 AND " + Quoted(kDateColumn) +
                   " IS NOT NULL)";
        TSqlStatement insert(db.handle, sql.c_str());
        if (dedupe) insert.Bind(1, code);
        // Ok covers the prepare step, so a statement that failed to compile is never run.
        ok = insert.Ok() && insert.Run();
        if (!ok) error_ = std::string("财务数据导入失败: ") + sqlite3_errmsg(db.handle);
    }
    ok = ok && db.Exec("COMMIT");
    if (!ok) {
        db.Exec("ROLLBACK");
        if (error_.empty()) error_ = std::string("财务数据导入失败: ") + sqlite3_errmsg(db.handle);
        return false;
    }
    // Closed before the files are deleted or renamed, so none of them is still attached.
    sqlite3_close(db.handle);
    db.handle = nullptr;
    for (const char* table : merged) std::remove(StockFile(code, table).c_str());
    // Runs after the commit, so a failed rename reports an error while the merged tables keep
    // their new rows.
    for (const char* table : taken) {
        if (std::rename(StockFile(code, table).c_str(), MainFile(table).c_str()) != 0) {
            error_ = "无法写入文件: " + MainFile(table);
            return false;
        }
    }
    return true;
}

} // namespace sorvik
