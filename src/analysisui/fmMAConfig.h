#pragma once
// The modal dialog "均线系统参数设置": one of the five average groups with its bar period, its name and the
// periods of its first six averages. Choosing a group shows it on the K-line chart; every change goes into
// the parameter store at once and, with "预览" checked, onto the chart. "确认" writes the user file, "放弃"
// (also Esc) puts back every record as it was when the dialog opened, "缺省" gives the group its shipped
// values.
#include "analysis/MAGroupEdit.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace sorvik {

class TTechParam;

class TfrmMAConfig : public QDialog {
    Q_OBJECT
public:
    // The K-line chart shows average group n.
    using TSetMAMode = std::function<void(int n)>;

    // setMAMode empty: the K-line chart through the control center.
    TfrmMAConfig(QWidget* owner, TTechParam& store, TSetMAMode setMAMode = {});

    // Shows the group of a record name "MA" + n (n = 1 .. 5; the first group for anything else).
    void Open(const std::string& name);

    void comboMAGroupChange();
    void comboMAPeriodChange();
    void edtMAGroupNameChange();
    // Spin box k + 1 changed.
    void edtPMAChange(int k);
    void btnDefaultClick();
    void btnOKClick();
    void btnCancelClick();

    TMAGroupEdit Edit;
    TSetMAMode SetMAMode;
    // Error boxes go through here so tests can answer them; unset: a modal error box.
    std::function<void(const QString& text)> OnMessage;

    QGroupBox* grpMA;
    QComboBox* comboMAGroup;
    QLabel* lblPeriodHead;
    QLabel* lblNameHead;
    QComboBox* comboMAPeriod;
    QLineEdit* edtMAGroupName;
    // edtPMA1 .. edtPMA7; the seventh is hidden and read-only.
    std::array<QSpinBox*, TMAGroupEdit::kPeriods> edtPMA{};
    QCheckBox* chkPreview;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnDefault;

protected:
    // Esc is the cancel button's key.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowGroup();
    void Message(const QString& text);

    bool loading_ = false;
};

} // namespace sorvik
