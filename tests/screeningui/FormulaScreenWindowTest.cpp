// The 条件选股 window over a generated market: the formulas of the user's store, refusals of formulas that
// cannot screen, the hits of the core's scan for a date or a group, opening a hit's chart with its date
// marked, saving the hits as a group, and stopping a scan.
#include "screeningui/fmFormulaScreen.h"

#include "formula/FormulaStore.h"
#include "market/TypeDefs.h"
#include "platform/WorkerPool.h"
#include "screening/FormulaScreen.h"
#include "screeningui/RecordingCenter.h"
#include "support/MainStand.h"
#include "support/ScreenMarketFiles.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

using test::RecordingCenter;

// Widget texts are QStrings, and the Chinese literals in this source are UTF-8, so every expected
// caption goes through here before it is compared.
QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Splits a yyyymmdd integer into a QDate. For example, 20240315 gives year 20240315/10000 = 2024,
// month 202403 % 100 = 3 and day 15.
QDate QDateOf(int32_t d) {
    return QDate(d / 10000, d / 100 % 100, d % 100);
}

// The stored CROSSUP formula and Expected both use this same text, so the window's hits can be
// compared row for row with a direct run of the core scan.
constexpr const char* kCondition = "M:=MA(C,10);UP:C>M AND REF(C,1)<=REF(M,1);";

class FormulaScreenWindow : public testing::Test {
protected:
    // The market is written before the store, and the store is saved before the data center and
    // window are built, so the window finds all three formulas when it is first shown.
    FormulaScreenWindow() {
        market = test::WriteScreenMarket(dir.Path(), 80, 300);
        dir.Write("data/sys/config.xml", "<Config/>");
        TFormulaStore store(dir.File("data/sys/"));
        store.Put({"CROSSUP", "上穿均线", kCondition});
        // BROKEN fails to compile. RefusesFormulasThatCannotScreen expects the refusal to name it
        // and point at its first line.
        store.Put({"BROKEN", "有错误", "X:MA(C,5;"});
        // LINES compiles, but RefusesFormulasThatCannotScreen expects it to be refused as not
        // being a condition.
        store.Put({"LINES", "只画线", "X:C>O;M:MA(C,5);"});
        std::string error;
        EXPECT_TRUE(store.Save(error)) << error;
        // The config and data center live in unique_ptrs so that they can be built after the files
        // they read are on disk.
        config = std::make_unique<TConfig>(dir.File("data/sys/config.xml"), dir.File("secret.key"));
        center = std::make_unique<TDataCenter>(*config, dir.Path().string());
        // The previous link is kept so the destructor can put it back. Until then, every chart the
        // window opens and every date it marks is recorded in link.calls.
        previous = ControlCenterLink();
        SetControlCenterLink(&link);
        window = std::make_unique<TfrmFormulaScreen>(nullptr, center.get());
        // Messages and group requests are collected here for the tests to check.
        window->OnMessage = [this](const QString& text) { messages.push_back(text); };
        window->OnMakeGroup = [this](const std::string& name, const std::vector<int32_t>& codes) {
            groups.emplace_back(name, codes);
        };
        // The last calendar date is the date the last-bar scan and Expected(0) work from.
        window->SetAnalysisDate(market.Calendar.back());
        window->show();
    }
    // The window is destroyed first, while the recording link is still installed, and only then is
    // the previous link restored.
    ~FormulaScreenWindow() override {
        window.reset();
        SetControlCenterLink(previous);
    }

    // Clicks start and pumps events until the scan ends. ASSERT_TRUE inside a helper returns only
    // from the helper, so a timeout fails the test, but the caller keeps running.
    void Scan() {
        window->btnStart->click();
        ASSERT_TRUE(test::PumpUntil([&] { return !window->Scanning(); }));
    }

    // code, name and date of each hit the core's scan gives.
    std::vector<QStringList> Expected(int32_t date, const std::vector<int32_t>* codes = nullptr) {
        // Compiles kCondition, builds a screen market from the same data center and runs
        // TFormulaScreen on a two-thread pool. Date 0 is what the tests pass for the last-bar
        // mode. Null codes scan every stock, while a list restricts the scan to those codes.
        TFormula formula;
        TFormulaError error;
        EXPECT_TRUE(TFormula::Compile(kCondition, formula, error));
        const TScreenMarket screenMarket = TScreenMarket::FromDataCenter(*center);
        TWorkerPool pool(2);
        std::vector<QStringList> rows;
        for (const TScreenHit& h : TFormulaScreen(screenMarket, pool).Run(formula, date, codes).Hits) {
            // Each hit's Row indexes screenMarket.Stocks. Hit order is kept, so the comparison
            // with Listed also checks order.
            const TScreenStock& s = screenMarket.Stocks[static_cast<std::size_t>(h.Row)];
            // The date column is formatted as yyyy-MM-dd; for example, 20240315 gives
            // "2024-03-15".
            rows.push_back({QString::fromStdString(DisplayCode(s.Code)), QString::fromStdString(s.Name),
                            QString::asprintf("%04d-%02d-%02d", h.Date / 10000, h.Date / 100 % 100, h.Date % 100)});
        }
        return rows;
    }

