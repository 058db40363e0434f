/*
 * Builds the formula-screen window and runs one scan at a time through runner_. Reload fills the
 * formula combo and texts_ side by side, so index i of one matches index i of the other, and it
 * also refills the group combo. btnStartClick compiles the chosen text and checks that its last
 * line is a condition. It then copies the formula, date and group into members, snapshots the
 * market and hands a TFormulaScreen run to the runner. The runner feeds scanned rows to the
 * progress bar and ends in EndScan, which lists the hits with code and bar date kept in item roles
 * for activation and group saving.
 */
#include "screeningui/fmFormulaScreen.h"

#include "datacenter/DataCenter.h"
#include "formula/FormulaStore.h"
#include "market/TypeDefs.h"
#include "screening/FormulaScreen.h"
#include "screeningui/fmMakeGroup.h"
#include "ui/IControlCenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sorvik {
namespace {

// Passes pointer and size explicitly, so a string_view that is not null-terminated still converts
// exactly its own bytes.
QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Converts back to UTF-8 bytes for the names handed to the data center and the formula compiler.
std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// What a hit's row keeps besides its texts.
constexpr int kCodeRole = Qt::UserRole;
// Both roles sit on column 0 of each hit row. lvResultActivated and btnSaveGroupClick read them
// from there instead of parsing the displayed texts.
constexpr int kDateRole = Qt::UserRole + 1;

// d / 10000 gives the year, d / 100 % 100 the month and d % 100 the day, each zero-padded.
QString DateText(int32_t d) {
    return QString::asprintf("%04d-%02d-%02d", d / 10000, d / 100 % 100, d % 100);
}

} // namespace

