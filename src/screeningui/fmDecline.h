#pragma once
// What the two decline windows share (TfrmFall, TfrmWeak): the period pickers with their weekend moves,
// the composite index change, the scan frame with its progress bar, stop button and counts, the red
// explanations, opening a listed stock with the end date marked, and saving a list as a group. Not shown
// as a window of its own.
#include "screening/ScreenMarket.h"
#include "screening/ScreenRules.h"
#include "screeningui/ScreenRunner.h"
#include "ui/fmBase.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QDateEdit;
class QLabel;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

namespace sorvik {

class TScreenListBox;

class TfrmDecline : public TfrmBase {
    Q_OBJECT
public:
    // The notes' third text; the oversold window ends it with a full stop.
    static constexpr const char* kDataNote = "所有股票的分红配股数据必须完整，起始日期和结束日期内的历史行情数据必须完整。"
                                             "如果不完整请在主菜单－工具－数据管理 当中下载完整数据";

    // After the login: the end date, and the start 22 days before it.
    void SetAnalysisDate(int32_t yyyymmdd);
    void edtStartDateChange();
    void edtEndDateChange();
    // Starts a scan, or asks the running one to stop.
    void btnStartSelectClick();
    void lbxResultClick(int list, QListWidgetItem* item);
    void btnManageClick(int list);
    bool Scanning() const { return runner_.Running(); }

    bool StopRequested = false;
    int32_t AnalysisDate = 0;

    QDateEdit* edtStartDate;
    QDateEdit* edtEndDate;
    TScreenListBox* lbxResult;
    TScreenListBox* lbxResult2 = nullptr; // the weak-market window's second list
    QPushButton* btnStartSelect;
    QPushButton* btnManage;
    QPushButton* btnManage2 = nullptr;
    QProgressBar* barProgress;
    QWidget* pnlNumbers;
    QLabel* lblTotal_Sh;
    QLabel* lblTotal_Sz;
    QWidget* pnlNumbers2 = nullptr;
    QLabel* lblTotal2_Sh = nullptr;
    QLabel* lblTotal2_Sz = nullptr;
    QLabel* lblNotes;

    // Error boxes and the create-group dialog go through these so tests can answer them; unset: a modal
    // error box, and the create-group dialog over this window.
    std::function<void(const QString& text)> OnMessage;
    std::function<void(const std::string& name, const std::vector<int32_t>& codes)> OnMakeGroup;

protected:
    // weak: the weak-market window with its two lists.
    TfrmDecline(bool weak, QWidget* parent, TDataCenter* dataCenter);

private:
    int32_t StartDate() const;
    int32_t EndDate() const;
    void SetControlsEnabled(bool on);
    void BeginScan();
    void EndScan(const TScreenResult* result, const std::vector<const char*>& explanation);
    void Message(const QString& text);

    bool weak_;
    int32_t end_ = 0; // the end date of the scan shown
    TScreenMarket market_;
    TScreenRunner runner_;
};

} // namespace sorvik
