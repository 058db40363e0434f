#pragma once
struct sqlite3;

// A fundamental screen: the condition rows checked against the field catalogue, then one query per group
// over its finance table in data/info, and the merged code texts (structure-only finds, then financial
// finds). Every value, the year pattern and the report kind are bound parameters; column names and
// operators come from the catalogue after validation.
#include "screening/FindStockCatalog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sorvik {

// One row of the condition list, every column as text (a loaded formula is checked only here).
struct TFindCondition {
    std::string Group;
    std::string Title;
    std::string Operator;
    std::string Value;
    std::string Unit;

    bool operator==(const TFindCondition&) const = default;
};

struct TFindValidation {
    int Row = -1; // the first faulty row; -1 when every row passed
    std::string Message;

    bool Ok() const { return Row < 0; }
};

enum class TFindStatus { Ok, NoFinanceFile, NoStructureFile, QueryFailed };

struct TFindResult {
    TFindStatus Status = TFindStatus::Ok;
    std::string Error;              // the query's failure, for the message label
    std::vector<std::string> Codes; // code texts as stored, each stock once
};

class TFindStockQuery {
public:
    // folder is data/info with or without a trailing '/'.
    explicit TFindStockQuery(std::string folder);
    ~TFindStockQuery();
    TFindStockQuery(const TFindStockQuery&) = delete;
    TFindStockQuery& operator=(const TFindStockQuery&) = delete;

    static constexpr const char* kValidText = "公式验证成功！";
    static constexpr const char* kNoTitle = "错误::该标题不存在！";
    static constexpr const char* kNoField = "错误::该条件不存在！";
    static constexpr const char* kBadOperator = "错误::运算符不正确！";
    static constexpr const char* kNotNumber = "错误::请输入一个数字！";
    static constexpr const char* kNoFinanceFile = "未找到财务数据文件！";
    static constexpr const char* kNoStructureFile = "未找到股本结构文件！";
    static constexpr const char* kAnnual = "年报";
    static constexpr const char* kInterim = "中报";

    // Whether row may join the list: a field is chosen and no row has the same group and title.
    static bool CanAdd(const std::vector<TFindCondition>& rows, const TFindCondition& row);
    // Checks group, field title, operator and value of each row in order; stops at the first fault.
    static TFindValidation Validate(const std::vector<TFindCondition>& rows);
    // The value text as a number; false when it is not a whole finite decimal number.
    static bool ValueOf(const std::string& text, double& value);

    // Runs validated rows over the tables for the year and report kind; progress gets the percent done
    // after each query. The tables stay open between runs, with their pages cached, until a file is
    // replaced by another.
    TFindResult Run(const std::vector<TFindCondition>& rows, int32_t year, const std::string& reportKind,
                    const std::function<void(int)>& progress = {});

    // The internal code of a found code text: 0 when it is no positive number, Shenzhen below 399000.
    static int32_t CodeOfFound(const std::string& text);

private:
    struct TOpenTable {
        sqlite3* Db = nullptr;
        unsigned long long Device = 0;
        unsigned long long Inode = 0;
    };

    std::string File(TFindGroup group) const;
    // The group's table open read-only on the file now at its path; nullptr with error set on failure.
    sqlite3* Open(TFindGroup group, std::string& error);
    bool QueryGroup(TFindGroup group, const std::vector<const TFindCondition*>& rows, int32_t year,
                    const std::string& reportKind, std::vector<std::string>& codes, std::string& error);

    std::string folder_;
    std::array<TOpenTable, 2> open_;
};

} // namespace sorvik
