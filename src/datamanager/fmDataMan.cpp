/*
 * A fixed-size modal dialog that picks a data-manager task from a tree, gathers its stocks or
 * indices and dates, and runs it through TDataManTasks on a worker thread. Start wires the task's
 * callbacks to PostMessage, so the worker never touches widgets; event() later applies the status
 * text, progress, per-item marks and the end of the job on the UI thread. running_ tracks whether
 * the user still wants the task to run, while working_ stays set until the worker's done message;
 * Stop only aborts the client. The group panel asks TCodeChoice which rows to select, and
 * FitHeight grows or shrinks the window for each layout.
 */
#include "datamanager/fmDataMan.h"

#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "datamanage/CodeChoice.h"
#include "market/TypeDefs.h"
#include "platform/GbkText.h"
#include "ui/DrawUtils.h"
#include "ui/MsgDefs.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>

namespace sorvik {
namespace {

// The width never changes; only the height moves between the plain, list and group layouts.
constexpr int kWidth = 430;

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Packs a date as YYYYMMDD: year times 10000 leaves the lower four digits for month times 100 plus
// day.
int32_t DateOf(const QDate& d) {
    return d.year() * 10000 + d.month() * 100 + d.day();
}

} // namespace

// A null data center falls back to the factory's; the history URL is built with its trailing '/'.
TfrmDataMan::TfrmDataMan(QWidget* owner, TDataCenter* dataCenter, const TConfig& config)
    : QDialog(owner), DataCenter(dataCenter ? dataCenter : &TDataFactory::GetDataCenter()),
      DataUrl(config.ServerUrl()), HistoryUrl("http://" + config.ServerAddr + "/"),
      client_(std::make_unique<TDataDownload>(config)) {
    setWindowTitle(QStringLiteral("数据管理"));
    setModal(true);
    RegisterFontSubstitutes();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    // Both lists are built once; the list rows are filled from them in the same order.
    stocks_ = TCodeChoice::StockList(DataCenter->CodeTable());
    indices_ = TCodeChoice::IndexList(DataCenter->IndexTable());
    Build();
    // The direct call sets the title and height even if selecting the first item raises no change
    // signal.
    treTask->setCurrentItem(treTask->topLevelItem(0));
    treTaskChange();
}

// Aborting first lets the worker end before its next item; joining keeps tasks_ and client_ alive
// until it has.
TfrmDataMan::~TfrmDataMan() {
    client_->Abort();
    JoinWorker();
}

void TfrmDataMan::Build() {
    treTask = new QTreeWidget(this);
    treTask->setGeometry(8, 8, 120, 119);
    treTask->setHeaderHidden(true);
    treTask->setRootIsDecorated(false);
    // The tree text is the task's identity: Task() and every branch below compare against the same
    // kTasks entries.
    for (const char* task : kTasks) new QTreeWidgetItem(treTask, {QString::fromUtf8(task)});
    connect(treTask, &QTreeWidget::currentItemChanged, this, [this] { treTaskChange(); });

    lblTaskTitle = new QLabel(this);
    lblTaskTitle->setGeometry(140, 8, 282, 20);
    QFont title = font();
    title.setBold(true);
    title.setPixelSize(14);
    lblTaskTitle->setFont(title);
    lblDownloadStatus = new QLabel(this);
    lblDownloadStatus->setGeometry(140, 36, 282, 20);
    barProgress = new QProgressBar(this);
    barProgress->setGeometry(140, 62, 282, 16);
    // The bar counts in thousandths of the download.
    barProgress->setRange(0, 1000);
    barProgress->setTextVisible(false);
    barProgress->hide();
    btnDownload = new QPushButton(QStringLiteral("执行"), this);
    btnDownload->setGeometry(252, 98, 80, 25);
    btnCancel = new QPushButton(QStringLiteral("退出"), this);
    btnCancel->setGeometry(342, 98, 80, 25);
    connect(btnDownload, &QPushButton::clicked, this, [this] { btnDownloadClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    rdoRange = new QGroupBox(QStringLiteral("范 围"), this);
    rdoRange->setGeometry(8, 135, 170, 44);
    rdoIndex = new QRadioButton(QStringLiteral("指  数 "), rdoRange);
    rdoIndex->move(10, 18);
    rdoStock = new QRadioButton(QStringLiteral("个  股"), rdoRange);
    rdoStock->move(90, 18);
    rdoStock->setChecked(true);
    connect(rdoIndex, &QRadioButton::clicked, this, [this] { rdoRangeClick(); });
    connect(rdoStock, &QRadioButton::clicked, this, [this] { rdoRangeClick(); });

    const QDate today = QDate::currentDate();
    edtStartDate = new QDateEdit(today, this);
    edtStartDate->setGeometry(190, 152, 110, 22);
    edtEndDate = new QDateEdit(today, this);
    edtEndDate->setGeometry(312, 152, 110, 22);
    for (QDateEdit* edit : {edtStartDate, edtEndDate}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        edit->setMinimumDate(QDate(1990, 12, 19));
        edit->setMaximumDate(today);
    }
    connect(edtStartDate, &QDateEdit::dateChanged, this, [this] { edtStartDateChange(); });
    connect(edtEndDate, &QDateEdit::dateChanged, this, [this] { edtEndDateChange(); });

    boxCodeList = new QListWidget(this);
    boxCodeList->setGeometry(8, 186, 302, 130);
    boxCodeList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // While running, the label shows the items left, set by the item messages, so the worker's
    // deselections must not overwrite it.
    connect(boxCodeList, &QListWidget::itemSelectionChanged, this, [this] {
        if (!running_) UpdateNumber();
    });
    lblNumber = new QLabel(this);
    lblNumber->setGeometry(8, 320, 302, 20);
    btnSelectAll = new QPushButton(QStringLiteral("全部选定"), this);
    btnSelectAll->setGeometry(322, 186, 100, 25);
    btnSelectClean = new QPushButton(QStringLiteral("全部清除"), this);
    btnSelectClean->setGeometry(322, 218, 100, 25);
    btnGroupSelect = new QPushButton(QStringLiteral("选择板块"), this);
    btnGroupSelect->setGeometry(322, 250, 100, 25);
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
    connect(btnSelectClean, &QPushButton::clicked, this, [this] { btnSelectCleanClick(); });
    connect(btnGroupSelect, &QPushButton::clicked, this, [this] { btnGroupSelectClick(); });

    boxGroupList = new QListWidget(this);
    boxGroupList->setGeometry(8, 350, 302, 155);
    boxGroupList->setSelectionMode(QAbstractItemView::MultiSelection);
    btnGroupOK = new QPushButton(QStringLiteral("确定"), this);
    btnGroupOK->setGeometry(322, 350, 100, 25);
    btnGroupCancel = new QPushButton(QStringLiteral("取消"), this);
    btnGroupCancel->setGeometry(322, 382, 100, 25);
    connect(btnGroupOK, &QPushButton::clicked, this, [this] { btnGroupOKClick(); });
    connect(btnGroupCancel, &QPushButton::clicked, this, [this] { btnGroupCancelClick(); });
}

QString TfrmDataMan::Task() const {
    const QTreeWidgetItem* item = treTask->currentItem();
    return item ? item->text(0) : QString();
}

// Only history, finance and company information take a code list; the other tasks use the short
// layout.
bool TfrmDataMan::ListTask() const {
    const QString task = Task();
    return task == QString::fromUtf8(kTasks[1]) || task == QString::fromUtf8(kTasks[2]) ||
           task == QString::fromUtf8(kTasks[4]);
}

// Row r of the list is entry r of this vector, which btnDownloadClick and btnGroupOKClick rely on.
const std::vector<TDataManItem>& TfrmDataMan::ListItems() const {
    return rdoIndex->isChecked() ? indices_ : stocks_;
}

void TfrmDataMan::FillList() {
    boxCodeList->setUpdatesEnabled(false);
    boxCodeList->clear();
    for (const TDataManItem& item : ListItems()) boxCodeList->addItem(Text(item.Text + " " + item.Name));
    boxCodeList->setUpdatesEnabled(true);
    UpdateNumber();
}

void TfrmDataMan::UpdateNumber() {
    lblNumber->setText(QStringLiteral("已选定 %1 个").arg(boxCodeList->selectedItems().size()));
}

// Example: a frame ending 50 pixels below the screen's usable area moves up 50, though never above
// the area's top.
void TfrmDataMan::FitHeight(int height) {
    setFixedSize(kWidth, height);
    // A window that grew past the bottom of its screen moves up until it fits.
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    if (frame.bottom() > area.bottom())
        move(x(), std::max(area.top(), y() - (frame.bottom() - area.bottom())));
}

void TfrmDataMan::treTaskChange() {
    const QString task = Task();
    lblTaskTitle->setText(task);
    groupsShown_ = false;
    if (!ListTask()) {
        FitHeight(kHeightPlain);
        return;
    }
    const bool history = task == QString::fromUtf8(kTasks[1]);
    // Finance and company information exist for stocks only, and take no dates.
    if (!history && rdoIndex->isChecked()) rdoStock->setChecked(true);
    rdoRange->setEnabled(history);
    edtStartDate->setEnabled(history);
    edtEndDate->setEnabled(history);
    // Guesses what the list holds: the count of indices and a first row starting with the first
    // index's code.
    const bool showsIndices = boxCodeList->count() == static_cast<int>(indices_.size()) &&
                              !indices_.empty() &&
                              boxCodeList->item(0)->text().startsWith(Text(indices_.front().Text));
    // Refilling only on a change of kind keeps the selection when moving between list tasks of the
    // same kind.
    if (boxCodeList->count() == 0 || showsIndices != rdoIndex->isChecked()) FillList();
    FitHeight(kHeightList);
}

void TfrmDataMan::rdoRangeClick() {
    FillList();
}

void TfrmDataMan::btnSelectAllClick() {
    boxCodeList->selectAll();
    UpdateNumber();
}

void TfrmDataMan::btnSelectCleanClick() {
    boxCodeList->clearSelection();
    UpdateNumber();
}

void TfrmDataMan::btnGroupSelectClick() {
    boxGroupList->clear();
    // The fixed groups come first, then one entry per group file in data/group.
    for (const char* name : TCodeChoice::kFixedGroups) boxGroupList->addItem(QString::fromUtf8(name));
    for (const std::string& name : TCodeChoice::GroupFiles(DataCenter->AppDir() + "data/group"))
        boxGroupList->addItem(Text(name));
    groupsShown_ = true;
    FitHeight(kHeightGroups);
}

void TfrmDataMan::btnGroupOKClick() {
    std::vector<std::string> chosen;
    for (const QListWidgetItem* item : boxGroupList->selectedItems())
        chosen.push_back(item->text().toStdString());
    // Gets one flag per ListItems entry; flags past the list's row count are ignored, and rows
    // already selected stay selected.
    const std::vector<bool> selected =
        TCodeChoice::Select(ListItems(), chosen, DataCenter->AppDir() + "data/group");
    boxCodeList->setUpdatesEnabled(false);
    for (std::size_t i = 0; i < selected.size() && static_cast<int>(i) < boxCodeList->count(); ++i)
        if (selected[i]) boxCodeList->item(static_cast<int>(i))->setSelected(true);
    boxCodeList->setUpdatesEnabled(true);
    UpdateNumber();
    // Hides the group panel again by shrinking the window.
    btnGroupCancelClick();
}

void TfrmDataMan::btnGroupCancelClick() {
    groupsShown_ = false;
    FitHeight(ListTask() ? kHeightList : kHeightPlain);
}

void TfrmDataMan::edtStartDateChange() {
    // Keeps start no later than end; the change it triggers in the other handler finds nothing to
    // fix, so they do not loop.
    if (edtStartDate->date() > edtEndDate->date()) edtEndDate->setDate(edtStartDate->date());
}

void TfrmDataMan::edtEndDateChange() {
    if (edtEndDate->date() < edtStartDate->date()) edtStartDate->setDate(edtEndDate->date());
}

// OnMessage replaces the message box when set.
void TfrmDataMan::Message(const QString& title, const QString& text) {
    if (OnMessage)
        OnMessage(title, text);
    else
        QMessageBox::information(this, title, text);
}

// btnDownload is left out: while running it is the stop button.
void TfrmDataMan::SetControlsEnabled(bool on) {
    treTask->setEnabled(on);
    btnCancel->setEnabled(on);
    btnSelectAll->setEnabled(on);
    btnSelectClean->setEnabled(on);
    btnGroupSelect->setEnabled(on);
    btnGroupOK->setEnabled(on);
    const bool history = Task() == QString::fromUtf8(kTasks[1]);
    rdoRange->setEnabled(on && history);
    edtStartDate->setEnabled(on && history);
    edtEndDate->setEnabled(on && history);
}

void TfrmDataMan::btnDownloadClick() {
    // While running, the same button stops the task.
    if (running_) {
        Stop();
        return;
    }
    if (working_) return; // the stopped task is still ending
    const QString task = Task();
    std::vector<TDataManItem> items;
    taskRows_.clear();
    // taskRows_ records the list row of each chosen item, in item order, so an item index from the
    // worker finds its row.
    for (int row = 0; row < boxCodeList->count(); ++row) {
        if (!boxCodeList->item(row)->isSelected()) continue;
        items.push_back(ListItems()[static_cast<std::size_t>(row)]);
        taskRows_.push_back(row);
    }
    if (task == QString::fromUtf8(kTasks[0])) {
        // Clock replaces the system time when set.
        const QDateTime now = Clock ? Clock() : QDateTime::currentDateTime();
        const int hhmm = now.time().hour() * 100 + now.time().minute();
        // Qt numbers Monday 1 to Sunday 7, so % 7 makes Sunday 0; 15:42 gives hhmm 1542.
        switch (TDataManFiles::CheckCloseTime(now.date().dayOfWeek() % 7, hhmm)) {
        case TCloseCheck::Weekend:
            Message(QStringLiteral("提示"), QStringLiteral("今天没有开盘，请检查日期是否正确。"));
            return;
        case TCloseCheck::TooEarly:
            Message(QStringLiteral("提示"), QStringLiteral("请于15:30以后再进行收盘作业"));
            return;
        case TCloseCheck::Ok:
            break;
        }
        // The trade date is read on the UI thread at the click and passed into the worker's job.
        const int32_t tradeDate = DataCenter->TradeDate();
        Start([tradeDate](TDataManTasks& t) { return t.CloseOfDay(tradeDate); });
    } else if (task == QString::fromUtf8(kTasks[1])) {
        const bool indices = rdoIndex->isChecked();
        const int32_t start = DateOf(edtStartDate->date()), end = DateOf(edtEndDate->date());
        // Made once on the UI thread, so one seed serves the whole batch.
        const std::string seed = TDataManFiles::MakeSeed();
        Start([items, indices, start, end, seed](TDataManTasks& t) {
            t.HistoryBatch(items, indices, start, end, seed);
            return true;
        });
    } else if (task == QString::fromUtf8(kTasks[2])) {
        Start([items](TDataManTasks& t) {
            t.Finance(items);
            return true;
        });
    } else if (task == QString::fromUtf8(kTasks[3])) {
        // Every stock of the code table, bonds too: their minute files serve offline viewing as well.
        std::vector<TDataManItem> all;
        for (const TCodeEntry& e : DataCenter->CodeTable().Entries())
            all.push_back({e.Code, e.Kind, DisplayCode(e.Code), GbkToUtf8(e.Name)});
        // The lambda copies the pointer and the index list, so the worker never reads the dialog's
        // members.
        TDataCenter* center = DataCenter;
        const std::vector<TDataManItem> indices = indices_;
        Start([center, all = std::move(all), indices](TDataManTasks& t) {
            t.TodayMinutes(*center, center->TradeDate(), all, indices);
            return true;
        });
    } else if (task == QString::fromUtf8(kTasks[4])) {
        Start([items](TDataManTasks& t) {
            t.CompanyInfo(items);
            return true;
        });
    } else if (task == QString::fromUtf8(kTasks[5])) {
        Start([](TDataManTasks& t) { return t.ExRights(); });
    }
}

// Joining first keeps the previous worker from using tasks_ while it is replaced.
void TfrmDataMan::Start(std::function<bool(TDataManTasks&)> work) {
    JoinWorker();
    client_->Resume();
    tasks_ = std::make_unique<TDataManTasks>(DataCenter->AppDir(), *client_, DataUrl, HistoryUrl);
    // Holds only the newest status text; while one post is pending, later texts overwrite it and
    // post nothing, so a burst costs one repaint.
    tasks_->OnStatus = [this](const std::string& text) {
        std::lock_guard lock(mailboxMutex_);
        mailbox_ = text;
        if (mailboxPosted_) return;
        mailboxPosted_ = true;
        PostMessage(this, WM_DATAMAN_STATUS);
    };
    // WParam 0 marks an item's start and 1 its end; LParam carries the item index.
    tasks_->OnItemStarted = [this](std::size_t i) {
        PostMessage(this, WM_DATAMAN_ITEM, 0, static_cast<qintptr>(i));
    };
    tasks_->OnItemDone = [this](std::size_t i) {
        PostMessage(this, WM_DATAMAN_ITEM, 1, static_cast<qintptr>(i));
    };
    TDataCenter* center = DataCenter;
    // Runs on the worker's thread, not through a posted message.
    tasks_->OnHistoryChanged = [center] { center->ClearHistoryCache(); };
    // Reset so the first progress report of the new task is always posted.
    lastPermille_ = -1;
    client_->OnProgress = [this](int64_t done, int64_t total) {
        // Example: 250 of 1000 bytes gives 250; a done count past total is held at 1000, and an
        // unknown total gives 0.
        const int permille = total > 0 ? static_cast<int>(std::min<int64_t>(1000, done * 1000 / total)) : 0;
        if (permille == lastPermille_) return;
        lastPermille_ = permille;
        PostMessage(this, WM_DATAMAN_PROGRESS, static_cast<qintptr>(done), static_cast<qintptr>(total));
    };
    running_ = true;
    working_ = true;
    btnDownload->setText(QStringLiteral("终止"));
    SetControlsEnabled(false);
    barProgress->setValue(0);
    barProgress->show();
    // The worker's result goes to event() as WParam 1 or 0.
    worker_ = std::thread([this, work = std::move(work)] {
        const bool ok = work(*tasks_);
        PostMessage(this, WM_DATAMAN_DONE, ok ? 1 : 0);
    });
}

// Only the client is aborted here; working_ stays set until the done message, so the running
// worker is not joined on the UI thread.
void TfrmDataMan::Stop() {
    client_->Abort();
    running_ = false;
    btnDownload->setText(QStringLiteral("执行"));
    // The worker ends before its next item; 执行 waits for that end.
    btnDownload->setEnabled(!working_);
    SetControlsEnabled(true);
    barProgress->hide();
}

void TfrmDataMan::JoinWorker() {
    if (worker_.joinable()) worker_.join();
}

bool TfrmDataMan::event(QEvent* e) {
    if (IsMessage(e, WM_DATAMAN_STATUS)) {
        std::string text;
        {
            std::lock_guard lock(mailboxMutex_);
            // Swapping empties the mailbox and clearing the flag lets the next status post again.
            text.swap(mailbox_);
            mailboxPosted_ = false;
        }
        lblDownloadStatus->setText(Text(text));
        return true;
    }
    if (IsMessage(e, WM_DATAMAN_PROGRESS)) {
        const auto* m = static_cast<TMessageEvent*>(e);
        barProgress->setValue(m->LParam > 0 ? static_cast<int>(m->WParam * 1000 / m->LParam) : 0);
        return true;
    }
    if (IsMessage(e, WM_DATAMAN_ITEM)) {
        const auto* m = static_cast<TMessageEvent*>(e);
        const auto i = static_cast<std::size_t>(m->LParam);
        // Drops indices that match no recorded row or a row the list no longer has.
        if (i >= taskRows_.size() || taskRows_[i] >= boxCodeList->count()) return true;
        QListWidgetItem* item = boxCodeList->item(taskRows_[i]);
        if (m->WParam == 0) {
            boxCodeList->scrollToItem(item);
            // Example: with 5 items, the start of item 0 shows 4 left.
            lblNumber->setText(
                QStringLiteral("已选定 %1 个").arg(static_cast<int>(taskRows_.size() - i - 1)));
        } else {
            item->setSelected(false);
        }
        return true;
    }
    if (IsMessage(e, WM_DATAMAN_DONE)) {
        const bool ok = static_cast<TMessageEvent*>(e)->WParam != 0;
        // The worker has posted its last message, so this join returns once its thread function
        // finishes.
        JoinWorker();
        // Read before running_ is cleared: a false value here means Stop ran first.
        const bool stopped = !running_;
        working_ = false;
        running_ = false;
        btnDownload->setText(QStringLiteral("执行"));
        btnDownload->setEnabled(true);
        SetControlsEnabled(true);
        barProgress->hide();
        // A failed job keeps its failure in view; a stopped one says so.
        if (stopped)
            lblDownloadStatus->setText(QStringLiteral("下载终止"));
        else if (ok)
            lblDownloadStatus->setText(QStringLiteral("完成"));
        // Restores the count of the selection, now lacking the items that finished.
        UpdateNumber();
        if (OnTaskEnded) OnTaskEnded();
        return true;
    }
    return QDialog::event(e);
}

void TfrmDataMan::btnCancelClick() {
    // Disconnect is called before closing; a running task is stopped by closeEvent.
    client_->Disconnect();
    close();
}

void TfrmDataMan::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmDataMan::closeEvent(QCloseEvent* event) {
    // Stop does not wait for the worker; the destructor joins it.
    if (running_) Stop();
    QDialog::closeEvent(event);
}

} // namespace sorvik