TfrmFormulaScreen::TfrmFormulaScreen(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBase(parent, dataCenter, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmFormulaScreen"));
    setWindowTitle(Text("条件选股"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    auto* layout = new QVBoxLayout(this);
    auto* formulaRow = new QHBoxLayout;
    formulaRow->addWidget(new QLabel(Text("选股公式："), this));
    cmbFormula = new QComboBox(this);
    cmbFormula->setObjectName(QStringLiteral("cmbFormula"));
    formulaRow->addWidget(cmbFormula, 1);
    layout->addLayout(formulaRow);
    memFormula = new QPlainTextEdit(this);
    memFormula->setObjectName(QStringLiteral("memFormula"));
    memFormula->setReadOnly(true);
    memFormula->setMaximumHeight(90);
    layout->addWidget(memFormula);

    auto* dateRow = new QHBoxLayout;
    chkLastBar = new QCheckBox(Text("最新交易日"), this);
    chkLastBar->setObjectName(QStringLiteral("chkLastBar"));
    // Checked by default, so the picker starts disabled and the default scan uses date_ 0.
    chkLastBar->setChecked(true);
    edtDate = new QDateEdit(this);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtDate->setCalendarPopup(true);
    edtDate->setMinimumDate(QDate(1990, 12, 19));
    edtDate->setEnabled(false);
    dateRow->addWidget(new QLabel(Text("选股日期："), this));
    dateRow->addWidget(chkLastBar);
    dateRow->addWidget(edtDate, 1);
    layout->addLayout(dateRow);

    auto* rangeRow = new QHBoxLayout;
    rbAll = new QRadioButton(Text("全部A股"), this);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbAll->setChecked(true);
    rbGroup = new QRadioButton(Text("板块："), this);
    rbGroup->setObjectName(QStringLiteral("rbGroup"));
    cmbGroup = new QComboBox(this);
    cmbGroup->setObjectName(QStringLiteral("cmbGroup"));
    // Starts disabled to match rbAll being the checked range.
    cmbGroup->setEnabled(false);
    rangeRow->addWidget(new QLabel(Text("选股范围："), this));
    rangeRow->addWidget(rbAll);
    rangeRow->addWidget(rbGroup);
    rangeRow->addWidget(cmbGroup, 1);
    layout->addLayout(rangeRow);

    lvResult = new QTreeWidget(this);
    lvResult->setObjectName(QStringLiteral("lvResult"));
    lvResult->setHeaderLabels({Text("代码"), Text("名称"), Text("日期")});
    lvResult->setRootIsDecorated(false);
    lvResult->header()->setStretchLastSection(true);
    layout->addWidget(lvResult, 1);
    barProgress = new QProgressBar(this);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->setTextVisible(false);
    barProgress->hide();
    layout->addWidget(barProgress);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    layout->addWidget(lblStatus);

    auto* buttons = new QHBoxLayout;
    btnStart = new QPushButton(Text("执行"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnSaveGroup = new QPushButton(Text("存为板块"), this);
    btnSaveGroup->setObjectName(QStringLiteral("btnSaveGroup"));
    // Stays off until a scan leaves rows; SetControlsEnabled recomputes it from the row count.
    btnSaveGroup->setEnabled(false);
    buttons->addWidget(btnStart);
    buttons->addWidget(btnSaveGroup);
    layout->addLayout(buttons);

    // Reload blocks this signal while it refills the combo and then calls ShowFormulaText itself
    // once.
    connect(cmbFormula, &QComboBox::currentIndexChanged, this, [this] { ShowFormulaText(); });
    // Both handlers also test Scanning(), so a toggle during a scan cannot re-enable an editor
    // that SetControlsEnabled(false) turned off.
    connect(chkLastBar, &QCheckBox::toggled, this, [this](bool on) { edtDate->setEnabled(!on && !Scanning()); });
    connect(rbGroup, &QRadioButton::toggled, this, [this](bool on) { cmbGroup->setEnabled(on && !Scanning()); });
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnSaveGroup, &QPushButton::clicked, this, [this] { btnSaveGroupClick(); });
    // Double-click and Enter both activate a row.
    connect(lvResult, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { lvResultActivated(item); });
    // The row count reported here is measured against the bar's range, which btnStartClick sets to
    // the snapshot's stock count.
    runner_.OnProgress = [this](int32_t rows) { barProgress->setValue(rows); };
    runner_.OnDone = [this](TScreenResult& result) { EndScan(result); };

    // A trade date of zero or less leaves the picker's date and maximum untouched.
    const int32_t tradeDate = DataCenter->TradeDate();
    if (tradeDate > 0) SetAnalysisDate(tradeDate);
    resize(380, 520);
}

void TfrmFormulaScreen::SetAnalysisDate(int32_t yyyymmdd) {
    const QDate date(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
    // The maximum is set before the date, so the new date already lies inside the allowed range
    // when it is applied.
    edtDate->setMaximumDate(date);
    edtDate->setDate(date);
}

void TfrmFormulaScreen::showEvent(QShowEvent* event) {
    // The formula manager and the group dialogs change what is offered while this window is hidden.
    if (!Scanning()) Reload();
    TfrmBase::showEvent(event);
}

void TfrmFormulaScreen::Reload() {
    // The choices are remembered by formula name (item data) and group text, so they can be
    // reselected after both lists are rebuilt.
    const QString formula = cmbFormula->currentData().toString();
    const QString group = cmbGroup->currentText();
    TFormulaStore store(DataCenter->AppDir() + "data/sys/");
    std::string error;
    // A failed load does not stop the refill: the combo takes whatever Records holds, and the
    // error is shown only after both lists are rebuilt.
    const bool loaded = store.Load(error);
    {
        // Without the blocker, clear() and each addItem would fire currentIndexChanged, and
        // ShowFormulaText would index texts_ while it is out of step with the combo.
        const QSignalBlocker block(cmbFormula);
        cmbFormula->clear();
        texts_.clear();
        for (const TFormulaRecord& r : store.Records()) {
            // The label is the name plus the title when one exists. The item data is the bare
            // name, which findData and btnStartClick use.
            cmbFormula->addItem(Text(r.Name) + (r.Title.empty() ? QString() : QStringLiteral("  ") + Text(r.Title)),
                                Text(r.Name));
            texts_.push_back(r.Text);
        }
        const int at = cmbFormula->findData(formula);
        if (at >= 0) cmbFormula->setCurrentIndex(at);
    }
    ShowFormulaText();
    cmbGroup->clear();
    for (const std::string& name : DataCenter->GroupNames()) cmbGroup->addItem(Text(name));
    if (const int at = cmbGroup->findText(group); at >= 0) cmbGroup->setCurrentIndex(at);
    if (!loaded) Message(Text(error));
}

void TfrmFormulaScreen::ShowFormulaText() {
    const int at = cmbFormula->currentIndex();
    // The index is -1 when the store gave no formulas; otherwise it indexes texts_, which holds
    // the texts in the combo's order.
    memFormula->setPlainText(at >= 0 ? Text(texts_[static_cast<std::size_t>(at)]) : QString());
}

void TfrmFormulaScreen::Message(const QString& text) {
    if (OnMessage)
        OnMessage(text);
    else
        QMessageBox::critical(this, windowTitle(), text);
}

// Turning back on re-derives the dependent states: the date editor only without last bar, the
// group combo only with rbGroup, and saving only when rows exist.
void TfrmFormulaScreen::SetControlsEnabled(bool on) {
    cmbFormula->setEnabled(on);
    chkLastBar->setEnabled(on);
    edtDate->setEnabled(on && !chkLastBar->isChecked());
    rbAll->setEnabled(on);
    rbGroup->setEnabled(on);
    cmbGroup->setEnabled(on && rbGroup->isChecked());
    btnSaveGroup->setEnabled(on && lvResult->topLevelItemCount() > 0);
}

void TfrmFormulaScreen::btnStartClick() {
    // The same button stops a running scan. The stopped scan's partial result still comes back
    // through OnDone, and EndScan reports it as stopped.
    if (runner_.Running()) {
        runner_.Stop();
        return;
    }
    const int at = cmbFormula->currentIndex();
    if (at < 0) {
        Message(Text("没有可用的公式，请先在公式管理中新建公式。"));
        return;
    }
    const std::string name = Utf8(cmbFormula->currentData().toString());
    TFormula formula;
    TFormulaError error;
    // Compiling and checking happen before any member changes, so a rejected formula leaves the
    // previous scan's state intact.
    if (!TFormula::Compile(texts_[static_cast<std::size_t>(at)], formula, error)) {
        Message(Text("公式 " + name + " 有错误：第" + std::to_string(error.Line) + "行第" +
                     std::to_string(error.Column) + "列，" + error.Message));
        return;
    }
    if (!TFormulaScreen::EndsInCondition(formula)) {
        Message(Text("公式 " + name + " 的最后一条输出线不是条件（取值只为 0 或 1），不能用于条件选股。"));
        return;
    }
    // These members, like formula_ and date_, are read by the runner's job through this after the
    // method returns. They only change here, and this path is refused while a scan runs.
    inGroup_ = rbGroup->isChecked();
    groupCodes_.clear();
    if (inGroup_) {
        if (cmbGroup->currentIndex() < 0) {
            Message(Text("请选择一个板块。"));
            return;
        }
        groupCodes_ = DataCenter->LoadGroup(Utf8(cmbGroup->currentText()));
    }
    formula_ = std::move(formula);
    formulaName_ = name;
    if (chkLastBar->isChecked()) {
        // date_ 0 asks the scan for each stock's last bar.
        date_ = 0;
    } else {
        const QDate d = edtDate->date();
        date_ = d.year() * 10000 + d.month() * 100 + d.day();
    }

    lvResult->clear();
    lblStatus->clear();
    btnStart->setText(Text("终止"));
    SetControlsEnabled(false);
    // EndScan indexes market_.Stocks by hit.Row, so the snapshot must stay unchanged until the
    // result arrives; it is only reassigned here.
    market_ = TScreenMarket::FromDataCenter(*DataCenter);
    // The lower bound of 1 keeps the range from being 0..0, which a QProgressBar shows as a busy
    // indicator.
    barProgress->setRange(0, std::max<int>(1, static_cast<int>(market_.Stocks.size())));
    barProgress->setValue(0);
    barProgress->show();
    // A null group pointer makes the run cover all stocks.
    runner_.Start([this](TScreenProgress& progress) {
        return TFormulaScreen(market_, pool_)
            .Run(formula_, date_, inGroup_ ? &groupCodes_ : nullptr, &progress);
    });
}

void TfrmFormulaScreen::EndScan(const TScreenResult& result) {
    for (const TScreenHit& hit : result.Hits) {
        // hit.Row indexes the snapshot taken when the scan started.
        const TScreenStock& stock = market_.Stocks[static_cast<std::size_t>(hit.Row)];
        // The visible code goes through DisplayCode, while the raw code is kept in the item role.
        auto* item = new QTreeWidgetItem(lvResult, {Text(DisplayCode(stock.Code)), Text(stock.Name), DateText(hit.Date)});
        item->setData(0, kCodeRole, stock.Code);
        item->setData(0, kDateRole, hit.Date);
    }
    btnStart->setText(Text("执行"));
    barProgress->hide();
    SetControlsEnabled(true);
    const QString count = Text("选出 ") + QString::number(result.Hits.size()) + Text(" 只股票");
    lblStatus->setText(result.Stopped ? Text("已终止，") + count + Text("（仅含终止前已扫描的股票）。")
                                      : Text("共") + count + QLatin1Char('.'));
}

void TfrmFormulaScreen::lvResultActivated(QTreeWidgetItem* item) {
    if (!item) return;
    const int32_t code = item->data(0, kCodeRole).toInt();
    // A code that the data center no longer finds opens nothing. Without a control-center link,
    // nothing opens either.
    if (DataCenter->FindRow(code) < 0) return;
    if (IControlCenter* center = ControlCenterLink()) {
        center->ShowKLineChart(code);
        center->MarkDate(item->data(0, kDateRole).toInt());
    }
}

// Codes are collected in list order. The name uses formulaName_ from the last scan, not the
// combo's current choice.
void TfrmFormulaScreen::btnSaveGroupClick() {
    std::vector<int32_t> codes;
    for (int i = 0; i < lvResult->topLevelItemCount(); ++i)
        codes.push_back(lvResult->topLevelItem(i)->data(0, kCodeRole).toInt());
    if (codes.empty()) return;
    const std::string name = kGroupPrefix + formulaName_;
    if (OnMakeGroup)
        OnMakeGroup(name, codes);
    else
        TfrmMakeGroup::ShowMakeGroup(this, name, codes, DataCenter);
}

} // namespace sorvik
