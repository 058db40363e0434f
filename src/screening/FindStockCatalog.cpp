/*
 * Holds a fixed catalog of the fields a stock search can use, in two groups, finance and share
 * structure. Each entry pairs a title with a second string. Callers map between a group and its
 * caption, its table name and its fields, look up a field by exact title, pick a unit for it, and
 * check the comparison operators. All lookups read static arrays, so the pointers and views they
 * return stay valid for the whole program.
 */
#include "screening/FindStockCatalog.h"

#include <algorithm>
#include <array>

namespace sorvik {
namespace {

// Every finance entry pairs a title with an identical second string.
constexpr std::array<TFindField, 16> kFinanceFields = {{
    {"每股净资产", "每股净资产"},
    {"每股收益", "每股收益"},
    {"净资产收益率", "净资产收益率"},
    {"固定资产", "固定资产"},
    {"流动资产", "流动资产"},
    {"总资产", "总资产"},
    {"股东权益", "股东权益"},
    {"股本总额", "股本总额"},
    {"流动负债", "流动负债"},
    {"长期负债", "长期负债"},
    {"主营业务利润", "主营业务利润"},
    {"主营业务收入", "主营业务收入"},
    {"营业利润", "营业利润"},
    {"所得税", "所得税"},
    {"利润总额", "利润总额"},
    {"净利润", "净利润"},
}};

// Two titles differ from their paired string, for example "流通Ａ股" pairs with "境内人民币普通股"; titles use
// full-width letters and must match byte for byte.
constexpr std::array<TFindField, 10> kStructureFields = {{
    {"股份总数", "股份总数"},
    {"流通Ａ股", "境内人民币普通股"},
    {"流通Ｂ股", "境内外资股"},
    {"国家持股", "国家持股"},
    {"境内法人持股", "境内法人持股"},
    {"外资法人持股", "外资法人持股"},
    {"募集法人股", "募集法人股"},
    {"内部职工股", "内部职工股"},
    {"其他【未流通持股】", "其他【未流通持股】"},
    {"其他【已流通持股数】", "其他【已流通持股数】"},
}};

// IsOperator matches whole strings only, so "=>" or ">=" followed by a space is rejected.
constexpr std::array<std::string_view, 5> kOperators = {">", ">=", "=", "<=", "<"};

} // namespace

std::span<const TFindField> TFindStockCatalog::Fields(TFindGroup group) {
    // Any group other than Finance receives the structure list.
    if (group == TFindGroup::Finance) return kFinanceFields;
    return kStructureFields;
}

std::string_view TFindStockCatalog::Caption(TFindGroup group) {
    return group == TFindGroup::Finance ? kFinanceCaption : kStructureCaption;
}

const char* TFindStockCatalog::Table(TFindGroup group) {
    return group == TFindGroup::Finance ? "StockFinance" : "StockStructureTable";
}

// The inverse of Caption; any other caption gives nullopt.
std::optional<TFindGroup> TFindStockCatalog::GroupOf(std::string_view caption) {
    if (caption == kFinanceCaption) return TFindGroup::Finance;
    if (caption == kStructureCaption) return TFindGroup::Structure;
    return std::nullopt;
}

const TFindField* TFindStockCatalog::FieldOf(TFindGroup group, std::string_view title) {
    const auto fields = Fields(group);
    // Compares Title only, in a linear search over at most 16 entries.
    const auto it =
        std::find_if(fields.begin(), fields.end(), [&](const TFindField& f) { return f.Title == title; });
    return it == fields.end() ? nullptr : &*it;
}

bool TFindStockCatalog::IsKnownTitle(std::string_view title) {
    return FieldOf(TFindGroup::Finance, title) || FieldOf(TFindGroup::Structure, title);
}

std::string_view TFindStockCatalog::UnitOf(TFindGroup group, std::string_view title) {
    if (group == TFindGroup::Structure) return "万股";
    // Finance titles that contain "每股" are in yuan, so 每股收益 gives 元 while 净利润 gives 万元.
    return title.find("每股") != std::string_view::npos ? "元" : "万元";
}

std::span<const std::string_view> TFindStockCatalog::Operators() {
    return kOperators;
}

bool TFindStockCatalog::IsOperator(std::string_view op) {
    return std::find(kOperators.begin(), kOperators.end(), op) != kOperators.end();
}

} // namespace sorvik
