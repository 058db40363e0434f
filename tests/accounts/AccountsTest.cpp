/*
 * Tests the accounts store against a real SQLite file in a temporary folder. They cover fees from
 * the rate table, cash balances and holdings as of a date, and the cash rows each trade writes and
 * their order. They also check atomicity under refused inserts and a killed process, recovery from
 * a damaged database or config file, the config round trip and the shared instance. A second raw
 * connection and a forked child act on the same file to reach states the store's own calls cannot.
 */
#include "accounts/Accounts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvik {
namespace {

using test::TempDir;

// gtest builds a new fixture for each test, so each test gets its own temporary folder and never
// sees another's files.
class AccountsTest : public testing::Test {
protected:
    // Stores and raw connections all use this one folder, so a reopened store sees earlier writes.
    std::string Dir() const { return dir_.File("data/personal"); }
    // The default date 20240630 comes after every trade date the tests record.
    std::unique_ptr<TAccounts> OpenStore(int32_t today = 20240630) {
        return std::make_unique<TAccounts>(Dir(), today);
    }
    // Runs SQL on the database file through a second connection, as another program would.
    void ExecRaw(const std::string& sql) {
        sqlite3* db = nullptr;
        // An ASSERT inside a void helper only returns from the helper; the calling test goes on.
        ASSERT_EQ(sqlite3_open((Dir() + "/Account.db").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        // The error text is printed on failure and freed either way.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // Builds a trade with a fixed stock name, which the remarks of its cash rows embed. Commission
    // and other fee default to zero.
    static TTradeInput Trade(TTradeKind kind, int32_t account, int32_t code, float price, int32_t quantity,
                             int32_t date, float commission = 0, float other = 0) {
        TTradeInput t;
        t.Kind = kind;
        t.AccountID = account;
        t.Code = code;
        t.Name = "浦发银行";
        t.Price = price;
        t.Quantity = quantity;
        t.Commission = commission;
        t.OtherFee = other;
        t.Date = date;
        return t;
    }

    TempDir dir_;
};

TEST_F(AccountsTest, FeesFromTheRateTable) {
    auto store = OpenStore();
    // Each case holds an index into the rate table and the expected fees for its amount. Row 0's
    // rate gives 7.50 on 1000 and 1500 on 200000, which is 0.75 %.
    struct Case {
        int row;
        float amount, commission, other;
    } cases[] = {
        {0, 1000, 10.0f, 0},     // 7.50 raised to the minimum 10.00
        {0, 200000, 1500.0f, 0}, // 0.75 %
        {5, 100000, 815.0f, 0},  // above the Shenzhen B minimum
        {5, 1000, 100.0f, 0},    // Shenzhen B: minimum 100.00
        {6, 1000, 3.0f, 0},      // no minimum
        {-1, 1000, 0, 0},        {9, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        // Outputs start at -1 so that a call leaving them unset fails. Rows -1 and 9 lie outside
        // the table and must still write zero.
        float commission = -1, other = -1;
        store->ComputeFee(c.row, c.amount, commission, other);
        EXPECT_FLOAT_EQ(commission, c.commission) << c.row << " " << c.amount;
        EXPECT_FLOAT_EQ(other, c.other) << c.row;
    }
    // An other fee of 150 gives 1.5 on 1000, i.e. 1000 × 150 / 100000: rates are in
    // hundred-thousandths.
    TAccConfig config = store->Config();
    config.Rates[0].OtherFee = 150;
    store->SetConfig(config);
    float commission, other;
    store->ComputeFee(0, 1000, commission, other);
    EXPECT_FLOAT_EQ(other, 1.5f);
}

TEST_F(AccountsTest, CashBalanceAndDepositsOverDates) {
    auto store = OpenStore();
    // The opening 10000 on 20240102 is written as a cash row and counts as a deposit.
    int32_t id = store->CreateAccount("长线", 20240102, "", 10000.0f);
    ASSERT_GT(id, 0);
    EXPECT_FLOAT_EQ(store->CashBalance(id, -1), 10000.0f);
    EXPECT_FLOAT_EQ(store->TotalDeposited(id), 10000.0f);
    EXPECT_FLOAT_EQ(store->CashBalance(id, 20240101), 0); // before the account existed

    ASSERT_TRUE(store->TransferFunds(id, true, 5000, 20240201, "工资"));
    // The withdrawal is recorded before the buy that is dated earlier, so balances must follow
    // dates, not insertion order.
    ASSERT_TRUE(store->TransferFunds(id, false, 12000, 20240401, ""));
    // A purchase dated before the withdrawal may spend only what is left after it.
    ASSERT_GT(store->RecordTrade(Trade(TTradeKind::Buy, id, 600000, 10.0f, 100, 20240301, 10.0f)), 0);
    struct Case {
        int32_t asOf;
        float balance;
    } cases[] = {{20240102, 1990}, {20240201, 1990}, {20240301, 1990}, {20240401, 1990}, {-1, 1990}};
    // Running balances by date are 10000, 15000, 13990 (buy 1000 plus 10 commission) and 1990.
    // Each as-of balance is the lowest from that date on, so every case gives 1990.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(store->CashBalance(id, c.asOf), c.balance) << c.asOf;
    // Net of the withdrawal, 10000 + 5000 - 12000 = 3000; trade costs do not count.
    EXPECT_FLOAT_EQ(store->TotalDeposited(id), 3000.0f);

    int32_t second = store->CreateAccount("短线", 20240102, "", 100.0f);
    ASSERT_TRUE(store->TransferFunds(second, true, 50, 20240110, ""));
    // On 20240105 the later balances are 100 and 150, so 100 is reported; from 20240110 only 150
    // remains.
    EXPECT_FLOAT_EQ(store->CashBalance(second, 20240105), 100.0f);
    EXPECT_FLOAT_EQ(store->CashBalance(second, 20240110), 150.0f);

    // Spending more than the account holds is a data error.
    ASSERT_TRUE(store->TransferFunds(second, false, 500, 20240120, ""));
    // 150 - 500 falls below zero, so both queries give -1.
    EXPECT_EQ(store->CashBalance(second, -1), -1);
    EXPECT_EQ(store->TotalDeposited(second), -1);
}

TEST_F(AccountsTest, HoldingsWithDilutedAverageCost) {
    auto store = OpenStore();
    int32_t id = store->CreateAccount("A", 20240101, "", 1e6f);
    // Cost price 10.00 and 12.00: fees folded in by the trade itself.
    ASSERT_GT(store->RecordTrade(Trade(TTradeKind::Buy, id, 600000, 9.99f, 1000, 20240110, 10.0f)), 0);
    ASSERT_GT(store->RecordTrade(Trade(TTradeKind::Add, id, 600000, 12.0f, 1000, 20240115)), 0);
    TStockRemain h = store->GetHoldings(id, -1);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].Quantity, 2000);
    EXPECT_NEAR(h[0].CostPrice, 11.0f, 1e-4);

    // Selling 1000 with net 13.00 leaves 1000 at 9.00.
    ASSERT_GT(store->RecordTrade(Trade(TTradeKind::Sell, id, 600000, 13.01f, 1000, 20240120, 10.0f)), 0);
    // The sale's net proceeds come off the position's cost: (22000 - (13010 - 10)) / 1000 = 9.00.
    h = store->GetHoldings(id, -1);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].Quantity, 1000);
    EXPECT_NEAR(h[0].CostPrice, 9.0f, 1e-4);

