/*
 * Keeps a simulated portfolio in an SQLite database of three tables (Account, Fund, Stock), with
 * its fee settings in an XML file, both under one data folder. Create hands out one shared
 * TAccounts for as long as anyone holds it, built from the folder and date that SetDataDir last
 * stored. Construction opens or creates the database, moves a file that fails the integrity check
 * aside for a fresh one, adds missing tables and loads the settings. Reads replay rows in date and
 * insertion order and give -1 or an empty result for an impossible history. Writes of several rows
 * share one immediate transaction and leave failure text in lastError_.
 */
#include "accounts/Accounts.h"

#include "market/TimeUtils.h"
#include "platform/DamagedFiles.h"
#include "platform/FileUtil.h"
#include "platform/SqlStatement.h"

#include <pugixml.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace sorvik {
namespace {

// Rounding noise of float amounts must not count as an overdrawn account: half a fen.
constexpr double kMoneyTolerance = 0.005;
// AccConfig.xml holds two flags and nine rows.
constexpr std::size_t kMaxConfigBytes = 64u << 10;

// These fee rows apply when the settings file is missing or unusable, and they are the base that a
// parsed file's missing or bad rows fall back to. Rate is in 1/100000 of the amount and the fees
// are in fen, so row 0 charges 0.75% with a 10 yuan minimum.
TAccConfig BuiltInConfig() {
    TAccConfig c;
    c.AutoDeal = true;
    c.UseRules = true;
    c.Rates = {{
        {"沪市Ａ股", 750, 1000, 0},
        {"沪市Ｂ股", 900, 100, 0},
        {"沪市一般基金", 350, 1000, 0},
        {"沪市投资基金", 250, 500, 0},
        {"深市Ａ股", 750, 500, 0},
        {"深市Ｂ股", 815, 10000, 0},
        {"沪市一般基金", 300, 0, 0},
        {"沪市投资基金", 250, 0, 0},
        {"债券", 300, 500, 0},
    }};
    return c;
}

// Runs a statement that returns no rows. A null handle gives false, which is what every call sees
// after Open failed to reopen a damaged database.
bool Exec(sqlite3* db, const char* sql) {
    return db && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// BEGIN IMMEDIATE ... COMMIT, rolled back unless Commit() succeeds.
class Transaction {
public:
    // BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here, after the busy
    // timeout, rather than at a later write; open_ records whether it began.
    explicit Transaction(sqlite3* db) : db_(db), open_(Exec(db, "BEGIN IMMEDIATE")) {}
    // Every path that leaves without Commit, early returns included, rolls back all rows written
    // since BEGIN.
    ~Transaction() {
        if (open_) Exec(db_, "ROLLBACK");
    }
    bool Began() const { return open_; }
    // A failed COMMIT leaves open_ true, so the destructor still issues ROLLBACK.
    bool Commit() {
        if (!open_ || !Exec(db_, "COMMIT")) return false;
        open_ = false;
        return true;
    }

private:
    sqlite3* db_;
    bool open_;
};

// A cash row before insertion: OpName points at a fund_op constant, Direction is 0 for money in
// and 1 for money out, and Amount is in yuan.
struct FundRow {
    int32_t StockOpID;
    const char* OpName;
    int32_t Direction;
    double Amount;
    std::string Remark;
};

// 系统建立 is always written as 0, so every cash row written by this class counts as user-made.
bool InsertFund(sqlite3* db, int32_t accountId, const FundRow& row, int32_t date) {
    TSqlStatement s(
        db, "INSERT INTO Fund (帐户ID, 证券操作ID, 操作名称, 操作方向, 金额, 系统建立, 建立日期, 备注) "
            "VALUES (?, ?, ?, ?, ?, 0, ?, ?)");
    s.Bind(1, int64_t{accountId}).Bind(2, int64_t{row.StockOpID}).Bind(3, std::string(row.OpName));
    s.Bind(4, int64_t{row.Direction}).Bind(5, row.Amount).Bind(6, int64_t{date}).Bind(7, row.Remark);
    return s.Run();
}

// The process-wide state behind SetDataDir and Create lives in function-local statics so it exists
// on first use; all of it is read and written under this mutex.
std::mutex& SharedMutex() {
    static std::mutex m;
    return m;
}
std::string& PendingDir() {
    static std::string dir;
    return dir;
}
int32_t& PendingToday() {
    static int32_t today = 0;
    return today;
}
// Held weakly, so the instance dies with its last user and the next Create builds a new one from
// the pending folder and date.
std::weak_ptr<TAccounts>& SharedInstance() {
    static std::weak_ptr<TAccounts> instance;
    return instance;
}

// -1 stands for the today given at construction; any other value is taken as a date as it is.
int32_t ResolveDate(int32_t asOf, int32_t today) {
    return asOf == -1 ? today : asOf;
}

} // namespace

// Affects only the next instance that Create builds; a live instance keeps the folder and date it
// was made with.
void TAccounts::SetDataDir(const std::string& dir, int32_t today) {
    std::lock_guard lock(SharedMutex());
    PendingDir() = dir;
    PendingToday() = today;
}

std::shared_ptr<TAccounts> TAccounts::Create() {
    std::lock_guard lock(SharedMutex());
    // Checking and building under one lock means concurrent callers share a single object.
    std::shared_ptr<TAccounts> instance = SharedInstance().lock();
    if (!instance) {
        instance = std::make_shared<TAccounts>(PendingDir(), PendingToday());
        SharedInstance() = instance;
    }
    return instance;
}

TAccounts::TAccounts(const std::string& dir, int32_t today) : dataDir_(dir), today_(today) {
    // File paths are formed by appending names to dataDir_, so it must end in a slash.
    if (dataDir_.empty() || dataDir_.back() != '/') dataDir_ += '/';
    Open();
}

// Runs when the last shared_ptr handed out by Create is released.
TAccounts::~TAccounts() {
    Close();
}

void TAccounts::Open() {
    std::error_code ec;
    // Only a missing folder is created; a failed create is tolerated when the path is a directory
    // by then.
    bool created = !fs::exists(dataDir_, ec);
    if (created && !fs::create_directories(dataDir_, ec) && !fs::is_directory(dataDir_))
        throw std::runtime_error(dataDir_ + " is not a valid path!");

    std::string path = dataDir_ + kDatabaseFile;
    // Looked up before opening, because SQLITE_OPEN_CREATE makes the file exist afterwards; only a
    // file that already existed is verified.
    bool existed = fs::exists(path, ec);
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails, so the handle is closed before
        // throwing.
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error(dataDir_ + " is not a valid path!");
    }
    // Waits up to 2000 ms for another connection's lock instead of failing at once.
    sqlite3_busy_timeout(db_, 2000);
    // A damaged file is moved aside and an empty database is opened at the same path. If that
    // reopen fails, db_ stays null, the constructor still returns, and each later Exec returns
    // false.
    if (existed && !VerifyDatabase()) {
        sqlite3_close(db_);
        db_ = nullptr;
        SetDamagedAside(path);
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    // FULL makes SQLite sync to disk at each commit, so a recorded trade survives a crash after
    // the call returns.
    Exec(db_, "PRAGMA synchronous = FULL");
    CreateTables();
    // Set before LoadConfig, which both falls back to these defaults and builds each parsed row on
    // top of them.
    defaultConfig_ = BuiltInConfig();
    LoadConfig();
}

void TAccounts::Close() {
    // A file the user never changed here stays as it is, rows this version could not read included.
    if (!stored_ || config_ != *stored_) SaveConfig();
    // sqlite3_close does nothing on a null handle, so Close also works after a failed reopen.
    sqlite3_close(db_);
    db_ = nullptr;
}

bool TAccounts::VerifyDatabase() {
    TSqlStatement s(db_, "PRAGMA integrity_check");
    // integrity_check yields the single row "ok" for a sound file; any other first row, or a
    // statement that fails, counts as damaged.
    return s.Ok() && s.Step() == SQLITE_ROW && s.Text(0) == "ok";
}

void TAccounts::SetDamagedAside(const std::string& path) {
    // The damaged file is kept for a later rescue; the user is told where it went.
    std::string aside = path + ".damaged-" + std::to_string(TTimeUtil::DateToInt(TTimeUtil::Now())) + "-" +
                        std::to_string(TTimeUtil::NowTime());
    // The aside name carries the current date and time. Rename errors are swallowed through ec, so
    // a file that cannot be moved stays where it is.
    std::error_code ec;
    fs::rename(path, aside, ec);
    // SQLite's side files follow under matching names, so none is left beside the new database at
    // the old path; absent ones fail quietly.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::rename(path + suffix, aside + suffix, ec);
    openMessage_ = "帐户数据库已损坏，已另存为 " + aside + "，系统已建立新的帐户数据库。";
}

void TAccounts::CreateTables() {
    // Missing tables are created; existing ones and their rows are kept.
    Exec(db_, "CREATE TABLE IF NOT EXISTS Account ("
              "编号 INTEGER PRIMARY KEY AUTOINCREMENT, 帐户名称 TEXT NOT NULL, 建立日期 INTEGER NOT NULL, "
              "备注 TEXT)");
    // 证券操作ID ties a cash row to the Stock row (编号) of its trade, and holds -1 for pure cash
    // movements; DeleteStock removes cash rows through it.
    Exec(db_,
         "CREATE TABLE IF NOT EXISTS Fund ("
         "编号 INTEGER PRIMARY KEY AUTOINCREMENT, 帐户ID INTEGER NOT NULL, 证券操作ID INTEGER NOT NULL, "
         "操作名称 TEXT NOT NULL, 操作方向 INTEGER NOT NULL, 金额 REAL NOT NULL, 系统建立 INTEGER NOT NULL, "
         "建立日期 INTEGER NOT NULL, 备注 TEXT)");
    Exec(db_,
         "CREATE TABLE IF NOT EXISTS Stock ("
         "编号 INTEGER PRIMARY KEY AUTOINCREMENT, 帐户ID INTEGER NOT NULL, 股票代码 INTEGER NOT NULL, "
         "操作名称 TEXT NOT NULL, 操作方向 INTEGER NOT NULL, 买入价格 REAL NOT NULL, 成本价格 REAL NOT NULL, "
         "数量 INTEGER NOT NULL, 系统建立 INTEGER NOT NULL, 建立日期 INTEGER NOT NULL, 备注 TEXT)");
}

// ---- settings ----

void TAccounts::LoadConfig() {
    const std::string path = dataDir_ + kConfigFile;
    std::vector<uint8_t> bytes;
    // Only an Ok read is parsed; any result other than Ok or Missing is treated below like a file
    // that fails to parse.
    const TReadResult read = ReadFileBytes(path, kMaxConfigBytes, bytes);
    std::optional<TAccConfig> loaded;
    if (read == TReadResult::Ok) loaded = ParseConfig(bytes, defaultConfig_);
    config_ = loaded.value_or(defaultConfig_);
    // stored_ holds what the file gave. It stays empty when nothing usable was read, so Close will
    // write the file.
    stored_ = loaded;
    // A missing file starts from the defaults without any message.
    if (read == TReadResult::Missing || loaded) return;
    // The user's fee settings: kept under another name and started afresh from the built-in ones.
    const std::string kept = TDamagedFiles::SetAside(path);
    if (kept.empty()) {
        // What cannot be moved aside is not overwritten either.
        stored_ = config_;
        return;
    }
    // Appended after any database message from Open, one message per line.
    if (!openMessage_.empty()) openMessage_ += "\n";
    openMessage_ += "帐户设置文件已损坏，已另存为 " + kept + "，系统已恢复默认设置。";
}

std::optional<TAccConfig> TAccounts::ParseConfig(std::span<const uint8_t> bytes, const TAccConfig& defaults) {
    pugi::xml_document doc;
    // encoding_auto detects the encoding from the BOM or the declaration, so the UTF-16 files
    // SaveConfig writes read back as well as UTF-8 ones.
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto))
        return std::nullopt;
    const pugi::xml_node acc = doc.child("Config").child("AccConfig");
    // Without Config/AccConfig the document counts as unreadable, and LoadConfig then sets the
    // file aside.
    if (!acc) return std::nullopt;
    TAccConfig config = defaults;
    // A flag or a rate row that is missing or holds a bad value keeps its default; the others are kept.
    auto flag = [&](const char* name, bool& out) {
        const std::string_view value = acc.child(name).attribute("使用").value();
        // Only the exact texts 是 and 否 change a flag; an absent node or any other text keeps the
        // default.
        if (value == "是" || value == "否") out = value == "是";
    };
    auto number = [](const pugi::xml_node& node, const char* attr, int32_t& out) {
        const std::string_view text = node.attribute(attr).value();
        // from_chars neither skips leading spaces nor accepts values beyond int32, and the end
        // check rejects trailing text, so " 750", "750x" and "99999999999" all fail.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        // Fees and rates are never negative.
        return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out >= 0;
    };
    flag("AutoDeal", config.AutoDeal);
    flag("UseRules", config.UseRules);
    // Rows are matched by position as Rate0 to Rate8. The file's row text is never read, so each
    // Name stays the default's.
    for (std::size_t i = 0; i < config.Rates.size(); ++i) {
        const pugi::xml_node node = acc.child(("Rate" + std::to_string(i)).c_str());
        // The row is parsed into a copy and stored only if all three values pass. A row with
        // 手续费="750" but 最低手续费="-5" therefore keeps all three defaults.
        TAccRate rate = config.Rates[i];
        if (number(node, "手续费", rate.Rate) && number(node, "最低手续费", rate.MinFee) &&
            number(node, "其他费用", rate.OtherFee))
            config.Rates[i] = rate;
    }
    return config;
}

