/*
 * Shows the analyst reports as a tree of months, days and reports next to a read-only rich-text
 * pane. Content is fetched from the report host on a timer. Each tick of Timer_CheckUpdate runs
 * CheckUpdate, which steps through the intro, the whole table, the host's file list, and then one
 * day archive at a time. THttpComm fetches run on a worker thread whose callback only stores
 * files. The window thread notices each file by its presence on a later tick, and the fetch
 * markers keep a file from being requested twice. FillTree rebuilds the tree and items_ from the
 * table, and selecting a report shows its text and marks it read.
 */
#include "reportsui/fmExpert.h"

#include "comm/Config.h"
#include "comm/HttpComm.h"
#include "datacenter/DataCenter.h"
#include "market/RtfReader.h"
#include "platform/DamagedFiles.h"
#include "platform/GbkText.h"
#include "reports/ReportDownload.h"
#include "reports/ReportFileList.h"
#include "ui/DrawUtils.h"
#include "ui/RichText.h"

#include <QDateTime>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace sorvik {
namespace {

constexpr const char* kIntroFile = "intro.txt";
// Both roles are stored on the time column: the row's ID and its read flag.
constexpr int kIdRole = Qt::UserRole;
constexpr int kReadRole = Qt::UserRole + 1;

bool IsReportId(std::string_view id) {
    // Month IDs also end in "999999", so both month and day nodes are excluded; an empty id is not
    // a report.
    return id.size() == 14 && id.substr(8) != "999999";
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// A 16×16 picture at the screens' highest device-pixel ratio: drawn at 1× it would be stretched, blurred,
// on a high-density screen.
QPixmap IconCanvas() {
    const qreal ratio = qGuiApp->devicePixelRatio();
    // At ratio 2 the pixmap is 32×32 pixels and is still drawn as 16×16.
    QPixmap pixmap((QSizeF(16, 16) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The tree's pictures, drawn here so they look the same on every desktop.
QIcon FolderIcon(bool open) {
    QPixmap pixmap = IconCanvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(150, 110, 20));
    p.setBrush(QColor(240, 200, 90));
    // The half-pixel offsets put the one-pixel outlines exactly on pixel rows, so they stay sharp.
    p.drawRect(QRectF(1.5, 3.5, 6, 2));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    if (open) {
        QPainterPath flap;
        flap.moveTo(1.5, 13.5);
        flap.lineTo(4.5, 7.5);
        flap.lineTo(15.5, 7.5);
        flap.lineTo(12.5, 13.5);
        flap.closeSubpath();
        p.setBrush(QColor(252, 228, 150));
        p.drawPath(flap);
    }
    return QIcon(pixmap);
}

QIcon ReportIcon(bool read) {
    QPixmap pixmap = IconCanvas();
    QPainter p(&pixmap);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 10, 13));
    p.setPen(QColor(150, 150, 150));
    // Five ruled lines, at y 4, 6, 8, 10 and 12.
    for (int y = 4; y <= 12; y += 2) p.drawLine(4, y, 11, y);
    if (!read) {
        // An unread report carries a red mark in its corner.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 30, 30));
        p.drawEllipse(QRectF(9, 9, 6.5, 6.5));
    }
    return QIcon(pixmap);
}

} // namespace

// Table takes ReportFolder, so ReportFolder must be initialised first, which means declared
// earlier in the class. A null config falls back to the process-wide configuration.
TfrmExpert::TfrmExpert(QWidget* parent, TDataCenter* dataCenter, TConfig* config)
    : TfrmBase(parent, dataCenter, Qt::Window),
      ReportFolder((fs::path(TfrmBase::DataCenter->AppDir()) / "data" / "report").string()),
      Table(ReportFolder), config_(config ? *config : TConfigFactory::GetConfig()),
      folderClosed_(FolderIcon(false)), folderOpen_(FolderIcon(true)), reportRead_(ReportIcon(true)),
      reportUnread_(ReportIcon(false)) {
    setObjectName(QStringLiteral("frmExpert"));
    setWindowTitle(QStringLiteral("专家报告"));
    setFont(ClassicFont(QStringLiteral("宋体"), 9));
    resize(820, 560);

    dxDBTreeList = new QTreeWidget(this);
    dxDBTreeList->setObjectName(QStringLiteral("dxDBTreeList"));
    dxDBTreeList->setColumnCount(2);
    dxDBTreeList->setHeaderLabels({QStringLiteral("发布时间"), QStringLiteral("文章题目")});
    dxDBTreeList->header()->setStretchLastSection(true);
    // Wide enough for a report's time below its month and day.
    dxDBTreeList->setColumnWidth(kTimeColumn, 170);
    dxDBTreeList->setUniformRowHeights(true);

    RzGroupBox_ReportContent = new QGroupBox(QStringLiteral(" Tarvo专家 "), this);
    RzGroupBox_ReportContent->setObjectName(QStringLiteral("RzGroupBox_ReportContent"));
    // The filter catches presses on the group box itself; see eventFilter.
    RzGroupBox_ReportContent->installEventFilter(this);
    ReportContent = new QTextEdit(RzGroupBox_ReportContent);
    ReportContent->setObjectName(QStringLiteral("ReportContent"));
    ReportContent->setReadOnly(true);
    auto* boxLayout = new QVBoxLayout(RzGroupBox_ReportContent);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    boxLayout->addWidget(ReportContent);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(dxDBTreeList);
    splitter->addWidget(RzGroupBox_ReportContent);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 520});

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    RzClockStatus = new QLabel(StatusBar);
    RzClockStatus->setObjectName(QStringLiteral("RzClockStatus"));
    RzProgressBar_Download = new QProgressBar(StatusBar);
    RzProgressBar_Download->setObjectName(QStringLiteral("RzProgressBar_Download"));
    RzProgressBar_Download->setFixedWidth(160);
    RzLabel_DownloadStatus = new QLabel(QStringLiteral("下载中..."), StatusBar);
    RzLabel_DownloadStatus->setObjectName(QStringLiteral("RzLabel_DownloadStatus"));
    StatusBar->addPermanentWidget(RzLabel_DownloadStatus);
    StatusBar->addPermanentWidget(RzProgressBar_Download);
    StatusBar->addPermanentWidget(RzClockStatus);
    RzProgressBar_Download->hide();
    RzLabel_DownloadStatus->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter, 1);
    layout->addWidget(StatusBar);

    connect(dxDBTreeList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { ShowItem(current); });
    connect(dxDBTreeList, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        item->setIcon(kTimeColumn, folderOpen_);
        // Expanding a folder also selects it, and ShowItem then shows the intro.
        dxDBTreeList->setCurrentItem(item);
    });
    connect(dxDBTreeList, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { item->setIcon(kTimeColumn, folderClosed_); });
    // The pane is for reading only: a selection is collapsed as soon as it is made.
    connect(ReportContent, &QTextEdit::selectionChanged, this, [this] {
        QTextCursor cursor = ReportContent->textCursor();
        if (!cursor.hasSelection()) return;
        cursor.clearSelection();
        ReportContent->setTextCursor(cursor);
    });

    ClockTimer.setInterval(1000);
    connect(&ClockTimer, &QTimer::timeout, this, &TfrmExpert::UpdateClock);
    ClockTimer.start();
    // Called once here so the clock label is filled before the first one-second tick.
    UpdateClock();

    Timer_CheckUpdate.setInterval(kFirstInterval);
    connect(&Timer_CheckUpdate, &QTimer::timeout, this, [this] {
        // The timer is stopped during the check and restarted afterwards, so an interval that
        // CheckUpdate sets applies from the next tick. If the window goes offline meanwhile, the
        // timer stays stopped.
        Timer_CheckUpdate.stop();
        if (!Online) return;
        CheckUpdate();
        if (Online) Timer_CheckUpdate.start();
    });

    Worker = std::make_unique<THttpComm>(config_);
    std::error_code ec;
    fs::create_directories(ReportFolder, ec);
    ShowIntro();
    // A list left by an earlier run may name days that arrived since; the next round makes a new one.
    fs::remove(FolderFile(TReportFileList::kDownloadFile), ec);
    if (Exists(FolderFile(TReportTable::kTableFile))) {
        Table.Open();
        FillTree();
    }
}

