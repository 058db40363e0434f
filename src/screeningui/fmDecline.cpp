/*
 * Runs the decline screens' window: two date pickers bound a period, a click checks how the
 * Shanghai composite index moved over it, and only a fall starts a background scan through runner_
 * over a market snapshot. BeginScan and EndScan bracket every outcome, including the early ones,
 * so the start button, pickers, progress bar and count panels always return to their idle state.
 * Hits come back as market rows, are split into one or two lists with per-market counts, and list
 * rows open a K-line chart or are saved as a group.
 */
#include "screeningui/fmDecline.h"

#include "datacenter/DataCenter.h"
#include "market/TimeUtils.h"
#include "screening/ScreenItems.h"
#include "screening/ScreenScan.h"
#include "screeningui/ScreenListBox.h"
#include "screeningui/fmMakeGroup.h"
#include "ui/IControlCenter.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorvik {
namespace {

// Splits a packed yyyymmdd integer: year is the value divided by 10000, month the hundreds pair,
// day the last two digits.
QDate QDateOf(int32_t yyyymmdd) {
    return QDate(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

// Inverse of QDateOf, so StartDate and EndDate yield the packed form that the screening rules and
// group names use.
int32_t IntOf(const QDate& date) {
    return date.year() * 10000 + date.month() * 100 + date.day();
}

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QLabel* DarkRed(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #800000"));
    label->setWordWrap(true);
    return label;
}

QDateEdit* DatePicker(QWidget* parent, const char* name) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(Text(name));
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    return picker;
}

} // namespace

TfrmDecline::TfrmDecline(bool weak, QWidget* parent, TDataCenter* dataCenter)
    : TfrmBase(parent, dataCenter, Qt::Tool | Qt::WindowStaysOnTopHint), weak_(weak) {
    setWindowTitle(Text(weak ? "弱势选股" : "超跌反弹选股"));
    // Opacity is given on a 0 to 255 scale and converted to Qt's 0 to 1 range.
    setWindowOpacity(220.0 / 255.0);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DarkRed(Text("请选择选股日期区间【选择方法参照下方说明】"), this));
    auto* dates = new QHBoxLayout;
    edtStartDate = DatePicker(this, "edtStartDate");
    edtEndDate = DatePicker(this, "edtEndDate");
    dates->addWidget(new QLabel(Text("起始日期"), this));
    dates->addWidget(edtStartDate);
    dates->addWidget(new QLabel(Text("结束日期"), this));
    dates->addWidget(edtEndDate);
    layout->addLayout(dates);

