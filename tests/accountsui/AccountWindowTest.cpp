// The portfolio window: tree, statistics and the grid's three views over a hand-made store; the live
// values from the local quote service; the main window's route to it and back.
#include "AccountStand.h"
#include "accountsui/EquityGraph.h"
#include "accountsui/fmAccount.h"
#include "accountsui/fmCreateAcc.h"
#include "accountsui/tcmLabel.h"
#include "support/ByteBuilder.h"
#include "support/ChartStand.h"
#include "support/MainStand.h"
#include "ui/TableView.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

using test::kAlpha;
using test::kBeta;
using Lines = std::vector<std::pair<QString, QColor>>;

Lines LinesOf(TfrmAccount& window) {
    Lines lines;
    // Each statistics line is reduced to its text and colour so a whole block can be compared at
    // once.
    for (const TfrmAccount::TStatLine& line : window.Statistics()) lines.emplace_back(line.Text, line.Color);
    return lines;
}

// The tests expect red for a gain, green for a loss, and black for zero and for plain lines.
const QColor kBlack(Qt::black), kRed(0xFF, 0, 0), kGreen(0, 0x80, 0);

class AccountWindow : public testing::Test {
protected:
    // 10000 paid in on 03-01; 100 ALPHA bought at 10.00 with 10.00 commission; 200 BETA added at 19.00.
    void Fill() {
        // The buy costs 100 × 10 + 10 = 1010 in cash. Adding BETA, 200 × 19 = 3800, moves no cash.
        // The second account has 500 and nothing held.
        id = stand.store->CreateAccount("主帐户", 20240301, "", 10000);
        stand.store->RecordTrade({TTradeKind::Buy, id, kAlpha, "ALPHA", 10, 100, 10, 0, 20240305, "r1"});
        stand.store->RecordTrade({TTradeKind::Add, id, kBeta, "BETA", 19, 200, 0, 0, 20240306, ""});
        stand.store->CreateAccount("空帐户", 20240302, "", 500);
    }
    int VisibleColumns(TfrmAccount& window) {
        int shown = 0;
        // The model carries the columns of all three views side by side, hiding those of the
        // others, so only unhidden ones are counted.
        for (int c = 0; c < window.Model->columnCount(); ++c) shown += window.View->isColumnHidden(c) ? 0 : 1;
        return shown;
    }

    test::AccountStand stand;
    int32_t id = 0;
};

TEST_F(AccountWindow, WithoutAccountsOnlyTheWelcomeLine) {
    TfrmAccount window(nullptr, stand.market.center.get());
    window.Reload();
    EXPECT_EQ(LinesOf(window), (Lines{{QStringLiteral("欢迎使用Marvex帐户管理工具！请先建立帐户。"), kBlack}}));
    // -1 is the current account when none exists.
    EXPECT_EQ(window.CurrentAccount, -1);
    ASSERT_EQ(window.dxAccounts->topLevelItemCount(), 3);
    // The tree always has the three nodes from kTreeNodes, here with no children.
    for (int node = 0; node < 3; ++node) {
        EXPECT_EQ(window.dxAccounts->topLevelItem(node)->text(0), QString::fromUtf8(TfrmAccount::kTreeNodes[node]));
        EXPECT_EQ(window.dxAccounts->topLevelItem(node)->childCount(), 0);
    }
    EXPECT_EQ(window.Model->rowCount(), 0);
    EXPECT_TRUE(window.Equity->Points().empty());
}

