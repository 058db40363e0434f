/*
 * Renames an account, changes its remark or deletes it. Reset loads the accounts into the box and
 * chooses the first. AccountChosen shows that account's cash, creation date, name and remark and
 * marks both edits unchanged. Validate compares the edits with the stored values to enable 修改. The
 * modify and delete handlers call the store first, then update accounts_ and the box in step so
 * their indexes keep matching.
 */
#include "accountsui/fmAccMan.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace sorvik {

TfrmAccMan::TfrmAccMan(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBaseAccount(QStringLiteral("帐户管理"), QStringLiteral("帐户管理"), parent, dataCenter) {
    setObjectName(QStringLiteral("frmAccMan"));
    BoxAccounts = new QComboBox(this);
    BoxAccounts->setObjectName(QStringLiteral("BoxAccounts"));
    Form->addRow(QStringLiteral("选择帐户"), BoxAccounts);
    edtFund = AddEdit(QStringLiteral("帐户资金"), "edtFund", 0, true);
    edtCreated = AddEdit(QStringLiteral("建立日期"), "edtCreated", 0, true);
    edtName = AddEdit(QStringLiteral("帐户名称"), "edtName", 10);
    edtHint = AddEdit(QStringLiteral("备注"), "edtHint", 40);
    btnModify = AddButton(QStringLiteral("修改"), "btnModify");
    btnDelete = AddButton(QStringLiteral("删除"), "btnDelete");
    connect(BoxAccounts, &QComboBox::activated, this, &TfrmAccMan::AccountChosen);
    connect(btnModify, &QPushButton::clicked, this, &TfrmAccMan::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmAccMan::btnDeleteClick);
}

// 修改 is disabled whatever on is, since nothing has been edited yet; Validate turns it back on.
void TfrmAccMan::EnableAll(bool on) {
    for (QWidget* control : {static_cast<QWidget*>(BoxAccounts), static_cast<QWidget*>(edtName),
                             static_cast<QWidget*>(edtHint), static_cast<QWidget*>(btnDelete)})
        control->setEnabled(on);
    btnModify->setEnabled(false);
}

void TfrmAccMan::Reset() {
    accounts_ = Accounts->GetAccounts();
    // The blocker lasts to the end of Reset, so the refill and setCurrentIndex emit nothing and
    // AccountChosen is called directly.
    const QSignalBlocker block(BoxAccounts);
    BoxAccounts->clear();
    for (const TAccRecord& account : accounts_) BoxAccounts->addItem(QString::fromStdString(account.Name));
    EnableAll(!accounts_.empty());
    if (accounts_.empty()) {
        btnExit->setFocus();
        return;
    }
    BoxAccounts->setCurrentIndex(0);
    AccountChosen(0);
}

void TfrmAccMan::AccountChosen(int index) {
    if (index < 0 || index >= static_cast<int>(accounts_.size())) return;
    const TAccRecord& account = accounts_[static_cast<std::size_t>(index)];
    edtFund->setText(MoneyText(Accounts->CashBalance(account.ID, -1), false));
    edtCreated->setText(DateFromInt(account.CreatedDate).toString(QStringLiteral("yyyy-MM-dd")));
    {
        // Blocked so writing the stored values emits no text signals; both marks are then reset to
        // -1 by hand.
        const QSignalBlocker name(edtName), hint(edtHint);
        edtName->setText(QString::fromStdString(account.Name));
        edtHint->setText(QString::fromStdString(account.Remark));
    }
    SetMark(edtName, -1);
    SetMark(edtHint, -1);
    btnModify->setEnabled(false);
}

void TfrmAccMan::Validate(const QString&) {
    const int index = BoxAccounts->currentIndex();
    if (index < 0 || index >= static_cast<int>(accounts_.size())) return;
    const QString name = edtName->text().trimmed();
    // Mark -2 means the name is empty; 1 means it differs from the box text; -1 means unchanged.
    if (name.isEmpty())
        SetMark(edtName, -2);
    else
        SetMark(edtName, name != BoxAccounts->currentText() ? 1 : -1);
    SetMark(edtHint, edtHint->text().trimmed().toStdString() != accounts_[static_cast<std::size_t>(index)].Remark
                         ? 1
                         : -1);
    // A remark change alone enables 修改 only while the name is not empty, so an empty name is never
    // saved: with the remark changed and the name cleared, the button stays off.
    btnModify->setEnabled(Mark(edtName) == 1 || (Mark(edtHint) == 1 && Mark(edtName) != -2));
}

void TfrmAccMan::btnModifyClick() {
    const int index = BoxAccounts->currentIndex();
    if (index < 0) return;
    TAccRecord& account = accounts_[static_cast<std::size_t>(index)];
    const std::string name = edtName->text().trimmed().toStdString();
    const std::string remark = edtHint->text().trimmed().toStdString();
    if (!Accounts->UpdateAccount(account.ID, name, remark)) {
        Message(QString::fromUtf8(kUpdateError), true);
        reject();
        return;
    }
    // accounts_ and the box change only after the store accepts the update; AccountChosen then
    // reloads the fields so both marks read unchanged.
    account.Name = name;
    account.Remark = remark;
    BoxAccounts->setItemText(index, QString::fromStdString(name));
    AccountChosen(index);
    Changed = true;
}

void TfrmAccMan::btnDeleteClick() {
    const int index = BoxAccounts->currentIndex();
    if (index < 0) return;
    if (!Accounts->DeleteAccount(accounts_[static_cast<std::size_t>(index)].ID)) {
        Message(QString::fromUtf8(kDeleteError), true);
        reject();
        return;
    }
    Changed = true;
    // Erased from accounts_ and from the box at the same index, keeping the two aligned.
    accounts_.erase(accounts_.begin() + index);
    const QSignalBlocker block(BoxAccounts);
    BoxAccounts->removeItem(index);
    // Deleting the last account clears the fields and disables the inputs, the same state Reset
    // gives an empty list.
    if (accounts_.empty()) {
        edtFund->clear();
        edtCreated->clear();
        edtName->clear();
        edtHint->clear();
        EnableAll(false);
        btnExit->setFocus();
        return;
    }
    BoxAccounts->setCurrentIndex(0);
    AccountChosen(0);
}

} // namespace sorvik
