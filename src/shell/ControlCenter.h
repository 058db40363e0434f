#pragma once
// The one object every user command passes through: menu and toolbar items, wizard choices, keys of any
// child window, double clicks and screening results. It decides which child window is in front, keeps
// the history for Escape, keeps the main window's bars in step with what is shown, and tells the data
// center and the chart window's graph holder what to show. It never draws: it posts WM_CHILD_REPAINT /
// WM_STATUS_REPAINT. GUI thread only, except DataArrived, which only posts events.
#include "comm/SessionFile.h"
#include "market/TypeDefs.h"
#include "shell/MainItems.h"
#include "ui/ColorTheme.h"
#include "ui/IControlCenter.h"
#include "ui/VirtualKey.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QObject;
class QUrl;
class QComboBox;
class QWidget;

namespace sorvik {

class TConfig;
class TFigureStore;
class TFormulaLibrary;
class TFormulaStore;
class TfrmFormulaManager;
class TfrmDataMan;
class TDataCenter;
class TfrmBaseMDI;
class TfrmDayLine;
class TfrmExpert;
class TfrmFall;
class TfrmFindStock;
class TfrmFormulaScreen;
class TfrmLong;
class TfrmWeak;
class TfrmGrid;
class TfrmHotinfo;
class TfrmMultiGraph;
class TGraphHolder;
class TKeyCenter;

class TControlCenter : public IControlCenter {
public:
    static constexpr int kWindowCount = 9;
    static constexpr int kFirstGroupTab = 7;

    TControlCenter();
    ~TControlCenter() override;
    TControlCenter(const TControlCenter&) = delete;
    TControlCenter& operator=(const TControlCenter&) = delete;

    // --- wiring ---
    // Each child window registers itself when it is created and leaves when it is destroyed.
    void RegisterWindow(TChildWindowType type, TfrmBaseMDI* window) override;
    void UnregisterWindow(TChildWindowType type, TfrmBaseMDI* window) override;
    TfrmBaseMDI* Window(TChildWindowType type) const { return windows_[static_cast<int>(type)]; }
    TfrmGrid* Grid() const;
    TfrmMultiGraph* MultiGraph() const;
    TfrmDayLine* DayLine() const;
    // The chart window's graph holder; null while there is no chart window.
    TGraphHolder* GraphHolder() const;

    // --- window switching ---
    void ShowChildWindow(TChildWindowType type);
    void GoBack() override;
    void RefreshCurrent();
    void RefreshStatusBar();
    void RefreshWindow(TChildWindowType type);

    // --- security and chart selection ---
    void ShowMinuteChart(int32_t code) override;
    void ShowKLineChart(int32_t code) override;
    void ToggleChartKind();
    void ShowChartKind(int kind);
    void ShowIndex(int32_t code, int kind);
    void ShowMarketIndexMinute(const std::string& which);
    void NextStock();
    void PrevStock();
    void StockChosen(int32_t code);
    void IndexChosen(int32_t code);
    void MarkDate(int32_t yyyymmdd) override;

    // --- other windows ---
    void ShowMarketTab(int tab);
    void ShowGridTab(int tab, bool sortByChange);
    void ShowGroup(const std::string& name);
    void ShowDeals() override;
    void ShowGroupTab(const std::string& name) override;
    void ShowF10();
    void ShowMultiGraph();
    void ShowRanking(const std::string& code);
    void CycleRanking();

    // --- the report window ---
    // Shows the report window and brings it to front.
    void ShowExpert();

    // --- screening windows ---
    // 0 the oversold screen, 1 the weak-market screen, 2 the long-term screen, 3 the fundamental screen:
    // shown and brought to front.
    void ShowScreening(int which);
    // The data manager, modal over the main window; while logged out only the login hint.
    void ShowDataMan();
    // The date the screens start from, after a login: the data center's trade date.
    void SetScreeningDate(int32_t yyyymmdd);