// Offline the prices are the previous closes of the code table: ALPHA 10.00, BETA 20.00.
TEST_F(AccountWindow, StatisticsLinesAndColours) {
    Fill();
    TfrmAccount window(nullptr, stand.market.center.get());
    window.Reload();
    // The second node lists both accounts, and the first account is selected.
    EXPECT_EQ(window.dxAccounts->topLevelItem(1)->childCount(), 2);
    EXPECT_EQ(window.CurrentAccount, id);
    // Cash 10000 − 1010 = 8990. Cost 1010 + 3800 = 4810. Value 100 × 10 + 200 × 20 = 5000.
    // Floating 5000 − 4810 = 190. Account 8990 + 5000 − 10000 = 3990.
    EXPECT_EQ(LinesOf(window), (Lines{
                                   {QStringLiteral("帐户资金总额：10000.00元"), kBlack},
                                   {QStringLiteral("帐户资金余额：8990.00元"), kBlack},
                                   {QStringLiteral("\u3000证券总成本：4810.00元"), kBlack},
                                   {QStringLiteral("\u3000证券总市值：5000.00元"), kBlack},
                                   {QStringLiteral("浮动盈亏总计：190.00元"), kRed},
                                   {QStringLiteral("帐户盈亏总计：3990.00元"), kRed},
                               }));
    EXPECT_TRUE(window.Memo->toPlainText().startsWith(QStringLiteral("帐户资金总额：10000.00元\n")));
    EXPECT_EQ(window.lblStatistics->Caption(), QStringLiteral("★主帐户★统计信息"));

    // Bought above the previous close: a loss on paper and overall; no holdings and no change: even.
    const int32_t loss = stand.store->CreateAccount("亏损", 20240301, "", 2000);
    // Cost is 100 × 10.5 + 10 = 1060 against a value of 1000, a loss of 60. The account result is
    // 940 cash + 1000 − 2000 = −60.
    stand.store->RecordTrade({TTradeKind::Buy, loss, kAlpha, "ALPHA", 10.5f, 100, 10, 0, 20240305, ""});
    window.Reload();
    // The third child of the first node is this new account.
    window.ShowAccount(0, 2);
    Lines lines = LinesOf(window);
    EXPECT_EQ(lines[4], std::pair(QStringLiteral("浮动盈亏总计：-60.00元"), kGreen));
    EXPECT_EQ(lines[5], std::pair(QStringLiteral("帐户盈亏总计：-60.00元"), kGreen));
    // The empty account holds only its 500 in cash, so both lines show 0.00 in black.
    window.ShowAccount(0, 1);
    lines = LinesOf(window);
    EXPECT_EQ(lines[4], std::pair(QStringLiteral("浮动盈亏总计：0.00元"), kBlack));
    EXPECT_EQ(lines[5], std::pair(QStringLiteral("帐户盈亏总计：0.00元"), kBlack));
}

TEST_F(AccountWindow, TheThreeViewsOfTheGrid) {
    Fill();
    TfrmAccount window(nullptr, stand.market.center.get());
    window.Reload();
    struct Case {
        int node;
        int rows;
        int columns;
        QString firstCell;
    } cases[] = {
        {0, 2, 21, QStringLiteral("600000")},
        {1, 3, 4, QStringLiteral("建立帐户")},
        {2, 2, 8, QStringLiteral("600000")},
    };
    // The views list holdings (2 rows), the cash history (creation plus the buy's two rows, 3
    // rows) and the trade history (2 rows).
    for (const Case& c : cases) {
        QTreeWidgetItem* child = window.dxAccounts->topLevelItem(c.node)->child(0);
        // Emitting the signal takes the same path as a mouse click, setting ViewMode to the node.
        emit window.dxAccounts->itemClicked(child, 0);
        EXPECT_EQ(window.ViewMode, c.node);
        EXPECT_EQ(window.Model->rowCount(), c.rows) << c.node;
        EXPECT_EQ(VisibleColumns(window), c.columns) << c.node;
        // FirstColumn gives each view's first column within the shared model.
        const int first = TAccountGridModel::FirstColumn(c.node);
        EXPECT_EQ(window.Model->index(0, first).data().toString(), c.firstCell) << c.node;
    }
    // The holdings row of ALPHA: cost, quantity and the gain per share against the previous close.
    window.ShowAccount(0, 0);
    auto cell = [&](int column) { return window.Model->index(0, column).data().toString(); };
    EXPECT_EQ(cell(1), QStringLiteral("ALPHA"));
    EXPECT_EQ(cell(2), QStringLiteral("10.10"));
    EXPECT_EQ(cell(3), QStringLiteral("100"));
    // The previous close of 10.00 minus the cost of 10.10 gives −0.10, painted in the fall colour.
    EXPECT_EQ(cell(4), QStringLiteral("-0.10"));
    EXPECT_EQ(window.Model->index(0, 4).data(Qt::ForegroundRole).value<QColor>(), window.Colors[FallColor]);
    // The security history row: price, cost and the date with dashes.
    window.ShowAccount(2, 0);
    EXPECT_EQ(window.Model->index(0, 29).data().toString(), QStringLiteral("10.10"));
    EXPECT_EQ(window.Model->index(0, 31).data().toString(), QStringLiteral("2024-03-05"));
}

