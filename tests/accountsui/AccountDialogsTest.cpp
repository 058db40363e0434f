// The five account dialogs over a store in a temporary folder: what each writes, what each refuses with
// which message, and that a refused or failed action writes nothing.
#include "AccountStand.h"
#include "accountsui/fmAccFund.h"
#include "accountsui/fmAccMan.h"
#include "accountsui/fmAccOption.h"
#include "accountsui/fmAccStock.h"
#include "accountsui/fmCreateAcc.h"
#include "support/ByteBuilder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

using test::kAlpha;
using test::kToday;

// Each test builds a new stand, so it starts with an empty store in its own data folder, no
// recorded messages, and every dialog sees 2024-03-15 as today.
class AccountDialogs : public testing::Test {
protected:
    // An account "主帐户" created on 2024-03-01 with 10000.00.
    int32_t MakeAccount(float cash = 10000) {
        // The 03-01 creation date becomes the earliest date the cash dialog offers. The returned
        // ID is the one the store queries below take.
        return stand.store->CreateAccount("主帐户", 20240301, "", cash);
    }
    // Runs SQL on the store's database from a second connection, as a damaged store would look.
    void Damage(const char* sql) {
        sqlite3* db = nullptr;
        // The second connection opens the same file the store uses, so the store meets the change
        // at its next statement. A failure to open the file or run the SQL stops the test here.
        ASSERT_EQ(sqlite3_open((stand.Dir() + TAccounts::kDatabaseFile).c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // setText fires the line edit's text-changed signal, so the dialogs recompute enabled states
    // and totals just as they would after typing.
    static void Type(QLineEdit* edit, const char* text) { edit->setText(QString::fromUtf8(text)); }
    // A trade dialog with the security typed and left, price and quantity entered.
    static void Enter(TfrmAccStock& d, const char* security, const char* price, const char* quantity) {
        // When the box is not editable the security argument is ignored and the current selection
        // stays. The sell tests pass an empty string for that reason.
        if (d.BoxStock->isEditable()) {
            d.BoxStock->setEditText(QString::fromUtf8(security));
            // Searching and then leaving the box mimics typing followed by moving on. The search
            // fills the list, and leaving turns a matching code into the security's name, as
            // 600000 becomes ALPHA in the buy test.
            d.SearchSecurity(d.BoxStock->currentText());
            d.SecurityLeft();
        }
        Type(d.edtPrice, price);
        Type(d.edtAmount, quantity);
    }
    // These row counts let a test prove that a refused or failed action wrote nothing.
    std::size_t StockRows(int32_t id) { return stand.store->GetStockRecords(id, -1).size(); }
    std::size_t FundRows(int32_t id) { return stand.store->GetFundRecords(id, -1).size(); }

    test::AccountStand stand;
};

TEST_F(AccountDialogs, CreateNeedsANameAndCashThenWritesTheAccount) {
    auto d = stand.Open<TfrmCreateAcc>();
    // The button stays disabled until both a name and a positive cash amount are present.
    EXPECT_FALSE(d->btnCreate->isEnabled());
    // The date starts at today and cannot go past it.
    EXPECT_EQ(d->edtDate->date(), QDate(2024, 3, 15));
    EXPECT_EQ(d->edtDate->maximumDate(), QDate(2024, 3, 15));
    // A name of blanks counts as empty once trimmed.
    Type(d->edtName, "  ");
    Type(d->edtFund, "5000");
    EXPECT_FALSE(d->btnCreate->isEnabled()) << "a blank name";
    Type(d->edtName, " 测试 ");
    Type(d->edtFund, "0");
    EXPECT_FALSE(d->btnCreate->isEnabled()) << "initial cash 0";
    Type(d->edtFund, "5000.5");
    Type(d->edtHint, " 备忘 ");
    // The name and remark are entered with surrounding blanks, which the store later shows
    // trimmed.
    ASSERT_TRUE(d->btnCreate->isEnabled());
    d->btnCreate->click();
    // A successful create clears the form for the next account and disables the button again.
    EXPECT_EQ(d->lblStatus->text(), QStringLiteral("帐户创建成功！"));
    EXPECT_TRUE(d->edtName->text().isEmpty());
    EXPECT_FALSE(d->btnCreate->isEnabled());
    const TAccRecords accounts = stand.store->GetAccounts();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].Name, "测试");
    EXPECT_EQ(accounts[0].Remark, "备忘");
    // The date was never changed, so the account is created today.
    EXPECT_EQ(accounts[0].CreatedDate, kToday);
    EXPECT_FLOAT_EQ(stand.store->CashBalance(accounts[0].ID, -1), 5000.5f);
    d->btnExit->click();
    // Exit accepts the dialog, and a success shows no message box.
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(stand.Take().empty());
}

TEST_F(AccountDialogs, CashDialogPaysInAndRefusesTakingOutMoreThanTheBalance) {
    const int32_t id = MakeAccount();
    auto d = stand.Open<TfrmAccFund>();
    // The balance shown is that of the selected account at the dialog's date.
    EXPECT_EQ(d->edtFund->text(), QStringLiteral("￥10000.00"));
    EXPECT_EQ(d->edtDate->minimumDate(), QDate(2024, 3, 1));
    EXPECT_TRUE(d->rdoIn->isChecked());
    Type(d->edtChangeFund, "2500");
    // Paying in 2500 raises the shown balance to 10000 + 2500 = 12500. Changed tells the opener to
    // reload.
    d->btnOK->click();
    EXPECT_EQ(d->edtFund->text(), QStringLiteral("￥12500.00"));
    EXPECT_FALSE(d->btnOK->isEnabled());
    EXPECT_TRUE(d->Changed);

    d->rdoOut->setChecked(true);
    // One cent more than the 12500.00 balance is refused with that balance in the message. The two
    // fund rows are the opening deposit and the 2500.
    Type(d->edtChangeFund, "12500.01");
    d->btnOK->click();
    EXPECT_EQ(stand.Take(), (std::vector<std::pair<QString, bool>>{
                                {QStringLiteral("您在2024年3月15日最多只能划出资金 ￥12500.00 元！"), false}}));
    EXPECT_EQ(FundRows(id), 2u) << "nothing written";

    // On the 10th only the initial 10000 had arrived.
    d->edtDate->setDate(QDate(2024, 3, 10));
    // The balance is re-read for the new date. The 2500 dated the 15th does not count on the 10th,
    // so only 10000 is available. Taking all of it out leaves 12500 − 10000 = 2500 overall.
    EXPECT_EQ(d->edtFund->text(), QStringLiteral("￥10000.00"));
    Type(d->edtChangeFund, "10000");
    d->btnOK->click();
    EXPECT_TRUE(stand.Take().empty());
    EXPECT_FLOAT_EQ(stand.store->CashBalance(id, -1), 2500);
}

TEST_F(AccountDialogs, BuyWithTheDefaultFeesAndRefuseMoreThanTheCash) {
    const int32_t id = MakeAccount(1500);
    auto d = stand.Open<TfrmAccStock>();
    ASSERT_TRUE(d->rdoBuy->isChecked());
    // With nothing held, selling is unavailable and buying is the default.
    EXPECT_FALSE(d->rdoSell->isEnabled()) << "nothing held";
    EXPECT_EQ(d->lblPrice->text(), QStringLiteral("买入价格"));
    Enter(*d, "600000", "10", "100");
    EXPECT_EQ(d->BoxStock->currentText(), QStringLiteral("ALPHA")) << "the typed code became the name";
    // At the default rate of 7.50 per mille, 100 × 10 = 1000 gives 7.50 of commission, which is
    // lifted to the 10.00 minimum. The cost price is (1000 + 10) / 100 = 10.10 and the total is
    // 1010.00.
    EXPECT_EQ(d->edtFee->text(), QStringLiteral("10.00")) << "7.50 raised to the minimum";
    EXPECT_EQ(d->edtCostPrice->text(), QStringLiteral("￥10.10"));
    EXPECT_EQ(d->edtTotal->text(), QStringLiteral("￥1010.00"));
    ASSERT_TRUE(d->btnOK->isEnabled());
    d->btnOK->click();
    EXPECT_TRUE(stand.Take().empty());
    const TStockRecords trades = stand.store->GetStockRecords(id, -1);
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].OpName, "买进");
    EXPECT_EQ(trades[0].Code, kAlpha);
    EXPECT_FLOAT_EQ(trades[0].CostPrice, 10.10f);
    // 1500 − 1010 = 490 remains.
    EXPECT_FLOAT_EQ(stand.store->CashBalance(id, -1), 490);
    EXPECT_TRUE(d->Changed);
    EXPECT_EQ(d->edtFund->text(), QStringLiteral("￥490.00")) << "re-initialised";

    // The same buy needs 1010 again while only 490 is left, so it is refused and the trade count
    // stays at one.
    Enter(*d, "600000", "10", "100");
    d->btnOK->click();
    EXPECT_EQ(stand.Take(), (std::vector<std::pair<QString, bool>>{
                                {QStringLiteral("您的帐户在2024年3月15日无法支付现金 ￥1010.00！"), false}}));
    EXPECT_EQ(StockRows(id), 1u);
}