    // One column per list: its title, the column heads, the list, its save button and its counts.
    auto* lists = new QHBoxLayout;
    // Builds list k (0 or 1) and stores its widgets in the matching member set; the click and save
    // handlers capture k, so one handler pair serves both lists by index. Titles above the lists
    // appear only in the weak-market window.
    auto addList = [this, lists, weak](int k) {
        auto* column = new QGridLayout;
        if (weak) column->addWidget(new QLabel(Text(k == 0 ? "强势股： " : "潜力股："), this), 0, 0, 1, 2);
        column->addWidget(new QLabel(Text("股票名称"), this), 1, 0);
        column->addWidget(new QLabel(Text("代 码"), this), 1, 1);
        auto* list = new TScreenListBox(this);
        list->setObjectName(Text(k == 0 ? "lbxResult" : "lbxResult2"));
        column->addWidget(list, 2, 0, 1, 2);
        auto* save = new QPushButton(Text("存为板块"), this);
        save->setObjectName(Text(k == 0 ? "btnManage" : "btnManage2"));
        column->addWidget(save, 3, 0, 1, 2);
        auto* numbers = new QWidget(this);
        numbers->setObjectName(Text(k == 0 ? "pnlNumbers" : "pnlNumbers2"));
        auto* row = new QHBoxLayout(numbers);
        row->setContentsMargins(0, 0, 0, 0);
        auto* sh = new QLabel(Text("上海: [0]"), numbers);
        auto* sz = new QLabel(Text("深圳: [0]"), numbers);
        sh->setObjectName(Text(k == 0 ? "lblTotal_Sh" : "lblTotal2_Sh"));
        sz->setObjectName(Text(k == 0 ? "lblTotal_Sz" : "lblTotal2_Sz"));
        row->addWidget(sh);
        row->addWidget(sz);
        column->addWidget(numbers, 4, 0, 1, 2);
        lists->addLayout(column);
        connect(list, &QListWidget::itemClicked, this, [this, k](QListWidgetItem* item) { lbxResultClick(k, item); });
        connect(save, &QPushButton::clicked, this, [this, k] { btnManageClick(k); });
        if (k == 0) {
            lbxResult = list;
            btnManage = save;
            pnlNumbers = numbers;
            lblTotal_Sh = sh;
            lblTotal_Sz = sz;
        } else {
            lbxResult2 = list;
            btnManage2 = save;
            pnlNumbers2 = numbers;
            lblTotal2_Sh = sh;
            lblTotal2_Sz = sz;
        }
    };
    addList(0);
    // Only the weak-market window gets a second list, so lbxResult2, btnManage2, pnlNumbers2 and
    // lblTotal2_* stay null otherwise and every later use checks them.
    if (weak) addList(1);
    layout->addLayout(lists);

    // The progress bar takes the place of the counts while a scan runs.
    barProgress = new QProgressBar(this);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->setTextVisible(false);
    barProgress->hide();
    layout->addWidget(barProgress);
    btnStartSelect = new QPushButton(Text("开始"), this);
    btnStartSelect->setObjectName(QStringLiteral("btnStartSelect"));
    layout->addWidget(btnStartSelect);

    // kDataNote is followed by a full stop only when weak is false, the oversold window.
    const QString notes = Text("说明:\n1.起始日期为本轮行情从最高点开始下跌的第一天。\n2.结束日期为本轮下跌行情的企稳之时。\n3.") +
                          Text(kDataNote) + Text(weak ? "" : "。") +
                          Text("\n4.在推荐列表中，请用户根据上市公司的基本面、财务状况加以甄别。"
                               "\n5.该选股器不适用于大盘牛市或升势，在大盘牛市或升势中所选股票没有参考价值。");
    lblNotes = DarkRed(notes, this);
    lblNotes->setObjectName(QStringLiteral("lblNotes"));
    layout->addWidget(lblNotes);

    connect(edtStartDate, &QDateEdit::dateChanged, this, [this] { edtStartDateChange(); });
    connect(edtEndDate, &QDateEdit::dateChanged, this, [this] { edtEndDateChange(); });
    connect(btnStartSelect, &QPushButton::clicked, this, [this] { btnStartSelectClick(); });
    // Both callbacks run on the GUI thread. A finished scan, including one that was stopped,
    // reaches EndScan with its result and no explanation, because a present result picks its own
    // empty-list text.
    runner_.OnProgress = [this](int32_t rows) { barProgress->setValue(rows); };
    runner_.OnDone = [this](TScreenResult& result) { EndScan(&result, {}); };
    // The weak window is wider because it holds two list columns side by side.
    resize(weak ? 420 : 260, 520);
}

// The end date is set first and capped at the analysis date. The start is capped one day earlier,
// so a start picked at the cap still leaves room for a later end. Each setDate fires the
// date-changed handlers, which keep end at or after start.
void TfrmDecline::SetAnalysisDate(int32_t yyyymmdd) {
    AnalysisDate = yyyymmdd;
    const QDate date = QDateOf(yyyymmdd);
    edtEndDate->setMaximumDate(date);
    edtEndDate->setDate(date);
    edtStartDate->setMaximumDate(date.addDays(-1));
    edtStartDate->setDate(QDateOf(TTimeUtil::DaysBefore(yyyymmdd, 22)));
}

