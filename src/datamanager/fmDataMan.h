#pragma once
// "数据管理": the modal window that fills the local data in bulk — the close-of-day job, history of chosen
// securities over a date range, finance tables, today's minutes, company information and ex-rights data.
// The downloads run on a worker of the window's own; the worker reaches the window only by posted
// messages, so the window stays responsive and "终止" ends the transfer in hand at once.
#include "datamanage/DataManTasks.h"

#include <QDateTime>
#include <QDialog>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace sorvik {

class TConfig;
class TDataCenter;

class TfrmDataMan : public QDialog {
    Q_OBJECT
public:
    // The six tasks, in the order of the tree.
    static constexpr const char* kTasks[6] = {"收盘作业", "历史数据",     "财务数据",
                                              "当日走势", "上市公司资料", "分红配股数据"};
    static constexpr int kHeightPlain = 135;
    static constexpr int kHeightList = 346;
    static constexpr int kHeightGroups = 515;

    // The URLs and the proxy come from config as it is now; dataCenter null: the process's data center.
    TfrmDataMan(QWidget* owner, TDataCenter* dataCenter, const TConfig& config);
    ~TfrmDataMan() override;

    // The selected task's text.
    QString Task() const;
    bool Running() const { return running_; }
    // True until the worker of the last task has ended (a stopped task ends a moment after 终止).
    bool Working() const { return working_; }

    // Handlers, as on the form.
    void treTaskChange();
    void btnDownloadClick();
    void btnCancelClick();
    void rdoRangeClick();
    void btnSelectAllClick();
    void btnSelectCleanClick();
    void btnGroupSelectClick();
    void btnGroupOKClick();
    void btnGroupCancelClick();
    void edtStartDateChange();
    void edtEndDateChange();

    TDataCenter* DataCenter;
    std::string DataUrl, HistoryUrl;

    QTreeWidget* treTask;
    QPushButton* btnDownload;
    QPushButton* btnCancel;
    QGroupBox* rdoRange;
    QRadioButton* rdoIndex; // item 0 "指  数 "
    QRadioButton* rdoStock; // item 1 "个  股"
    QListWidget* boxCodeList;
    QLabel* lblNumber;
    QPushButton* btnSelectAll;
    QPushButton* btnSelectClean;
    QPushButton* btnGroupSelect;
    QListWidget* boxGroupList;
    QPushButton* btnGroupOK;
    QPushButton* btnGroupCancel;
    QDateEdit* edtStartDate;
    QDateEdit* edtEndDate;
    QLabel* lblTaskTitle;
    QLabel* lblDownloadStatus;
    QProgressBar* barProgress;

    // The list's lines: stocks or indices as rdoRange shows.
    const std::vector<TDataManItem>& ListItems() const;
    // Message boxes go through here so tests can answer them; unset: an information box.
    std::function<void(const QString& title, const QString& text)> OnMessage;
    // The local time the close-of-day checks use; unset: the clock.
    std::function<QDateTime()> Clock;
    // Called on the GUI thread when a task's worker has ended.
    std::function<void()> OnTaskEnded;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void FillList();
    void UpdateNumber();
    void FitHeight(int height);
    void SetControlsEnabled(bool on);
    void Stop();
    void JoinWorker();
    // Runs work on the worker with tasks wired to post their news here.
    void Start(std::function<bool(TDataManTasks&)> work);
    void Message(const QString& title, const QString& text);
    bool ListTask() const;

    std::vector<TDataManItem> stocks_, indices_;
    std::unique_ptr<TDataDownload> client_;
    std::unique_ptr<TDataManTasks> tasks_;
    std::thread worker_;
    bool running_ = false;      // between 执行 and the task's end or 终止
    bool working_ = false;      // the worker has not posted its end yet
    std::vector<int> taskRows_; // list rows of the running batch's items
    // The worker's latest status text, and whether a WM_DATAMAN_STATUS for it is on its way: a burst of
    // statuses costs one message, and the window shows the newest.
    std::mutex mailboxMutex_;
    std::string mailbox_;
    bool mailboxPosted_ = false;
    int lastPermille_ = -1; // worker only
    bool groupsShown_ = false;
};

} // namespace sorvik