TEST_F(AccountWindow, DeletingAHoldingTakesItsCashRowsWithIt) {
    Fill();
    TfrmAccount window(nullptr, stand.market.center.get());
    window.Reload();
    window.View->setCurrentIndex(window.Model->index(0, 0));
    // Deleting ALPHA removes the buy and its cash rows, so the balance returns to 10000 and only
    // BETA remains.
    window.DeleteSelectedStock();
    EXPECT_EQ(window.Model->rowCount(), 1);
    EXPECT_EQ(window.Model->RowCode(0), kBeta);
    EXPECT_FLOAT_EQ(stand.store->CashBalance(id, -1), 10000);
    // Not in the history views.
    window.ShowAccount(2, 0);
    // In a history view the delete does nothing.
    window.View->setCurrentIndex(window.Model->index(0, 25));
    window.DeleteSelectedStock();
    EXPECT_EQ(window.Model->rowCount(), 1);
}

// The equity curve of the window follows the day history on disk.
TEST_F(AccountWindow, EquityCurveFromTheDayHistory) {
    Fill();
    test::ByteBuilder day(40);
    // Two ALPHA bars are written, dated 03-05 and 03-11. The expected values below take their
    // closes as 11.00 and 12.00.
    day.I32(0, 20240305).U16(4, 1000).U16(6, 1000).U16(8, 1000).U16(10, 1100).I32(12, 0).I32(16, 0);
    day.I32(20, 20240311).U16(24, 1000).U16(26, 1000).U16(28, 1000).U16(30, 1200).I32(32, 0).I32(36, 0);
    stand.market.dir.Write("data/his/600000.day", day.Str());
    TfrmAccount window(nullptr, stand.market.center.get());
    window.Reload();
    const std::vector<TEquityPoint>& points = window.Equity->Points();
    ASSERT_GE(points.size(), 4u);
    // The curve starts on the creation day with the cash alone.
    EXPECT_EQ(points[0], (TEquityPoint{20240301, 10000}));
    EXPECT_EQ(points[1].Date, 20240305);
    EXPECT_NEAR(points[1].Value, 8990 + 100 * 11.0, 1e-3);
    EXPECT_EQ(points[2].Date, 20240306);
    // BETA is added on the 6th, and with no history it counts at its add price of 19.
    EXPECT_NEAR(points[2].Value, 8990 + 100 * 11.0 + 200 * 19.0, 1e-3) << "BETA without history: its price";
    EXPECT_EQ(points[3].Date, 20240311);
    EXPECT_NEAR(points[3].Value, 8990 + 100 * 12.0 + 200 * 19.0, 1e-3);
}

