/*
 * Declares the account management dialog: the widgets it builds, its Reset, Validate and button
 * handlers, and accounts_, whose order matches the box's items.
 */
#pragma once
// 帐户管理: rename an account, change its remark, or delete it.
#include "accountsui/fmBaseAccount.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace sorvik {

class TfrmAccMan : public TfrmBaseAccount {
    Q_OBJECT
public:
    static constexpr const char* kUpdateError = "修改帐户发生错误！";
    static constexpr const char* kDeleteError = "删除帐户发生错误！";

    explicit TfrmAccMan(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);

    void Reset() override;
    void Validate(const QString& controlName) override;
    void AccountChosen(int index);
    void btnModifyClick();
    void btnDeleteClick();

    QComboBox* BoxAccounts;
    QLineEdit* edtFund;
    QLineEdit* edtCreated;
    QLineEdit* edtName;
    QLineEdit* edtHint;
    QPushButton* btnModify;
    QPushButton* btnDelete;

private:
    // Enables or disables the box, name, remark and delete button together; always leaves 修改
    // disabled.
    void EnableAll(bool on);
    TAccRecords accounts_;
};

} // namespace sorvik