bool TAccounts::SaveConfig() const {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-16";
    pugi::xml_node root = doc.append_child("Config");
    pugi::xml_node info = root.append_child("Info");
    // Info records the save date; ParseConfig never reads it.
    info.append_attribute("Date") = TTimeUtil::DateToInt(TTimeUtil::Now());
    info.append_attribute("Maker") = "Sorvik";
    pugi::xml_node acc = root.append_child("AccConfig");
    acc.append_attribute("Ver") = "1.0";
    acc.append_child(pugi::node_pcdata).set_value("权益计算系统设置");
    auto flag = [&](const char* name, bool value, const char* text) {
        pugi::xml_node n = acc.append_child(name);
        n.append_attribute("使用") = value ? "是" : "否";
        n.append_child(pugi::node_pcdata).set_value(text);
    };
    flag("AutoDeal", config_.AutoDeal, "系统自动除权交易");
    flag("UseRules", config_.UseRules, "使用交易规则");
    for (std::size_t i = 0; i < config_.Rates.size(); ++i) {
        const TAccRate& r = config_.Rates[i];
        pugi::xml_node n = acc.append_child(("Rate" + std::to_string(i)).c_str());
        n.append_attribute("手续费") = r.Rate;
        n.append_attribute("最低手续费") = r.MinFee;
        n.append_attribute("其他费用") = r.OtherFee;
        // The name goes out as text content, which ParseConfig does not read back.
        n.append_child(pugi::node_pcdata).set_value(r.Name.c_str());
    }
    std::ostringstream out;
    // The declaration says UTF-16 and this writes UTF-16LE with a BOM, so the bytes match the
    // declaration.
    doc.save(out, "  ", pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf16_le);
    return WriteFileAtomic(dataDir_ + kConfigFile, out.str());
}