TfrmExpert::~TfrmExpert() {
    Timer_CheckUpdate.stop();
    // The worker's callbacks hold no pointer to the window; ending its thread first is enough.
    Worker.reset();
}

std::string TfrmExpert::FolderFile(const char* name) const {
    return (fs::path(ReportFolder) / name).string();
}

void TfrmExpert::SetOnline(bool on) {
    Online = on;
    Worker->SetEnabled(on);
    Worker->Reset();
    // Reset dropped the fetches the markers were waiting for: a new session asks for each file again.
    IntroMarker = TableMarker = FileListMarker = DayMarker = TFetchMarker::Stop;
    if (on) {
        std::error_code ec;
        // Deleting the intro makes the new session fetch a current copy.
        fs::remove(FolderFile(kIntroFile), ec);
        Timer_CheckUpdate.setInterval(kFirstInterval);
        Timer_CheckUpdate.start();
    } else {
        Timer_CheckUpdate.stop();
    }
}

void TfrmExpert::ServerChanged() {
    Worker->ApplyProxy();
}

void TfrmExpert::Fetch(const std::string& name, const std::string& saveAs) {
    THttpCommReq req;
    req.Key = saveAs;
    // The names come from fixed strings or from list lines that Parse limited to bare file names.
    req.Url = "http://" + config_.ReportHost + "/Tarvo/" + name;
    // Runs on the worker: it only stores the file; the next step of the timer notices it.
    req.OnDone = [folder = ReportFolder, saveAs, password = config_.ReportArchivePassword](
                     const std::string&, std::span<const uint8_t> body) {
        // The result is not used: a failed store leaves no file, the marker stays Running, and the
        // fetch is not repeated in this session.
        TReportDownload::Store(folder, saveAs, body, password);
    };
    Worker->Add(req);
}