    // --- K-line chart settings ---
    void SetPeriod(int kind);
    void CyclePeriod();
    void SetMAMode(int mode) override;
    void SelectIndicator(const std::string& name);
    void SetDisplayMode(int mode);
    void SetKLineStyle(int style);
    void ToggleChips();
    void SetCrossCursor(bool on);
    void SetQuanDirection(int direction);
    void ToggleQuanDirection();
    void SetAutoQuan(bool on);
    void SelectDrawTool(int tool) override;
    void ResetChartState();
    void ResetKLine() override;
    // 保存画线: the setting stored, then applied.
    void SetSaveDrawings(bool on);
    // Opens or closes the figure store for the setting and hands it to the chart; a damaged store is
    // reported.
    void ApplySaveDrawings();
    // 小数点显示: the setting stored, then applied.
    void SetDecimalPoint(bool on);
    // Numbers follow the setting in every open window and the ticker, repainted at once.
    void ApplyDecimalPoint();
    // 图片另存为…: the chart window's picture written as a PNG file the user names.
    void SaveChartPicture();
    void ConfigureIndicator(const std::string& name) override;
    void RefreshIndicator(const std::string& name) override;
    void ZoomIn();
    void ZoomOut();

    // --- main-window state ---
    void SetKLineToolsEnabled(bool on);
    void UpdateWindowButtons();
    // The indicator and display-mode boxes show what the K-line chart draws.
    void ShowChartStateInBoxes();
    // The period box and the 周期 menu's check show kind (a minute period has no row there).
    void ShowPeriodInBoxes(int kind);
    void UpdateMenusForCode(bool isIndex);
    void SetColorTheme(int theme);
    // The session to remember at exit, and putting one back at start-up (see ControlCenterSession.cpp).
    TSessionState CaptureSession() const;
    void RestoreSession(const TSessionState& session);
    void ToggleFullScreen();
    void FillGroupList();
    // url empty: the portal's home page.
    void OpenUrl(const QString& url, bool needLogin);
    void ShowHelpTopic(const std::string& topic);
    // The user guide, a help page of its own with its own text when it is missing.
    void ShowUserGuide();
    // The portal's address for a path ("/fsweb/..."), or its home page for an empty path.
    QString PortalUrl(const std::string& path) const;

    // --- login state ---
    void Login();
    void Logout();
    void SetLoginState(bool on);
    // Runs an event loop until the session is closed or more than seconds have passed.
    void WaitForLogout(int seconds);

    // --- commands, keys and data notices ---
    void RegisterCommands();
    // The wizard's rows of the user's formulas, replaced whenever the formulas change.
    void RegisterFormulaCommands();
    // Key-down of the main window and every child window: to the wizard, unless the chart's text tool
    // is writing.
    void KeyDown(uint16_t& key, TShiftState shift) override;
    void FunctionKey(uint16_t& key, TShiftState shift);
    void NavigationKey(uint16_t& key, TShiftState shift);
    void EscapeKey(uint16_t& key, TShiftState shift);
    void EnterKey(uint16_t& key, TShiftState shift);
    void TabKey(uint16_t& key, TShiftState shift);
    void InsertKey(uint16_t& key, TShiftState shift);
    void DeleteKey(uint16_t& key, TShiftState shift);
    void EnterGroupEditMode();
    // Worker thread: only posts a notice; RefreshForData decides on the GUI thread what repaints.
    void DataArrived(int32_t code, int32_t kind);
    // Worker thread: the account host answered the end of the session; ends WaitForLogout.
    void LoginReset();
    void RefreshForData(int32_t kind);

    // --- bar items of the main window; none without a main window ---
    QAction* Item(TMainItem item) const;
    // Bar 0 the menu bar, 1 the system toolbar, 2 the technical-analysis toolbar.
    QWidget* Bar(int index) const;
    QComboBox* Combo(TMainCombo combo) const;
    void SetItemChecked(TMainItem item, bool on) const;
    void SetItemEnabled(TMainItem item, bool on) const;