    // As of a date before that sale: at most what remains after it.
    h = store->GetHoldings(id, 20240116);
    // On 20240116 the position was 2000 at 11.00. The quantity is capped by the 1000 left later,
    // while the cost stays that of the date.
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].Quantity, 1000);
    EXPECT_NEAR(h[0].CostPrice, 11.0f, 1e-4);
    // Before the first buy, on 20240110, there was nothing held.
    EXPECT_TRUE(store->GetHoldings(id, 20240109).empty());

    // Selling everything removes the position; a later buy starts a new average.
    ASSERT_GT(store->RecordTrade(Trade(TTradeKind::Sell, id, 600000, 14.0f, 1000, 20240125)), 0);
    EXPECT_TRUE(store->GetHoldings(id, -1).empty());
    // An Add writes a position at its given price, with no fees and no cash row.
    ASSERT_GT(store->RecordTrade(Trade(TTradeKind::Add, id, 600000, 8.0f, 300, 20240201)), 0);
    h = store->GetHoldings(id, -1);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0], (TStockPosition{600000, 300, 8.0f}));

    // Selling more than held is a data error: no holdings at all.
    ASSERT_GT(store->RecordTrade(Trade(TTradeKind::Sell, id, 600000, 8.0f, 400, 20240202)), 0);
    EXPECT_TRUE(store->GetHoldings(id, -1).empty());
}