void TfrmExpert::CheckUpdate() {
    // A marker stays "Running" while its file is missing, so a failed fetch is not repeated; once the
    // file is there the marker is free again, and a later deletion (going online) fetches it anew.
    if (!Exists(FolderFile(kIntroFile))) {
        if (IntroMarker == TFetchMarker::Stop) {
            Fetch("intro.zip", "intro.zip");
            IntroMarker = TFetchMarker::Running;
        }
        return;
    }
    if (IntroMarker == TFetchMarker::Running) {
        IntroMarker = TFetchMarker::Stop;
        QTreeWidgetItem* current = dxDBTreeList->currentItem();
        // When the intro arrives, it is shown unless a report is on screen.
        if (!current || !IsReportId(current->data(kTimeColumn, kIdRole).toString().toStdString()))
            ShowIntro();
    }
    if (!Exists(FolderFile(TReportTable::kTableFile))) {
        if (TableMarker == TFetchMarker::Stop) {
            Fetch("ExpertReport.zip", "ExpertReport.zip");
            TableMarker = TFetchMarker::Running;
        }
        return;
    }
    // Once the table file exists, its marker is freed.
    TableMarker = TFetchMarker::Stop;
    if (!Table.IsOpen()) {
        // If the open fails, the tick ends here and the open is retried on the next one.
        if (!Table.Open()) return;
        FillTree();
    }
    const std::string serverList = FolderFile(TReportFileList::kServerFile);
    // FileListMarker stays Running until FinishRound, so the list is requested once per round.
    if (!Exists(serverList) && FileListMarker != TFetchMarker::Running) {
        FileListMarker = TFetchMarker::Running;
        Fetch("FileList.txt", TReportFileList::kServerFile);
        return;
    }
    if (Exists(serverList)) BuildDownloadList();
    if (Exists(FolderFile(TReportFileList::kDownloadFile))) FetchDays();
}

void TfrmExpert::BuildDownloadList() {
    const std::string serverList = FolderFile(TReportFileList::kServerFile);
    const auto server = TReportFileList::Load(serverList);
    std::error_code ec;
    // The list is deleted right after reading, so each copy from the host is processed once.
    fs::remove(serverList, ec);
    // A refused list is treated as one with nothing new: the next round asks for a new one.
    std::vector<std::string> left =
        server ? TReportFileList::ToDownload(*server, Table) : std::vector<std::string>{};
    std::erase_if(left, [this](const std::string& line) { return skippedDays_.contains(line); });
    // Fewer than two lines means only the ID line, or nothing, is left.
    if (left.size() < 2 || !TReportFileList::Save(FolderFile(TReportFileList::kDownloadFile), left)) {
        FinishRound(false);
        return;
    }
    Timer_CheckUpdate.setInterval(kDownloadInterval);
    // Example: three days plus the ID line make 4 lines and a total of 2.
    ProgressTotal = TReportFileList::ProgressTotal(left.size());
    SetDownloading(true);
}