// commission is amount × Rate / 100000, raised to MinFee / 100 yuan, and other is OtherFee / 100
// yuan per trade. With the built-in row 0, 10000 yuan gives 75, and 1000 yuan gives 7.5, raised to
// 10. A row outside the table gives zero fees.
void TAccounts::ComputeFee(int row, float amount, float& commission, float& other) const {
    commission = 0;
    other = 0;
    if (row < 0 || row >= static_cast<int>(config_.Rates.size())) return;
    const TAccRate& r = config_.Rates[static_cast<std::size_t>(row)];
    commission = amount * static_cast<float>(r.Rate) / 100000.0f;
    float minimum = static_cast<float>(r.MinFee) / 100.0f;
    if (minimum > commission) commission = minimum;
    other = static_cast<float>(r.OtherFee) / 100.0f;
}

// ---- reads ----

TAccRecords TAccounts::GetAccounts() {
    TAccRecords records;
    TSqlStatement s(db_, "SELECT 编号, 帐户名称, 建立日期, 备注 FROM Account ORDER BY 编号");
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) records.push_back({s.Int(0), s.Text(1), s.Int(2), s.Text(3)});
    // A step error part-way discards the rows already read, so callers get every account or none.
    if (rc != SQLITE_DONE) records.clear();
    return records;
}

