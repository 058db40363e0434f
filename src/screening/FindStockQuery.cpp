#include "screening/FindStockQuery.h"

#include "market/TypeDefs.h"
#include "platform/SqlStatement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <unordered_set>

namespace sorvik {
namespace {

constexpr int32_t kShenzhenBelow = 399000;

struct ReadOnlyDb {
    sqlite3* handle = nullptr;
    ~ReadOnlyDb() { sqlite3_close(handle); }
};

// Brackets, not double quotes: SQLite reads a double-quoted name that is no column as a text literal, so a
// column missing from an imported table would compare a constant instead of failing.
std::string Quoted(std::string_view name) { return "[" + std::string(name) + "]"; }

// Appends the 股票代码 of every row of the group's table meeting all of rows, each code once.
bool QueryGroup(const std::string& folder, TFindGroup group, const std::vector<const TFindCondition*>& rows,
                int32_t year, const std::string& reportKind, std::vector<std::string>& codes, std::string& error) {
    const char* table = TFindStockCatalog::Table(group);
    std::string sql = "SELECT [股票代码] AS DM FROM " + Quoted(table) + " WHERE ";
    int parameter = 1;
    for (const TFindCondition* row : rows) {
        // A loaded formula may name a field of the other group: it passed validation, the table has no
        // such column.
        const TFindField* field = TFindStockCatalog::FieldOf(group, row->Title);
        if (!field) {
            error = "查询失败：" + std::string(TFindStockCatalog::Caption(group)) + "中没有“" + row->Title + "”";
            return false;
        }
        const auto op = TFindStockCatalog::Operators();
        const auto it = std::find(op.begin(), op.end(), row->Operator);
        sql += Quoted(field->Column) + " " + std::string(*it) + " ?" + std::to_string(parameter++) + " AND ";
    }
    sql += "[变动时间] LIKE ?" + std::to_string(parameter) + " AND [变动原因] = ?" + std::to_string(parameter + 1);

    ReadOnlyDb db;
    const std::string file = folder + table + ".Dat";
    if (sqlite3_open_v2(file.c_str(), &db.handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = "查询失败：" + std::string(sqlite3_errmsg(db.handle));
        return false;
    }
    TSqlStatement s(db.handle, sql.c_str());
    if (!s.Ok()) {
        error = "查询失败：" + std::string(sqlite3_errmsg(db.handle));
        return false;
    }
    parameter = 1;
    for (const TFindCondition* row : rows) {
        double value = 0;
        TFindStockQuery::ValueOf(row->Value, value);
        s.Bind(parameter++, value);
    }
    s.Bind(parameter, "%" + std::to_string(year) + "%").Bind(parameter + 1, reportKind);
    std::unordered_set<std::string> seen;
    int step = 0;
    while ((step = s.Step()) == SQLITE_ROW) {
        std::string code = s.Text(0);
        if (!code.empty() && seen.insert(code).second) codes.push_back(std::move(code));
    }
    if (step != SQLITE_DONE) {
        error = "查询失败：" + std::string(sqlite3_errmsg(db.handle));
        return false;
    }
    return true;
}

} // namespace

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

TFindResult TFindStockQuery::Run(const std::string& folder, const std::vector<TFindCondition>& rows, int32_t year,
                                 const std::string& reportKind, const std::function<void(int)>& progress) {
    namespace fs = std::filesystem;
    TFindResult result;
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::error_code ec;
    if (!fs::exists(dir + TFindStockCatalog::Table(TFindGroup::Finance) + ".Dat", ec)) {
        result.Status = TFindStatus::NoFinanceFile;
        return result;
    }
    if (!fs::exists(dir + TFindStockCatalog::Table(TFindGroup::Structure) + ".Dat", ec)) {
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
        if (!QueryGroup(dir, TFindGroup::Finance, finance, year, reportKind, f, result.Error)) {
            result.Status = TFindStatus::QueryFailed;
            return result;
        }
        report();
    }
    if (!structure.empty()) {
        if (!QueryGroup(dir, TFindGroup::Structure, structure, year, reportKind, s, result.Error)) {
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
