#pragma once
// The main window: menu bar, the system and technical-analysis toolbars, the nine child windows stacked
// in between and the ticker strip along the bottom. It does nothing itself: every item runs a control
// center operation.
#include "charts/StatusBar.h"
#include "comm/SessionFile.h"
#include "market/BaseDataStruct.h"
#include "shell/MainItems.h"

#include <QDateTime>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QToolButton;
class QStackedWidget;
class QToolBar;

namespace sorvik {

class TConfig;
class TControlCenter;
class TDataCenter;
class TfrmBaseMDI;
class TfrmSplash;
class TKeyCenter;

class TfrmMain : public QMainWindow, public IMainWindow {
    Q_OBJECT
public:
    static constexpr int kSystemCheckInterval = 600000;
    static constexpr int kNewReportInterval = 750;
    static constexpr int kNewReportBlinks = 60;
    // The toolbar pictures are drawn on this grid, so their strokes fall on whole pixels.
    static constexpr int kToolIconSize = 24;

    // dataCenter / config null: the process's singletons.
    explicit TfrmMain(TDataCenter* dataCenter = nullptr, TConfig* config = nullptr);
    ~TfrmMain() override;

    // A child window joins the stack between the bars and the strip.
    void AddChildWindow(TfrmBaseMDI* window);
    // Shows the window at start-up as the session left it (maximized when nothing is remembered) and puts
    // the session's windows back; the session file is written again at exit.
    void ShowSession(const TSessionState& session);
    std::string SessionFile() const;
    QStackedWidget* ChildStack() const override { return stack_; }
    QWidget* StatusStrip() const { return strip_; }
    QToolBar* SystemToolBar() const { return tbSystem_; }
    QToolBar* TechToolBar() const { return tbTech_; }
    // Bar 0 the menu bar, 1 the system toolbar, 2 the technical-analysis toolbar.
    QWidget* Bar(int index) const override;
    QAction* Item(TMainItem item) const override;
    QComboBox* Combo(TMainCombo combo) const override;
    void FillIndicators() override;
    void SetSystemCheckRunning(bool on) override;
    void GroupListFilled() override;
    void SetSplash(TfrmSplash* splash) { splash_ = splash; }

    // Runs the morning check for the given moment; true when it logged out and in again.
    bool SystemCheck(const QDateTime& now);
    // The expert-report window's notice of a new report: the "新报告" label starts blinking.
    void NewReportArrived() override;
    void StopNewReportBlink();
    void NewReportTick();
    // Called for an exception that escaped an event handler: ends the session, shows the error, cleans
    // the day's cache and ends the program.
    void HandleException(const QString& message);
    // Opens the code converter shipped beside the client; false when it is not there.
    bool StartConvert();

    TControlCenter* CtrlCenter;
    std::unique_ptr<TStatusBar> TickerBar;
    QRect StatusRect;
    TConfig* Config;
    TDataCenter* DataCenter;
    bool Ready = false;
    int BlinkCount = 0;
    QTimer tmrSystemCheck;
    QTimer tmrNewReport;

    // The exit question; answered by a TfrmExit box unless a test sets it.
    std::function<bool()> OnConfirmExit;
    // How the program ends after an unhandled exception; QApplication::exit(1) unless a test sets it.
    std::function<void()> OnTerminate;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AttachKeyHandlers(TKeyCenter& keys, TControlCenter& center);
    void CreateItems();
    void CreateMenus();
    void CreateToolBars();
    // The main toolbar's pictures, captions kept below them.
    void SetToolIcons();
    void SetItem(TMainItem item, QAction* action);
    QAction* AddItem(TMainItem item, const QString& caption, std::function<void()> run);
    QAction* AddCheckItem(TMainItem item, const QString& caption, std::function<void(bool)> run);
    QComboBox* AddCombo(TMainCombo which, TMainItem item, const QString& caption, const QStringList& entries,
                        int width);
    void GroupChosen(int index);
    void StripPaint(QPainter& painter);
    void StripClick(int x);
    void SystemCheckTick();

    std::array<QAction*, kMainItemCount> items_{};
    std::array<QComboBox*, kMainComboCount> combos_{};
    QStackedWidget* stack_ = nullptr;
    QWidget* strip_ = nullptr;
    QToolBar* tbSystem_ = nullptr;
    QToolBar* tbTech_ = nullptr;
    QToolButton* lblNewReport = nullptr;
    TfrmSplash* splash_ = nullptr;

    friend class TStatusStripWidget;
};

} // namespace sorvik