TFundRecords TAccounts::GetFundRecords(int32_t accountId, int32_t asOf) {
    TFundRecords records;
    TSqlStatement s(db_, "SELECT 证券操作ID, 金额, 操作名称, 操作方向, 建立日期, 备注, 系统建立 FROM Fund "
                         "WHERE 帐户ID = ? AND 建立日期 <= ? ORDER BY 建立日期, 编号");
    // Only rows dated on or before asOf are read, ordered by date then 编号 so same-day rows keep
    // their entry order.
    s.Bind(1, int64_t{accountId}).Bind(2, int64_t{ResolveDate(asOf, today_)});
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
        records.push_back({s.Int(0), s.Float(1), s.Text(2), s.Int(3), s.Int(4), s.Text(5), s.Int(6) != 0});
    if (rc != SQLITE_DONE) records.clear();
    return records;
}

TStockRecords TAccounts::GetStockRecords(int32_t accountId, int32_t asOf) {
    TStockRecords records;
    TSqlStatement s(
        db_, "SELECT 编号, 股票代码, 数量, 买入价格, 成本价格, 操作名称, 操作方向, 建立日期, 备注, 系统建立 "
             "FROM Stock WHERE 帐户ID = ? AND 建立日期 <= ? ORDER BY 建立日期, 编号");
    s.Bind(1, int64_t{accountId}).Bind(2, int64_t{ResolveDate(asOf, today_)});
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
        records.push_back({s.Int(0), s.Int(1), s.Int(2), s.Float(3), s.Float(4), s.Text(5), s.Int(6),
                           s.Int(7), s.Text(8), s.Int(9) != 0});
    if (rc != SQLITE_DONE) records.clear();
    return records;
}

