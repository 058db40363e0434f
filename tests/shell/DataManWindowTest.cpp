// The data manager window over the main window and the local quote service: the login hint, the task
// layouts and heights, the code list with its group chooser and dates, the close-of-day checks, a history
// batch run from the window, and 终止 during a stalled transfer.
#include "datamanager/fmDataMan.h"
#include "support/MainStand.h"

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvik {
namespace {

namespace fs = std::filesystem;
using test::MainStand;

// A logged-in main window whose 数据管理 item opens the window here instead of modally.
class DataManWindowTest : public ::testing::Test {
protected:
    // Starts the local quote service with the market arguments plus any extra ones, such as fault
    // rules, then logs in and opens the window. A failed ASSERT here returns only from Open, so
    // tests call it inside ASSERT_NO_FATAL_FAILURE to stop there.
    void Open(const std::vector<std::string>& extraArgs = {}) {
        std::vector<std::string> args = test::MainMarketArgs();
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        quoted = std::make_unique<test::QuotedProcess>(args);
        ASSERT_TRUE(quoted->Running());
        stand = std::make_unique<MainStand>(quoted.get());
        stand->LoginAs("demo", "demo");
        ASSERT_TRUE(stand->config->LoggedIn());
        // The hook must be set before the item is triggered. It keeps the window in a QPointer and
        // shows it without blocking, so the test can drive it.
        stand->Cc().OnShowDataMan = [this](TfrmDataMan& w) {
            window = &w;
            w.show();
        };
        stand->Item(TMainItem::btnDataMan)->trigger();
        ASSERT_TRUE(window);
        // Records each message as "title|text", so a test compares one string per message.
        window->OnMessage = [this](const QString& title, const QString& text) {
            messages.push_back(title + QStringLiteral("|") + text);
        };
    }
    // Closes the window, then waits up to 5 s for a running job to end before deleting it.
    // Otherwise the window could be destroyed while its job is still running.
    void TearDown() override {
        if (window) {
            window->close();
            // The isNull check covers a window that closing has already destroyed. Deleting the
            // null pointer afterwards then does nothing.
            test::PumpUntil([this] { return window.isNull() || !window->Working(); }, 5000);
            delete window.data();
        }
        // The hook captures this fixture, so it is cleared before the stand is released.
        if (stand) stand->Cc().OnShowDataMan = nullptr;
        stand.reset();
    }
    void ChooseTask(int i) { window->treTask->setCurrentItem(window->treTask->topLevelItem(i)); }
    bool WaitEnd(int ms = 20000) {
        return test::PumpUntil([this] { return !window->Working(); }, ms);
    }
    QString Status() const { return window->lblDownloadStatus->text(); }
    // Maps selected rows to ListItems by row index. This relies on the list widget showing
    // ListItems in order, one row each, which TasksListsHeightsAndDates checks by count.
    std::vector<std::string> Selected() const {
        std::vector<std::string> out;
        for (int row = 0; row < window->boxCodeList->count(); ++row)
            if (window->boxCodeList->item(row)->isSelected())
                out.push_back(window->ListItems()[static_cast<std::size_t>(row)].Text);
        return out;
    }
    // Returns the row of the (skip+1)-th item of the given kind, or -1. skip is only decremented
    // on a kind match, so RowOfKind(11, 1) gives the second kind-11 row.
    int RowOfKind(int32_t kind, int skip = 0) const {
        const auto& items = window->ListItems();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].Kind == kind && skip-- == 0) return static_cast<int>(i);
        return -1;
    }

    std::unique_ptr<test::QuotedProcess> quoted;
    std::unique_ptr<MainStand> stand;
    QPointer<TfrmDataMan> window;
    std::vector<QString> messages;
};

