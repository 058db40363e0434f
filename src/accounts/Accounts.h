#pragma once
// The simulated portfolio store: accounts, cash movements and security movements in one SQLite database
// (tables Account, Fund, Stock), and the fee settings in AccConfig.xml beside it.
// One database file makes every trade, with its cash and fee rows, a single transaction.
#include "accounts/AccTypeDefs.h"

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

struct sqlite3;

namespace sorvik {

class TAccounts {
public:
    static constexpr const char* kDatabaseFile = "Account.db";
    static constexpr const char* kConfigFile = "AccConfig.xml";

    // Remembers the folder and the date the next Create() opens the store with.
    static void SetDataDir(const std::string& dir, int32_t today);
    // The shared store: opened on first use, closed (settings saved) when the last holder lets go.
    static std::shared_ptr<TAccounts> Create();

    // Opens (or creates) the store in dir. Throws std::runtime_error("<dir> is not a valid path!") when
    // the folder cannot be created.
    TAccounts(const std::string& dir, int32_t today);
    ~TAccounts();
    TAccounts(const TAccounts&) = delete;
    TAccounts& operator=(const TAccounts&) = delete;

    const std::string& DataDir() const { return dataDir_; }
    int32_t Today() const { return today_; }
    // A message for the user when opening had to set a damaged database aside; empty otherwise.
    const std::string& OpenMessage() const { return openMessage_; }
    // The message of the last failed write, for the dialogs.
    const std::string& LastError() const { return lastError_; }

    TAccRecords GetAccounts();
    TFundRecords GetFundRecords(int32_t accountId, int32_t asOf);
    TStockRecords GetStockRecords(int32_t accountId, int32_t asOf);
    float CashBalance(int32_t accountId, int32_t asOf);
    float TotalDeposited(int32_t accountId);
    TStockRemain GetHoldings(int32_t accountId, int32_t asOf);
    static TStockRemain IntersectHoldings(const TStockRemain& a, const TStockRemain& b);
    static bool SameHoldings(const TStockRemain& a, const TStockRemain& b);
    void ComputeFee(int row, float amount, float& commission, float& other) const;

    const TAccConfig& Config() const { return config_; }
    const TAccConfig& DefaultConfig() const { return defaultConfig_; }
    void SetConfig(const TAccConfig& config) { config_ = config; }
    // Reads AccConfig.xml: a missing file gives the built-in settings; one that is no settings document is
    // set aside (OpenMessage names the kept copy) and the built-in settings are used.
    void LoadConfig();
    bool SaveConfig() const;
    // The settings of an AccConfig document over defaults: each flag and each rate row that is missing or
    // holds a bad value keeps its default, the others are taken. Nothing when the bytes are no such document.
    static std::optional<TAccConfig> ParseConfig(std::span<const uint8_t> bytes, const TAccConfig& defaults);

    // Writes of the account dialogs. Each returns the new row's ID (or true) and runs as one transaction;
    // on failure nothing is written and LastError() says why.
    int32_t CreateAccount(const std::string& name, int32_t date, const std::string& remark,
                          float initialCash);
    bool UpdateAccount(int32_t accountId, const std::string& name, const std::string& remark);
    bool DeleteAccount(int32_t accountId);
    bool TransferFunds(int32_t accountId, bool payIn, float amount, int32_t date, const std::string& remark);
    // Records a buy, sell or add with its cash rows; returns the Stock row's ID, or -1.
    int32_t RecordTrade(const TTradeInput& trade);
    // Cost price per share after fees: the figure the trade dialog shows and RecordTrade stores.
    static float TradeCostPrice(const TTradeInput& trade);
    void DeleteStock(int32_t accountId, int32_t code);

private:
    void Open();
    void Close();
    void CreateTables();
    bool VerifyDatabase();
    void SetDamagedAside(const std::string& path);

    std::string dataDir_;
    int32_t today_ = 0;
    sqlite3* db_ = nullptr;
    TAccConfig config_;
    TAccConfig defaultConfig_;
    // The settings as the file holds them, nothing when there is no file: Close writes only a change.
    std::optional<TAccConfig> stored_;
    std::string openMessage_;
    std::string lastError_;
};

} // namespace sorvik
