#pragma once
// Formula screening ("条件选股"): a formula of the user's store whose last output line is a condition,
// a date (or each stock's last bar), all A shares or one group; the scan runs off the GUI thread with
// its progress shown and can be stopped; the hits are listed with the date of their bar, open the K-line
// chart with that date marked, and are saved as a group through the create-group dialog.
#include "formula/Formula.h"
#include "platform/WorkerPool.h"
#include "screening/ScreenMarket.h"
#include "screening/ScreenScan.h"
#include "screeningui/ScreenRunner.h"
#include "ui/fmBase.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace sorvik {

class TfrmFormulaScreen : public TfrmBase {
    Q_OBJECT
public:
    static constexpr const char* kGroupPrefix = "条件~";

    // dataCenter null: the process's data center. The formulas are read from its data/sys.
    explicit TfrmFormulaScreen(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);

    // After the login: the picker's date and its latest selectable date.
    void SetAnalysisDate(int32_t yyyymmdd);
    // Rereads the formula store and the group names, keeping the choices that still exist.
    void Reload();
    // Starts a scan, or asks the running one to stop.
    void btnStartClick();
    // Opens the hit's K-line chart with the date of its bar marked.
    void lvResultActivated(QTreeWidgetItem* item);
    void btnSaveGroupClick();
    bool Scanning() const { return runner_.Running(); }

    QComboBox* cmbFormula;
    QPlainTextEdit* memFormula;
    QCheckBox* chkLastBar;
    QDateEdit* edtDate;
    QRadioButton* rbAll;
    QRadioButton* rbGroup;
    QComboBox* cmbGroup;
    QPushButton* btnStart;
    QPushButton* btnSaveGroup;
    QProgressBar* barProgress;
    QTreeWidget* lvResult;
    QLabel* lblStatus;

    // Error boxes and the create-group dialog go through these so tests can answer them; unset: the real
    // ones.
    std::function<void(const QString& text)> OnMessage;
    std::function<void(const std::string& name, const std::vector<int32_t>& codes)> OnMakeGroup;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Message(const QString& text);
    void ShowFormulaText();
    void SetControlsEnabled(bool on);
    void EndScan(const TScreenResult& result);

    std::vector<std::string> texts_; // the formula texts, in the combo box's order
    TFormula formula_;               // the formula of the running scan
    std::vector<int32_t> groupCodes_;
    bool inGroup_ = false;
    int32_t date_ = 0;
    std::string formulaName_;
    TScreenMarket market_;
    // The window's own workers, one per core: a scan never waits for, or holds up, another user of a
    // shared pool. Declared before the runner, which stops and joins its scan first.
    TWorkerPool pool_;
    TScreenRunner runner_;
};

} // namespace sorvik