void TfrmExpert::FetchDays() {
    const auto list = TReportFileList::Load(FolderFile(TReportFileList::kDownloadFile));
    if (!list || list->size() <= 1) {
        // A list down to its ID line means every day was handled, so the round counts as having
        // new reports. A missing or refused list does not.
        FinishRound(list.has_value());
        return;
    }
    std::vector<std::string> lines = *list;
    RzProgressBar_Download->setValue(TReportFileList::Progress(ProgressTotal, lines.size()));
    if (Exists(FolderFile(TReportTable::kNewTableFile))) {
        // A present NewTable.dat is imported before the next day is fetched.
        ImportDay(lines);
    } else if (DayMarker == TFetchMarker::Stop) {
        DayMarker = TFetchMarker::Running;
        // The first line is always the next day to fetch; it is saved under its own ".zip" name so
        // that Store unpacks it.
        Fetch(lines.front(), lines.front());
    }
}

void TfrmExpert::ImportDay(std::vector<std::string>& list) {
    if (!Table.IsOpen()) return;
    const std::string newTable = FolderFile(TReportTable::kNewTableFile);
    const std::string file = list.front();
    if (!Table.ImportDay(newTable, file.substr(0, 8))) {
        // A day table that never imports would hold the list forever: after a few ticks it is set aside
        // (kept for inspection) and its day skipped for the rest of the run.
        if (++importFailures_ < kImportTries) return;
        const std::string kept = TDamagedFiles::SetAside(newTable);
        // If the file cannot be renamed, the day is not skipped and the import is tried again.
        if (kept.empty()) return;
        skippedDays_.insert(file);
        StatusBar->showMessage(
            QStringLiteral("%1 的报告无法导入，文件已改名保留：%2")
                .arg(QString::fromStdString(file.substr(0, 8)), QString::fromStdString(kept)));
    } else {
        std::error_code ec;
        fs::remove(newTable, ec);
    }
    // Both after an import and after a skip, the day's line is dropped and DayMarker is freed, so
    // the next tick fetches the next day. The ID line stays last.
    importFailures_ = 0;
    list.erase(list.begin());
    TReportFileList::Save(FolderFile(TReportFileList::kDownloadFile), list);
    DayMarker = TFetchMarker::Stop;
    RzProgressBar_Download->setValue(TReportFileList::Progress(ProgressTotal, list.size()));
}

void TfrmExpert::FinishRound(bool newReports) {
    std::error_code ec;
    fs::remove(FolderFile(TReportFileList::kDownloadFile), ec);
    // Freeing the marker lets a later tick, at kUpToDateInterval, request a fresh file list.
    FileListMarker = TFetchMarker::Stop;
    SetDownloading(false);
    Timer_CheckUpdate.setInterval(kUpToDateInterval);
    if (!newReports) return;
    ReopenTable();
    if (OnNewReport) OnNewReport();
}

void TfrmExpert::SetDownloading(bool on) {
    // The range is kept at least 0..1, since a 0..0 range makes QProgressBar show a busy
    // indicator.
    RzProgressBar_Download->setRange(0, std::max(ProgressTotal, 1));
    RzProgressBar_Download->setValue(0);
    RzProgressBar_Download->setVisible(on);
    RzLabel_DownloadStatus->setVisible(on);
}

void TfrmExpert::ReopenTable() {
    // The table is opened only if it is closed and its file exists; FillTree and ShowIntro then
    // refresh the view either way.
    if (!Table.IsOpen() && Exists(FolderFile(TReportTable::kTableFile))) Table.Open();
    FillTree();
    ShowIntro();
}