TEST_F(AccountsTest, TradesWriteTheirCashRowsInOrder) {
    auto store = OpenStore();
    int32_t id = store->CreateAccount("A", 20240101, "备注", 100000.0f);
    TTradeInput buy = Trade(TTradeKind::Buy, id, 600000, 10.0f, 100, 20240105, 10.0f, 1.0f);
    // Fees raise a buy's cost price: (10 × 100 + 10 + 1) / 100 = 10.11.
    EXPECT_NEAR(TAccounts::TradeCostPrice(buy), 10.11f, 1e-5);
    int32_t buyId = store->RecordTrade(buy);
    int32_t sellId = store->RecordTrade(Trade(TTradeKind::Sell, id, 600000, 11.0f, 100, 20240106, 10.0f));
    // Trade ids grow with each trade; the fund rows below refer to them.
    ASSERT_GT(sellId, buyId);
    // The Add writes a stock record but no cash row, so the expected cash rows end with the
    // sale's.
    ASSERT_GT(store->RecordTrade(Trade(TTradeKind::Add, id, 1000001, 5.0f, 200, 20240107)), 0);

    TFundRecords f = store->GetFundRecords(id, -1);
    struct Row {
        int32_t stockOp;
        const char* op;
        int32_t direction;
        float amount;
        const char* remark;
    } expected[] = {
        {-1, "建立帐户", 0, 100000, "用户建立帐户"},       {buyId, "手续费", 1, 10, "买入浦发银行手续费"},
        {buyId, "其他费用", 1, 1, "买入浦发银行其他费用"}, {buyId, "买入证券", 1, 1000, "买入浦发银行"},
        {sellId, "卖出证券", 0, 1100, "卖出浦发银行"},     {sellId, "手续费", 1, 10, "卖出浦发银行手续费"},
    };
    // A buy writes commission, other fee, then purchase; a sale writes proceeds, then commission.
    // Each remark joins the operation with the stock name. Direction 1 is money out and 0 money
    // in.
    ASSERT_EQ(f.size(), std::size(expected));
    for (std::size_t i = 0; i < f.size(); ++i) {
        EXPECT_EQ(f[i].StockOpID, expected[i].stockOp) << i;
        EXPECT_EQ(f[i].OpName, expected[i].op) << i;
        EXPECT_EQ(f[i].Direction, expected[i].direction) << i;
        EXPECT_FLOAT_EQ(f[i].Amount, expected[i].amount) << i;
        EXPECT_EQ(f[i].Remark, expected[i].remark) << i;
        EXPECT_FALSE(f[i].SystemMade);
    }
    TStockRecords s = store->GetStockRecords(id, -1);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].OpName, "买进");
    EXPECT_EQ(s[1].OpName, "卖出");
    EXPECT_EQ(s[1].Direction, 1);
    // A sale's cost price is its net per share: (1100 - 10) / 100 = 10.9.
    EXPECT_NEAR(s[1].CostPrice, 10.9f, 1e-5);
    EXPECT_EQ(s[2].OpName, "添加");
    EXPECT_EQ(s[2].Direction, 0);
    // As of 20240105 only the buy dated that day is listed.
    EXPECT_EQ(store->GetStockRecords(id, 20240105).size(), 1u);
    // 100000, less 1011 for the buy and its fees, plus 1090 for the sale net of commission.
    EXPECT_FLOAT_EQ(store->CashBalance(id, -1), 100000 - 1011 + 1090);

    // Fees above the proceeds: refused, nothing written.
    EXPECT_EQ(store->RecordTrade(Trade(TTradeKind::Sell, id, 1000001, 0.05f, 100, 20240108, 10.0f)), -1);
    // Proceeds of 5.00 cannot pay a commission of 10.00. LastError holds the message meant for the
    // user.
    EXPECT_EQ(store->LastError(), "手续费过高，卖出金额无法支付手续费！");
    EXPECT_EQ(store->GetStockRecords(id, -1).size(), 3u);
}