TEST(DataManItem, AsksForTheLoginFirst) {
    // With no quote service and no login, the item is still enabled, but triggering it must only
    // show the login hint. The hook deletes the window in case one is shown anyway.
    MainStand s(nullptr);
    ASSERT_TRUE(s.Item(TMainItem::btnDataMan)->isEnabled());
    bool shown = false;
    s.Cc().OnShowDataMan = [&](TfrmDataMan& w) {
        shown = true;
        delete &w;
    };
    s.Item(TMainItem::btnDataMan)->trigger();
    EXPECT_FALSE(shown);
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0], QStringLiteral("请先登录服务器。"));
    s.Cc().OnShowDataMan = nullptr;
}

TEST_F(DataManWindowTest, TasksListsHeightsAndDates) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("数据管理"));
    ASSERT_EQ(window->treTask->topLevelItemCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(window->treTask->topLevelItem(i)->text(0), QString::fromUtf8(TfrmDataMan::kTasks[i]));
    EXPECT_EQ(window->height(), TfrmDataMan::kHeightPlain);
    EXPECT_EQ(window->btnDownload->text(), QStringLiteral("执行"));
    EXPECT_EQ(window->btnCancel->text(), QStringLiteral("退出"));

    // Only tasks 1, 2 and 4 use the list layout, and only task 1 (history) enables the date range.
    // The range controls are checked only in list layouts.
    struct Case {
        int task;
        int height;
        bool rangeEnabled;
    } cases[] = {{1, TfrmDataMan::kHeightList, true},   {2, TfrmDataMan::kHeightList, false},
                 {3, TfrmDataMan::kHeightPlain, false}, {4, TfrmDataMan::kHeightList, false},
                 {5, TfrmDataMan::kHeightPlain, false}, {0, TfrmDataMan::kHeightPlain, false}};
    for (const auto& c : cases) {
        ChooseTask(c.task);
        EXPECT_EQ(window->height(), c.height) << c.task;
        EXPECT_EQ(window->lblTaskTitle->text(), QString::fromUtf8(TfrmDataMan::kTasks[c.task]));
        if (c.height == TfrmDataMan::kHeightList) {
            EXPECT_EQ(window->rdoRange->isEnabled(), c.rangeEnabled) << c.task;
            EXPECT_EQ(window->edtStartDate->isEnabled(), c.rangeEnabled) << c.task;
        }
    }

    // History: stocks by default, without bonds; the index range lists the 39 indices.
    ChooseTask(1);
    ASSERT_TRUE(window->rdoStock->isChecked());
    const auto& stocks = window->ListItems();
    ASSERT_FALSE(stocks.empty());
    EXPECT_EQ(window->boxCodeList->count(), static_cast<int>(stocks.size()));
    // The default stock list contains no item of kind 3, 13 or 14.
    for (const TDataManItem& item : stocks) EXPECT_TRUE(item.Kind != 3 && item.Kind != 13 && item.Kind != 14);
    EXPECT_EQ(window->boxCodeList->item(0)->text(),
              QString::fromStdString(stocks[0].Text + " " + stocks[0].Name));
    // Switching to the index radio rebuilds the list to the 39 indices.
    window->rdoIndex->click();
    EXPECT_EQ(window->boxCodeList->count(), 39);
    // Finance switches back to stocks.
    ChooseTask(2);
    EXPECT_TRUE(window->rdoStock->isChecked());
    EXPECT_EQ(window->boxCodeList->count(), static_cast<int>(stocks.size()));

    // Dates: today at most; each pushes the other along.
    ChooseTask(1);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(window->edtEndDate->date(), today);
    EXPECT_EQ(window->edtEndDate->maximumDate(), today);
    // The start defaulted to at most today, so an end in 2003 lies before it and drags the start
    // to 2003-01-31.
    window->edtEndDate->setDate(QDate(2003, 1, 31));
    EXPECT_EQ(window->edtStartDate->date(), QDate(2003, 1, 31)) << "an end before the start moves the start";
    // Trace: start 01-01, end 02-28, then a start of 03-10 passes the end and pushes the end to
    // 03-10.
    window->edtStartDate->setDate(QDate(2003, 1, 1));
    window->edtEndDate->setDate(QDate(2003, 2, 28));
    window->edtStartDate->setDate(QDate(2003, 3, 10));
    EXPECT_EQ(window->edtEndDate->date(), QDate(2003, 3, 10)) << "a start after the end moves the end";

    // Selection buttons and the count.
    window->btnSelectAll->click();
    // After 全选 the count label shows every item of the stock list.
    EXPECT_EQ(window->lblNumber->text(), QStringLiteral("已选定 %1 个").arg(stocks.size()));
    window->btnSelectClean->click();
    EXPECT_TRUE(Selected().empty());

    // Escape closes the window.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &escape);
    test::Pump();
    // Either the window was deleted on close or it is merely hidden; both count as closed.
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

TEST_F(DataManWindowTest, GroupChooserSelectsMarketsAndGroupFiles) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ChooseTask(1);
    // b is the first row of kind 11 and a the first of kind 10. Only a's code goes into the group
    // file, so the selection can be traced back to each source.
    const int b = RowOfKind(11), a = RowOfKind(10);
    ASSERT_GE(b, 0);
    ASSERT_GE(a, 0);
    const std::string aCode = window->ListItems()[static_cast<std::size_t>(a)].Text;
    // Writes a CRLF-terminated group file named 我的. The chooser lists it after the seven fixed
    // entries, so at least 8 rows are expected.
    stand->dir.Write("data/group/我的.lst", aCode + "\r\n");
    window->btnGroupSelect->click();
    EXPECT_EQ(window->height(), TfrmDataMan::kHeightGroups);
    ASSERT_GE(window->boxGroupList->count(), 8);
    const QStringList fixed = {QStringLiteral("自选股"), QStringLiteral("沪Ａ"), QStringLiteral("沪Ｂ"),
                               QStringLiteral("沪基金"), QStringLiteral("深Ａ"), QStringLiteral("深Ｂ"),
                               QStringLiteral("深基金")};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(window->boxGroupList->item(i)->text(), fixed[i]);
    const auto found = window->boxGroupList->findItems(QStringLiteral("我的"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // Choosing 沪Ｂ and 我的 should select every kind-11 row plus a's code, in list order.
    window->boxGroupList->item(2)->setSelected(true); // 沪Ｂ
    found[0]->setSelected(true);
    window->btnGroupOK->click();
    EXPECT_EQ(window->height(), TfrmDataMan::kHeightList);
    std::vector<std::string> expected;
    for (const TDataManItem& item : window->ListItems())
        if (item.Kind == 11 || item.Text == aCode) expected.push_back(item.Text);
    EXPECT_EQ(Selected(), expected);
    // Reopens the chooser and cancels it, which must restore the list height and leave the earlier
    // selection intact.
    window->btnGroupSelect->click();
    window->btnGroupCancel->click();
    EXPECT_EQ(window->height(), TfrmDataMan::kHeightList);
    EXPECT_EQ(Selected(), expected) << "取消 changes no selection";
}

TEST_F(DataManWindowTest, CloseOfDayChecksTheDayAndTheTime) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ChooseTask(0);
    // Clock replaces the window's time source, so the close-of-day checks see a chosen moment.
    // 2024-03-15 is a Friday, the 16th a Saturday and the 17th a Sunday.
    struct Case {
        QDateTime now;
        const char* message; // null: the job runs
    } cases[] = {
        {QDateTime(QDate(2024, 3, 15), QTime(15, 10)), "提示|请于15:30以后再进行收盘作业"},
        {QDateTime(QDate(2024, 3, 16), QTime(15, 10)), "提示|今天没有开盘，请检查日期是否正确。"},
        {QDateTime(QDate(2024, 3, 17), QTime(18, 0)), "提示|今天没有开盘，请检查日期是否正确。"},
    };
    for (const auto& c : cases) {
        messages.clear();
        // Case 1 is a trading day before 15:30. The weekend cases fail on the day, even at 18:00.
        window->Clock = [&c] { return c.now; };
        window->btnDownload->click();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], QString::fromUtf8(c.message));
        EXPECT_FALSE(window->Working()) << "nothing is downloaded";
        // A refused close-of-day writes no todayclose.dat.
        EXPECT_FALSE(fs::exists(stand->dir.File("data/now/todayclose.dat")));
    }
    // Friday at 15:45 passes both checks.
    window->Clock = [] { return QDateTime(QDate(2024, 3, 15), QTime(15, 45)); };
    window->btnDownload->click();
    // messages still holds the last refusal, which was not cleared, so the size must stay 1.
    EXPECT_EQ(messages.size(), 1u) << "no message once the time is right";
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(Status(), QStringLiteral("完成"));
    EXPECT_TRUE(fs::exists(stand->dir.File("data/his/999901.day")));
    // The progress bar is hidden again once the job is done.
    EXPECT_FALSE(window->barProgress->isVisible());
}