void TfrmExpert::FillTree() {
    // The blocker keeps clear() and the refill from firing currentItemChanged, and so ShowItem.
    const QSignalBlocker blocker(dxDBTreeList);
    dxDBTreeList->clear();
    // items_ is cleared together with the tree, because clear() deleted the items it pointed to.
    items_.clear();
    if (!Table.IsOpen()) return;
    const std::vector<TReportNode> nodes = Table.Nodes();
    items_.reserve(static_cast<qsizetype>(nodes.size()));
    QList<QTreeWidgetItem*> top;
    // Newest first: a month's ID sorts above its days, a day's above its reports, so every parent is
    // made before its children. A row whose parent is missing stands at the top level.
    for (const TReportNode& node : nodes) {
        auto* item = new QTreeWidgetItem({QString::fromStdString(TReportTable::DateTimeTitle(node.id)),
                                          QString::fromStdString(GbkToUtf8(node.title))});
        const QString id = QString::fromStdString(node.id);
        item->setData(kTimeColumn, kIdRole, id);
        if (IsReportId(node.id))
            MarkItemRead(item, node.read);
        else
            item->setIcon(kTimeColumn, folderClosed_);
        // Nodes come newest first, so a parent is already in items_ when its children arrive.
        const auto parent = items_.constFind(QString::fromStdString(node.parentId));
        if (parent != items_.cend())
            (*parent)->addChild(item);
        else
            top.append(item);
        items_.insert(id, item);
    }
    dxDBTreeList->addTopLevelItems(top);
}

QTreeWidgetItem* TfrmExpert::ItemOf(const std::string& id) const {
    // Returns null for an ID not in the tree.
    return items_.value(QString::fromStdString(id), nullptr);
}

void TfrmExpert::MarkItemRead(QTreeWidgetItem* item, bool read) {
    item->setData(kTimeColumn, kReadRole, read);
    item->setIcon(kTimeColumn, read ? reportRead_ : reportUnread_);
    // Read reports are drawn in black; those not opened yet stand out in bold navy.
    const QColor colour = read ? QColor(Qt::black) : QColor(0, 0, 128);
    QFont font = dxDBTreeList->font();
    font.setBold(!read);
    for (int column : {kTimeColumn, kTitleColumn}) {
        item->setForeground(column, colour);
        item->setFont(column, font);
    }
}

void TfrmExpert::ShowItem(QTreeWidgetItem* item) {
    // A null item, as after the tree is cleared, gives an empty id and shows the intro.
    const std::string id = item ? item->data(kTimeColumn, kIdRole).toString().toStdString() : std::string();
    if (!IsReportId(id)) {
        ShowIntro();
        return;
    }
    // The text is read from the table only when a report is selected.
    const std::vector<uint8_t> content = Table.Content(id);
    TRichText::Fill(
        *ReportContent->document(),
        TRtfReader::Read(std::string_view(reinterpret_cast<const char*>(content.data()), content.size())),
        ReportContent->palette().color(QPalette::Text), ReportContent->font());
    // The item is restyled only if it was unread and the update changed exactly one row.
    if (!item->data(kTimeColumn, kReadRole).toBool() && Table.MarkRead(id)) MarkItemRead(item, true);
}

void TfrmExpert::ShowIntro() {
    const std::string intro = FolderFile(kIntroFile);
    // A missing or unreadable intro leaves the pane empty instead of showing the previous report.
    if (!Exists(intro) ||
        !TRichText::Load(*ReportContent->document(), intro, ReportContent->palette().color(QPalette::Text),
                         ReportContent->font()))
        ReportContent->clear();
}

void TfrmExpert::UpdateClock() {
    RzClockStatus->setText(
        QLocale(QLocale::Chinese, QLocale::China)
            .toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd ddd hh:mm:ss")));
}

bool TfrmExpert::event(QEvent* e) {
    // Each activation reloads the tree and the intro, so the selection is lost and reports that
    // arrived meanwhile appear.
    if (e->type() == QEvent::WindowActivate) ReopenTable();
    return TfrmBase::event(e);
}

bool TfrmExpert::eventFilter(QObject* watched, QEvent* e) {
    if (watched == RzGroupBox_ReportContent && e->type() == QEvent::MouseButtonPress) {
        ShowIntro();
        // Returning true consumes the press.
        return true;
    }
    return TfrmBase::eventFilter(watched, e);
}

} // namespace sorvik
