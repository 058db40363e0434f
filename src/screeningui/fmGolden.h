#pragma once
// The base of the long-term screen window: its layout with the one date picker, the result list with its
// column heads, the scan frame (progress bar, stop button, counts, red explanation), opening a listed
// stock with its date marked, and saving the list as a group. Not shown as a window of its own.
#include "screening/ScreenMarket.h"
#include "screening/ScreenScan.h"
#include "screeningui/ScreenRunner.h"
#include "ui/fmBase.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace sorvik {

class TScreenListBox;

class TfrmGolden : public TfrmBase {
    Q_OBJECT
public:
    // After the login: the picker's date and its latest selectable date.
    void SetAnalysisDate(int32_t yyyymmdd);
    // Starts a scan, or asks the running one to stop.
    void btnStartSelectClick();
    void lbxResultClick(QListWidgetItem* item);
    void btnManageClick();
    bool Scanning() const { return runner_.Running(); }

    bool StopRequested = false;
    int32_t AnalysisDate = 0;

    QDateEdit* edtDate;
    TScreenListBox* lbxResult;
    QPushButton* btnStartSelect;
    QPushButton* btnManage;
    QProgressBar* barProgress;
    QWidget* pnlNumbers;
    QLabel* lblTotal_Sh;
    QLabel* lblTotal_Sz;
    QLabel* lblNotes;

    std::function<void(const QString& text)> OnMessage;
    std::function<void(const std::string& name, const std::vector<int32_t>& codes)> OnMakeGroup;

protected:
    TfrmGolden(QWidget* parent, TDataCenter* dataCenter);

    // The picker's date as YYYYMMDD.
    int32_t PickerDate() const;
    // What a derived window puts between the date picker and the list.
    QVBoxLayout* Options() const { return options_; }
    // The dates one scan screens, the text of an empty result, the group name's prefix.
    virtual std::vector<int32_t> ScreenDates() const = 0;
    virtual const char* EmptyText() const = 0;
    virtual const char* GroupPrefix() const = 0;
    virtual void SetControlsEnabled(bool on);

private:
    void EndScan(const TScreenResult& result);

    QVBoxLayout* options_;
    TScreenMarket market_;
    TScreenRunner runner_;
};

} // namespace sorvik
