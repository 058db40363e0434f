// The fundamental screen's window over hand-made finance tables and a generated code table: the row
// buttons, the faulty row selected, the found list with names, opening and saving the finds, the missing
// tables, and the formula file saved and loaded through the window.
#include "screeningui/RecordingCenter.h"
#include "screeningui/fmFindStock.h"
#include "support/FinanceTableFiles.h"
#include "support/ScreenMarketFiles.h"
#include "support/TempDir.h"
#include "ui/IControlCenter.h"

#include "comm/Config.h"
#include "datacenter/DataCenter.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvik {
namespace {

using test::RecordingCenter;

// The expected texts are UTF-8 literals turned into QString here.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// A condition with an empty unit, as rows added in code carry.
TFindCondition Row(const char* group, const char* title, const char* op, const char* value) {
    return {group, title, op, value, ""};
}

class FindStockWindow : public testing::Test {
protected:
    FindStockWindow() {
        // Code table rows: 000001 "ST0", 600001 "ST1", 000003 "ST2", 600003 "ST3", ...
        market = test::WriteScreenMarket(dir.Path(), 8, 30);
        dir.Write("data/sys/config.xml", "<Config/>");
        config = std::make_unique<TConfig>(dir.File("data/sys/config.xml"), dir.File("secret.key"));
        center = std::make_unique<TDataCenter>(*config, dir.Path().string());
        std::filesystem::create_directories(dir.File("data/info"));
        test::WriteFinanceTable(dir.File("data/info"), "StockFinance", "每股收益", "净利润",
                                {{"600001", "2001-06-30", "中报", 0.6, 100},
                                 {"000001", "2001-06-30", "中报", 0.8, 50},
                                 {"600003", "2001-12-31", "年报", 0.9, 100}});
        test::WriteFinanceTable(
            dir.File("data/info"), "StockStructureTable", "股份总数", "境内人民币普通股",
            {{"000003", "2001-06-30", "中报", 5000, 3000}, {"000001", "2001-06-30", "中报", 8000, 6000}});
        // The previous control center link is kept so the destructor can put it back after the
        // window is gone.
        previous = ControlCenterLink();
        SetControlCenterLink(&link);
        window = std::make_unique<TfrmFindStock>(nullptr, center.get());
        window->OnMessage = [this](const QString& text) { messages.push_back(text); };
        // Messages, saved groups and the file chooser are routed to the fixture, so no dialog
        // opens and save and load share formula.xml.
        window->OnMakeGroup = [this](const std::string& name, const std::vector<int32_t>& codes) {
            groups.emplace_back(name, codes);
        };
        window->OnChooseFile = [this](bool) { return QString::fromStdString(dir.File("formula.xml")); };
        window->show();
    }
    ~FindStockWindow() override {
        window.reset();
        SetControlCenterLink(previous);
    }

    // Selects field number field under top-level group number group of the field tree.
    void Choose(int group, int field) {
        window->dxTreeList1->setCurrentItem(window->dxTreeList1->topLevelItem(group)->child(field));
    }
    QStringList Found() const {
        QStringList items;
        for (int i = 0; i < window->boxStockList->count(); ++i)
            items << window->boxStockList->item(i)->text();
        return items;
    }
    // The four row buttons are enabled together; each must match the start button.
    bool RowButtonsEnabled() const {
        const bool on = window->btnStart->isEnabled();
        EXPECT_EQ(window->btnDel->isEnabled(), on);
        EXPECT_EQ(window->btnDelAll->isEnabled(), on);
        EXPECT_EQ(window->btnSave->isEnabled(), on);
        return on;
    }

