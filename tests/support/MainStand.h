#pragma once
// A client on a temporary data root for tests of the main window: the main window with the chart,
// multi-chart, deal, index minute, grid and day-line windows wired as at start, messages and opened pages
// recorded instead of shown.
#include "accountsui/fmAccount.h"
#include "charts/fmGraph.h"
#include "charts/fmMultiGraph.h"
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "infoui/fmChart.h"
#include "infoui/fmF10Info.h"
#include "infoui/fmHotInfo.h"
#include "shell/ControlCenter.h"
#include "shell/fmGrid.h"
#include "shell/fmMain.h"
#include "shell/fmPinyin.h"
#include "support/QuotedProcess.h"
#include "support/TempDir.h"
#include "tables/fmDayLine.h"
#include "tables/fmDeal.h"
#include "tables/fmIndexDeal.h"

#include <QAction>
#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sorvik::test {

// Runs the event loop for ms milliseconds.
void Pump(int ms = 20);

// Runs the event loop until pred holds or ms pass; returns pred().
template <typename Pred> bool PumpUntil(Pred pred, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > ms) return false;
        Pump(10);
    }
    return true;
}

// Arguments of the quote service for these tests: a fixed afternoon, frozen.
std::vector<std::string> MainMarketArgs();

class MainStand {
public:
    // quoted null: no server, the client stays logged out.
    explicit MainStand(const QuotedProcess* quoted);
    ~MainStand();

    // Logs in through the real dialog, filled in and confirmed without a person.
    void LoginAs(const char* user, const char* password);
    TControlCenter& Cc() const { return TControlCenterFactory::GetControlCenter(); }
    QAction* Item(TMainItem item) const { return main->Item(item); }
    // A key pressed in the window in front.
    void Key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    TempDir dir;
    std::unique_ptr<TConfig> config;
    std::unique_ptr<TDataCenter> center;
    std::unique_ptr<TfrmMain> main;
    TfrmGrid* grid = nullptr;
    TfrmMultiGraph* multi = nullptr;
    TfrmGraph* graph = nullptr;
    TfrmDeal* deal = nullptr;
    TfrmIndexDeal* indexDeal = nullptr;
    TfrmDayLine* dayLine = nullptr;
    TfrmChart* ranking = nullptr;
    TfrmF10Info* f10 = nullptr;
    TfrmAccount* account = nullptr;
    std::unique_ptr<TfrmPinyin> wizard;
    std::vector<QString> messages;
    // Questions asked (复位 with remembered figures) and the answer given to each.
    std::vector<QString> questions;
    bool confirms = true;
    std::vector<QString> opened;
    // What the desktop answers when a page is opened: false as when no browser can be started.
    bool browserStarts = true;
    // The news windows shown after login: their file and text, recorded instead of shown modally.
    std::vector<std::pair<std::string, QString>> news;
};

} // namespace sorvik::test
