#pragma once
// The main window's bar items as the control center reaches them: an enum of every menu item, toolbar
// button and box, indexed into a table the main window fills once. A misspelt item is a compile error;
// an item the window forgot to create is caught by the start-up test. Each item's name is its objectName
// (the layout and the tests find items by it).
#include <array>
#include <cstddef>

class QAction;
class QComboBox;
class QStackedWidget;
class QWidget;

namespace sorvik {

// clang-format off
#define SORVIK_MAIN_ITEMS(X) \
    X(btnLogin) X(btnLogout) X(mnuSaveDrawings) X(mnuExit) \
    X(mnuListPrice_Index) X(mnuListPrice_SHA) X(mnuListPrice_SHB) X(mnuListPrice_SHC) \
    X(mnuListPrice_SZA) X(mnuListPrice_SZB) X(mnuListPrice_SZC) X(mnuListPrice_Custom) \
    X(mnuListPriceChart_SHA) X(mnuListPriceChart_SHB) X(mnuListPriceChart_SHC) \
    X(mnuListPriceChart_SZA) X(mnuListPriceChart_SZB) X(mnuListPriceChart_SZC) \
    X(mnuListPriceCharts_SHA) X(dxBarButton1) X(mnuListPriceCharts_SZA) X(mnuListPriceCharts_SZB) \
    X(mnuRealTimeIndex_Sh) X(mnuRealTimeIndexOthers_SHA) X(mnuRealTimeIndexOthers_SHB) \
    X(mnuRealTimeIndexOthers_SHC) X(mnuRealTimeIndexOthers_Sh30) X(mnuRealTimeIndex_Sz) \
    X(mnuRealTimeIndexOthers_SZA) X(mnuRealTimeIndexOthers_SZB) X(mnuRealTimeIndexOthers_SZC) \
    X(mnuRealTimeIndexOthers_SzComposite) \
    X(mnuHistory_IndexSH) X(mnuHistory_IndexSHA) X(mnuHistory_IndexSHB) X(mnuHistory_IndexSZ) \
    X(mnuHistory_IndexSZA) X(mnuHistory_IndexSZB) \
    X(mnuRealTime_Stock) X(mnuHistory_DayLine) X(mnuSaveChartPicture) \
    X(btnGrid) X(btnMinute) X(btnKLine) X(btnDeal) X(btnF10Info) X(btnMultiGraph) X(btnCharts) \
    X(mnuInfo_StockInfo) X(btnPageUp) X(btnPageDown) X(btnZoomIn) X(btnZoomOut) \
    X(mnuHistory_Period_Day) X(mnuHistory_Period_Week) X(mnuHistory_Period_Month) \
    X(mnuHistory_Period_Min5) X(mnuHistory_Period_Min15) X(mnuHistory_Period_Min30) X(mnuHistory_Period_Min60) \
    X(mnuHistory_DisplayMode_KVT) X(mnuHistory_DisplayMode_KV) X(mnuHistory_DisplayMode_K) \
    X(mnuHistory_DisplayMode_KT) X(mnuHistory_DisplayMode_T) \
    X(mnuHistory_KLineCandle) X(mnuHistory_KLineAmerican) X(mnuHistory_KLineSingleLine) \
    X(mnuHistory_MAConfig) X(mnuTech_ParamConfig) X(btnParamConfig) X(mnuTech_Custom) X(mnuTech_FormulaManager) \
    X(mnuHistory_Chips) X(mnuHistory_Quans) X(btnChips) X(btnQuanDirection) X(btnAutoQuan) \
    X(btnCrossCursor) X(btnResetKLine) X(btnFullOccupy) \
    X(btnDrawSelect) X(btnDrawLine) X(btnDrawPLine) X(btnDrawGoldLine) X(btnDrawGanLine) X(btnDrawText) \
    X(mnuColor_Black) X(mnuColor_Yellow) X(mnuColor_White) X(mnuColor_BW) X(mnuDecimalPoint) \
    X(btnSystemToolBar) X(btnTechAnalysisToolBar) \
    X(btnDataMan) X(btnAccountMan) X(mnuExperts_Report) \
    X(mnuInfo_StockComments) X(btnRealTimeComments) X(mnuInfo_MarketReport) X(mnuInfo_Gossips) \
    X(mnuInfo_Blackhorses) X(mnuInfo_ExpertsOnline) X(mnuInfo_FinanceReport) \
    X(mnuSoftwareUpgrade) X(mmuQMV) X(mnuTools_Convert) \
    X(mnuHelp_UserGuide) X(mnuHelp_KeysList) X(mnuHelp_Techs) X(btnSystemHelp) X(mnuHelp_Manual) X(mnuHelp_About) \
    X(btnNewReport) X(btnPeriods) X(btnTechs) X(btnKLineDisplayMode) X(mnuGroupList) \
    X(mnuSelect_Fall) X(mnuSelect_Weak) X(mnuSelect_Long) X(mnuInfo_FindStock) X(mnuSelect_Formula)
// clang-format on

enum class TMainItem : int {
#define SORVIK_ITEM_ENUM(name) name,
    SORVIK_MAIN_ITEMS(SORVIK_ITEM_ENUM)
#undef SORVIK_ITEM_ENUM
};

inline constexpr std::array kMainItemNames = {
#define SORVIK_ITEM_NAME(name) #name,
    SORVIK_MAIN_ITEMS(SORVIK_ITEM_NAME)
#undef SORVIK_ITEM_NAME
};
inline constexpr std::size_t kMainItemCount = kMainItemNames.size();

constexpr const char* NameOf(TMainItem item) {
    return kMainItemNames[static_cast<std::size_t>(item)];
}

// The four boxes of the toolbars; each is also an item (its place on the bar).
enum class TMainCombo : int { btnPeriods, btnTechs, btnKLineDisplayMode, mnuGroupList };
inline constexpr std::size_t kMainComboCount = 4;

// What the control center needs of the main window; the main window implements it.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    virtual QAction* Item(TMainItem item) const = 0;
    virtual QComboBox* Combo(TMainCombo combo) const = 0;
    // Bar 0 the menu bar, 1 the system toolbar, 2 the technical-analysis toolbar.
    virtual QWidget* Bar(int index) const = 0;
    virtual QStackedWidget* ChildStack() const = 0;
    // The morning check runs only while logged in.
    virtual void SetSystemCheckRunning(bool on) = 0;
    // The group box was refilled: its activations are the user's again.
    virtual void GroupListFilled() = 0;
    // New reports arrived: the "新报告" label starts blinking.
    virtual void NewReportArrived() = 0;
    // The indicator box is filled again from the parameter store (the user's formulas changed).
    virtual void FillIndicators() = 0;
};

} // namespace sorvik