TEST_F(AccountsTest, DeletingStocksAndAccounts) {
    auto store = OpenStore();
    int32_t a = store->CreateAccount("A", 20240101, "", 100000.0f);
    int32_t b = store->CreateAccount("B", 20240101, "", 100000.0f);
    store->RecordTrade(Trade(TTradeKind::Buy, a, 600000, 10.0f, 100, 20240105, 10.0f));
    store->RecordTrade(Trade(TTradeKind::Buy, a, 600001, 10.0f, 100, 20240105, 10.0f));
    store->RecordTrade(Trade(TTradeKind::Buy, b, 600000, 10.0f, 100, 20240105, 10.0f));

    // Removes every record of stock 600000 in account a, together with its cash rows and the cash
    // they moved.
    store->DeleteStock(a, 600000);
    EXPECT_EQ(store->GetStockRecords(a, -1).size(), 1u);
    EXPECT_EQ(store->GetFundRecords(a, -1).size(), 3u); // the account row and the other trade's two
    // Only 600001's 1000 + 10 remains spent.
    EXPECT_FLOAT_EQ(store->CashBalance(a, -1), 100000 - 1010);
    EXPECT_EQ(store->GetStockRecords(b, -1).size(), 1u); // the other account is untouched

    ASSERT_TRUE(store->UpdateAccount(b, "改名", "新备注"));
    // Deleting an account also removes its cash rows.
    ASSERT_TRUE(store->DeleteAccount(a));
    TAccRecords accounts = store->GetAccounts();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].ID, b);
    EXPECT_EQ(accounts[0].Name, "改名");
    EXPECT_EQ(accounts[0].Remark, "新备注");
    EXPECT_TRUE(store->GetFundRecords(a, -1).empty());
}

TEST_F(AccountsTest, UserTextIsStoredAsText) {
    auto store = OpenStore();
    // Text with single and double quotes, a semicolon and a comment marker must come back byte for
    // byte as name, remark and transfer remark.
    const std::string hostile = "x'); DROP TABLE Fund; --\"";
    int32_t id = store->CreateAccount(hostile, 20240101, hostile, 1.0f);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(store->TransferFunds(id, true, 2, 20240102, hostile));
    EXPECT_EQ(store->GetAccounts().at(0).Name, hostile);
    // Row 0 is the opening cash and row 1 the transfer.
    EXPECT_EQ(store->GetFundRecords(id, -1).at(1).Remark, hostile);
}

