/*
 * Declares the dialog that adds one account to the store through the TfrmBaseAccount frame; its
 * fields are the form's inputs, and its three texts are the status and error messages
 * btnCreateClick shows.
 */
#pragma once
// 新建帐号: name, initial cash, creation date and remark of a new account.
#include "accountsui/fmBaseAccount.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvik {

class TfrmCreateAcc : public TfrmBaseAccount {
    Q_OBJECT
public:
    static constexpr const char* kCreated = "帐户创建成功！";
    static constexpr const char* kNotCreated = "帐户创建失败！";
    static constexpr const char* kCreateError = "创建帐户发生错误！";

    explicit TfrmCreateAcc(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);

    void Reset() override;
    void Validate(const QString& controlName) override;
    void btnCreateClick();

    QLineEdit* edtName;
    QLineEdit* edtFund;
    QDateEdit* edtDate;
    QLineEdit* edtHint;
    QLabel* lblStatus;
    QPushButton* btnCreate;
};

} // namespace sorvik