float TAccounts::CashBalance(int32_t accountId, int32_t asOf) {
    asOf = ResolveDate(asOf, today_);
    // Every row of the account is replayed, not only those up to asOf, so an overdraft after asOf
    // still makes the result -1.
    TSqlStatement s(db_,
                    "SELECT 操作方向, 金额, 建立日期 FROM Fund WHERE 帐户ID = ? ORDER BY 建立日期, 编号");
    s.Bind(1, int64_t{accountId});
    double balance = 0, atAsOf = 0;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        double amount = s.Float(1);
        balance += s.Int(0) == 0 ? amount : -amount;
        // With the tolerance, a running balance of -0.004 from float rounding passes while -0.01
        // fails.
        if (balance < -kMoneyTolerance) return -1; // 数据错误！
        // atAsOf keeps the running balance after the last row dated on or before asOf; if there is
        // no such row it stays 0.
        if (s.Int(2) <= asOf) atAsOf = balance;
    }
    if (rc != SQLITE_DONE) return -1;
    // Clamped to the final balance so money spent after asOf is not offered at asOf: 1000 at asOf
    // and a 600 buy later gives 400. Small negatives within the tolerance become 0.
    return static_cast<float>(std::max(0.0, std::min(atAsOf, balance)));
}

float TAccounts::TotalDeposited(int32_t accountId) {
    // Only the three transfer operations count; trade and fee rows are skipped.
    TSqlStatement s(db_, "SELECT 操作名称, 金额 FROM Fund WHERE 帐户ID = ? ORDER BY 建立日期, 编号");
    s.Bind(1, int64_t{accountId});
    double total = 0;
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        std::string op = s.Text(0);
        double amount = s.Float(1);
        // The opening row resets the total, so anything before it is dropped.
        if (op == fund_op::kCreateAccount)
            total = amount;
        else if (op == fund_op::kPayIn)
            total += amount;
        else if (op == fund_op::kTakeOut)
            total -= amount;
        // A take-out that exceeds deposits by more than half a fen makes the result -1.
        if (total < -kMoneyTolerance) return -1; // 非法记录！
    }
    if (rc != SQLITE_DONE) return -1;
    return static_cast<float>(std::max(0.0, total));
}

