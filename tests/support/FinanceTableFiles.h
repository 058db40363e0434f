#pragma once
// Hand-made finance tables for the fundamental screen's tests: one SQLite file per table in a folder,
// holding the key columns and two figures.
#include "platform/SqlStatement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvik::test {

struct TFinanceLine {
    const char* Code;
    const char* Date;
    const char* Kind;
    double A;
    double B;
};

// folder/table.Dat with 股票代码, 变动时间, 变动原因 and the REAL columns columnA and columnB.
inline void WriteFinanceTable(const std::string& folder, const char* table, const char* columnA,
                              const char* columnB, const std::vector<TFinanceLine>& lines) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/" + table + ".Dat").c_str(), &db), SQLITE_OK);
    const std::string create = std::string("CREATE TABLE ") + table +
                               " (股票代码 TEXT, 变动时间 TEXT, 变动原因 TEXT, " + columnA + " REAL, " +
                               columnB + " REAL)";
    ASSERT_EQ(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string insert = std::string("INSERT INTO ") + table + " VALUES (?1, ?2, ?3, ?4, ?5)";
    for (const TFinanceLine& l : lines) {
        TSqlStatement s(db, insert.c_str());
        s.Bind(1, std::string(l.Code))
            .Bind(2, std::string(l.Date))
            .Bind(3, std::string(l.Kind))
            .Bind(4, l.A)
            .Bind(5, l.B);
        ASSERT_TRUE(s.Run());
    }
    sqlite3_close(db);
}

} // namespace sorvik::test
