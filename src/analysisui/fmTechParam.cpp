/*
 * Builds the indicator parameter dialog and keeps its controls in step with a TTechParamEdit at
 * three levels: the indicator name, that indicator's parameter titles, and the selected
 * parameter's value and hint. Each show method fills the level below it; ShowRecord ends in
 * ShowParam. While code fills the controls, loading_ makes the change handlers return at once. A
 * value the user changes goes into Edit immediately and redraws the named indicator when preview
 * is checked. 确认 saves, 放弃 restores and refreshes, and 缺省 resets the record and redraws.
 */
#include "analysisui/fmTechParam.h"

#include "analysis/TechParam.h"
#include "ui/DrawUtils.h"
#include "ui/IControlCenter.h"
#include "ui/WindowKinds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace sorvik {

TfrmTechParam::TfrmTechParam(QWidget* owner, TTechParam& store, TRefreshChart refresh)
    : QDialog(owner, kToolWindowFlags | Qt::WindowStaysOnTopHint), Edit(store),
      RefreshChart(std::move(refresh)) {
    // Without a callback from the owner, the control center refreshes the indicator; when no
    // center is linked the call does nothing.
    if (!RefreshChart)
        RefreshChart = [](const std::string& name) {
            if (IControlCenter* center = ControlCenterLink()) center->RefreshIndicator(name);
        };
    setWindowTitle(QStringLiteral("技术指标参数设定"));
    setWindowOpacity(220 / 255.0);
    setFixedSize(262, 178);
    RegisterFontSubstitutes();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
    setFont(font);

    grpParams = new QGroupBox(QStringLiteral("设定参数值"), this);
    grpParams->setGeometry(8, 6, 246, 130);
    comboTechName = new QComboBox(grpParams);
    comboTechName->setGeometry(12, 22, 108, 22);
    comboTechName->setMaxVisibleItems(16);
    comboTechParamList = new QComboBox(grpParams);
    comboTechParamList->setGeometry(126, 22, 108, 22);
    edtTechValue = new QSpinBox(grpParams);
    edtTechValue->setGeometry(12, 56, 108, 22);
    // Page Up and Page Down step ten times the single step.
    edtTechValue->setRange(TTechParamEdit::kValueMin, TTechParamEdit::kValueMax);
    edtTechValue->setSingleStep(1);
    lblComments = new QLabel(grpParams);
    lblComments->setGeometry(12, 90, 226, 30);
    lblComments->setWordWrap(true);

    chkPreview = new QCheckBox(QStringLiteral("预览"), this);
    chkPreview->setGeometry(12, 146, 52, 22);
    chkPreview->setChecked(true);
    btnOK = new QPushButton(QStringLiteral("确认"), this);
    btnOK->setGeometry(72, 144, 56, 25);
    btnCancel = new QPushButton(QStringLiteral("放弃"), this);
    btnCancel->setGeometry(134, 144, 56, 25);
    btnDefault = new QPushButton(QStringLiteral("缺省"), this);
    btnDefault->setGeometry(196, 144, 56, 25);
    // Enter in the value box only confirms the number typed; the dialog ends by its buttons or Esc.
    for (QPushButton* button : {btnOK, btnCancel, btnDefault}) button->setAutoDefault(false);

    // Names are listed trimmed and blank ones are left out, so Edit.Open later receives the
    // trimmed text.
    for (const std::string& name : store.IndicatorNames()) {
        const QString text = QString::fromStdString(name).trimmed();
        if (!text.isEmpty()) comboTechName->addItem(text);
    }

    connect(comboTechName, &QComboBox::currentIndexChanged, this, [this] { comboTechNameChange(); });
    connect(comboTechParamList, &QComboBox::currentIndexChanged, this,
            [this] { comboTechParamListChange(); });
    connect(edtTechValue, &QSpinBox::valueChanged, this, [this] { edtTechValueChange(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
}

void TfrmTechParam::Open(const std::string& name) {
    const QString text = QString::fromStdString(name);
    int row = comboTechName->findText(text);
    loading_ = true;
    // A name missing from the list but known to the store, shown by a non-empty Name, is put at
    // the top of the list.
    if (row < 0 && !Edit.Store().GetParam(name).Name.empty()) {
        comboTechName->insertItem(0, text);
        row = 0;
    }
    // A name the store does not know leaves the list where it stands.
    if (row >= 0) comboTechName->setCurrentIndex(row);
    loading_ = false;
    // This is called directly because setting the index the list already has emits no signal, yet
    // the record must still be opened and shown.
    comboTechNameChange();
}

void TfrmTechParam::comboTechNameChange() {
    if (loading_) return;
    Edit.Open(comboTechName->currentText().toStdString());
    ShowRecord();
}

void TfrmTechParam::ShowRecord() {
    loading_ = true;
    comboTechParamList->clear();
    for (const std::string& title : Edit.Titles()) comboTechParamList->addItem(QString::fromStdString(title));
    // An indicator without parameters leaves the title list empty and disabled.
    const bool any = comboTechParamList->count() > 0;
    comboTechParamList->setEnabled(any);
    if (any) comboTechParamList->setCurrentIndex(0);
    loading_ = false;
    ShowParam();
}

void TfrmTechParam::comboTechParamListChange() {
    if (loading_) return;
    Edit.SelectParam(comboTechParamList->currentIndex());
    ShowParam();
}

void TfrmTechParam::ShowParam() {
    const bool selected = Edit.ParamIndex() >= 0;
    loading_ = true;
    // Without a parameter the box reads 0, below what it accepts from the user.
    edtTechValue->setMinimum(selected ? TTechParamEdit::kValueMin : 0);
    // Setting the minimum first lets the value 0 show when no parameter is selected.
    edtTechValue->setValue(Edit.Value());
    loading_ = false;
    // The value box is enabled only after loading_ is cleared, and only when a parameter is
    // selected.
    edtTechValue->setEnabled(selected);
    lblComments->setText(QString::fromStdString(Edit.Hint()));
}

void TfrmTechParam::edtTechValueChange() {
    if (loading_) return;
    // The indicator is redrawn only when SetValue returns true and preview is checked.
    if (Edit.SetValue(edtTechValue->value()) && chkPreview->isChecked()) RefreshChart(Edit.Name());
}

void TfrmTechParam::btnDefaultClick() {
    Edit.Default();
    RefreshChart(Edit.Name());
    // ShowRecord fills the titles and the value again from the reset record.
    ShowRecord();
}

void TfrmTechParam::btnOKClick() {
    // If the save fails the dialog stays open.
    if (!Edit.Save()) {
        Message(QStringLiteral("不能保存技术指标参数，请检查数据目录是否可写。"));
        return;
    }
    accept();
}

void TfrmTechParam::btnCancelClick() {
    Edit.Restore();
    // The refresh after Restore is made with an empty name rather than Edit.Name().
    RefreshChart(std::string());
    reject();
}

void TfrmTechParam::Message(const QString& text) {
    // The text goes to OnMessage when it is set; otherwise a modal error box shows it.
    if (OnMessage)
        OnMessage(text);
    else
        QMessageBox::critical(this, windowTitle(), text);
}

} // namespace sorvik