TStockRemain TAccounts::GetHoldings(int32_t accountId, int32_t asOf) {
    asOf = ResolveDate(asOf, today_);
    // Quantity runs over every row, while QuantityAtAsOf and Cost follow only rows up to asOf;
    // Cost is the average cost per share.
    struct Position {
        int32_t Code;
        // 64-bit, so long sums of row quantities do not wrap before the sign checks.
        int64_t Quantity;
        double Cost;
        int64_t QuantityAtAsOf;
    };
    std::vector<Position> positions;
    auto find = [&](int32_t code) {
        return std::find_if(positions.begin(), positions.end(),
                            [code](const Position& p) { return p.Code == code; });
    };

    TSqlStatement s(db_, "SELECT 股票代码, 操作方向, 数量, 成本价格, 建立日期 FROM Stock WHERE 帐户ID = ? "
                         "ORDER BY 建立日期, 编号");
    s.Bind(1, int64_t{accountId});
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW) {
        int32_t code = s.Int(0);
        bool sharesIn = s.Int(1) == 0;
        int64_t quantity = s.Int(2);
        double cost = s.Float(3);
        auto it = find(code);
        // Rows after asOf only move Quantity, and only for codes already held; a code first bought
        // after asOf never appears.
        if (s.Int(4) <= asOf) {
            if (it == positions.end()) {
                // Shares out of a position that does not exist cannot be right.
                if (!sharesIn) return {}; // 非法记录！
                // A first row starts the position at that row's own cost price.
                positions.push_back({code, quantity, cost, quantity});
                continue;
            }
            // Average cost uses each row's cost price: 100 at 10 plus 100 at 12 gives 2200 / 200 =
            // 11. Selling 100 at a cost price of 13 then leaves 900 / 100 = 9.
            double total = static_cast<double>(it->Quantity) * it->Cost;
            total += sharesIn ? quantity * cost : -(quantity * cost);
            it->Quantity += sharesIn ? quantity : -quantity;
            it->QuantityAtAsOf = it->Quantity;
            // Selling more than is held empties the whole result, as shares out of an unknown code
            // do.
            if (it->Quantity < 0) return {};
            // A position sold to zero is dropped, so a later buy starts afresh at that row's cost.
            if (it->Quantity == 0)
                positions.erase(it);
            else
                it->Cost = total / static_cast<double>(it->Quantity);
        } else if (it != positions.end()) {
            it->Quantity += sharesIn ? quantity : -quantity;
            if (it->Quantity < 0) return {};
            // Erasing drops the asOf count too, so a position sold out after asOf is absent from
            // the result.
            if (it->Quantity == 0) positions.erase(it);
        }
    }
    if (rc != SQLITE_DONE) return {};

    TStockRemain result;
    result.reserve(positions.size());
    // The smaller count reports only shares still unsold: 300 held at asOf with 100 sold later
    // gives 200.
    for (const Position& p : positions)
        result.push_back({p.Code, static_cast<int32_t>(std::min(p.Quantity, p.QuantityAtAsOf)),
                          static_cast<float>(p.Cost)});
    return result;
}

// Returns the codes present in both lists, in a's order, each with the smaller quantity and a cost
// of -1; the first match in b is used.
TStockRemain TAccounts::IntersectHoldings(const TStockRemain& a, const TStockRemain& b) {
    TStockRemain result;
    for (const TStockPosition& p : a) {
        auto it = std::find_if(b.begin(), b.end(), [&](const TStockPosition& q) { return q.Code == p.Code; });
        if (it != b.end()) result.push_back({p.Code, std::min(p.Quantity, it->Quantity), -1.0f});
    }
    return result;
}

bool TAccounts::SameHoldings(const TStockRemain& a, const TStockRemain& b) {
    // An exact, order-sensitive comparison of code, quantity and float cost.
    return a == b;
}

