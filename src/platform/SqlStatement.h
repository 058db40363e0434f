/*
 * Wraps one prepared SQLite statement: the constructor prepares it, Bind and BindBlob fill its
 * parameters, Step or Run executes it, and the column readers copy the current row out. A
 * statement that fails to prepare leaves stmt_ null, after which every Bind, Reset and Step does
 * nothing or reports SQLITE_ERROR. Column readers are meaningful only after Step has returned
 * SQLITE_ROW.
 */
#pragma once
// A prepared SQLite statement with bound parameters, finalized on scope exit. Values from outside only
// ever reach SQL through Bind.
#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sorvik {

class TSqlStatement {
public:
    TSqlStatement(sqlite3* db, const char* sql) {
        // When db is null, stmt_ keeps its null default, so a closed database yields a statement
        // whose Ok is false.
        if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    // sqlite3_finalize accepts a null statement, so a failed prepare needs no special case here.
    ~TSqlStatement() { sqlite3_finalize(stmt_); }
    TSqlStatement(const TSqlStatement&) = delete;
    TSqlStatement& operator=(const TSqlStatement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    // Parameter indexes start at 1, as in SQLite's ?1 .. ?N.
    TSqlStatement& Bind(int i, int64_t v) {
        if (stmt_) sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    TSqlStatement& Bind(int i, double v) {
        if (stmt_) sqlite3_bind_double(stmt_, i, v);
        return *this;
    }
    TSqlStatement& Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so callers may pass a temporary such as
        // std::string(id).
        if (stmt_) sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    TSqlStatement& BindBlob(int i, std::span<const uint8_t> v) {
        if (stmt_) sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Makes the statement ready to run again with new bindings.
    void Reset() {
        // sqlite3_reset keeps the current bindings; each new Bind replaces only its own index.
        if (stmt_) sqlite3_reset(stmt_);
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    // Only SQLITE_DONE counts as success, so a statement that still returns a row reports false.
    bool Run() { return Step() == SQLITE_DONE; }
    // sqlite3_column_int gives the low 32 bits of a larger integer.
    int32_t Int(int col) const { return sqlite3_column_int(stmt_, col); }
    float Float(int col) const { return static_cast<float>(sqlite3_column_double(stmt_, col)); }
    std::string Text(int col) const {
        const unsigned char* t = sqlite3_column_text(stmt_, col);
        // A NULL column gives a null pointer and becomes "". The copy stops at the first NUL byte.
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    std::vector<uint8_t> Blob(int col) const {
        const auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
        // A NULL or zero-length blob yields a null pointer, which gives an empty vector.
        return b ? std::vector<uint8_t>(b, b + sqlite3_column_bytes(stmt_, col)) : std::vector<uint8_t>();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace sorvik
