#pragma once
// The modal dialog "技术指标参数设定": picks an indicator of the parameter store and one of its parameters
// and changes the value; every change goes into the store at once, and with "预览" checked the K-line chart
// recomputes and repaints. "确认" writes the user file, "放弃" puts back every record as it was when the
// dialog opened, "缺省" gives the indicator the shipped values. Esc closes without either: the changes stay
// in effect for this run and are not written.
#include "analysis/TechParamEdit.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace sorvik {

class TTechParam;

class TfrmTechParam : public QDialog {
    Q_OBJECT
public:
    // The chart recomputes what the named record drives (an empty name: any record may have changed).
    using TRefreshChart = std::function<void(const std::string& name)>;

    // refresh empty: the K-line chart through the control center.
    TfrmTechParam(QWidget* owner, TTechParam& store, TRefreshChart refresh = {});

    // Shows the indicator name with its first parameter. A record the indicator list does not hold (the
    // volume averages "VMA") is put at the head of the list so it can be edited too.
    void Open(const std::string& name);

    void comboTechNameChange();
    void comboTechParamListChange();
    void edtTechValueChange();
    void btnDefaultClick();
    void btnOKClick();
    void btnCancelClick();

    TTechParamEdit Edit;
    TRefreshChart RefreshChart;
    // Error boxes go through here so tests can answer them; unset: a modal error box.
    std::function<void(const QString& text)> OnMessage;

    QGroupBox* grpParams;
    QComboBox* comboTechName;
    QComboBox* comboTechParamList;
    QSpinBox* edtTechValue;
    QLabel* lblComments;
    QCheckBox* chkPreview;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnDefault;

private:
    // The edited record's parameters into the list and the value box, without running the change handlers.
    void ShowRecord();
    void ShowParam();
    void Message(const QString& text);

    bool loading_ = false;
};

} // namespace sorvik