// ---- writes ----

int32_t TAccounts::CreateAccount(const std::string& name, int32_t date, const std::string& remark,
                                 float initialCash) {
    lastError_.clear();
    // The account row and its opening cash row commit together; any failure rolls both back
    // through the destructor.
    Transaction tx(db_);
    TSqlStatement s(db_, "INSERT INTO Account (帐户名称, 建立日期, 备注) VALUES (?, ?, ?)");
    s.Bind(1, name).Bind(2, int64_t{date}).Bind(3, remark);
    if (!tx.Began() || !s.Run()) {
        lastError_ = "建立帐户发生错误！";
        return -1;
    }
    // The new 编号, read from this connection right after its insert.
    auto id = static_cast<int32_t>(sqlite3_last_insert_rowid(db_));
    // The opening row is money in with no stock link and initialCash as the amount, zero included.
    // TotalDeposited restarts its total from this row.
    if (!InsertFund(db_, id, {-1, fund_op::kCreateAccount, 0, initialCash, "用户建立帐户"}, date) ||
        !tx.Commit()) {
        lastError_ = "建立帐户发生错误！";
        return -1;
    }
    return id;
}

bool TAccounts::UpdateAccount(int32_t accountId, const std::string& name, const std::string& remark) {
    lastError_.clear();
    TSqlStatement s(db_, "UPDATE Account SET 帐户名称 = ?, 备注 = ? WHERE 编号 = ?");
    s.Bind(1, name).Bind(2, remark).Bind(3, int64_t{accountId});
    if (s.Run()) return true;
    lastError_ = "修改帐户发生错误！";
    return false;
}

bool TAccounts::DeleteAccount(int32_t accountId) {
    lastError_.clear();
    Transaction tx(db_);
    TSqlStatement account(db_, "DELETE FROM Account WHERE 编号 = ?");
    TSqlStatement fund(db_, "DELETE FROM Fund WHERE 帐户ID = ?");
    account.Bind(1, int64_t{accountId});
    fund.Bind(1, int64_t{accountId});
    // The account row and its cash rows go in one transaction; Stock rows are left as they are.
    if (tx.Began() && account.Run() && fund.Run() && tx.Commit()) return true;
    lastError_ = "删除帐户发生错误！";
    return false;
}

bool TAccounts::TransferFunds(int32_t accountId, bool payIn, float amount, int32_t date,
                              const std::string& remark) {
    lastError_.clear();
    // A single row, so no transaction is used. The balance is not checked here; a take-out that
    // overdraws makes CashBalance return -1 afterwards.
    FundRow row{-1, payIn ? fund_op::kPayIn : fund_op::kTakeOut, payIn ? 0 : 1, amount, remark};
    if (InsertFund(db_, accountId, row, date)) return true;
    lastError_ = payIn ? "划入资金发生错误！" : "划出资金发生错误！";
    return false;
}

float TAccounts::TradeCostPrice(const TTradeInput& t) {
    // A zero or negative quantity gives 0 rather than dividing by it.
    if (t.Quantity <= 0) return 0;
    double amount = static_cast<double>(t.Price) * t.Quantity;
    double fees = static_cast<double>(t.Commission) + t.OtherFee;
    // Fees raise the cost per share of a buy or add and lower it for a sale: 1000 at 10.00 with 75
    // commission and 5 other gives 10080 / 1000 = 10.08 bought, or 9.92 sold.
    return static_cast<float>((t.Kind == TTradeKind::Sell ? amount - fees : amount + fees) / t.Quantity);
}