// Manual fees: the sale of 1 share at 1.00 with 10.00 commission would leave less than nothing.
TEST_F(AccountDialogs, SellRefusesMoreThanHeldAndFeesAboveTheProceeds) {
    const int32_t id = MakeAccount();
    // 100 ALPHA were bought at 10 with 10 of commission, written directly to the store before the
    // dialog opens.
    stand.store->RecordTrade({TTradeKind::Buy, id, kAlpha, "ALPHA", 10, 100, 10, 0, 20240305, ""});
    auto d = stand.Open<TfrmAccStock>();
    d->rdoSell->setChecked(true);
    EXPECT_EQ(d->lblPrice->text(), QStringLiteral("卖出价格"));
    // In sell mode the box lists only held securities, here the single ALPHA.
    ASSERT_EQ(d->BoxStock->count(), 1);
    EXPECT_EQ(d->BoxStock->currentText(), QStringLiteral("ALPHA"));

    struct Case {
        const char* price;
        const char* quantity;
        bool manualFee;
        QString message;
    } cases[] = {
        {"12", "101", false, QStringLiteral("您的帐户在2024年3月15日最多只可以卖出 ALPHA 100股！")},
        {"1", "1", true, QStringLiteral("手续费过高，卖出金额无法支付手续费！")},
    };
    for (const Case& c : cases) {
        // System rates are turned off only for the manual case, so that the typed fee of 10
        // stands.
        d->chkUseSysRate->setChecked(!c.manualFee);
        Enter(*d, "", c.price, c.quantity);
        if (c.manualFee) Type(d->edtFee, "10");
        d->btnOK->click();
        // False marks a plain message, not one of the error boxes that failed writes show.
        EXPECT_EQ(stand.Take(), (std::vector<std::pair<QString, bool>>{{c.message, false}})) << c.quantity;
        EXPECT_EQ(StockRows(id), 1u) << "nothing written";
        // After a refusal the focus returns to the quantity field, unless the dialog was never
        // shown.
        EXPECT_TRUE(d->edtAmount->hasFocus() || !d->isVisible());
    }
    d->chkUseSysRate->setChecked(true);
    // Selling 40 of the 100 held leaves 60.
    Enter(*d, "", "12", "40");
    d->btnOK->click();
    EXPECT_TRUE(stand.Take().empty());
    ASSERT_EQ(stand.store->GetHoldings(id, -1).size(), 1u);
    EXPECT_EQ(stand.store->GetHoldings(id, -1)[0].Quantity, 60);
}

