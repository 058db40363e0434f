/*
 * Edits the fee table for each kind of security. Reset and 缺省 load a config into Copy, and
 * ShowCopy writes it into the grid. CellEdited parses each edit back into Copy's integer fields.
 * Only 确定 passes Copy to the store. The grid's column layout is restored from a file in Setup and
 * written back when the dialog is destroyed.
 */
#include "accountsui/fmAccOption.h"

#include "accountsui/tcmLabel.h"
#include "datacenter/DataCenter.h"
#include "platform/DamagedFiles.h"
#include "platform/FileUtil.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace sorvik {

namespace {

constexpr std::size_t kMaxLayoutBytes = 64 * 1024;
// Fields are kept in hundredths, so the largest accepted entry is 100.00.
constexpr int kMaxStored = 10000;

// Maps grid columns 1, 2 and 3 to the rate, the minimum fee and the other fee; any other column
// falls to OtherFee, so callers pass only 1 to 3.
int32_t& Field(TAccRate& rate, int column) {
    return column == 1 ? rate.Rate : column == 2 ? rate.MinFee : rate.OtherFee;
}

} // namespace

TfrmAccOption::TfrmAccOption(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBaseAccount(QStringLiteral("系统设置"), QStringLiteral(" 手续费设置 "), parent, dataCenter) {
    setObjectName(QStringLiteral("frmAccOption"));
    // The row count is the size of a default TAccRates; ShowCopy and CellEdited index Copy.Rates
    // by grid row.
    grdFee = new QTableWidget(static_cast<int>(TAccRates{}.size()), 4, this);
    grdFee->setObjectName(QStringLiteral("grdFee"));
    grdFee->setHorizontalHeaderLabels({QStringLiteral("证券种类"), QStringLiteral("税费率【‰】"),
                                       QStringLiteral("最低佣金【元】"), QStringLiteral("其他费用【元】")});
    grdFee->verticalHeader()->hide();
    grdFee->setMinimumSize(440, 260);
    Form->addRow(grdFee);
    // Carried in the copy unchanged; the panel is not shown.
    auto* rules = new QGroupBox(this);
    auto* rulesLayout = new QVBoxLayout(rules);
    chkAutoDeal = new QCheckBox(QStringLiteral("系统自动除权交易"), rules);
    chkUseRules = new QCheckBox(QStringLiteral("使用交易规则 资金Ｔ＋０ 证券Ｔ＋１"), rules);
    rulesLayout->addWidget(chkAutoDeal);
    rulesLayout->addWidget(chkUseRules);
    rules->hide();
    btnOK = AddButton(QStringLiteral("确定"), "btnOK");
    btnDefault = AddButton(QStringLiteral("缺省"), "btnDefault");
    connect(btnOK, &QPushButton::clicked, this, &TfrmAccOption::btnOKClick);
    connect(btnDefault, &QPushButton::clicked, this, &TfrmAccOption::btnDefaultClick);
    connect(grdFee, &QTableWidget::itemChanged, this, &TfrmAccOption::CellEdited);
}

TfrmAccOption::~TfrmAccOption() {
    const QByteArray state = grdFee->horizontalHeader()->saveState();
    WriteFileAtomic(DataCenter->AppDir() + kLayoutFile, std::string(state.constData(), static_cast<std::size_t>(state.size())));
}

void TfrmAccOption::Setup() {
    TfrmBaseAccount::Setup();
    std::vector<uint8_t> bytes;
    const std::string file = DataCenter->AppDir() + kLayoutFile;
    const TReadResult read = ReadFileBytes(file, kMaxLayoutBytes, bytes);
    // A missing file keeps the default layout; a file that cannot be read, or that the header
    // rejects, is set aside through TDamagedFiles.
    if (read == TReadResult::Missing) return;
    if (read != TReadResult::Ok ||
        !grdFee->horizontalHeader()->restoreState(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))))
        TDamagedFiles::SetAside(file);
}

void TfrmAccOption::Reset() {
    Copy = Accounts->Config();
    ShowCopy();
}

void TfrmAccOption::ShowCopy() {
    // filling_ stops CellEdited from treating the grid's own writes as user edits.
    filling_ = true;
    chkAutoDeal->setChecked(Copy.AutoDeal);
    chkUseRules->setChecked(Copy.UseRules);
    for (int row = 0; row < grdFee->rowCount(); ++row) {
        TAccRate& rate = Copy.Rates[static_cast<std::size_t>(row)];
        auto* name = new QTableWidgetItem(QString::fromStdString(rate.Name));
        // The name column is read-only, and CellEdited also skips column 0.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        grdFee->setItem(row, 0, name);
        for (int column = 1; column <= 3; ++column)
            grdFee->setItem(row, column,
                            new QTableWidgetItem(QString::number(Field(rate, column) / 100.0, 'f', 2)));
    }
    filling_ = false;
}

void TfrmAccOption::CellEdited(QTableWidgetItem* item) {
    if (filling_ || item->column() < 1) return;
    TAccRate& rate = Copy.Rates[static_cast<std::size_t>(item->row())];
    int32_t& field = Field(rate, item->column());
    bool ok = false;
    const double entered = QLocale::c().toDouble(item->text().trimmed(), &ok);
    // The nudge keeps a typed 0.35 from becoming 34.999... and so 34.
    const double stored = ok ? std::trunc(entered * 100 + (entered < 0 ? -1e-6 : 1e-6)) : -1;
    // Entries that cannot be parsed, are negative or exceed 100.00 leave the field unchanged. The
    // cell is then rewritten from the field, so a rejected entry reverts on screen, and typing
    // 1.234 stores 123 and shows 1.23.
    if (stored >= 0 && stored <= kMaxStored) field = static_cast<int32_t>(stored);
    filling_ = true;
    item->setText(QString::number(field / 100.0, 'f', 2));
    filling_ = false;
}

void TfrmAccOption::Validate(const QString&) {}

void TfrmAccOption::btnOKClick() {
    // Only here does the edited copy reach the store; any other way of closing leaves the store's
    // config as it was.
    Accounts->SetConfig(Copy);
    accept();
}

void TfrmAccOption::btnDefaultClick() {
    Copy = Accounts->DefaultConfig();
    ShowCopy();
}

} // namespace sorvik
