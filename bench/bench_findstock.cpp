// The fundamental screen over finance tables of 6000 stocks x 20 reports (ten years of annual and interim
// reports), every catalogue column filled: two financial conditions and one share-structure condition, both
// queries and the merge, the database files warm in the page cache and the tables kept open between runs.
#include "platform/SqlStatement.h"
#include "screening/FindStockQuery.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using namespace sorvik;

// Each table gets 6000 × 10 years × 2 reports, 120000 rows.
constexpr int kStocks = 6000;
constexpr int kYears = 10;

// Runs a statement without a callback; any failure throws with SQLite's error message.
void Exec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// group's table with the key columns and one REAL column per catalogue field, random figures.
void WriteTable(const std::string& folder, TFindGroup group, std::mt19937& random) {
    // The file is folder + table + ".Dat", so the folder must end with a separator, as BenchTables
    // gives it.
    const char* table = TFindStockCatalog::Table(group);
    sqlite3* db = nullptr;
    if (sqlite3_open((folder + table + ".Dat").c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("open failed");
    // Three TEXT key columns come first, then one REAL column per catalogue field, its name quoted
    // in square brackets.
    std::string create =
        std::string("CREATE TABLE ") + table + " (股票代码 TEXT, 变动时间 TEXT, 变动原因 TEXT";
    std::string insert = std::string("INSERT INTO ") + table + " VALUES (?1, ?2, ?3";
    const auto fields = TFindStockCatalog::Fields(group);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        create += ", [" + std::string(fields[i].Column) + "] REAL";
        // Placeholders for the fields start at ?4, after the three keys: field 0 binds to ?4.
        insert += ", ?" + std::to_string(i + 4);
    }
    Exec(db, create + ")");
    insert += ")";
    // One transaction for all rows; the inner block ends the statement's life before COMMIT.
    Exec(db, "BEGIN");
    {
        TSqlStatement st(db, insert.c_str());
        std::uniform_real_distribution<double> figure(0.0, 10000.0);
        for (int s = 0; s < kStocks; ++s) {
            char code[8];
            // The first half become 000001..003000, the rest 603000..605999: s = 2999 gives
            // "003000", s = 3000 gives "603000".
            std::snprintf(code, sizeof code, "%06d", s < kStocks / 2 ? s + 1 : 600000 + s);
            for (int y = 0; y < kYears; ++y) {
                // Each year from 1997 to 2006 gets an interim row dated -06-30 and an annual row
                // dated -12-31.
                for (const char* kind : {"中报", "年报"}) {
                    // Reset lets the one prepared statement run again with fresh bindings.
                    st.Reset();
                    const std::string date =
                        std::to_string(1997 + y) + (std::string(kind) == "中报" ? "-06-30" : "-12-31");
                    st.Bind(1, std::string(code)).Bind(2, date).Bind(3, std::string(kind));
                    for (std::size_t i = 0; i < fields.size(); ++i)
                        st.Bind(static_cast<int>(i + 4), figure(random));
                    if (!st.Run()) throw std::runtime_error(sqlite3_errmsg(db));
                }
            }
        }
    }
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

class BenchTables {
public:
    // Built once on first use, so every run shares the warm tables; the destructor removes the
    // folder at exit.
    static BenchTables& Get() {
        static BenchTables tables;
        return tables;
    }
    ~BenchTables() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& Folder() const { return folder_; }

private:
    // Both tables draw from one generator seeded 33, so the figures repeat across runs as long as
    // Finance is written before Structure.
    BenchTables() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sorvik-bench-findstock-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern + "/";
        std::mt19937 random(33);
        WriteTable(folder_, TFindGroup::Finance, random);
        WriteTable(folder_, TFindGroup::Structure, random);
    }
    std::string folder_;
};

void BM_FindStockThreeConditions(benchmark::State& state) {
    const std::string& folder = BenchTables::Get().Folder();
    // Each row gives group, field, operator, value and unit; two conditions hit the finance table,
    // one the structure table.
    const std::vector<TFindCondition> rows = {{"财务数据", "每股收益", ">", "5000", "元"},
                                              {"财务数据", "净利润", "<", "2000", "万元"},
                                              {"股本结构", "流通Ａ股", ">=", "9000", "万股"}};
    // One query object for the run, as the window keeps its own.
    TFindStockQuery query(folder);
    std::size_t found = 0;
    for (auto _ : state) {
        // Screens the 2001 interim reports; found keeps the count from the last round for the
        // counter.
        const TFindResult r = query.Run(rows, 2001, "中报");
        if (r.Status != TFindStatus::Ok) state.SkipWithError(r.Error.c_str());
        found = r.Codes.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindStockThreeConditions)->Unit(benchmark::kMillisecond);

} // namespace