int32_t TfrmDecline::StartDate() const {
    return IntOf(edtStartDate->date());
}

int32_t TfrmDecline::EndDate() const {
    return IntOf(edtEndDate->date());
}

// Equal dates are allowed; only an end before the start moves the end to the day after the start.
void TfrmDecline::edtStartDateChange() {
    if (EndDate() < StartDate()) edtEndDate->setDate(edtStartDate->date().addDays(1));
}

// Mirror of edtStartDateChange: an end moved before the start pulls the start to the day before
// it.
void TfrmDecline::edtEndDateChange() {
    if (EndDate() < StartDate()) edtStartDate->setDate(edtEndDate->date().addDays(-1));
}

// btnStartSelect is left out because during a scan it stays enabled as the stop button.
void TfrmDecline::SetControlsEnabled(bool on) {
    edtStartDate->setEnabled(on);
    edtEndDate->setEnabled(on);
    btnManage->setEnabled(on);
    if (btnManage2) btnManage2->setEnabled(on);
}

void TfrmDecline::Message(const QString& text) {
    if (OnMessage)
        OnMessage(text);
    else
        QMessageBox::critical(this, windowTitle(), text);
}

void TfrmDecline::btnStartSelectClick() {
    // A second click stops the scan. The runner still posts its result, so EndScan later fills the
    // lists with what was screened before the stop.
    if (runner_.Running()) {
        StopRequested = true;
        runner_.Stop();
        SetControlsEnabled(true);
        btnStartSelect->setText(Text("开始选股"));
        return;
    }
    // Weekends move back to the Friday before, in the pickers, the end date first.
    edtEndDate->setDate(QDateOf(TScreenRules::MoveOffWeekend(EndDate())));
    edtStartDate->setDate(QDateOf(TScreenRules::MoveOffWeekend(StartDate())));
    const int32_t start = StartDate(), end = EndDate();
    TIndexData index;
    DataCenter->GetIndex(kShanghaiIndex, 1, index);
    const TIndexChange change = TScreenRules::IndexChange(index.History, start, end);
    // Incomplete or bad index data returns before BeginScan, leaving the lists and controls as
    // they were.
    if (change.Move == TIndexMove::Incomplete) {
        Message(Text("指数数据不完整！"));
        return;
    }
    if (change.Move == TIndexMove::BadData) {
        Message(Text("数据错误！"));
        return;
    }
    // BeginScan runs before the Rose and Flat checks, so those cases go through the same EndScan
    // path. They show their explanation in the emptied lists without starting a worker.
    end_ = end;
    BeginScan();
    if (change.Move == TIndexMove::Rose) {
        EndScan(nullptr, {"区间选择错误，请重新输", "入下跌的时间区间."});
        return;
    }
    if (change.Move == TIndexMove::Flat) {
        EndScan(nullptr, {"无符合条件的的股票"});
        return;
    }
    // The snapshot is taken on the GUI thread before the worker starts, and the worker reads
    // market_ through this. It cannot be replaced mid-scan, because a click while running takes
    // the stop branch above.
    market_ = TScreenMarket::FromDataCenter(*DataCenter);
    const float x = change.X;
    const bool weak = weak_;
    runner_.Start([this, start, end, x, weak](TScreenProgress& progress) {
        return TScreenScan(market_).Decline(start, end, x, weak, &progress);
    });
}

void TfrmDecline::BeginScan() {
    StopRequested = false;
    btnStartSelect->setText(Text("停止"));
    SetControlsEnabled(false);
    lbxResult->Reset();
    if (lbxResult2) lbxResult2->Reset();
    // The maximum is at least 1, so an empty code table does not give a 0 to 0 range, which
    // QProgressBar shows as a busy indicator.
    barProgress->setRange(0, std::max(1, DataCenter->CodeTable().Count()));
    barProgress->setValue(0);
    barProgress->show();
    pnlNumbers->hide();
    if (pnlNumbers2) pnlNumbers2->hide();
}

