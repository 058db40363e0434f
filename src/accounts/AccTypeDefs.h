#pragma once
// Records of the simulated portfolio as the account windows see them. Texts are UTF-8.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvik {

struct TAccRecord {
    int32_t ID = 0;
    std::string Name;
    int32_t CreatedDate = 0; // YYYYMMDD
    std::string Remark;
};
using TAccRecords = std::vector<TAccRecord>;

struct TFundRecord {
    int32_t StockOpID = -1; // -1: a pure cash movement; else the Stock row it belongs to
    float Amount = 0;       // yuan, always positive
    std::string OpName;
    int32_t Direction = 0; // 0 money in, 1 money out
    int32_t Date = 0;
    std::string Remark;
    bool SystemMade = false;
};
using TFundRecords = std::vector<TFundRecord>;

struct TStockReocrd {
    int32_t ID = 0;
    int32_t Code = 0;
    int32_t Quantity = 0;
    float Price = 0;
    float CostPrice = 0;
    std::string OpName;
    int32_t Direction = 0; // 0 shares in (buy, add), 1 shares out (sell)
    int32_t Date = 0;
    std::string Remark;
    bool SystemMade = false;
};
using TStockRecords = std::vector<TStockReocrd>;

struct TStockPosition {
    int32_t Code = 0;
    int32_t Quantity = 0;
    float CostPrice = 0;

    bool operator==(const TStockPosition&) const = default;
};
using TStockRemain = std::vector<TStockPosition>;

struct TAccRate {
    std::string Name;
    int32_t Rate = 0;     // commission in 1/100000 of the traded amount
    int32_t MinFee = 0;   // minimum commission, fen
    int32_t OtherFee = 0; // fixed further charge per trade, fen

    bool operator==(const TAccRate&) const = default;
};
using TAccRates = std::array<TAccRate, 9>;

struct TAccConfig {
    bool AutoDeal = true;
    bool UseRules = true;
    TAccRates Rates;

    bool operator==(const TAccConfig&) const = default;
};

// Operation names of cash rows and their directions.
namespace fund_op {
inline constexpr const char* kCreateAccount = "建立帐户"; // in
inline constexpr const char* kPayIn = "划入资金";         // in
inline constexpr const char* kTakeOut = "划出资金";       // out
inline constexpr const char* kBuy = "买入证券";           // out
inline constexpr const char* kSell = "卖出证券";          // in
inline constexpr const char* kCommission = "手续费";      // out
inline constexpr const char* kOtherFee = "其他费用";      // out
} // namespace fund_op

// Operation names of security rows.
namespace stock_op {
inline constexpr const char* kBuy = "买进";
inline constexpr const char* kSell = "卖出";
inline constexpr const char* kAdd = "添加";
} // namespace stock_op

enum class TTradeKind { Buy, Sell, Add };

// One trade as the trade dialog enters it. Name is the security's short name as chosen.
struct TTradeInput {
    TTradeKind Kind = TTradeKind::Buy;
    int32_t AccountID = 0;
    int32_t Code = 0;
    std::string Name;
    float Price = 0;
    int32_t Quantity = 0;
    float Commission = 0;
    float OtherFee = 0;
    int32_t Date = 0;
    std::string Remark;
};

} // namespace sorvik
