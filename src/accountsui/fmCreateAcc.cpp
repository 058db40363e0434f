/*
 * The 新建帐号 dialog asks for a name of up to 10 characters, an initial fund with two decimals, a
 * date and a remark of up to 40 characters. 创建 stays disabled until the name is non-blank and the
 * fund parses to a non-zero amount. A successful create clears the form for the next account and
 * sets Changed.
 */
#include "accountsui/fmCreateAcc.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace sorvik {

TfrmCreateAcc::TfrmCreateAcc(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBaseAccount(QStringLiteral("新建帐号"), QStringLiteral("新建帐户"), parent, dataCenter) {
    setObjectName(QStringLiteral("frmCreateAcc"));
    edtName = AddEdit(QStringLiteral("帐户名称"), "edtName", 10);
    edtFund = AddAmountEdit(QStringLiteral("初始资金"), "edtFund", 12, 2);
    edtDate = new QDateEdit(this);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtDate->setCalendarPopup(true);
    Form->addRow(QStringLiteral("建立日期"), edtDate);
    edtHint = AddEdit(QStringLiteral("备注"), "edtHint", 40);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    Form->addRow(lblStatus);
    btnCreate = AddButton(QStringLiteral("创建"), "btnCreate");
    connect(btnCreate, &QPushButton::clicked, this, &TfrmCreateAcc::btnCreateClick);
}

void TfrmCreateAcc::Reset() {
    edtName->clear();
    edtFund->clear();
    edtHint->clear();
    SetMark(edtName, -1);
    SetMark(edtFund, -1);
    btnCreate->setEnabled(false);
}

// Which control changed is ignored: both required fields are marked again on every change, and the
// date and remark are never checked.
void TfrmCreateAcc::Validate(const QString&) {
    SetMark(edtName, edtName->text().trimmed().isEmpty() ? -1 : 1);
    SetMark(edtFund, ValueOf(edtFund) != 0 ? 1 : -1);
    btnCreate->setEnabled(Mark(edtName) == 1 && Mark(edtFund) == 1);
}

void TfrmCreateAcc::btnCreateClick() {
    // The fund is narrowed to float here, and a negative id counts as a failed create.
    const int32_t id = Accounts->CreateAccount(edtName->text().trimmed().toStdString(), DateOf(edtDate),
                                               edtHint->text().trimmed().toStdString(),
                                               static_cast<float>(ValueOf(edtFund)));
    if (id < 0) {
        Message(QString::fromUtf8(kCreateError), true);
        lblStatus->setText(QString::fromUtf8(kNotCreated));
        // On failure the inputs are kept, so the user can correct them and press 创建 again.
        return;
    }
    lblStatus->setText(QString::fromUtf8(kCreated));
    // Reset clears the name, fund and remark but leaves the picked date, and it disables 创建 until
    // new input validates.
    Reset();
    edtName->setFocus();
    Changed = true;
}

} // namespace sorvik