TEST_F(AccountsTest, FailedInsertLeavesNoHalfTrade) {
    int32_t id;
    {
        auto store = OpenStore();
        // The store is closed at the end of this block, before the trigger is added through a
        // second connection.
        id = store->CreateAccount("A", 20240101, "", 100000.0f);
    }
    // The trade's last cash row is refused by the database.
    ExecRaw("CREATE TRIGGER refuse BEFORE INSERT ON Fund WHEN NEW.操作名称 = '买入证券' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto store = OpenStore();
    // The commission row is written before the purchase row. A -1 here with a single cash row left
    // shows the store undid what it had already written.
    EXPECT_EQ(store->RecordTrade(Trade(TTradeKind::Buy, id, 600000, 10.0f, 100, 20240105, 10.0f)), -1);
    EXPECT_EQ(store->LastError(), "买入证券发生错误！");
    EXPECT_TRUE(store->GetStockRecords(id, -1).empty());
    EXPECT_EQ(store->GetFundRecords(id, -1).size(), 1u); // no commission row either
    EXPECT_FLOAT_EQ(store->CashBalance(id, -1), 100000.0f);

    ExecRaw("CREATE TRIGGER refuse_account BEFORE INSERT ON Fund WHEN NEW.操作名称 = '建立帐户' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Refusing the opening cash row must also undo the account row.
    EXPECT_EQ(store->CreateAccount("B", 20240101, "", 1.0f), -1);
    EXPECT_EQ(store->GetAccounts().size(), 1u); // no account without its opening cash
}

TEST_F(AccountsTest, SurvivesAProcessKilledMidTransaction) {
    int32_t id;
    {
        auto store = OpenStore();
        id = store->CreateAccount("A", 20240101, "", 500.0f);
    }
    // The child writes through its own connection, so the crash happens outside the store's code.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open((Dir() + "/Account.db").c_str(), &db);
        // BEGIN IMMEDIATE takes the write lock at once, and the 2000 inserts then fill the page
        // cache.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < 2000; ++i)
            sqlite3_exec(
                db,
                "INSERT INTO Fund (帐户ID, 证券操作ID, 操作名称, 操作方向, 金额, 系统建立, 建立日期) "
                "VALUES (1, -1, '划入资金', 0, 1, 0, 20240102)",
                nullptr, nullptr, nullptr);
        sqlite3_db_cacheflush(db); // dirty pages reach the file before the kill
        // SIGKILL skips every destructor and exit handler, leaving the transaction uncommitted.
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Confirms the child died by the signal rather than returning into the test body.
    ASSERT_TRUE(WIFSIGNALED(status));

    auto store = OpenStore();
    EXPECT_TRUE(store->OpenMessage().empty());
    // Only the opening row remains: the uncommitted inserts are gone once the file is opened
    // again.
    EXPECT_EQ(store->GetFundRecords(id, -1).size(), 1u);
    EXPECT_TRUE(store->TransferFunds(id, true, 100, 20240103, ""));
    // 500 opening + 100 = 600; the transfer also shows the store can still write after the crash.
    EXPECT_FLOAT_EQ(store->CashBalance(id, -1), 600.0f);
}

TEST_F(AccountsTest, DamagedDatabaseIsSetAsideNotDeleted) {
    std::filesystem::create_directories(Dir());
    {
        std::ofstream junk(Dir() + "/Account.db", std::ios::binary);
        // 4096 bytes that do not form a database header.
        junk << std::string(4096, 'x');
    }
    auto store = OpenStore();
    EXPECT_NE(store->OpenMessage().find("帐户数据库已损坏"), std::string::npos);
    bool keptAside = false;
    // The copy set aside must keep the full original size, showing it was renamed rather than
    // rewritten.
    for (const auto& entry : std::filesystem::directory_iterator(Dir()))
        keptAside |= entry.path().filename().string().starts_with("Account.db.damaged-") &&
                     std::filesystem::file_size(entry.path()) == 4096;
    EXPECT_TRUE(keptAside);
    EXPECT_GT(store->CreateAccount("A", 20240101, "", 1.0f), 0); // a working store again
}

TEST_F(AccountsTest, ConfigFileReadWrite) {
    {
        auto store = OpenStore();
        EXPECT_EQ(store->Config(), store->DefaultConfig()); // no file: defaults
        EXPECT_EQ(store->Config().Rates[5].Name, "深市Ｂ股");
        // MinFee is in hundredths: 10000 is the 100.00 minimum seen in the fee test.
        EXPECT_EQ(store->Config().Rates[5].MinFee, 10000);
        TAccConfig c = store->Config();
        c.AutoDeal = false;
        c.Rates[8].Rate = 123;
        c.Rates[8].OtherFee = 45;
        store->SetConfig(c);
    } // saved on close
    // The file exists only because the store was destroyed at the end of the block.
    std::ifstream in(Dir() + "/AccConfig.xml", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE"); // UTF-16 with its byte order mark
    {
        auto store = OpenStore();
        EXPECT_FALSE(store->Config().AutoDeal);
        // UseRules was left unchanged and reads back as its default, true.
        EXPECT_TRUE(store->Config().UseRules);
        EXPECT_EQ(store->Config().Rates[8].Rate, 123);
        EXPECT_EQ(store->Config().Rates[8].OtherFee, 45);
        EXPECT_EQ(store->Config().Rates[8].Name, "债券");
    }

}

// Returns the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(AccountsTest, ConfigWithBadValuesKeepsItsValidRowsAndIsNotRewritten) {
    // Most cases add a valid Rate1 row, to show that a bad row elsewhere does not cost the good
    // ones.
    const std::string rate1 = "<Rate1 手续费=\"111\" 最低手续费=\"222\" 其他费用=\"333\"/>";
    struct Case {
        const char* what;
        std::string xml;
        bool autoDealRead; // the AutoDeal="否" of the file is taken
        bool rate1Read;
    } cases[] = {
        {"letters", "<Config><AccConfig><AutoDeal 使用=\"否\"/><UseRules 使用=\"是\"/>"
                    "<Rate0 手续费=\"abc\" 最低手续费=\"1\" 其他费用=\"0\"/>" + rate1 + "</AccConfig></Config>",
         true, true},
        {"negative", "<Config><AccConfig><AutoDeal 使用=\"否\"/><Rate0 手续费=\"-5\" 最低手续费=\"1\" 其他费用=\"0\"/>" +
                         rate1 + "</AccConfig></Config>",
         true, true},
        {"too large", "<Config><AccConfig><AutoDeal 使用=\"否\"/>"
                      "<Rate0 手续费=\"99999999999\" 最低手续费=\"1\" 其他费用=\"0\"/>" + rate1 + "</AccConfig></Config>",
         true, true},
        {"bad flag", "<Config><AccConfig><AutoDeal 使用=\"maybe\"/>" + rate1 + "</AccConfig></Config>", false, true},
        {"missing rows", "<Config><AccConfig><AutoDeal 使用=\"否\"/></AccConfig></Config>", true, false},
    };
    for (const Case& c : cases) {
        const std::string path = Dir() + "/AccConfig.xml";
        std::filesystem::create_directories(Dir());
        // Each case replaces the file left by the previous one.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.xml;
        {
            auto store = OpenStore();
            const TAccConfig& config = store->Config();
            const TAccConfig& defaults = store->DefaultConfig();
            // AutoDeal is false only when the file's 否 was taken; with the bad flag it stays true.
            EXPECT_EQ(config.AutoDeal, !c.autoDealRead) << c.what;
            EXPECT_EQ(config.UseRules, defaults.UseRules) << c.what;
            // Rate0 is bad in three cases and absent in the other two, so it always equals the
            // default.
            EXPECT_EQ(config.Rates[0], defaults.Rates[0]) << c.what;
            const TAccRate read{defaults.Rates[1].Name, 111, 222, 333};
            EXPECT_EQ(config.Rates[1], c.rate1Read ? read : defaults.Rates[1]) << c.what;
            for (std::size_t i = 2; i < config.Rates.size(); ++i) EXPECT_EQ(config.Rates[i], defaults.Rates[i]);
            // Bad values are dropped silently, with no open message.
            EXPECT_TRUE(store->OpenMessage().empty()) << c.what;
        }
        // Destroying the store must leave the file byte for byte as it was written.
        EXPECT_EQ(ReadAll(path), c.xml) << c.what << ": rewritten at close";
    }
}

TEST_F(AccountsTest, ConfigThatIsNoDocumentIsSetAsideAndRebuilt) {
    const std::string path = Dir() + "/AccConfig.xml";
    std::filesystem::create_directories(Dir());
    // One input is a truncated document, the other a document with a different root element.
    for (const char* junk : {"<Config><AccConfig", "<Other/>"}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << junk;
        std::string kept;
        {
            auto store = OpenStore();
            EXPECT_EQ(store->Config(), store->DefaultConfig());
            for (const auto& entry : std::filesystem::directory_iterator(Dir()))
                if (entry.path().filename().string().starts_with("AccConfig.xml.damaged-"))
                    kept = entry.path().string();
            // An ASSERT here ends the test, since every later check needs the set-aside path.
            ASSERT_FALSE(kept.empty()) << junk;
            EXPECT_NE(store->OpenMessage().find(kept), std::string::npos) << store->OpenMessage();
        }
        // The set-aside file keeps the exact bytes that were written.
        EXPECT_EQ(ReadAll(kept), junk);
        // Removed so that the next case's search finds only its own copy.
        std::filesystem::remove(kept);
        auto reopened = OpenStore();
        EXPECT_EQ(reopened->Config(), reopened->DefaultConfig());
        EXPECT_TRUE(reopened->OpenMessage().empty()) << "defaults were written at close";
    }
}

TEST_F(AccountsTest, HoldingsSetOperations) {
    TStockRemain a{{600000, 500, 10}, {600001, 100, 5}, {1000001, 300, 8}};
    TStockRemain b{{1000001, 200, 9}, {600000, 800, 11}};
    // The result holds codes present in both, with the smaller quantity and cost -1, in a's order:
    // 600000 gets min(500, 800) and 1000001 gets min(300, 200).
    TStockRemain expected{{600000, 500, -1}, {1000001, 200, -1}};
    EXPECT_EQ(TAccounts::IntersectHoldings(a, b), expected);
    EXPECT_TRUE(TAccounts::SameHoldings(a, a));
    EXPECT_FALSE(TAccounts::SameHoldings(a, b));
    TStockRemain c = a;
    c[2].CostPrice = 8.01f;
    // Costs are compared too, so 8.00 against 8.01 differs.
    EXPECT_FALSE(TAccounts::SameHoldings(a, c));
}

TEST_F(AccountsTest, SharedInstanceSavesWhenLastHolderGoes) {
    // SetDataDir fixes the folder and the date for the instances that Create returns.
    TAccounts::SetDataDir(Dir(), 20240630);
    std::shared_ptr<TAccounts> first = TAccounts::Create();
    std::shared_ptr<TAccounts> second = TAccounts::Create();
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->Today(), 20240630);
    first.reset();
    // Nothing is saved while a holder remains.
    EXPECT_FALSE(std::filesystem::exists(Dir() + "/AccConfig.xml"));
    second.reset();
    EXPECT_TRUE(std::filesystem::exists(Dir() + "/AccConfig.xml"));
}

TEST(AccountsOpen, UnusablePathIsReported) {
    TempDir dir;
    dir.Write("file", "x");
    try {
        // A path below a regular file cannot become a folder, so the constructor throws.
        TAccounts store(dir.File("file/personal"), 20240101);
        FAIL() << "opened below a file";
    } catch (const std::runtime_error& e) {
        // The message is the path with a trailing slash added.
        EXPECT_EQ(std::string(e.what()), dir.File("file/personal") + "/ is not a valid path!");
    }
}

} // namespace
} // namespace sorvik