TEST_F(AccountDialogs, AddWritesTheSecurityWithoutCash) {
    // The 0.01 is created and then taken out, leaving no cash. Buying is therefore disabled and
    // adding becomes the default.
    const int32_t id = MakeAccount(0.01f);
    stand.store->TransferFunds(id, false, 0.01f, 20240301, "");
    auto d = stand.Open<TfrmAccStock>();
    EXPECT_FALSE(d->rdoBuy->isEnabled()) << "no cash";
    EXPECT_TRUE(d->rdoAdd->isChecked());
    EXPECT_EQ(d->lblPrice->text(), QStringLiteral("证券价格"));
    d->chkUseSysRate->setChecked(false);
    EXPECT_TRUE(d->edtFee->isEnabled());
    Enter(*d, "BETA", "20", "300");
    // 20 × 300 = 6000 with no fee added.
    EXPECT_EQ(d->edtTotal->text(), QStringLiteral("￥6000.00"));
    d->btnOK->click();
    EXPECT_TRUE(stand.Take().empty());
    const TStockRecords trades = stand.store->GetStockRecords(id, -1);
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].OpName, "添加");
    // The two cash rows are the creation deposit and the withdrawal. Adding a security writes no
    // cash row.
    EXPECT_EQ(FundRows(id), 2u) << "no cash rows";
}

