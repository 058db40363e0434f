/*
 * Moves cash into or out of an account. Reset reloads the accounts and selects the first.
 * AccountChosen resets the date to today, makes the account's creation date the earliest choice
 * and shows the cash. DateChanged shows the lower of the cash on the chosen date and the -1
 * balance. btnOKClick checks a withdrawal against the figure last shown, kept in available_,
 * records the transfer and refreshes.
 */
#include "accountsui/fmAccFund.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace sorvik {

TfrmAccFund::TfrmAccFund(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBaseAccount(QStringLiteral("资金管理"), QStringLiteral("资金管理"), parent, dataCenter) {
    setObjectName(QStringLiteral("frmAccFund"));
    BoxAccounts = new QComboBox(this);
    BoxAccounts->setObjectName(QStringLiteral("BoxAccounts"));
    Form->addRow(QStringLiteral("选择帐户"), BoxAccounts);
    edtFund = AddEdit(QStringLiteral("帐户资金"), "edtFund", 0, true);
    auto* kinds = new QHBoxLayout;
    rdoIn = new QRadioButton(QStringLiteral("划入资金"), this);
    rdoIn->setObjectName(QStringLiteral("rdoIn"));
    rdoOut = new QRadioButton(QStringLiteral("划出资金"), this);
    rdoOut->setObjectName(QStringLiteral("rdoOut"));
    kinds->addWidget(rdoIn);
    kinds->addWidget(rdoOut);
    Form->addRow(QStringLiteral("操作类型"), kinds);
    edtChangeFund = AddAmountEdit(QStringLiteral("资金数量"), "edtChangeFund", 12, 2);
    edtDate = new QDateEdit(this);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtDate->setCalendarPopup(true);
    Form->addRow(QStringLiteral("变更日期"), edtDate);
    edtHint = AddEdit(QStringLiteral("备注"), "edtHint", 40);
    btnOK = AddButton(QStringLiteral("确 定"), "btnOK");
    connect(BoxAccounts, &QComboBox::activated, this, &TfrmAccFund::AccountChosen);
    connect(edtDate, &QDateEdit::dateChanged, this, &TfrmAccFund::DateChanged);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAccFund::btnOKClick);
}

// Keeps the figure used for the withdrawal check together with its displayed text, so the message
// and the check quote the same amount.
void TfrmAccFund::ShowAvailable(double available) {
    available_ = available;
    edtFund->setText(MoneyText(available, false));
}

// Runs after every transfer as well as on reset: pay-in is preselected and 确定 stays disabled until
// Validate enables it again.
void TfrmAccFund::ClearInputs() {
    edtChangeFund->clear();
    rdoIn->setChecked(true);
    edtHint->clear();
    SetMark(edtChangeFund, -1);
    btnOK->setEnabled(false);
}

void TfrmAccFund::Reset() {
    accounts_ = Accounts->GetAccounts();
    {
        // Blocked so clearing and refilling the box emit no signals; the first account is then
        // chosen explicitly below.
        const QSignalBlocker block(BoxAccounts);
        BoxAccounts->clear();
        for (const TAccRecord& account : accounts_) BoxAccounts->addItem(QString::fromStdString(account.Name));
    }
    ClearInputs();
    // With no accounts every input is disabled and focus goes to the exit button.
    for (QWidget* control : std::initializer_list<QWidget*>{BoxAccounts, rdoIn, rdoOut, edtChangeFund, edtDate,
                                                            edtHint})
        control->setEnabled(!accounts_.empty());
    btnOK->setEnabled(false);
    if (accounts_.empty()) {
        btnExit->setFocus();
        return;
    }
    BoxAccounts->setCurrentIndex(0);
    AccountChosen(0);
}

void TfrmAccFund::AccountChosen(int index) {
    if (index < 0 || index >= static_cast<int>(accounts_.size())) return;
    const TAccRecord& account = accounts_[static_cast<std::size_t>(index)];
    // setMinimumDate and setDate could each emit dateChanged; with the signals blocked, the
    // balance is set directly below instead.
    const QSignalBlocker block(edtDate);
    edtDate->setMinimumDate(DateFromInt(account.CreatedDate));
    edtDate->setDate(DateFromInt(Today));
    ShowAvailable(Accounts->CashBalance(account.ID, -1));
}

void TfrmAccFund::DateChanged() {
    const int index = BoxAccounts->currentIndex();
    if (index < 0 || index >= static_cast<int>(accounts_.size())) return;
    const int32_t id = accounts_[static_cast<std::size_t>(index)].ID;
    // For a past date, e.g. 500 on that date and 300 on the -1 balance, 300 is shown, so a
    // withdrawal cannot exceed the cash at either point.
    ShowAvailable(std::min(Accounts->CashBalance(id, DateOf(edtDate)), Accounts->CashBalance(id, -1)));
}

void TfrmAccFund::Validate(const QString&) {
    // A nonzero amount marks the field good (1); zero marks it -1, which keeps 确定 disabled.
    SetMark(edtChangeFund, ValueOf(edtChangeFund) != 0 ? 1 : -1);
    btnOK->setEnabled(Mark(edtChangeFund) == 1 && BoxAccounts->currentIndex() >= 0);
}

void TfrmAccFund::btnOKClick() {
    const int index = BoxAccounts->currentIndex();
    // Guards against a click arriving while the amount is not marked good.
    if (index < 0 || Mark(edtChangeFund) != 1) return;
    const int32_t id = accounts_[static_cast<std::size_t>(index)].ID;
    const double amount = ValueOf(edtChangeFund);
    const int32_t date = DateOf(edtDate);
    const bool payIn = rdoIn->isChecked();
    // Compared in whole fen, as the amounts are shown.
    if (!payIn && std::llround(amount * 100) > std::llround(available_ * 100)) {
        // The message quotes edtFund's text, the same figure the check above compared against.
        Message(QStringLiteral("您在") + ChineseDate(date) + QStringLiteral("最多只能划出资金 ") +
                    edtFund->text() + QStringLiteral(" 元！"),
                false);
        edtChangeFund->setFocus();
        edtChangeFund->selectAll();
        return;
    }
    // The amount is narrowed to float for the store call; if the store fails, the dialog is closed
    // with reject.
    if (!Accounts->TransferFunds(id, payIn, static_cast<float>(amount), date,
                                 edtHint->text().trimmed().toStdString())) {
        Message(QString::fromUtf8(kFundError), true);
        reject();
        return;
    }
    Changed = true;
    // Refreshes the shown cash for the same date, so a further transfer is checked against the new
    // balance.
    DateChanged();
    ClearInputs();
    rdoIn->setFocus();
}

} // namespace sorvik
