/*
 * Builds the MA group dialog at fixed pixel positions and keeps its controls in step with the
 * TMAGroupEdit. While ShowGroup or Open fill the controls from the edit, loading_ is set and every
 * change handler returns at once, so filling neither writes back into the edit nor redraws the
 * chart. User changes go into Edit at once. Period and bar-period changes redraw the chart only
 * when preview is checked. Choosing a group, 缺省, 确认 and 放弃 always hand Edit's current group to
 * SetMAMode.
 */
#include "analysisui/fmMAConfig.h"

#include "ui/DrawUtils.h"
#include "ui/IControlCenter.h"
#include "ui/WindowKinds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace sorvik {

TfrmMAConfig::TfrmMAConfig(QWidget* owner, TTechParam& store, TSetMAMode setMAMode)
    : QDialog(owner, kToolWindowFlags), Edit(store), SetMAMode(std::move(setMAMode)) {
    // Without a callback from the owner, the chart is reached through the control center; when no
    // center is linked the call does nothing.
    if (!SetMAMode)
        SetMAMode = [](int n) {
            if (IControlCenter* center = ControlCenterLink()) center->SetMAMode(n);
        };
    setWindowTitle(QStringLiteral("均线系统参数设置"));
    // 220 of 255 is an opacity of about 0.86.
    setWindowOpacity(220 / 255.0);
    setFixedSize(262, 214);
    RegisterFontSubstitutes();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
    setFont(font);

    grpMA = new QGroupBox(QStringLiteral("价格移动平均线(MA)"), this);
    grpMA->setGeometry(8, 6, 246, 166);
    comboMAGroup = new QComboBox(grpMA);
    comboMAGroup->setGeometry(12, 22, 222, 22);
    comboMAGroup->addItems({QStringLiteral("第一组"), QStringLiteral("第二组"), QStringLiteral("第三组"),
                            QStringLiteral("第四组"), QStringLiteral("第五组")});
    lblPeriodHead = new QLabel(QStringLiteral("周期"), grpMA);
    lblPeriodHead->setGeometry(12, 50, 70, 18);
    lblNameHead = new QLabel(QStringLiteral("名称"), grpMA);
    lblNameHead->setGeometry(90, 50, 144, 18);
    comboMAPeriod = new QComboBox(grpMA);
    comboMAPeriod->setGeometry(12, 68, 70, 22);
    comboMAPeriod->addItems({QStringLiteral("日线"), QStringLiteral("周线"), QStringLiteral("月线")});
    edtMAGroupName = new QLineEdit(grpMA);
    edtMAGroupName->setGeometry(90, 68, 144, 22);
    for (int k = 0; k < TMAGroupEdit::kPeriods; ++k) {
        QSpinBox* spin = new QSpinBox(grpMA);
        spin->setObjectName(QStringLiteral("edtPMA%1").arg(k + 1));
        // Page Up and Page Down step ten times the single step.
        spin->setRange(0, 999);
        spin->setSingleStep(1);
        edtPMA[static_cast<std::size_t>(k)] = spin;
        // All kPeriods spin boxes exist so that edtPMA is full and ShowGroup can set every one.
        // The boxes from kEditedPeriods on are hidden and read-only, and their change signal is
        // not connected.
        if (k >= TMAGroupEdit::kEditedPeriods) {
            spin->setReadOnly(true);
            spin->hide();
            continue;
        }
        // The boxes are laid out three to a column. Example: k = 4 gives column 1 and row 1, so
        // the label is at (128, 120) and the box at (146, 118).
        const int column = k / 3, row = k % 3;
        auto* label = new QLabel(QStringLiteral("%1:").arg(k + 1), grpMA);
        label->setGeometry(12 + column * 116, 100 + row * 20, 18, 18);
        spin->setGeometry(30 + column * 116, 98 + row * 20, 88, 20);
    }

    chkPreview = new QCheckBox(QStringLiteral("预览"), this);
    chkPreview->setGeometry(12, 182, 52, 22);
    chkPreview->setChecked(true);
    btnOK = new QPushButton(QStringLiteral("确认"), this);
    btnOK->setGeometry(72, 180, 56, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("放弃"), this);
    btnCancel->setGeometry(134, 180, 56, 25);
    btnCancel->setAutoDefault(false);
    btnDefault = new QPushButton(QStringLiteral("缺省"), this);
    btnDefault->setGeometry(196, 180, 56, 25);
    btnDefault->setAutoDefault(false);

    connect(comboMAGroup, &QComboBox::currentIndexChanged, this, [this] { comboMAGroupChange(); });
    connect(comboMAPeriod, &QComboBox::currentIndexChanged, this, [this] { comboMAPeriodChange(); });
    connect(edtMAGroupName, &QLineEdit::textChanged, this, [this] { edtMAGroupNameChange(); });
    for (int k = 0; k < TMAGroupEdit::kEditedPeriods; ++k)
        connect(edtPMA[static_cast<std::size_t>(k)], &QSpinBox::valueChanged, this,
                [this, k] { edtPMAChange(k); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
    // The controls are filled from Edit's current group; no group is selected here and the chart
    // is not told.
    ShowGroup();
}

void TfrmMAConfig::Open(const std::string& name) {
    // The index is set under loading_, and comboMAGroupChange is then called directly. Setting the
    // index it already has emits no signal, yet the group must still be selected, drawn and shown.
    loading_ = true;
    comboMAGroup->setCurrentIndex(TMAGroupEdit::GroupEntryOf(name));
    loading_ = false;
    comboMAGroupChange();
}

void TfrmMAConfig::comboMAGroupChange() {
    if (loading_) return;
    const int entry = comboMAGroup->currentIndex();
    // An index of -1 selects nothing, but the controls are still filled again.
    if (entry >= 0 && entry < TMAGroupEdit::kGroups) {
        Edit.SelectGroup(entry);
        SetMAMode(Edit.Group());
    }
    ShowGroup();
}

void TfrmMAConfig::ShowGroup() {
    loading_ = true;
    comboMAPeriod->setCurrentIndex(Edit.PeriodEntry());
    edtMAGroupName->setText(QString::fromStdString(Edit.Label()));
    for (int k = 0; k < TMAGroupEdit::kPeriods; ++k)
        edtPMA[static_cast<std::size_t>(k)]->setValue(Edit.Period(k));
    loading_ = false;
}

void TfrmMAConfig::edtPMAChange(int k) {
    if (loading_) return;
    // The chart is redrawn only when SetPeriod returns true and preview is checked.
    if (Edit.SetPeriod(k, edtPMA[static_cast<std::size_t>(k)]->value()) && chkPreview->isChecked())
        SetMAMode(Edit.Group());
}

void TfrmMAConfig::edtMAGroupNameChange() {
    if (loading_) return;
    // A new name is stored in the edit but never redraws the chart.
    Edit.SetLabel(edtMAGroupName->text().toStdString());
}

void TfrmMAConfig::comboMAPeriodChange() {
    if (loading_) return;
    if (Edit.SetPeriodEntry(comboMAPeriod->currentIndex()) && chkPreview->isChecked())
        SetMAMode(Edit.Group());
}

void TfrmMAConfig::btnDefaultClick() {
    Edit.Default();
    SetMAMode(Edit.Group());
    // Open selects the same group again by its record name and fills the controls with the default
    // values.
    Open(Edit.GroupName());
}

void TfrmMAConfig::btnOKClick() {
    // If the save fails the dialog stays open with the edited values.
    if (!Edit.Save()) {
        Message(QStringLiteral("不能保存均线参数，请检查数据目录是否可写。"));
        return;
    }
    SetMAMode(Edit.Group());
    accept();
}

void TfrmMAConfig::btnCancelClick() {
    // Restore comes before the redraw, so the chart shows the group as it was restored.
    Edit.Restore();
    SetMAMode(Edit.Group());
    reject();
}

void TfrmMAConfig::keyPressEvent(QKeyEvent* event) {
    // Esc with no modifier goes through btnCancelClick so the records are restored. QDialog's own
    // handling of Esc would only reject.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmMAConfig::Message(const QString& text) {
    if (OnMessage)
        OnMessage(text);
    else
        QMessageBox::critical(this, windowTitle(), text);
}

} // namespace sorvik