    // Reads code, name and date from each top-level row, in display order.
    std::vector<QStringList> Listed() const {
        std::vector<QStringList> rows;
        for (int i = 0; i < window->lvResult->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = window->lvResult->topLevelItem(i);
            rows.push_back({item->text(0), item->text(1), item->text(2)});
        }
        return rows;
    }

    // The combo's item data is the formula name, while its text is name plus caption ("CROSSUP
    // 上穿均线"). If the name is not found, findData gives -1 and the selection is cleared.
    void Choose(const char* name) {
        window->cmbFormula->setCurrentIndex(window->cmbFormula->findData(Utf8(name)));
    }

    // Members are destroyed in reverse order, so center goes before config and the temporary
    // directory goes last.
    test::TempDir dir;
    test::TGeneratedMarket market;
    std::unique_ptr<TConfig> config;
    std::unique_ptr<TDataCenter> center;
    RecordingCenter link;
    IControlCenter* previous = nullptr;
    std::unique_ptr<TfrmFormulaScreen> window;
    std::vector<QString> messages;
    std::vector<std::pair<std::string, std::vector<int32_t>>> groups;
};

// Before any scan, the last-bar box is checked, the date edit is disabled, all stocks are chosen
// and saving is disabled.
TEST_F(FormulaScreenWindow, OffersTheStoresFormulasAndScreensTheLastBar) {
    EXPECT_EQ(window->windowTitle(), Utf8("条件选股"));
    ASSERT_EQ(window->cmbFormula->count(), 3);
    EXPECT_EQ(window->cmbFormula->itemText(0), Utf8("CROSSUP  上穿均线"));
    EXPECT_EQ(window->memFormula->toPlainText(), Utf8(kCondition));
    // The editor follows the chosen formula's source.
    Choose("LINES");
    EXPECT_EQ(window->memFormula->toPlainText(), QStringLiteral("X:C>O;M:MA(C,5);"));
    Choose("CROSSUP");
    EXPECT_TRUE(window->chkLastBar->isChecked());
    EXPECT_FALSE(window->edtDate->isEnabled());
    EXPECT_TRUE(window->rbAll->isChecked());
    EXPECT_FALSE(window->btnSaveGroup->isEnabled());

    Scan();
    // Date 0 is the last-bar case. A non-empty result keeps the comparison from passing vacuously.
    const std::vector<QStringList> expected = Expected(0);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Listed(), expected);
    EXPECT_EQ(window->btnStart->text(), Utf8("执行"));
    EXPECT_FALSE(window->barProgress->isVisible());
    EXPECT_TRUE(window->btnSaveGroup->isEnabled());
    // The status label must mention the hit count.
    EXPECT_TRUE(window->lblStatus->text().contains(QString::number(expected.size())));
    EXPECT_TRUE(messages.empty());
}

TEST_F(FormulaScreenWindow, ScreensTheChosenDate) {
    // Unchecking last-bar is what enables the date edit.
    window->chkLastBar->setChecked(false);
    EXPECT_TRUE(window->edtDate->isEnabled());
    bool anyHit = false;
    // Samples an early date, two in the middle and the second-to-last calendar date.
    for (std::size_t i : {std::size_t{5}, std::size_t{120}, std::size_t{200}, market.Calendar.size() - 2}) {
        const int32_t date = market.Calendar[i];
        window->edtDate->setDate(QDateOf(date));
        Scan();
        SCOPED_TRACE(date);
        EXPECT_EQ(Listed(), Expected(date));
        // anyHit keeps the test from passing only because every sampled date listed nothing.
        anyHit = anyHit || !Listed().empty();
    }
    EXPECT_TRUE(anyHit);
}

// Both refusals happen at the click itself: a message arrives, no scan starts and the list stays
// empty.
TEST_F(FormulaScreenWindow, RefusesFormulasThatCannotScreen) {
    Choose("BROKEN");
    window->btnStart->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(Utf8("BROKEN"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(Utf8("第1行"))) << messages[0].toStdString();
    EXPECT_FALSE(window->Scanning());

    Choose("LINES");
    window->btnStart->click();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].contains(Utf8("不是条件"))) << messages[1].toStdString();
    EXPECT_FALSE(window->Scanning());
    EXPECT_EQ(window->lvResult->topLevelItemCount(), 0);
}