// A store file that is no database is set aside for a new one, and the window says where it went, once.
TEST_F(AccountWindow, DamagedStoreIsReportedWhenTheWindowOpens) {
    stand.store.reset();
    // 4096 bytes of 'x' is not a database. The stand's store is released first so the window opens
    // the file itself.
    stand.market.dir.Write("data/Personal/Account.db", std::string(4096, 'x'));
    TfrmAccount window(nullptr, stand.market.center.get());
    std::vector<QString> messages;
    window.OnMessage = [&](const QString& text) { messages.push_back(text); };
    // The window is shown twice, but the damage is reported only once.
    window.show();
    window.hide();
    window.show();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("帐户数据库已损坏，已另存为 "))) << messages[0].toStdString();
    EXPECT_TRUE(window.AccountList.empty());
}

// The toolbar opens a dialog; one that changed data reloads the window.
TEST_F(AccountWindow, ToolbarDialogReloadsAfterAChange) {
    TfrmAccount window(nullptr, stand.market.center.get());
    window.Reload();
    // The hook replaces the modal run. Create, then Exit, leaves an accepted dialog with Changed
    // set, which makes the window reload.
    window.OnShowDialog = [](TfrmBaseAccount& dialog) {
        auto& create = dynamic_cast<TfrmCreateAcc&>(dialog);
        create.edtName->setText(QStringLiteral("新帐户"));
        create.edtFund->setText(QStringLiteral("800"));
        create.btnCreate->click();
        create.btnExit->click();
        return create.result();
    };
    window.tbAccount->actions().at(0)->trigger();
    ASSERT_EQ(window.AccountList.size(), 1u);
    EXPECT_EQ(window.dxAccounts->topLevelItem(0)->child(0)->text(0), QStringLiteral("新帐户"));
    EXPECT_EQ(LinesOf(window)[1].first, QStringLiteral("帐户资金余额：800.00元"));
}

// 权益管理 brings the window to front without the two toolbars; Escape stays; 退 出 goes back.
TEST(AccountRoute, MainWindowOpensAndLeavesTheAccountWindow) {
    test::MainStand stand(nullptr);
    TControlCenter& cc = stand.Cc();
    QAction* item = stand.Item(TMainItem::btnAccountMan);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    test::Pump();
    EXPECT_EQ(cc.CurrentWindow, TChildWindowType::cwtAccount);
    EXPECT_TRUE(stand.account->isVisible());
    // The account window is in front and both toolbars are hidden.
    EXPECT_TRUE(stand.account->Active());
    EXPECT_FALSE(cc.Bar(1)->isVisible());
    EXPECT_FALSE(cc.Bar(2)->isVisible());
    // Escape does not leave the account window.
    stand.Key(Qt::Key_Escape);
    EXPECT_EQ(cc.CurrentWindow, TChildWindowType::cwtAccount);
    // Quit returns to the graph window and shows both toolbars again.
    stand.account->btnQuit->trigger();
    test::Pump();
    EXPECT_EQ(cc.CurrentWindow, TChildWindowType::cwtGraph);
    EXPECT_TRUE(cc.Bar(1)->isVisible());
    EXPECT_TRUE(cc.Bar(2)->isVisible());
    EXPECT_FALSE(stand.account->Active());
}

// Live values: while the window is in front it asks for the held stocks' snapshots, and an arrival
// repaints it with the last prices.
class AccountLiveValues : public test::ChartStandTest {
protected:
    int32_t HoldAtPrevClose(TfrmAccount& window, int32_t code, int32_t quantity) {
        const float prevClose = stand->center->CodeTable().EntryOf(code).PrevClose;
        const int32_t account = window.Accounts->CreateAccount("实时", 20240301, "", 100000);
        // Adding at the previous close with no fees makes the floating gain exactly (last −
        // previous close) × quantity.
        window.Accounts->RecordTrade({TTradeKind::Add, account, code, "S", prevClose, quantity, 0, 0, 20240305, ""});
        return account;
    }
};

