#pragma once
// The fields a fundamental screen can test: two groups, each queried in its own finance table, with the
// column each field title stands for, the unit shown beside a value, and the comparison operators.
// Column names and operators reach SQL only from these lists.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sorvik {

enum class TFindGroup { Finance, Structure };

struct TFindField {
    std::string_view Title;
    std::string_view Column;
};

class TFindStockCatalog {
public:
    static constexpr std::string_view kFinanceCaption = "财务数据";
    static constexpr std::string_view kStructureCaption = "股本结构";

    static std::span<const TFindField> Fields(TFindGroup group);
    static std::string_view Caption(TFindGroup group);
    // The table the group is queried in ("StockFinance", "StockStructureTable").
    static const char* Table(TFindGroup group);
    static std::optional<TFindGroup> GroupOf(std::string_view caption);
    // The group's field of that title; nullptr when the group has none.
    static const TFindField* FieldOf(TFindGroup group, std::string_view title);
    // Whether either group has a field of that title.
    static bool IsKnownTitle(std::string_view title);
    // "元" for per-share figures, "万元" for other financial figures, "万股" for share counts.
    static std::string_view UnitOf(TFindGroup group, std::string_view title);

    static std::span<const std::string_view> Operators();
    static bool IsOperator(std::string_view op);
};

} // namespace sorvik
