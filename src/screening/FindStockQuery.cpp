#include "screening/FindStockQuery.h"

#include "market/TypeDefs.h"
#include "platform/SqlStatement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <unordered_set>

#include <sys/stat.h>

namespace sorvik {
namespace {

constexpr int32_t kShenzhenBelow = 399000;

// Brackets, not double quotes: SQLite reads a double-quoted name that is no column as a text literal, so a
// column missing from an imported table would compare a constant instead of failing.
std::string Quoted(std::string_view name) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely about overlap in "[" + std::string(name).
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '[';
    quoted += name;
    quoted += ']';
    return quoted;
}

} // namespace

TFindStockQuery::TFindStockQuery(std::string folder) : folder_(std::move(folder)) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

TFindStockQuery::~TFindStockQuery() {
    for (const TOpenTable& t : open_) sqlite3_close(t.Db);
}

std::string TFindStockQuery::File(TFindGroup group) const {
    return folder_ + TFindStockCatalog::Table(group) + ".Dat";
}

sqlite3* TFindStockQuery::Open(TFindGroup group, std::string& error) {
    TOpenTable& table = open_[static_cast<std::size_t>(group)];
    const std::string file = File(group);
    struct stat now {};
    if (::stat(file.c_str(), &now) != 0) {
        error = "查询失败：无法打开" + file;
        return nullptr;
    }
    // The import replaces a whole file by renaming another over it; a connection kept on the old file
    // would go on reading the removed table. Changes made in place SQLite notices itself.
    if (table.Db && table.Device == now.st_dev && table.Inode == now.st_ino) return table.Db;
    sqlite3_close(table.Db);
    table = {};
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = "查询失败：" + std::string(sqlite3_errmsg(db));
        sqlite3_close(db);
        return nullptr;
    }
    // Room for the whole table, so that a second run reads no file pages.
    sqlite3_exec(db, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
    table = {db, static_cast<unsigned long long>(now.st_dev), static_cast<unsigned long long>(now.st_ino)};
    return db;
}

// Appends the 股票代码 of every row of the group's table meeting all of rows, each code once.
bool TFindStockQuery::QueryGroup(TFindGroup group, const std::vector<const TFindCondition*>& rows,
                                 int32_t year, const std::string& reportKind, std::vector<std::string>& codes,
                                 std::string& error) {
    const char* table = TFindStockCatalog::Table(group);
    // The report kind and year first: they pass one row in twenty before any figure is compared.
    std::string sql =
        "SELECT [股票代码] AS DM FROM " + Quoted(table) + " WHERE [变动原因] = ?1 AND [变动时间] LIKE ?2";
    int parameter = 3;
    for (const TFindCondition* row : rows) {
        // A loaded formula may name a field of the other group: it passed validation, the table has no
        // such column.
        const TFindField* field = TFindStockCatalog::FieldOf(group, row->Title);
        if (!field) {
            error =
                "查询失败：" + std::string(TFindStockCatalog::Caption(group)) + "中没有“" + row->Title + "”";
            return false;
        }
        const auto op = TFindStockCatalog::Operators();
        const auto it = std::find(op.begin(), op.end(), row->Operator);
        sql += " AND " + Quoted(field->Column) + " " + std::string(*it) + " ?" + std::to_string(parameter++);
    }

    sqlite3* db = Open(group, error);
    if (!db) return false;
    TSqlStatement s(db, sql.c_str());
    if (!s.Ok()) {
        error = "查询失败：" + std::string(sqlite3_errmsg(db));
        return false;
    }
    std::string yearPattern(1, '%'); // built by appending, for the same GCC 12 warning as in Quoted
    yearPattern += std::to_string(year);
    yearPattern += '%';
    s.Bind(1, reportKind).Bind(2, yearPattern);
    parameter = 3;
    for (const TFindCondition* row : rows) {
        double value = 0;
        ValueOf(row->Value, value);
        s.Bind(parameter++, value);
    }
    std::unordered_set<std::string> seen;
    int step = 0;
    while ((step = s.Step()) == SQLITE_ROW) {
        std::string code = s.Text(0);
        if (!code.empty() && seen.insert(code).second) codes.push_back(std::move(code));
    }
    if (step != SQLITE_DONE) {
        error = "查询失败：" + std::string(sqlite3_errmsg(db));
        return false;
    }
    return true;
}