// A B share's money fields in dollars with three decimals.
TEST_F(AccountDialogs, ThreeDecimalSecurityShowsDollarFormats) {
    MakeAccount();
    auto d = stand.Open<TfrmAccStock>();
    // The money formats follow the selected security. For the B share, the balance and the total,
    // 0.5 × 1000 = 500 plus 10, are shown in dollars with three decimals.
    Enter(*d, "900901", "0.5", "1000");
    EXPECT_EQ(d->edtFund->text(), QStringLiteral("＄10000.000"));
    EXPECT_EQ(d->edtTotal->text(), QStringLiteral("＄510.000"));
}

TEST_F(AccountDialogs, SearchWhileTypingListsTheMatches) {
    MakeAccount();
    auto d = stand.Open<TfrmAccStock>();
    d->BoxStock->setEditText(QStringLiteral("60"));
    // Of the three codes, only ALPHA's 600000 begins with 60.
    d->SearchSecurity(QStringLiteral("60"));
    ASSERT_EQ(d->BoxStock->count(), 1);
    EXPECT_EQ(d->BoxStock->itemText(0), QStringLiteral("ALPHA"));
    EXPECT_EQ(d->BoxStock->currentText(), QStringLiteral("60")) << "the typed text stays";
    d->BoxStock->showPopup();
    // Opening the popup pads the list with blank rows up to kMinRows, still without replacing the
    // typed text.
    EXPECT_EQ(d->BoxStock->count(), TSearchBox::kMinRows) << "padded with blank rows";
    EXPECT_EQ(d->BoxStock->currentText(), QStringLiteral("60"));
    d->BoxStock->hidePopup();
    d->BoxStock->setEditText(QStringLiteral("zzz"));
    d->SearchSecurity(QStringLiteral("zzz"));
    // A search with no match leaves the box empty once focus leaves it.
    d->SecurityLeft();
    EXPECT_TRUE(d->BoxStock->currentText().isEmpty()) << "no match: cleared when left";
}

// ALPHA traded 9.80 .. 10.50 on the 15th; the 14th has no bar.
TEST_F(AccountDialogs, HistoryCheckHoldsThePriceToTheDaysRange) {
    test::ByteBuilder day(20);
    // A single 20-byte day bar dated today is written to ALPHA's history file. The other codes
    // have none.
    day.I32(0, kToday).U16(4, 1000).U16(6, 1050).U16(8, 980).U16(10, 1020).I32(12, 100000).I32(16, 10000);
    stand.market.dir.Write("data/his/600000.day", day.Str());
    MakeAccount();
    auto d = stand.Open<TfrmAccStock>();
    d->chkUseHis->setChecked(true);
    EXPECT_EQ(d->HistoryText(), QStringLiteral("请输入股票拼音或代码！"));
    // With history on, the price stays locked until a security is chosen.
    EXPECT_FALSE(d->edtPrice->isEnabled());
    Enter(*d, "600000", "", "");
    EXPECT_EQ(d->HistoryText().trimmed(), QStringLiteral("开盘：10.00 最高：10.50 最低：9.80 收盘：10.20"));
    ASSERT_TRUE(d->edtPrice->isEnabled());
    // Prices typed beyond the bar are pulled to its high or its low. A price inside the range is
    // kept as typed.
    for (auto [typed, held] : {std::pair{"99", "10.50"}, {"1", "9.80"}, {"10.1", "10.1"}}) {
        Type(d->edtPrice, typed);
        d->PriceEdited();
        EXPECT_EQ(d->edtPrice->text(), QString::fromUtf8(held)) << typed;
    }
    // The 14th has no bar, so the price is cleared and locked, and the fee option is disabled too.
    d->edtDate->setDate(QDate(2024, 3, 14));
    EXPECT_EQ(d->HistoryText(), QStringLiteral("ALPHA 2024年3月14日 无交易记录！"));
    EXPECT_FALSE(d->edtPrice->isEnabled());
    EXPECT_FALSE(d->chkUseSysRate->isEnabled());
    EXPECT_TRUE(d->edtPrice->text().isEmpty());
    // Sell is enabled by hand because nothing is held. With no held security selected, the history
    // asks for one.
    d->rdoSell->setEnabled(true);
    d->rdoSell->setChecked(true);
    EXPECT_EQ(d->HistoryText(), QStringLiteral("请选择卖出股票！"));
    d->chkUseHis->setChecked(false);
    EXPECT_TRUE(d->pbxHistory->isHidden());
}