void TfrmDecline::EndScan(const TScreenResult* result, const std::vector<const char*>& explanation) {
    // Stock.Kind of 10 or more counts in the Shanghai column, anything else in Shenzhen; Potential
    // hits go to list 1 and all others to list 0.
    int counts[2][2] = {}; // [list][0 Shanghai, 1 Shenzhen]
    if (result) {
        for (const TScreenHit& hit : result->Hits) {
            // hit.Row indexes the same market_ snapshot the worker scanned, so names and codes
            // match the scan.
            const TScreenStock& stock = market_.Stocks[static_cast<std::size_t>(hit.Row)];
            const int k = hit.List == TScreenList::Potential ? 1 : 0;
            (k == 0 ? lbxResult : lbxResult2)->AddItem(TScreenItems::DeclineItem(stock.Name, stock.Code));
            ++counts[k][stock.Kind >= 10 ? 0 : 1];
        }
    }
    btnStartSelect->setText(Text("开始"));
    SetControlsEnabled(true);
    const auto countText = [](const char* market, int n) { return Text(market) + QStringLiteral(": [%1]").arg(n); };
    lblTotal_Sh->setText(countText("上海", counts[0][0]));
    lblTotal_Sz->setText(countText("深圳", counts[0][1]));
    if (lblTotal2_Sh) {
        lblTotal2_Sh->setText(countText("上海", counts[1][0]));
        lblTotal2_Sz->setText(countText("深圳", counts[1][1]));
    }
    barProgress->setValue(0);
    barProgress->hide();
    pnlNumbers->show();
    if (pnlNumbers2) pnlNumbers2->show();
    // With a result, any list left empty says no stock matched; with none, it shows the caller's
    // explanation, such as the two lines for a rising index.
    const std::vector<const char*> empty = result ? std::vector<const char*>{"无符合条件的的股票."} : explanation;
    for (TScreenListBox* list : {lbxResult, lbxResult2})
        if (list && list->count() == 0) list->SetExplanation(empty);
}

void TfrmDecline::lbxResultClick(int list, QListWidgetItem* item) {
    TScreenListBox* clicked = list == 0 ? lbxResult : lbxResult2;
    // Explanation rows and empty lists are not stocks, so clicks on them are ignored.
    if (!item || !clicked || clicked->count() == 0 || clicked->ShowsExplanation()) return;
    // Clearing the other list leaves a single selection across both columns.
    if (TScreenListBox* other = list == 0 ? lbxResult2 : lbxResult) other->clearSelection();
    const int32_t code = TScreenItems::CodeOfItem(item->text().toStdString(), TScreenItems::kDeclineShenzhenBelow);
    // Codes unknown to the data center open nothing.
    if (DataCenter->FindRow(code) < 0) return;
    if (IControlCenter* center = ControlCenterLink()) {
        center->ShowKLineChart(code);
        // The chart marks the end date currently in the picker.
        center->MarkDate(EndDate());
    }
}

void TfrmDecline::btnManageClick(int list) {
    TScreenListBox* box = list == 0 ? lbxResult : lbxResult2;
    if (!box || box->count() == 0 || box->ShowsExplanation()) return;
    const std::vector<int32_t> codes =
        TScreenItems::CodesOfList(box->Items(), TScreenItems::kDeclineShenzhenBelow);
    // The group name is a prefix by window and list followed by the packed end date, so the
    // oversold window has one prefix and the weak window one per list.
    const char* prefix = !weak_ ? "超跌~" : (list == 0 ? "弱势~强势~" : "弱势~潜力~");
    const std::string name = prefix + std::to_string(EndDate());
    if (OnMakeGroup)
        OnMakeGroup(name, codes);
    else
        TfrmMakeGroup::ShowMakeGroup(this, name, codes, DataCenter);
}

} // namespace sorvik