bool TFindStockQuery::ValueOf(const std::string& text, double& value) {
    std::size_t begin = text.find_first_not_of(' ');
    const std::size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos) return false;
    if (text[begin] == '+') ++begin;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    if (first == last || *first == '+') return false;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    return ec == std::errc() && ptr == last && std::isfinite(value);
}

bool TFindStockQuery::CanAdd(const std::vector<TFindCondition>& rows, const TFindCondition& row) {
    if (row.Title.empty()) return false;
    return std::none_of(rows.begin(), rows.end(), [&](const TFindCondition& r) {
        return r.Group == row.Group && r.Title == row.Title;
    });
}

TFindValidation TFindStockQuery::Validate(const std::vector<TFindCondition>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TFindCondition& row = rows[i];
        const char* fault = nullptr;
        double value = 0;
        if (!TFindStockCatalog::GroupOf(row.Group))
            fault = kNoTitle;
        else if (!TFindStockCatalog::IsKnownTitle(row.Title))
            fault = kNoField;
        else if (!TFindStockCatalog::IsOperator(row.Operator))
            fault = kBadOperator;
        else if (!ValueOf(row.Value, value))
            fault = kNotNumber;
        if (fault) return {static_cast<int>(i), fault};
    }
    return {-1, kValidText};
}

TFindResult TFindStockQuery::Run(const std::vector<TFindCondition>& rows, int32_t year,
                                 const std::string& reportKind, const std::function<void(int)>& progress) {
    namespace fs = std::filesystem;
    TFindResult result;
    std::error_code ec;
    if (!fs::exists(File(TFindGroup::Finance), ec)) {
        result.Status = TFindStatus::NoFinanceFile;
        return result;
    }
    if (!fs::exists(File(TFindGroup::Structure), ec)) {
        result.Status = TFindStatus::NoStructureFile;
        return result;
    }

    std::vector<const TFindCondition*> finance;
    std::vector<const TFindCondition*> structure;
    for (const TFindCondition& row : rows)
        (TFindStockCatalog::GroupOf(row.Group) == TFindGroup::Finance ? finance : structure).push_back(&row);

    const int queries = (finance.empty() ? 0 : 1) + (structure.empty() ? 0 : 1);
    int done = 0;
    auto report = [&] {
        ++done;
        if (progress) progress(done * 100 / queries);
    };
    std::vector<std::string> f;
    std::vector<std::string> s;
    if (!finance.empty()) {
        if (!QueryGroup(TFindGroup::Finance, finance, year, reportKind, f, result.Error)) {
            result.Status = TFindStatus::QueryFailed;
            return result;
        }
        report();
    }
    if (!structure.empty()) {
        if (!QueryGroup(TFindGroup::Structure, structure, year, reportKind, s, result.Error)) {
            result.Status = TFindStatus::QueryFailed;
            return result;
        }
        report();
    }

    // A stock meeting both sets of conditions is listed once, among the financial finds.
    const std::unordered_set<std::string> inFinance(f.begin(), f.end());
    result.Codes.reserve(s.size() + f.size());
    for (std::string& code : s)
        if (!inFinance.count(code)) result.Codes.push_back(std::move(code));
    for (std::string& code : f) result.Codes.push_back(std::move(code));
    return result;
}

int32_t TFindStockQuery::CodeOfFound(const std::string& text) {
    const int32_t n = IntOfText(text, 0);
    if (n <= 0) return 0;
    return n < kShenzhenBelow ? n + kShenzhenOffset : n;
}

} // namespace sorvik
