#pragma once
// The analysts' daily reports ("专家报告"): a tree of months, days and reports over the local report table
// with a reading pane. While online, a timer on the GUI thread polls the report host one step at a time;
// the window's own HTTP worker only fetches and stores files in the report folder, and each step notices
// what has arrived by the files present. Closing the window hides it; it lives as long as its owner.
#include "reports/ReportTable.h"
#include "ui/fmBase.h"

#include <QHash>
#include <QIcon>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QProgressBar;
class QStatusBar;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace sorvik {

class TConfig;
class THttpComm;

enum class TFetchMarker { Stop, Running };

class TfrmExpert : public TfrmBase {
    Q_OBJECT
public:
    static constexpr int kFirstInterval = 500;    // until the report list is in
    static constexpr int kDownloadInterval = 600; // while days are being fetched
    static constexpr int kUpToDateInterval = 600000;
    // Ticks an arrived day table may fail to import before it is set aside and its day skipped.
    static constexpr int kImportTries = 3;
    // Tree columns.
    static constexpr int kTimeColumn = 0;
    static constexpr int kTitleColumn = 1;

    // dataCenter / config null: the process's singletons. The report folder is data/report below the
    // data center's program folder.
    explicit TfrmExpert(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr,
                        TConfig* config = nullptr);
    ~TfrmExpert() override;

    // Logged in or out: the worker follows, and the polling runs only while online. Going online starts
    // the polling afresh and fetches the introduction again.
    void SetOnline(bool on);
    // The proxy settings changed.
    void ServerChanged();
    // One step of the polling; the timer runs it while online.
    void CheckUpdate();
    // Reopens the table and fills the tree again, showing the introduction.
    void ReopenTable();
    void ShowIntro();
    // Shows the row of the tree item; a report not read yet is marked read.
    void ShowItem(QTreeWidgetItem* item);
    // The tree's item of a row; null when the tree does not show it.
    QTreeWidgetItem* ItemOf(const std::string& id) const;
    std::string FolderFile(const char* name) const;

    // Called when the reports of every listed day have arrived; the control center sets it while online.
    std::function<void()> OnNewReport;

    std::string ReportFolder;
    bool Online = false;
    TFetchMarker IntroMarker = TFetchMarker::Stop;
    TFetchMarker TableMarker = TFetchMarker::Stop;
    TFetchMarker FileListMarker = TFetchMarker::Stop;
    TFetchMarker DayMarker = TFetchMarker::Stop;
    int ProgressTotal = 0;
    TReportTable Table;
    std::unique_ptr<THttpComm> Worker;

    QTreeWidget* dxDBTreeList;
    QTextEdit* ReportContent;
    QGroupBox* RzGroupBox_ReportContent;
    QStatusBar* StatusBar;
    QLabel* RzClockStatus;
    QProgressBar* RzProgressBar_Download;
    QLabel* RzLabel_DownloadStatus;
    QTimer Timer_CheckUpdate;
    QTimer ClockTimer;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Queues name from the report host, stored in the report folder as saveAs (unpacked when a zip).
    void Fetch(const std::string& name, const std::string& saveAs);
    // Step 4: the host's list becomes the list of days still to fetch.
    void BuildDownloadList();
    // Step 5: imports an arrived day or asks for the next one; the end of the list finishes the round.
    void FetchDays();
    void ImportDay(std::vector<std::string>& list);
    void FinishRound(bool newReports);
    void SetDownloading(bool on);
    void FillTree();
    void MarkItemRead(QTreeWidgetItem* item, bool read);
    void UpdateClock();

    TConfig& config_;
    QIcon folderClosed_;
    QIcon folderOpen_;
    QIcon reportRead_;
    QIcon reportUnread_;
    // Failed imports of the day table now waiting, and the days set aside this run.
    int importFailures_ = 0;
    std::set<std::string> skippedDays_;
    // The tree's items by ID.
    QHash<QString, QTreeWidgetItem*> items_;
};

} // namespace sorvik