TEST_F(AccountLiveValues, StatisticsFollowTheSnapshots) {
    TfrmAccount window(nullptr, stand->center.get());
    const int32_t code = stand->center->CodeTable().CodesOfKind(10).front();
    HoldAtPrevClose(window, code, 1000);
    window.Reload();
    TControlCenter& cc = TControlCenterFactory::GetControlCenter();
    // The current window is set to the account window so that RefreshData asks for the held
    // stocks' snapshots.
    cc.CurrentWindow = TChildWindowType::cwtAccount;
    window.RefreshData();
    ASSERT_TRUE(stand->WaitForPath("now/" + DisplayCode(code) + ".dat"));
    ASSERT_TRUE(stand->WaitArrived(code, dkSnapshot));
    // The test first waits for the snapshot file and its arrival, then passes the refresh on as
    // the control center would.
    cc.RefreshForData(dkSnapshot);
    const TStockData stock = stand->center->GetStock(code, 0);
    ASSERT_GT(stock.Now.Last, 0);
    // The gain is computed in double from the same float values, so it matches the displayed
    // rounding.
    const double gain = (double{stock.Now.Last} - stand->center->CodeTable().EntryOf(code).PrevClose) * 1000;
    const QString expected = QStringLiteral("浮动盈亏总计：") + QString::number(gain, 'f', 2) + QStringLiteral("元");
    ASSERT_TRUE(test::ChartStand::PumpUntil([&] { return window.Memo->toPlainText().contains(expected); },
                                            std::chrono::seconds(5)));
    // The colour is chosen on the gain rounded to cents, so a gain below half a cent shows as 0.00
    // in black, as displayed.
    const QColor colour = std::llround(gain * 100) > 0 ? kRed : std::llround(gain * 100) < 0 ? kGreen : kBlack;
    EXPECT_EQ(LinesOf(window)[4], std::pair(expected, colour));
    // Column 7 of the holding row shows the last price.
    EXPECT_EQ(window.Model->index(0, 7).data().toString(), QString::number(stock.Now.Last, 'f', 2));
}

class ScreenshotsOfTheAccountWindow : public test::ChartStandTest {};

TEST_F(ScreenshotsOfTheAccountWindow, Holdings) {
    TfrmAccount window(nullptr, stand->center.get());
    const std::vector<int32_t> codes = stand->center->CodeTable().CodesOfKind(10);
    ASSERT_GE(codes.size(), 6u);
    const int32_t account = window.Accounts->CreateAccount("演示帐户", 20240301, "", 200000);
    for (std::size_t i = 0; i < 6; ++i) {
        const int32_t code = codes[i];
        // Prices alternate between 97% and 104% of the previous close, so both losses and gains
        // appear. Fees come from ComputeFee on the 1000 shares' value, and the trade dates run one
        // day apart.
        const float price = stand->center->CodeTable().EntryOf(code).PrevClose * (i % 2 ? 1.04f : 0.97f);
        float commission = 0, other = 0;
        window.Accounts->ComputeFee(0, price * 1000, commission, other);
        window.Accounts->RecordTrade({TTradeKind::Buy, account, code, "", price, 1000, commission, other,
                                      20240304 + static_cast<int32_t>(i), ""});
    }
    window.resize(1280, 800);
    window.show();
    TControlCenterFactory::GetControlCenter().CurrentWindow = TChildWindowType::cwtAccount;
    window.RefreshData();
    // The test waits up to ten seconds until all six stocks have a last price.
    ASSERT_TRUE(test::ChartStand::PumpUntil(
        [&] {
            for (std::size_t i = 0; i < 6; ++i)
                if (stand->center->GetStock(codes[i], 0).Now.Last <= 0) return false;
            return true;
        },
        std::chrono::seconds(10)));
    // The view is repainted and its events processed, then the window is saved as a picture in the
    // screenshot folder, which is created if needed.
    window.RefreshView();
    test::ChartStand::PumpEvents();
    QDir dir(QStringLiteral(SORVIK_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    EXPECT_TRUE(window.grab().toImage().save(dir.filePath(QStringLiteral("account_holdings.png"))));
}

} // namespace
} // namespace sorvik
