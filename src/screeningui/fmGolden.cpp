/*
 * Builds the shared frame of the long-term screen windows: date picker, an options_ layout that
 * derived windows fill, the result list, count panel, buttons and notes. btnStartSelectClick
 * snapshots the market and asks the derived class for ScreenDates. It then runs TScreenScan::Long
 * on the runner. EndScan turns each hit into a formatted text item, counts the hits by stock kind
 * and swaps the progress bar back for the counts. Row clicks and the save button parse codes back
 * out of the item texts through TScreenItems, so the texts are the only record a listed hit keeps.
 */
#include "screeningui/fmGolden.h"

#include "datacenter/DataCenter.h"
#include "screening/ScreenItems.h"
#include "screeningui/ScreenListBox.h"
#include "screeningui/fmMakeGroup.h"
#include "ui/IControlCenter.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorvik {
namespace {

// Converts a null-terminated UTF-8 literal.
QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

TfrmGolden::TfrmGolden(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBase(parent, dataCenter, Qt::Tool | Qt::WindowStaysOnTopHint) {
    // 220 of 255 leaves the window about 86% opaque.
    setWindowOpacity(220.0 / 255.0);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    auto* layout = new QVBoxLayout(this);
    edtDate = new QDateEdit(this);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtDate->setCalendarPopup(true);
    edtDate->setMinimumDate(QDate(1997, 1, 1));
    layout->addWidget(edtDate);
    // Left empty here. Derived constructors fill it through Options() after this constructor has
    // run, so their widgets land between the picker and the list.
    options_ = new QVBoxLayout;
    layout->addLayout(options_);

    auto* list = new QGridLayout;
    list->addWidget(new QLabel(Text("特别关注股票： "), this), 0, 0, 1, 3);
    list->addWidget(new QLabel(Text("股票名称"), this), 1, 0);
    list->addWidget(new QLabel(Text("代 码"), this), 1, 1);
    list->addWidget(new QLabel(Text("日期"), this), 1, 2);
    lbxResult = new TScreenListBox(this);
    lbxResult->setObjectName(QStringLiteral("lbxResult"));
    list->addWidget(lbxResult, 2, 0, 1, 3);
    layout->addLayout(list);

    pnlNumbers = new QWidget(this);
    pnlNumbers->setObjectName(QStringLiteral("pnlNumbers"));
    auto* numbers = new QHBoxLayout(pnlNumbers);
    numbers->setContentsMargins(0, 0, 0, 0);
    lblTotal_Sh = new QLabel(Text("上海: [0]"), pnlNumbers);
    lblTotal_Sh->setObjectName(QStringLiteral("lblTotal_Sh"));
    lblTotal_Sz = new QLabel(Text("深圳: [0]"), pnlNumbers);
    lblTotal_Sz->setObjectName(QStringLiteral("lblTotal_Sz"));
    numbers->addWidget(lblTotal_Sh);
    numbers->addWidget(lblTotal_Sz);
    layout->addWidget(pnlNumbers);
    // The progress bar takes the place of the counts while a scan runs.
    barProgress = new QProgressBar(this);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->setTextVisible(false);
    barProgress->hide();
    layout->addWidget(barProgress);

    auto* buttons = new QHBoxLayout;
    btnStartSelect = new QPushButton(Text("开始"), this);
    btnStartSelect->setObjectName(QStringLiteral("btnStartSelect"));
    btnManage = new QPushButton(Text("存为板块"), this);
    btnManage->setObjectName(QStringLiteral("btnManage"));
    buttons->addWidget(btnStartSelect);
    buttons->addWidget(btnManage);
    layout->addLayout(buttons);
    lblNotes = new QLabel(this);
    lblNotes->setObjectName(QStringLiteral("lblNotes"));
    lblNotes->setStyleSheet(QStringLiteral("color: #800000"));
    lblNotes->setWordWrap(true);
    layout->addWidget(lblNotes);

    // A single click opens the stock, through lbxResultClick.
    connect(lbxResult, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { lbxResultClick(item); });
    connect(btnStartSelect, &QPushButton::clicked, this, [this] { btnStartSelectClick(); });
    connect(btnManage, &QPushButton::clicked, this, [this] { btnManageClick(); });
    runner_.OnProgress = [this](int32_t rows) { barProgress->setValue(rows); };
    runner_.OnDone = [this](TScreenResult& result) { EndScan(result); };
}

void TfrmGolden::SetAnalysisDate(int32_t yyyymmdd) {
    AnalysisDate = yyyymmdd;
    const QDate date(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
    edtDate->setMaximumDate(date);
    edtDate->setDate(date);
}

// Returns the full date even when a derived window's display format hides the day.
int32_t TfrmGolden::PickerDate() const {
    const QDate date = edtDate->date();
    return date.year() * 10000 + date.month() * 100 + date.day();
}

// The start button is left out, so it stays usable as the stop button during a scan.
void TfrmGolden::SetControlsEnabled(bool on) {
    edtDate->setEnabled(on);
    btnManage->setEnabled(on);
}

void TfrmGolden::btnStartSelectClick() {
    // Stopping restores the controls and the button here at once, without waiting for the scan's
    // end.
    if (runner_.Running()) {
        StopRequested = true;
        runner_.Stop();
        SetControlsEnabled(true);
        btnStartSelect->setText(Text("开始选股"));
        return;
    }
    StopRequested = false;
    btnStartSelect->setText(Text("停止"));
    SetControlsEnabled(false);
    lbxResult->Reset();
    // The lower bound of 1 keeps the range from being 0..0, which would show as a busy bar.
    barProgress->setRange(0, std::max(1, DataCenter->CodeTable().Count()));
    barProgress->setValue(0);
    barProgress->show();
    pnlNumbers->hide();
    // EndScan indexes this snapshot by hit.Row, so it must stay unchanged until the result
    // arrives.
    market_ = TScreenMarket::FromDataCenter(*DataCenter);
    // The dates are computed now on the GUI thread and captured by value, so the scan never reads
    // the picker or the mode buttons.
    runner_.Start([this, dates = ScreenDates()](TScreenProgress& progress) {
        return TScreenScan(market_).Long(dates, &progress);
    });
}

void TfrmGolden::EndScan(const TScreenResult& result) {
    int shanghai = 0, shenzhen = 0;
    for (const TScreenHit& hit : result.Hits) {
        const TScreenStock& stock = market_.Stocks[static_cast<std::size_t>(hit.Row)];
        lbxResult->AddItem(TScreenItems::LongItem(stock.Name, stock.Code, stock.Kind, hit.Date));
        // Kinds of 10 and above count toward the first label, all lower kinds toward the second.
        ++(stock.Kind >= 10 ? shanghai : shenzhen);
    }
    btnStartSelect->setText(Text("开始"));
    SetControlsEnabled(true);
    lblTotal_Sh->setText(Text("上海: [") + QString::number(shanghai) + QLatin1Char(']'));
    lblTotal_Sz->setText(Text("深圳: [") + QString::number(shenzhen) + QLatin1Char(']'));
    // Reset so the next scan's bar starts empty.
    barProgress->setValue(0);
    barProgress->hide();
    pnlNumbers->show();
    // Each handler that reads the list checks ShowsExplanation, so this line is never taken for a
    // stock.
    if (lbxResult->count() == 0) lbxResult->SetExplanation({EmptyText()});
}

void TfrmGolden::lbxResultClick(QListWidgetItem* item) {
    if (!item || lbxResult->count() == 0 || lbxResult->ShowsExplanation()) return;
    const std::string text = item->text().toStdString();
    // The code by its brackets, whatever the name's length; a text that is no number opens nothing.
    int32_t code = TScreenItems::CodeTextValue(text, 0);
    // 0 is the fallback passed above and means no code could be read.
    if (code == 0) return;
    // btnManageClick passes the same threshold to CodesOfList, so opening a stock and saving the
    // group map codes alike.
    if (code < TScreenItems::kLongShenzhenBelow) code += kShenzhenOffset;
    const int32_t date = TScreenItems::DateOfLongItem(text);
    if (DataCenter->FindRow(code) < 0) return;
    if (IControlCenter* center = ControlCenterLink()) {
        center->ShowKLineChart(code);
        center->MarkDate(date);
    }
}

void TfrmGolden::btnManageClick() {
    if (lbxResult->count() == 0 || lbxResult->ShowsExplanation()) return;
    const std::vector<int32_t> codes = TScreenItems::CodesOfList(lbxResult->Items(), TScreenItems::kLongShenzhenBelow);
    // The name is the derived prefix followed by the picker's YYYYMMDD digits as they stand at
    // click time.
    const std::string name = GroupPrefix() + std::to_string(PickerDate());
    if (OnMakeGroup)
        OnMakeGroup(name, codes);
    else
        TfrmMakeGroup::ShowMakeGroup(this, name, codes, DataCenter);
}

} // namespace sorvik