int32_t TAccounts::RecordTrade(const TTradeInput& t) {
    lastError_.clear();
    const bool sell = t.Kind == TTradeKind::Sell;
    const std::string failure = sell ? "卖出证券发生错误！" : "买入证券发生错误！";
    const double amount = static_cast<double>(t.Price) * t.Quantity;
    // Checked before anything is written.
    if (t.Quantity <= 0) {
        lastError_ = failure;
        return -1;
    }
    // A sale whose fees exceed its proceeds is refused, which also keeps its cost price from going
    // negative.
    if (sell && static_cast<double>(t.Commission) + t.OtherFee > amount) {
        lastError_ = "手续费过高，卖出金额无法支付手续费！";
        return -1;
    }

    Transaction tx(db_);
    // An add is recorded as shares in, like a buy, under its own operation name.
    const char* opName = t.Kind == TTradeKind::Buy ? stock_op::kBuy : sell ? stock_op::kSell : stock_op::kAdd;
    TSqlStatement s(
        db_, "INSERT INTO Stock (帐户ID, 股票代码, 操作名称, 操作方向, 买入价格, 成本价格, 数量, 系统建立, "
             "建立日期, 备注) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?)");
    s.Bind(1, int64_t{t.AccountID}).Bind(2, int64_t{t.Code}).Bind(3, std::string(opName));
    s.Bind(4, int64_t{sell ? 1 : 0}).Bind(5, double{t.Price}).Bind(6, double{TradeCostPrice(t)});
    s.Bind(7, int64_t{t.Quantity}).Bind(8, int64_t{t.Date}).Bind(9, t.Remark);
    if (!tx.Began() || !s.Run()) {
        lastError_ = failure;
        return -1;
    }
    auto stockId = static_cast<int32_t>(sqlite3_last_insert_rowid(db_));

    const std::string verb = sell ? "卖出" : "买入";
    std::vector<FundRow> rows;
    // The trade's own cash row: proceeds in for a sale, the purchase out otherwise. An add writes
    // neither this row nor fee rows, so it moves shares without moving cash.
    FundRow trade{stockId, sell ? fund_op::kSell : fund_op::kBuy, sell ? 0 : 1, amount, verb + t.Name};
    // A sale's proceeds go before its fees. CashBalance replays same-day rows by 编号 and fails on
    // any negative step, so fees paid out of the proceeds must come after them.
    if (sell) rows.push_back(trade);
    if (t.Kind != TTradeKind::Add) {
        // Fees of zero or less write no row. Each fee row carries stockId, so DeleteStock removes
        // it together with the trade.
        if (t.Commission > 0)
            rows.push_back({stockId, fund_op::kCommission, 1, t.Commission, verb + t.Name + "手续费"});
        if (t.OtherFee > 0)
            rows.push_back({stockId, fund_op::kOtherFee, 1, t.OtherFee, verb + t.Name + "其他费用"});
    }
    // A buy's purchase row comes last, after its fee rows.
    if (t.Kind == TTradeKind::Buy) rows.push_back(trade);
    for (const FundRow& row : rows) {
        // A failed insert returns at once, and the transaction's destructor rolls back the Stock
        // row and the earlier cash rows.
        if (!InsertFund(db_, t.AccountID, row, t.Date)) {
            lastError_ = failure;
            return -1;
        }
    }
    if (!tx.Commit()) {
        lastError_ = failure;
        return -1;
    }
    return stockId;
}

void TAccounts::DeleteStock(int32_t accountId, int32_t code) {
    Transaction tx(db_);
    // The ids are read first, because once the Stock rows are deleted nothing links the cash rows
    // to this code.
    TSqlStatement ids(db_, "SELECT 编号 FROM Stock WHERE 帐户ID = ? AND 股票代码 = ?");
    ids.Bind(1, int64_t{accountId}).Bind(2, int64_t{code});
    std::vector<int32_t> stockIds;
    while (ids.Step() == SQLITE_ROW) stockIds.push_back(ids.Int(0));
    TSqlStatement rows(db_, "DELETE FROM Stock WHERE 帐户ID = ? AND 股票代码 = ?");
    rows.Bind(1, int64_t{accountId}).Bind(2, int64_t{code});
    rows.Run();
    for (int32_t id : stockIds) {
        // Only cash rows tied to these trades are deleted; pure cash rows (-1) stay.
        TSqlStatement cash(db_, "DELETE FROM Fund WHERE 帐户ID = ? AND 证券操作ID = ?");
        cash.Bind(1, int64_t{accountId}).Bind(2, int64_t{id});
        cash.Run();
    }
    // If COMMIT fails, the destructor rolls back every delete.
    tx.Commit();
}

} // namespace sorvik
