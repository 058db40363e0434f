// Every way to the indicator parameter and average dialogs: the menu items, the toolbar button, the
// keyboard-free ConfigureIndicator route and a double click on a legend of the K-line chart; each opens
// the right dialog on the right record, over the process's own parameter store.
#include "analysis/TechParam.h"
#include "analysisui/fmMAConfig.h"
#include "analysisui/fmTechParam.h"
#include "charts/GraphHolder.h"
#include "charts/HistoryGraph.h"
#include "charts/fmGraph.h"
#include "shell/ControlCenter.h"
#include "support/MainStand.h"
#include "ui/MsgDefs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace sorvik {
namespace {

using test::MainStand;
using test::Pump;

// The dialog a route opened: "tech" with the indicator shown, "ma" with the group entry shown, or nothing.
struct Opened {
    std::string kind;
    std::string name;
    int group = -1;
    bool operator==(const Opened&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Opened& o) {
    return out << "{" << o.kind << " " << o.name << " " << o.group << "}";
}

// Runs route and notes the modal dialog it shows; inside, during first steps the dialog may be used
// before it is closed with 放弃.
Opened Route(const std::function<void()>& route, const std::function<void(QDialog&)>& inside = {}) {
    Opened opened;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* tech = qobject_cast<TfrmTechParam*>(modal)) {
            opened = {"tech", tech->comboTechName->currentText().toStdString(), -1};
            if (inside) inside(*tech);
            tech->btnCancel->click();
        } else if (auto* ma = qobject_cast<TfrmMAConfig*>(modal)) {
            opened = {"ma", "", ma->comboMAGroup->currentIndex()};
            if (inside) inside(*ma);
            ma->btnCancel->click();
        }
    });
    route();
    // A route that opened nothing lets the timer run here.
    Pump(10);
    return opened;
}

TEST(IndicatorDialogRoutes, MenuToolbarAndNamesOpenTheRightDialog) {
    MainStand s(nullptr);
    struct Case {
        const char* what;
        std::function<void()> route;
        Opened expected;
    } cases[] = {
        {"均线设置", [&] { s.Item(TMainItem::mnuHistory_MAConfig)->trigger(); }, {"ma", "", 0}},
        {"修改参数", [&] { s.Item(TMainItem::mnuTech_ParamConfig)->trigger(); }, {"tech", "MACD", -1}},
        {"参数设置", [&] { s.Item(TMainItem::btnParamConfig)->trigger(); }, {"tech", "MACD", -1}},
        {"MA3", [&] { s.Cc().ConfigureIndicator("MA3"); }, {"ma", "", 2}},
        {"VMA", [&] { s.Cc().ConfigureIndicator("VMA"); }, {"tech", "VMA", -1}},
        {"KDJ", [&] { s.Cc().ConfigureIndicator("KDJ"); }, {"tech", "KDJ", -1}},
        {"MA0", [&] { s.Cc().ConfigureIndicator("MA0"); }, {}},
    };
    for (TMainItem item :
         {TMainItem::mnuHistory_MAConfig, TMainItem::mnuTech_ParamConfig, TMainItem::btnParamConfig})
        EXPECT_TRUE(s.Item(item)->isEnabled());
    for (const Case& c : cases) EXPECT_EQ(Route(c.route), c.expected) << c.what;
}

// The dialogs edit the store the chart draws from, and a previewed step repaints the chart window.
TEST(IndicatorDialogRoutes, APreviewedStepChangesTheProcessStoreAndRepaintsTheChart) {
    MainStand s(nullptr);
    s.Cc().ShowKLineChart(kShanghaiIndex);
    Pump();
    TTechParam& store = TTechParamFactory::GetTechParam();
    const int32_t before = store.GetParam("MACD").ParamSet[0].Value;
    int32_t during = 0;
    int repaints = 0;
    Route([&] { s.Cc().ConfigureIndicator("MACD"); },
          [&](QDialog& dialog) {
              auto& tech = static_cast<TfrmTechParam&>(dialog);
              struct Counter : QObject {
                  int* count;
                  bool eventFilter(QObject*, QEvent* event) override {
                      if (IsMessage(event, WM_CHILD_REPAINT)) ++*count;
                      return false;
                  }
              } counter;
              counter.count = &repaints;
              s.graph->installEventFilter(&counter);
              tech.edtTechValue->stepBy(1);
              during = store.GetParam("MACD").ParamSet[0].Value;
              Pump(50);
              s.graph->removeEventFilter(&counter);
          });
    EXPECT_EQ(during, before + 1);
    EXPECT_GT(repaints, 0);
    EXPECT_EQ(store.GetParam("MACD").ParamSet[0].Value, before) << "放弃 restored it";
}

// An average group that brings its own bar period (CoorAttr W or M) switches the chart, and the period box,
// the 周期 menu and the chart holder follow it, so F8 goes on from the period shown.
TEST(IndicatorDialogRoutes, AnAverageGroupsPeriodShowsInThePeriodBox) {
    MainStand s(nullptr);
    s.Cc().ShowKLineChart(kShanghaiIndex);
    Pump();
    const TTechParam& store = TTechParamFactory::GetTechParam();
    QComboBox* periods = s.main->Combo(TMainCombo::btnPeriods);
    const std::pair<TMainItem, int> rows[] = {{TMainItem::mnuHistory_Period_Day, TBaseKLine::kDay},
                                              {TMainItem::mnuHistory_Period_Week, TBaseKLine::kWeek},
                                              {TMainItem::mnuHistory_Period_Month, TBaseKLine::kMonth}};
    for (int group : {5, 4, 1}) {
        const std::string attr = store.GetParam("MA" + std::to_string(group)).CoorAttr;
        const int kind = attr.starts_with('M') ? TBaseKLine::kMonth
                         : attr.starts_with('W') ? TBaseKLine::kWeek
                                                 : TBaseKLine::kDay;
        s.Cc().SetMAMode(group);
        EXPECT_EQ(s.graph->Holder->HistoryGraph->PeriodKind, kind) << group;
        EXPECT_EQ(s.graph->Holder->Period, kind) << group;
        EXPECT_EQ(periods->currentIndex(), kind - 1) << group;
        for (const auto& [item, itemKind] : rows)
            EXPECT_EQ(s.Item(item)->isChecked(), itemKind == kind) << group << " " << NameOf(item);
    }
}

TEST(IndicatorDialogRoutes, DoubleClickingALegendOpensItsDialog) {
    MainStand s(nullptr);
    s.Cc().ShowKLineChart(kShanghaiIndex);
    s.Cc().SetMAMode(4);
    Pump();
    THistoryGraph& graph = *s.graph->Holder->HistoryGraph;
    ASSERT_TRUE(graph.View.Main.Shown && graph.View.Volume.Shown && graph.View.Tech.Shown);
    auto doubleClick = [&](int x, int y) {
        const QPointF at(x, y);
        QMouseEvent move(QEvent::MouseMove, at, s.graph->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(s.graph, &move);
        QMouseEvent click(QEvent::MouseButtonDblClick, at, s.graph->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s.graph, &click);
    };
    const int x = graph.View.PaneLeft + 20;
    struct Case {
        int y;
        Opened expected;
    } cases[] = {
        {graph.View.Main.Top - 5, {"ma", "", 3}},
        {graph.View.Volume.Top - 5, {"tech", "VMA", -1}},
        {graph.View.Tech.Top - 5, {"tech", "MACD", -1}},
    };
    for (const Case& c : cases) EXPECT_EQ(Route([&] { doubleClick(x, c.y); }), c.expected) << c.y;
}

} // namespace
} // namespace sorvik
