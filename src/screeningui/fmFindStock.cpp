/*
 * Runs the fundamental screen window. A two-level field tree fills the condition editor, and rows
 * are appended to a five-column condition table whose text is the only store of conditions.
 * Conditions reads the table back for validation, running, and saving as an XML formula; loading
 * refills it through AddRow. A run is synchronous through query_, fills the result list with code
 * and name, and keeps the raw code texts in found_ for saving as a group; result rows open a
 * K-line chart.
 */
#include "screeningui/fmFindStock.h"

#include "datacenter/DataCenter.h"
#include "market/TimeUtils.h"
#include "platform/GbkText.h"
#include "screening/FindStockFormula.h"
#include "screeningui/fmMakeGroup.h"
#include "ui/IControlCenter.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sorvik {
namespace {

// Takes an explicit length, so string_view text need not be null-terminated.
QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace

TfrmFindStock::TfrmFindStock(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBase(parent, dataCenter, Qt::Tool | Qt::WindowStaysOnTopHint),
      query_(std::make_unique<TFindStockQuery>(DataCenter->AppDir() + "data/info")) {
    setWindowTitle(Text("基本面选股"));
    setWindowOpacity(220.0 / 255.0);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    auto* layout = new QVBoxLayout(this);
    auto* note =
        new QLabel(Text("提示：请先通过数据管理下载完整的财务数据，数据不完整时选股结果也不完整。"), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* top = new QHBoxLayout;
    dxTreeList1 = new QTreeWidget(this);
    dxTreeList1->setObjectName(QStringLiteral("dxTreeList1"));
    dxTreeList1->setHeaderLabels({Text("选股参数：")});
    // Group nodes are top-level and field nodes are their children; dxTreeList1ChangeNode acts
    // only on children.
    for (const TFindGroup group : {TFindGroup::Finance, TFindGroup::Structure}) {
        auto* node = new QTreeWidgetItem(dxTreeList1, {Text(TFindStockCatalog::Caption(group))});
        for (const TFindField& field : TFindStockCatalog::Fields(group))
            new QTreeWidgetItem(node, {Text(field.Title)});
    }
    dxTreeList1->expandAll();
    dxTreeList1->setMinimumWidth(170);
    top->addWidget(dxTreeList1);

    auto* right = new QVBoxLayout;
    auto* choice = new QGridLayout;
    lblCondition2 = new QLabel(this);
    lblCondition2->setObjectName(QStringLiteral("lblCondition2"));
    lblCondition = new QLabel(this);
    lblCondition->setObjectName(QStringLiteral("lblCondition"));
    cmbOperator = new QComboBox(this);
    cmbOperator->setObjectName(QStringLiteral("cmbOperator"));
    // The operator box is editable, so typed operators reach the table and are checked only by
    // CanAdd and Validate.
    cmbOperator->setEditable(true);
    for (const std::string_view op : TFindStockCatalog::Operators()) cmbOperator->addItem(Text(op));
    edtValue = new QLineEdit(QStringLiteral("0.000"), this);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    lblUnitName = new QLabel(this);
    lblUnitName->setObjectName(QStringLiteral("lblUnitName"));
    choice->addWidget(lblCondition2, 0, 0);
    choice->addWidget(lblCondition, 0, 1);
    choice->addWidget(cmbOperator, 0, 2);
    choice->addWidget(edtValue, 0, 3);
    choice->addWidget(lblUnitName, 0, 4);
    right->addLayout(choice);

    auto* rowButtons = new QHBoxLayout;
    btnAdd = new QPushButton(Text("加入条件"), this);
    btnDel = new QPushButton(Text("删除条件"), this);
    btnDelAll = new QPushButton(Text("全部删除"), this);
    for (QPushButton* b : {btnAdd, btnDel, btnDelAll}) rowButtons->addWidget(b);
    right->addLayout(rowButtons);

    edtCondition = new QTreeWidget(this);
    edtCondition->setObjectName(QStringLiteral("edtCondition"));
    edtCondition->setRootIsDecorated(false);
    edtCondition->setHeaderLabels({Text("类别"), Text("条件"), Text("运算"), Text("数值"), Text("单位")});
    const int widths[] = {60, 135, 30, 80, 40};
    for (int c = 0; c < 5; ++c) edtCondition->setColumnWidth(c, widths[c]);
    right->addWidget(edtCondition, 1);

    auto* when = new QHBoxLayout;
    edtbdsj = new QSpinBox(this);
    edtbdsj->setObjectName(QStringLiteral("edtbdsj"));
    edtbdsj->setRange(1991, 2020);
    edtbdsj->setValue(2001);
    cmbbdyy = new QComboBox(this);
    cmbbdyy->setObjectName(QStringLiteral("cmbbdyy"));
    cmbbdyy->addItems({Text(TFindStockQuery::kAnnual), Text(TFindStockQuery::kInterim)});
    // Index 1 selects the kInterim entry as the default report kind.
    cmbbdyy->setCurrentIndex(1);
    when->addWidget(new QLabel(Text("选股数据使用"), this));
    when->addWidget(edtbdsj);
    when->addWidget(new QLabel(Text("年"), this));
    when->addWidget(cmbbdyy);
    when->addStretch();
    right->addLayout(when);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setStyleSheet(QStringLiteral("color: red"));
    right->addWidget(lblMessage);

    auto* fileButtons = new QHBoxLayout;
    btnSave = new QPushButton(Text("保存公式"), this);
    btnLoad = new QPushButton(Text("调入公式"), this);
    btnStart = new QPushButton(Text("开始选股"), this);
    for (QPushButton* b : {btnSave, btnLoad, btnStart}) fileButtons->addWidget(b);
    right->addLayout(fileButtons);
    top->addLayout(right, 1);
    layout->addLayout(top, 1);

    boxStockList = new QListWidget(this);
    boxStockList->setObjectName(QStringLiteral("boxStockList"));
    layout->addWidget(boxStockList, 1);
    barProgress = new QProgressBar(this);
    barProgress->setObjectName(QStringLiteral("barProgress"));
    barProgress->setRange(0, 100);
    barProgress->hide();
    layout->addWidget(barProgress);
    btnSaveResult = new QPushButton(Text("保存结果"), this);
    btnSaveResult->setEnabled(false);
    layout->addWidget(btnSaveResult);

    const std::pair<QPushButton*, const char*> names[] = {
        {btnAdd, "btnAdd"},   {btnDel, "btnDel"},     {btnDelAll, "btnDelAll"},         {btnSave, "btnSave"},
        {btnLoad, "btnLoad"}, {btnStart, "btnStart"}, {btnSaveResult, "btnSaveResult"},
    };
    for (const auto& [button, name] : names) button->setObjectName(QString::fromLatin1(name));
    // With no condition rows yet, deleting, saving and running are disabled until AddRow turns
    // them on.
    SetRowButtonsEnabled(false);

    connect(dxTreeList1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { dxTreeList1ChangeNode(node); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    connect(btnDelAll, &QPushButton::clicked, this, [this] { btnDelAllClick(); });
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
    connect(btnSaveResult, &QPushButton::clicked, this, [this] { btnSaveResultClick(); });
    connect(boxStockList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { boxStockListClick(item); });

    resize(640, 520);
    // Centres the window on the primary screen when one is reported.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TfrmFindStock::~TfrmFindStock() = default;

void TfrmFindStock::SetRowButtonsEnabled(bool on) {
    // btnAdd and btnLoad stay enabled always, since they are how the first row arrives.
    for (QPushButton* b : {btnDel, btnDelAll, btnSave, btnStart}) b->setEnabled(on);
}

void TfrmFindStock::Message(const QString& text) {
    if (OnMessage)
        OnMessage(text);
    else
        QMessageBox::critical(this, windowTitle(), text);
}

void TfrmFindStock::dxTreeList1ChangeNode(QTreeWidgetItem* node) {
    // Clicks on group nodes leave the editor unchanged.
    if (!node || !node->parent()) return;
    const std::string title = Utf8(node->text(0));
    const std::string caption = Utf8(node->parent()->text(0));
    lblCondition->setText(node->text(0));
    lblCondition2->setText(node->parent()->text(0));
    // The unit label is set only when the parent caption names a known group; otherwise it keeps
    // its previous text.
    if (const auto group = TFindStockCatalog::GroupOf(caption))
        lblUnitName->setText(Text(TFindStockCatalog::UnitOf(*group, title)));
    cmbOperator->setCurrentIndex(0);
    edtValue->setText(QStringLiteral("0"));
}

// Columns are read in the same order AddRow writes them: group, title, operator, value, unit.
std::vector<TFindCondition> TfrmFindStock::Conditions() const {
    std::vector<TFindCondition> rows;
    rows.reserve(static_cast<std::size_t>(edtCondition->topLevelItemCount()));
    for (int i = 0; i < edtCondition->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = edtCondition->topLevelItem(i);
        rows.push_back({Utf8(item->text(0)), Utf8(item->text(1)), Utf8(item->text(2)), Utf8(item->text(3)),
                        Utf8(item->text(4))});
    }
    return rows;
}

void TfrmFindStock::AddRow(const TFindCondition& row) {
    auto* item = new QTreeWidgetItem(edtCondition, {Text(row.Group), Text(row.Title), Text(row.Operator),
                                                    Text(row.Value), Text(row.Unit)});
    item->setTextAlignment(2, Qt::AlignCenter);
    item->setTextAlignment(3, Qt::AlignCenter);
    SetRowButtonsEnabled(true);
}

void TfrmFindStock::btnAddClick() {
    const TFindCondition row = {Utf8(lblCondition2->text()), Utf8(lblCondition->text()),
                                Utf8(cmbOperator->currentText()), Utf8(edtValue->text()),
                                Utf8(lblUnitName->text())};
    // A row CanAdd rejects against the existing rows is dropped with no message.
    if (!TFindStockQuery::CanAdd(Conditions(), row)) return;
    AddRow(row);
}

void TfrmFindStock::btnDelClick() {
    // With no current row, this deletes a null pointer and does nothing.
    delete edtCondition->currentItem();
    if (edtCondition->topLevelItemCount() == 0) SetRowButtonsEnabled(false);
}

void TfrmFindStock::btnDelAllClick() {
    edtCondition->clear();
    SetRowButtonsEnabled(false);
}

// Shows the validation message and selects, focuses and scrolls to the offending row so it can be
// corrected.
void TfrmFindStock::ShowFault(int row, const QString& text) {
    lblMessage->setText(text);
    QTreeWidgetItem* item = edtCondition->topLevelItem(row);
    edtCondition->setCurrentItem(item);
    edtCondition->setFocus();
    edtCondition->scrollToItem(item);
}

void TfrmFindStock::btnStartClick() {
    const std::vector<TFindCondition> rows = Conditions();
    // Validation covers every row, including loaded ones that never passed CanAdd; the first fault
    // stops the run.
    const TFindValidation check = TFindStockQuery::Validate(rows);
    if (!check.Ok()) {
        ShowFault(check.Row, Text(check.Message));
        return;
    }
    // A passing check may still carry a message, which replaces any earlier fault text.
    lblMessage->setText(Text(check.Message));

    btnSaveResult->setEnabled(false);
    barProgress->setValue(0);
    barProgress->show();
    found_.clear();
    // The query runs on the GUI thread; its callback reports a percentage, matching the bar's
    // fixed 0 to 100 range.
    const TFindResult result = query_->Run(rows, edtbdsj->value(), Utf8(cmbbdyy->currentText()),
                                           [this](int percent) { barProgress->setValue(percent); });
    // A missing finance or structure file returns before the list is cleared, so the previous
    // results stay listed.
    if (result.Status == TFindStatus::NoFinanceFile || result.Status == TFindStatus::NoStructureFile) {
        Message(Text(result.Status == TFindStatus::NoFinanceFile ? TFindStockQuery::kNoFinanceFile
                                                                 : TFindStockQuery::kNoStructureFile));
        return;
    }
    boxStockList->clear();
    if (result.Status == TFindStatus::QueryFailed) {
        lblMessage->setText(Text(result.Error));
        barProgress->hide();
        return;
    }
    const TCodeTable& table = DataCenter->CodeTable();
    for (const std::string& text : result.Codes) {
        // Code texts that give 0 are skipped in the list but still kept in found_.
        const int32_t code = TFindStockQuery::CodeOfFound(text);
        if (code == 0) continue;
        const TCodeEntry entry = table.EntryOf(code);
        // EntryOf returning an entry with another code means the stock is not in the table, so the
        // row shows only the code text.
        const std::string name =
            entry.Code == code ? GbkToUtf8(FieldText(entry.Name, sizeof entry.Name)) : "";
        boxStockList->addItem(Text(text + " " + name));
    }
    found_ = result.Codes;
    // A placeholder row stands in for no results, and Save Result stays disabled because found_ is
    // empty.
    if (found_.empty()) boxStockList->addItem(Text(kNothingFound));
    btnSaveResult->setEnabled(!found_.empty());
    barProgress->hide();
}

void TfrmFindStock::boxStockListClick(QListWidgetItem* item) {
    if (!item) return;
    const std::string text = Utf8(item->text());
    // The code is the text before the first space, as written by btnStartClick. Rows giving 0 or
    // unknown to the data center are ignored.
    const int32_t code = TFindStockQuery::CodeOfFound(text.substr(0, text.find(' ')));
    if (code == 0 || DataCenter->FindRow(code) < 0) return;
    if (IControlCenter* center = ControlCenterLink()) center->ShowKLineChart(code);
}

void TfrmFindStock::btnSaveResultClick() {
    std::vector<int32_t> codes;
    // Only texts that parse to a nonzero code are saved; if none do, no group dialog appears.
    for (const std::string& text : found_)
        if (const int32_t code = TFindStockQuery::CodeOfFound(text)) codes.push_back(code);
    if (codes.empty()) return;
    const int32_t tradeDate = DataCenter->TradeDate();
    const std::string name =
        kGroupPrefix + std::to_string(tradeDate > 0 ? tradeDate : TTimeUtil::DateToInt(TTimeUtil::Now()));
    if (OnMakeGroup)
        OnMakeGroup(name, codes);
    else
        TfrmMakeGroup::ShowMakeGroup(this, name, codes, DataCenter);
}

void TfrmFindStock::btnSaveClick() {
    const std::vector<TFindCondition> rows = Conditions();
    // An empty condition table has nothing to save and opens no dialog.
    if (rows.empty()) return;
    const QString path =
        OnChooseFile ? OnChooseFile(true)
                     : QFileDialog::getSaveFileName(this, Text("保存选股公式"), {}, QStringLiteral("*.xml"));
    if (path.isEmpty()) return;
    QString file = path;
    // The suffix check ignores case, so a path ending in .XML is kept as it is, while a bare name
    // gets .xml appended.
    if (!file.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)) file += QStringLiteral(".xml");
    if (!TFindStockFormula::Save(file.toStdString(), rows, DataCenter->TradeDate()))
        Message(Text("保存公式文件错误！"));
}

void TfrmFindStock::btnLoadClick() {
    const QString path =
        OnChooseFile ? OnChooseFile(false)
                     : QFileDialog::getOpenFileName(this, Text("调入选股公式"), {}, QStringLiteral("*.xml"));
    if (path.isEmpty()) return;
    std::vector<TFindCondition> rows;
    const bool ok = TFindStockFormula::Load(path.toStdString(), rows);
    // A file that is no formula at all leaves the list; a formula read partly replaces it by what was read.
    if (!ok && rows.empty()) {
        Message(Text(TFindStockFormula::kLoadError));
        return;
    }
    edtCondition->clear();
    for (const TFindCondition& row : rows) AddRow(row);
    // A partial read has already replaced the table with the rows read, and the error is still
    // reported afterwards.
    if (!ok) Message(Text(TFindStockFormula::kLoadError));
}

} // namespace sorvik