TEST_F(DataManWindowTest, HistoryBatchDeselectsWhatItMerged) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ChooseTask(1);
    window->edtStartDate->setDate(QDate(2023, 1, 1));
    window->edtEndDate->setDate(QDate(2023, 12, 31));
    for (int row : {0, 1, 2}) window->boxCodeList->item(row)->setSelected(true);
    window->btnDownload->click();
    // While a batch runs, the execute button reads 终止 and the task tree, 退出 and 全选 are locked.
    EXPECT_EQ(window->btnDownload->text(), QStringLiteral("终止"));
    EXPECT_FALSE(window->treTask->isEnabled());
    EXPECT_FALSE(window->btnCancel->isEnabled());
    EXPECT_FALSE(window->btnSelectAll->isEnabled());
    ASSERT_TRUE(WaitEnd());
    EXPECT_EQ(window->btnDownload->text(), QStringLiteral("执行"));
    EXPECT_TRUE(window->treTask->isEnabled());
    EXPECT_EQ(Status(), QStringLiteral("完成"));
    // Each stock is deselected once its history is merged, so a complete batch leaves nothing
    // selected.
    EXPECT_TRUE(Selected().empty());
    for (int row : {0, 1, 2})
        EXPECT_TRUE(fs::exists(stand->dir.File("data/his/" + window->ListItems()[row].Text + ".day"))) << row;
}