    test::TempDir dir;
    test::TGeneratedMarket market;
    std::unique_ptr<TConfig> config;
    std::unique_ptr<TDataCenter> center;
    RecordingCenter link;
    IControlCenter* previous = nullptr;
    std::unique_ptr<TfrmFindStock> window;
    std::vector<QString> messages;
    // Declared after the window, these outlive its callbacks' last use; the window is also reset
    // first in the destructor.
    std::vector<std::pair<std::string, std::vector<int32_t>>> groups;
};

TEST_F(FindStockWindow, ChoosingAddingAndDeletingRowsMovesTheRowButtonsTogether) {
    EXPECT_FALSE(RowButtonsEnabled());
    // With no field chosen, Add does nothing.
    window->btnAdd->click(); // no field chosen yet
    EXPECT_EQ(window->edtCondition->topLevelItemCount(), 0);

    window->dxTreeList1->setCurrentItem(window->dxTreeList1->topLevelItem(0)); // a group: nothing
    EXPECT_TRUE(window->lblCondition->text().isEmpty());
    Choose(0, 1);
    EXPECT_EQ(window->lblCondition->text(), U("每股收益"));
    EXPECT_EQ(window->lblCondition2->text(), U("财务数据"));
    EXPECT_EQ(window->lblUnitName->text(), U("元"));
    EXPECT_EQ(window->cmbOperator->currentText(), U(">"));
    EXPECT_EQ(window->edtValue->text(), U("0"));
    window->edtValue->setText(U("0.5"));
    window->btnAdd->click();
    // Adding the same field again does not add a second row.
    window->btnAdd->click(); // the same field twice: one row
    EXPECT_EQ(window->edtCondition->topLevelItemCount(), 1);
    EXPECT_TRUE(RowButtonsEnabled());

    Choose(1, 1);
    EXPECT_EQ(window->lblUnitName->text(), U("万股"));
    window->btnAdd->click();
    ASSERT_EQ(window->Conditions().size(), 2u);
    // The row takes the chosen field's group, title, operator, value and unit, and the default
    // operator and value.
    EXPECT_EQ(window->Conditions()[1], (TFindCondition{"股本结构", "流通Ａ股", ">", "0", "万股"}));

    window->edtCondition->setCurrentItem(window->edtCondition->topLevelItem(0));
    window->btnDel->click();
    // Deleting one of two rows keeps the buttons enabled; deleting all disables them.
    EXPECT_TRUE(RowButtonsEnabled());
    window->btnDelAll->click();
    EXPECT_EQ(window->edtCondition->topLevelItemCount(), 0);
    EXPECT_FALSE(RowButtonsEnabled());
}

TEST_F(FindStockWindow, AFaultyRowIsSelectedWithItsText) {
    const std::vector<std::pair<TFindCondition, const char*>> cases = {
        {Row("财务数据", "每股收益", "=>", "1"), "错误::运算符不正确！"},
        {Row("财务数据", "每股收益", ">", "12a"), "错误::请输入一个数字！"},
    };
    for (const auto& [bad, text] : cases) {
        // Each case starts from an empty list, with a valid first row and the faulty one second.
        window->btnDelAllClick();
        window->AddRow(Row("股本结构", "股份总数", ">", "1"));
        window->AddRow(bad);
        EXPECT_TRUE(RowButtonsEnabled());
        window->btnStartClick();
        EXPECT_EQ(window->lblMessage->text(), U(text));
        // Start must stop at the faulty row, select it and show its text, and list nothing.
        EXPECT_EQ(window->edtCondition->indexOfTopLevelItem(window->edtCondition->currentItem()), 1);
        EXPECT_EQ(window->boxStockList->count(), 0);
    }
}

TEST_F(FindStockWindow, ListsFindsWithNamesOpensThemAndSavesThemAsAGroup) {
    window->AddRow(Row("财务数据", "每股收益", ">", "0.5"));
    window->AddRow(Row("股本结构", "流通Ａ股", ">", "1000"));
    window->btnStartClick();
    EXPECT_EQ(window->lblMessage->text(), U("公式验证成功！"));
    // Structure finds first; 000001, found by both, once among the financial finds.
    EXPECT_EQ(Found(), (QStringList{U("000003 ST2"), U("600001 ST1"), U("000001 ST0")}));
    EXPECT_TRUE(window->btnSaveResult->isEnabled());
    EXPECT_TRUE(window->barProgress->isHidden());

    window->boxStockListClick(window->boxStockList->item(0));
    window->boxStockListClick(window->boxStockList->item(1));
    // Opening a find passes the numeric code to the link, with 000003 as 1000003.
    EXPECT_EQ(link.calls, (std::vector<std::string>{"chart 1000003", "chart 600001"}));

    window->btnSaveResult->click();
    ASSERT_EQ(groups.size(), 1u);
    // The group is named from the data center's trade date, and holds the found codes in list
    // order.
    EXPECT_EQ(groups[0].first, "基本面~" + std::to_string(center->TradeDate()));
    EXPECT_EQ(groups[0].second, (std::vector<int32_t>{1000003, 600001, 1000001}));

    // Annual reports of 2001: one stock; another year: none, and the empty item opens nothing.
    window->cmbbdyy->setCurrentIndex(0);
    window->btnStartClick();
    EXPECT_EQ(Found(), (QStringList{U("600003 ST3")}));
    window->edtbdsj->setValue(2002);
    window->btnStartClick();
    // No finds leave one text item and disable saving; clicking that item opens no chart.
    EXPECT_EQ(Found(), (QStringList{U("找到0只股票！")}));
    EXPECT_FALSE(window->btnSaveResult->isEnabled());
    window->boxStockListClick(window->boxStockList->item(0));
    EXPECT_EQ(link.calls.size(), 2u);
}

TEST_F(FindStockWindow, QueryErrorsAndMissingTables) {
    window->AddRow(Row("财务数据", "每股收益", ">", "0.5"));
    window->btnStartClick();
    ASSERT_EQ(window->boxStockList->count(), 2);

    // A field of the other group: the query's error in the message label, the list emptied.
    window->AddRow(Row("股本结构", "每股收益", ">", "0"));
    window->btnStartClick();
    EXPECT_TRUE(window->lblMessage->text().contains(U("每股收益")));
    EXPECT_EQ(window->boxStockList->count(), 0);
    EXPECT_FALSE(window->btnSaveResult->isEnabled());
    EXPECT_TRUE(messages.empty());

    // Each missing table file is reported through OnMessage, in the order the two runs meet them.
    std::filesystem::remove(dir.File("data/info/StockStructureTable.Dat"));
    window->btnStartClick();
    std::filesystem::remove(dir.File("data/info/StockFinance.Dat"));
    window->btnStartClick();
    EXPECT_EQ(messages, (std::vector<QString>{U("未找到股本结构文件！"), U("未找到财务数据文件！")}));
}

TEST_F(FindStockWindow, FormulaFileSavedAndLoaded) {
    const std::vector<TFindCondition> rows = {{"财务数据", "每股收益", ">", "0.5", "元"},
                                              {"股本结构", "流通Ｂ股", "<=", "12", "万股"}};
    for (const TFindCondition& row : rows) window->AddRow(row);
    // Saving and loading through the chosen file must bring back every field of each row, units
    // included.
    window->btnSaveClick();
    window->btnDelAllClick();
    window->btnLoadClick();
    EXPECT_EQ(window->Conditions(), rows);
    EXPECT_TRUE(RowButtonsEnabled());

    // ItemCount 0 empties the list and leaves the row buttons as they were.
    dir.Write("formula.xml", "<Config><Formula ItemCount=\"0\"/></Config>");
    window->btnLoadClick();
    EXPECT_TRUE(window->Conditions().empty());
    EXPECT_TRUE(RowButtonsEnabled());
    EXPECT_TRUE(messages.empty());

    // A file that cannot be read as a formula gives one message and leaves the current row in
    // place.
    dir.Write("formula.xml", "not a formula");
    window->AddRow(rows[0]);
    window->btnLoadClick();
    EXPECT_EQ(messages, (std::vector<QString>{U("读入公式文件错误！")}));
    EXPECT_EQ(window->Conditions().size(), 1u);
}

} // namespace
} // namespace sorvik
