// The dialog 公式管理 in the client: reached from the 分析指标 menu, its saves reach the indicator box,
// the 分析指标 menu and the chart, and a formula deleted while the chart shows it gives way to MACD.
#include "analysis/TechParam.h"
#include "analysisui/fmFormulaManager.h"
#include "charts/GraphHolder.h"
#include "charts/fmGraph.h"
#include "formula/FormulaStore.h"
#include "market/CodeTable.h"
#include "platform/GbkText.h"
#include "shell/ControlCenter.h"
#include "support/MainStand.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

using test::MainStand;
using test::Pump;

// Emits aboutToShow as opening the menu would, so a menu that fills itself on that signal lists
// the current names; if no menu is titled 指标 the list is empty, and if several are, the last one
// found is read.
QStringList Offered(MainStand& s) {
    QMenu* names = nullptr;
    for (QMenu* menu : s.main->findChildren<QMenu*>())
        if (menu->title() == QStringLiteral("指标")) names = menu;
    QStringList offered;
    if (!names) return offered;
    emit names->aboutToShow();
    for (QAction* action : names->actions()) offered << action->text();
    return offered;
}

// A linear scan of column 0 by exact text; it returns -1 when the name is not listed.
int RowOf(const TfrmFormulaManager& dialog, const QString& name) {
    for (int row = 0; row < dialog.listFormulas->rowCount(); ++row)
        if (dialog.listFormulas->item(row, 0)->text() == name) return row;
    return -1;
}

TEST(FormulaManagerRoute, SavesReachTheIndicatorBoxTheMenuAndTheChart) {
    MainStand s(nullptr);
    s.Cc().ShowKLineChart(kShanghaiIndex);
    Pump();
    TfrmFormulaManager* dialog = nullptr;
    // The hook hands the shown dialog to the test, which deletes it at the end.
    s.Cc().OnShowFormulaManager = [&](TfrmFormulaManager& shown) { dialog = &shown; };
    QAction* item = s.Item(TMainItem::mnuTech_FormulaManager);
    EXPECT_EQ(item->text(), QStringLiteral("公式管理"));
    item->trigger();
    ASSERT_NE(dialog, nullptr);
    const QString name = QStringLiteral("ROUNDT");
    QComboBox* techs = s.main->Combo(TMainCombo::btnTechs);
    // The name must be absent beforehand, or the later findText checks would prove nothing.
    ASSERT_EQ(techs->findText(name), -1);

    dialog->btnNew->click();
    dialog->edtName->setText(name);
    dialog->edtTitle->setText(QStringLiteral("往返"));
    dialog->edtText->setPlainText(QStringLiteral("INPUT:N(5,1,20);\nA:MA(C,N);\n"));
    dialog->btnSave->click();
    EXPECT_GE(techs->findText(name), 0);
    EXPECT_TRUE(Offered(s).contains(name));
    // A save adds the name to the box without moving its selection away from what the chart shows.
    EXPECT_EQ(techs->currentText(), QStringLiteral("MACD")) << "the box still shows the chart's indicator";

    // The wizard offers it by name with its title, and choosing it shows it.
    TCmdTable& commands = s.center->CmdTable();
    const int32_t row = commands.FindRow("ROUNDT");
    ASSERT_GE(row, 0);
    EXPECT_EQ(GbkToUtf8(commands.EntryAt(row).CaptionText()), "往返");
    commands.Execute("ROUNDT");
    EXPECT_EQ(s.graph->Holder->Indicator(), name.toStdString());
    const TTechParam& store = TTechParamFactory::GetTechParam();
    ASSERT_NE(store.FindParam("ROUNDT"), nullptr);
    EXPECT_EQ(store.FindParam("ROUNDT")->LabelSet.at(0).Text, "A");

    // Re-saving with the first line renamed from A to AVG must update the stored label while the
    // chart keeps the formula; the box now shows it because Execute put it on the chart.
    dialog->listFormulas->selectRow(RowOf(*dialog, name));
    dialog->btnEdit->click();
    dialog->edtText->setPlainText(QStringLiteral("INPUT:N(5,1,20);\nAVG:MA(C,N);\n"));
    dialog->btnSave->click();
    EXPECT_EQ(store.FindParam("ROUNDT")->LabelSet.at(0).Text, "AVG");
    EXPECT_EQ(s.graph->Holder->Indicator(), name.toStdString());
    EXPECT_EQ(techs->currentText(), name);

    dialog->listFormulas->selectRow(RowOf(*dialog, name));
    // The delete must ask exactly one question, and that question must name the formula.
    const std::size_t asked = s.questions.size();
    dialog->btnDelete->click();
    ASSERT_EQ(s.questions.size(), asked + 1);
    EXPECT_TRUE(s.questions.back().contains(name));
    EXPECT_EQ(techs->findText(name), -1);
    EXPECT_FALSE(Offered(s).contains(name));
    EXPECT_EQ(store.FindParam("ROUNDT"), nullptr);
    // The chart falls back to MACD, and the command table and both lists drop the name.
    EXPECT_EQ(s.graph->Holder->Indicator(), "MACD");
    EXPECT_EQ(commands.FindRow("ROUNDT"), -1);
    EXPECT_EQ(techs->currentText(), QStringLiteral("MACD"));
    delete dialog;
}

// The main window's end takes the formulas out of the process's indicator lists; the next one puts them back.
TEST(FormulaManagerRoute, TheShippedExamplesAreIndicatorsWhileTheMainWindowLives) {
    // The store is process-wide, so it outlives the MainStand built in the inner scope.
    const TTechParam& store = TTechParamFactory::GetTechParam();
    {
        MainStand s(nullptr);
        ASSERT_NE(s.Cc().Formulas, nullptr);
        ASSERT_FALSE(s.Cc().Formulas->Records().empty());
        const std::string example = s.Cc().Formulas->Records().front().Name;
        EXPECT_NE(store.FindParam(example), nullptr) << example;
        EXPECT_GE(s.main->Combo(TMainCombo::btnTechs)->findText(QString::fromStdString(example)), 0);
    }
    // Once the main window is gone, each name still listed must resolve to a named system entry.
    for (const std::string& name : store.IndicatorNames())
        EXPECT_NE(store.GetSystemParam(name).Name, "") << name;
}

} // namespace
} // namespace sorvik