TEST_F(DataManWindowTest, StopEndsAStalledTransferAtOnce) {
    // The fault rule holds every SFSJ.zip transfer for 60 s, and task 2 fetches finance data
    // through it.
    ASSERT_NO_FATAL_FAILURE(Open({"--fault", "stall=60000:*SFSJ.zip"}));
    ChooseTask(2);
    for (int row : {0, 1}) window->boxCodeList->item(row)->setSelected(true);
    window->btnDownload->click();
    // Pumps for 300 ms so the transfer has started and stalled before the stop.
    test::Pump(300);
    ASSERT_TRUE(window->Working());
    window->btnDownload->click(); // 终止
    // The controls are restored at the click itself, before the stalled job has finished.
    EXPECT_EQ(window->btnDownload->text(), QStringLiteral("执行"));
    EXPECT_TRUE(window->treTask->isEnabled());
    EXPECT_TRUE(window->btnCancel->isEnabled());
    // Three seconds is far below the 60 s stall, so ending here shows the transfer was aborted
    // rather than waited out.
    ASSERT_TRUE(WaitEnd(3000)) << "the stalled transfer ends at once";
    EXPECT_EQ(Status(), QStringLiteral("下载终止"));
    EXPECT_TRUE(window->btnDownload->isEnabled());
    // An aborted finance download leaves no StockFinance.Dat behind.
    EXPECT_FALSE(fs::exists(stand->dir.File("data/info/StockFinance.Dat")));
}

} // namespace
} // namespace sorvik
