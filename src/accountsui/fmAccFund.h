#pragma once
// 资金管理: pay cash into an account or take it out, on a date between the account's creation and today.
#include "accountsui/fmBaseAccount.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sorvik {

class TfrmAccFund : public TfrmBaseAccount {
    Q_OBJECT
public:
    static constexpr const char* kFundError = "资金管理发生错误！";

    explicit TfrmAccFund(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);

    void Reset() override;
    void Validate(const QString& controlName) override;
    void AccountChosen(int index);
    void DateChanged();
    void btnOKClick();

    QComboBox* BoxAccounts;
    QLineEdit* edtFund;
    QRadioButton* rdoIn;
    QRadioButton* rdoOut;
    QLineEdit* edtChangeFund;
    QDateEdit* edtDate;
    QLineEdit* edtHint;
    QPushButton* btnOK;

private:
    void ClearInputs();
    void ShowAvailable(double available);
    TAccRecords accounts_;
    double available_ = 0;
};

} // namespace sorvik