    TChildWindowType CurrentWindow = TChildWindowType::cwtGraph;
    // The screening tool windows of the main window; null without one.
    TfrmFall* FallWindow = nullptr;
    TfrmWeak* WeakWindow = nullptr;
    TfrmLong* LongWindow = nullptr;
    TfrmFindStock* FindStockWindow = nullptr;
    TfrmFormulaScreen* FormulaScreenWindow = nullptr;
    // The report window of the main window; null without one.
    TfrmExpert* ExpertWindow = nullptr;
    TDataCenter* DataCenter = nullptr;
    TKeyCenter* KeyCenter = nullptr;
    TConfig* Config = nullptr;
    QWidget* MainForm = nullptr; // the main window (TfrmMain), the parent of message boxes
    IMainWindow* Main = nullptr; // the same window's bars and items
    std::shared_ptr<TColorTheme> ColorTheme;
    bool KLineToolsEnabled = false;
    bool AccountToolbarsHidden = false;
    bool FullScreen = false;
    int32_t RankingIndex = 0;
    int32_t DefaultMAMode = 1;
    std::vector<TChildWindowType> WindowHistory{TChildWindowType::cwtGraph};
    bool GroupEditMode = false;

    // Where the main window's key-down goes: the key center's dispatch, attached at start.
    std::function<void(uint16_t& key, TShiftState shift)> OnKeyDown;
    // Modal dialogs and messages go through these so tests can answer them; the main window leaves the
    // defaults (a modal dialog, an information box).
    std::function<void()> OnShowLogin;
    // Shows the news window after login; unset: modally until it closes itself.
    std::function<void(TfrmHotinfo&)> OnShowNews;
    // Shows the data manager; unset: modal over the main window, freed when it closes.
    std::function<void(TfrmDataMan&)> OnShowDataMan;
    std::function<void(const QString& text, bool error)> OnMessage;
    // A yes/no question over the main window; unset: a question box.
    std::function<bool(const QString& text)> OnConfirm;
    // The file a picture is saved to; unset: a save dialog. Empty: cancelled.
    std::function<QString()> OnChoosePictureFile;
    // Opens a web page or help file with the desktop's handler; false when no handler could be started.
    std::function<bool(const QString& url)> OnOpenExternal;

    // An information box (or an error box) over the main window.
    void Message(const QString& text, bool error = false);
    bool Confirm(const QString& text);
    // The remembered figures while 保存画线 is on.
    std::unique_ptr<TFigureStore> FigureStore;

    // --- the user's formulas ---
    // Reads the formula file and registers the formulas as indicators of the process's parameter store;
    // a file that cannot be read is reported. UnloadFormulas takes them out again (the main window's end).
    void LoadFormulas();
    void UnloadFormulas();
    // The dialog 公式管理, modal over the main window.
    void ShowFormulaManager();
    // After the formulas changed: the indicator lists are filled again, and the K-line chart recomputes
    // (MACD when its indicator is gone).
    void FormulasChanged();
    std::function<void(TfrmFormulaManager&)> OnShowFormulaManager;
    std::unique_ptr<TFormulaStore> Formulas;
    std::unique_ptr<TFormulaLibrary> FormulaLibrary;

    // The data center's queue dropped and the holder's requests for what it shows; the chart repaints.
    void ResumeAndRequest();

private:
    // Hands url to the desktop's browser; says so when none starts, as the menu item would do nothing.
    void OpenExternal(const QUrl& url);
    void PushHistory(TChildWindowType type);
    void LeaveGroupEditMode();
    // A security chosen in the wizard becomes current and the chart window shows it.
    void ShowChosen(int32_t code);
    bool GridShowsGroup() const;
    void AddToShownGroup(int32_t code);
    void RemoveFromShownGroup();
    // The grid's list becomes the navigation list with its selected code current; false when empty.
    bool NavListFromGrid();

    std::unique_ptr<QObject> notices_;

    std::array<TfrmBaseMDI*, kWindowCount> windows_{};
    Qt::WindowStates stateBeforeFullScreen_ = Qt::WindowNoState;
};

// The control center of the process: created on first use, freed when the program ends.
class TControlCenterFactory {
public:
    static TControlCenter& GetControlCenter();
};

} // namespace sorvik