TEST_F(FormulaScreenWindow, ScreensTheStocksOfAGroup) {
    const std::vector<int32_t> codes = {market.Codes[2], market.Codes[3], market.Codes[4], market.Codes[5],
                                        market.Codes[8], market.Codes[9], market.Codes[30], market.Codes[41]};
    // The group is saved and the groups rescanned before the window reads them again.
    ASSERT_TRUE(center->SaveGroup("自选", codes));
    center->ScanGroups();
    window->hide();
    window->show(); // the groups are read again when the window is shown
    // Choosing the group radio enables the group combo.
    window->rbGroup->setChecked(true);
    EXPECT_TRUE(window->cmbGroup->isEnabled());
    window->cmbGroup->setCurrentIndex(window->cmbGroup->findText(Utf8("自选")));
    ASSERT_GE(window->cmbGroup->currentIndex(), 0);
    window->chkLastBar->setChecked(false);
    bool anyHit = false;
    // Scans every seventh calendar date from index 20. Expected gets the same codes, so the window
    // must restrict its scan exactly as the core does.
    for (std::size_t i = 20; i < market.Calendar.size(); i += 7) {
        window->edtDate->setDate(QDateOf(market.Calendar[i]));
        Scan();
        const std::vector<QStringList> expected = Expected(market.Calendar[i], &codes);
        ASSERT_EQ(Listed(), expected) << market.Calendar[i];
        anyHit = anyHit || !expected.empty();
    }
    EXPECT_TRUE(anyHit);
}

TEST_F(FormulaScreenWindow, HitsOpenTheChartAtTheirDateAndSaveAsAGroup) {
    Scan();
    ASSERT_GT(window->lvResult->topLevelItemCount(), 0);
    QTreeWidgetItem* first = window->lvResult->topLevelItem(0);
    // Each row keeps its code under UserRole and its hit date under UserRole + 1.
    const int32_t code = first->data(0, Qt::UserRole).toInt();
    const int32_t date = first->data(0, Qt::UserRole + 1).toInt();
    EXPECT_EQ(QString::fromStdString(DisplayCode(code)), first->text(0));
    // Enter on the current row, then a double-click on it.
    window->lvResult->setCurrentItem(first);
    // Focus must be on the list for the Return key to reach it.
    window->lvResult->setFocus();
    QTest::keyClick(window->lvResult, Qt::Key_Return);
    const QRect rect = window->lvResult->visualItemRect(first);
    // A double-click is a press followed by the double-click event on the same row.
    QTest::mousePress(window->lvResult->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(window->lvResult->viewport(), Qt::LeftButton, {}, rect.center());
    // Opening a hit is a chart request followed by a mark of the hit's date. Enter and the
    // double-click each do it once, giving the pair twice.
    const std::vector<std::string> opened = {"chart " + std::to_string(code), "mark " + std::to_string(date)};
    std::vector<std::string> twice = opened;
    twice.insert(twice.end(), opened.begin(), opened.end());
    EXPECT_EQ(link.calls, twice);

    // The group is named "条件~" plus the formula name and holds one code per listed row, in row
    // order.
    window->btnSaveGroup->click();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].first, "条件~CROSSUP");
    ASSERT_EQ(groups[0].second.size(), static_cast<std::size_t>(window->lvResult->topLevelItemCount()));
    EXPECT_EQ(groups[0].second[0], code);
}

TEST_F(FormulaScreenWindow, StopEndsTheScanWithThePartShown) {
    // While scanning, the button reads 终止 and the formula, scope and save controls are disabled.
    window->btnStart->click();
    EXPECT_EQ(window->btnStart->text(), Utf8("终止"));
    EXPECT_FALSE(window->cmbFormula->isEnabled());
    EXPECT_FALSE(window->rbGroup->isEnabled());
    EXPECT_FALSE(window->btnSaveGroup->isEnabled());
    // The second click asks the scan to stop. The pump then waits for it to end.
    window->btnStart->click();
    ASSERT_TRUE(test::PumpUntil([&] { return !window->Scanning(); }));
    EXPECT_EQ(window->btnStart->text(), Utf8("执行"));
    EXPECT_TRUE(window->cmbFormula->isEnabled());
    // Stopped or finished before the request arrived: either way the list is the head of the full one.
    const std::vector<QStringList> all = Expected(0), shown = Listed();
    // Whether the stop came in time or not, the shown rows must be a prefix of the full result.
    ASSERT_LE(shown.size(), all.size());
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), all.begin()));
}

// Runs without the fixture. The store file is cut off mid-element, so loading it fails.
TEST(FormulaScreenWindowStore, DamagedStoreIsReportedWhenShown) {
    test::TempDir dir;
    dir.Write("data/sys/config.xml", "<Config/>");
    dir.Write("data/sys/formulas.xml", "<Formulas><Formula");
    TConfig config(dir.File("data/sys/config.xml"), dir.File("secret.key"));
    TDataCenter center(config, dir.Path().string());
    TfrmFormulaScreen window(nullptr, &center);
    std::vector<QString> messages;
    window.OnMessage = [&](const QString& text) { messages.push_back(text); };
    // The damage is reported on show, not at construction, and the combo stays empty.
    window.show();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(Utf8("损坏"))) << messages[0].toStdString();
    EXPECT_EQ(window.cmbFormula->count(), 0);
    // Starting with no formula gives a second message instead of a scan.
    window.btnStart->click();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].contains(Utf8("没有可用的公式")));
}

} // namespace
} // namespace sorvik