TEST_F(AccountDialogs, ManagementRenamesAndDeletes) {
    MakeAccount();
    stand.store->CreateAccount("副帐户", 20240302, "旧", 100);
    auto d = stand.Open<TfrmAccMan>();
    ASSERT_EQ(d->BoxAccounts->count(), 2);
    EXPECT_EQ(d->edtFund->text(), QStringLiteral("￥10000.00"));
    EXPECT_FALSE(d->btnModify->isEnabled());
    Type(d->edtName, "");
    EXPECT_EQ(TfrmBaseAccount::Mark(d->edtName), -2);
    Type(d->edtHint, "新的备注");
    // Even with the remark changed, an empty name keeps modify disabled.
    EXPECT_FALSE(d->btnModify->isEnabled()) << "an empty name blocks a remark change";
    Type(d->edtName, "改名");
    ASSERT_TRUE(d->btnModify->isEnabled());
    d->btnModify->click();
    // A rename updates both the list entry and the stored name and remark.
    EXPECT_EQ(d->BoxAccounts->itemText(0), QStringLiteral("改名"));
    EXPECT_EQ(stand.store->GetAccounts()[0].Name, "改名");
    EXPECT_EQ(stand.store->GetAccounts()[0].Remark, "新的备注");

    // Deleting the selected account selects the next one.
    d->btnDelete->click();
    ASSERT_EQ(d->BoxAccounts->count(), 1);
    EXPECT_EQ(d->edtName->text(), QStringLiteral("副帐户"));
    // Once the last account is deleted, the selector and the delete button are disabled.
    d->btnDelete->click();
    EXPECT_TRUE(stand.store->GetAccounts().empty());
    EXPECT_FALSE(d->BoxAccounts->isEnabled());
    EXPECT_FALSE(d->btnDelete->isEnabled());
    d->btnExit->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(stand.Take().empty());
}

TEST_F(AccountDialogs, WithoutAccountsTheDialogsOpenDisabled) {
    // With no accounts, every dialog opens with its inputs disabled.
    auto fund = stand.Open<TfrmAccFund>();
    EXPECT_FALSE(fund->BoxAccounts->isEnabled());
    EXPECT_FALSE(fund->edtChangeFund->isEnabled());
    auto trade = stand.Open<TfrmAccStock>();
    EXPECT_FALSE(trade->BoxStock->isEnabled());
    EXPECT_FALSE(trade->btnOK->isEnabled());
    auto manage = stand.Open<TfrmAccMan>();
    EXPECT_FALSE(manage->edtName->isEnabled());
}

// Each write against a store whose table is gone: the dialog's error box, and no partial rows.
TEST_F(AccountDialogs, WriteFailuresShowTheirErrorBoxes) {
    const int32_t id = MakeAccount();
    {
        auto d = stand.Open<TfrmAccStock>();
        // With the Fund table dropped after the dialog opened, the buy's cash rows fail, and the
        // trade row is not kept either.
        Damage("DROP TABLE Fund");
        Enter(*d, "600000", "10", "100");
        d->btnOK->click();
        EXPECT_EQ(StockRows(id), 0u) << "the trade row went with its cash rows";
        // Once Stock is gone as well, adding fails too. Both error boxes are recorded in order.
        Damage("DROP TABLE Stock");
        d->rdoAdd->setChecked(true);
        Enter(*d, "600000", "10", "100");
        d->btnOK->click();
        EXPECT_EQ(stand.Take(), (std::vector<std::pair<QString, bool>>{
                                    {QStringLiteral("买入证券发生错误！"), true},
                                    {QStringLiteral("添加证券发生错误！"), true}}));
    }
    {
        auto fund = stand.Open<TfrmAccFund>();
        Type(fund->edtChangeFund, "1");
        // The transfer fails against the missing Fund table, and the fund dialog ends rejected.
        fund->btnOK->click();
        auto create = stand.Open<TfrmCreateAcc>();
        Type(create->edtName, "新");
        Type(create->edtFund, "1");
        create->btnCreate->click();
        EXPECT_EQ(create->lblStatus->text(), QStringLiteral("帐户创建失败！"));
        EXPECT_EQ(stand.Take(), (std::vector<std::pair<QString, bool>>{
                                    {QStringLiteral("资金管理发生错误！"), true},
                                    {QStringLiteral("创建帐户发生错误！"), true}}));
        EXPECT_EQ(fund->result(), QDialog::Rejected);
        // Still one account, so the failed create left no account row behind.
        EXPECT_EQ(stand.store->GetAccounts().size(), 1u);
    }
    {
        auto manage = stand.Open<TfrmAccMan>();
        // With the Account table dropped, rename and delete each report their own error box.
        Damage("DROP TABLE Account");
        Type(manage->edtName, "改名");
        manage->btnModify->click();
        manage->btnDelete->click();
        EXPECT_EQ(stand.Take(), (std::vector<std::pair<QString, bool>>{
                                    {QStringLiteral("修改帐户发生错误！"), true},
                                    {QStringLiteral("删除帐户发生错误！"), true}}));
    }
}

TEST_F(AccountDialogs, SellFailureShowsItsErrorBox) {
    const int32_t id = MakeAccount();
    stand.store->RecordTrade({TTradeKind::Buy, id, kAlpha, "ALPHA", 10, 100, 10, 0, 20240305, ""});
    auto d = stand.Open<TfrmAccStock>();
    d->rdoSell->setChecked(true);
    Enter(*d, "", "12", "50");
    // The table is dropped after the sale is entered, so only the write fails.
    Damage("DROP TABLE Fund");
    d->btnOK->click();
    EXPECT_EQ(stand.Take(), (std::vector<std::pair<QString, bool>>{{QStringLiteral("卖出证券发生错误！"), true}}));
}

TEST_F(AccountDialogs, FeeGridEditsTheCopyWithinItsRange) {
    auto d = stand.Open<TfrmAccOption>();
    // The grid has nine market rows. The first shows 7.50 per mille and a 10.00 minimum.
    ASSERT_EQ(d->grdFee->rowCount(), 9);
    EXPECT_EQ(d->grdFee->item(0, 0)->text(), QStringLiteral("沪市Ａ股"));
    EXPECT_EQ(d->grdFee->item(0, 1)->text(), QStringLiteral("7.50"));
    EXPECT_EQ(d->grdFee->item(0, 2)->text(), QStringLiteral("10.00"));
    struct Case {
        int column;
        const char* typed;
        int32_t stored;
        const char* shown;
    } cases[] = {
        {1, "0.35", 35, "0.35"},     // per mille x 100, no rounding loss
        {2, "99.999", 9999, "99.99"}, // the fraction cut off
        {3, "100.01", 0, "0.00"},    // above 10000: refused, the old value shown again
        {2, "-1", 9999, "99.99"},    // below 0: refused
        {3, "abc", 0, "0.00"},
    };
    for (const Case& c : cases) {
        // Editing an item fires the grid's change handler, which parses the text and stores it in
        // Copy or restores the old value.
        d->grdFee->item(0, c.column)->setText(QString::fromUtf8(c.typed));
        const TAccRate& rate = d->Copy.Rates[0];
        // Column 1 holds the rate, column 2 the minimum fee, and column 3 the other fee. Each is
        // stored as the shown value times 100, so 100.01 would be 10001 and goes over the limit.
        EXPECT_EQ(c.column == 1 ? rate.Rate : c.column == 2 ? rate.MinFee : rate.OtherFee, c.stored) << c.typed;
        EXPECT_EQ(d->grdFee->item(0, c.column)->text(), QString::fromUtf8(c.shown)) << c.typed;
    }
    // 750 is the 7.50 default times 100. The store's configuration changes only when OK is
    // pressed.
    EXPECT_EQ(stand.store->Config().Rates[0].Rate, 750) << "only the copy changed";
    d->btnOK->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(stand.store->Config().Rates[0].Rate, 35);
    // Default resets Copy to the store's defaults and refreshes the grid from it.
    d->btnDefault->click();
    EXPECT_EQ(d->Copy, stand.store->DefaultConfig());
    EXPECT_EQ(d->grdFee->item(0, 1)->text(), QStringLiteral("7.50"));
}

TEST_F(AccountDialogs, EnterAndArrowsMoveTheFocus) {
    auto d = stand.Open<TfrmCreateAcc>();
    d->show();
    d->edtName->setFocus();
    // The dialog is shown and events are processed so that focus can actually land.
    QApplication::processEvents();
    for (auto [key, expected] : {std::pair{Qt::Key_Return, static_cast<QWidget*>(d->edtFund)},
                                 {Qt::Key_Down, static_cast<QWidget*>(d->edtDate)},
                                 {Qt::Key_Up, static_cast<QWidget*>(d->edtFund)}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        // A date edit may hand focus to an inner child, so a descendant of the expected widget
        // also counts.
        EXPECT_TRUE(focus == expected || expected->isAncestorOf(focus)) << key;
    }
}

} // namespace
} // namespace sorvik
