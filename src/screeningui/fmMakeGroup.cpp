/*
 * Runs the dialog that names and saves a list of codes as a group. Prepare loads the proposed name
 * and the codes. edtGroupNameChange runs on every edit: it rejects forbidden characters and
 * enables Create only for a usable name. btnCreateClick saves through DataCenter and, when the box
 * is ticked, shows the new group's tab before closing.
 */
#include "screeningui/fmMakeGroup.h"

#include "datacenter/DataCenter.h"
#include "ui/DrawUtils.h"
#include "ui/IControlCenter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace sorvik {

namespace {

// True as soon as any one character of kForbidden occurs in the text.
bool HasForbidden(const QString& text) {
    for (const char* c = TfrmMakeGroup::kForbidden; *c; ++c)
        if (text.contains(QLatin1Char(*c))) return true;
    return false;
}

// Lists each forbidden character after a space, in kForbidden's order.
QString ForbiddenMessage() {
    QString text = QStringLiteral("板块名称中不能包含以下字符：\r\n");
    for (const char* c = TfrmMakeGroup::kForbidden; *c; ++c) {
        text += QLatin1Char(' ');
        text += QLatin1Char(*c);
    }
    return text;
}

} // namespace

TfrmMakeGroup::TfrmMakeGroup(QWidget* owner, TDataCenter* dataCenter, TShowGroupTab showTab)
    : QDialog(owner), DataCenter(dataCenter ? dataCenter : &TDataFactory::GetDataCenter()),
      ShowGroupTab(std::move(showTab)) {
    // The default opens the tab through the control center. When no center is linked, nothing
    // happens.
    if (!ShowGroupTab)
        ShowGroupTab = [](const std::string& name) {
            if (IControlCenter* center = ControlCenterLink()) center->ShowGroupTab(name);
        };
    Codes.clear();
    setWindowTitle(QStringLiteral("创建新板块"));
    setFixedSize(251, 86);
    RegisterFontSubstitutes();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
    setFont(font);

    RzLabel1 = new QLabel(QStringLiteral("板块名称："), this);
    RzLabel1->move(8, 8);
    edtGroupName = new QLineEdit(this);
    edtGroupName->setGeometry(70, 4, 163, 21);
    edtGroupName->setMaxLength(kNameLength);
    btnCreate = new QPushButton(QStringLiteral("创  建"), this);
    btnCreate->setGeometry(163, 30, 71, 23);
    // As the default button, Create is what Enter presses.
    btnCreate->setDefault(true);
    chkAddToGrid = new QCheckBox(QStringLiteral("加入到报价表"), this);
    chkAddToGrid->move(15, 33);
    chkAddToGrid->setChecked(true);

    connect(edtGroupName, &QLineEdit::textChanged, this, [this] { edtGroupNameChange(); });
    connect(btnCreate, &QPushButton::clicked, this, [this] { btnCreateClick(); });
    // Run once here so Create starts disabled while the name is empty.
    edtGroupNameChange();
}

TfrmMakeGroup::~TfrmMakeGroup() {
    Codes.clear();
}

int TfrmMakeGroup::ShowMakeGroup(QWidget* owner, const std::string& name, const std::vector<int32_t>& codes,
                                 TDataCenter* dataCenter, TShowGroupTab showTab) {
    // The dialog lives on the stack; exec blocks until it closes and returns its result.
    TfrmMakeGroup dialog(owner, dataCenter, std::move(showTab));
    dialog.Prepare(name, codes);
    return dialog.exec();
}

void TfrmMakeGroup::Prepare(const std::string& name, const std::vector<int32_t>& codes) {
    // setText already fires textChanged, so the name is checked and the button states are set at
    // this point.
    edtGroupName->setText(QString::fromStdString(name));
    Codes = codes;
    ProposedName = name;
}

void TfrmMakeGroup::Message(const QString& text) {
    if (OnMessage)
        OnMessage(text);
    else
        QMessageBox::critical(this, windowTitle(), text);
}

void TfrmMakeGroup::edtGroupNameChange() {
    // setText below fires textChanged again; the flag keeps that nested call from reporting twice.
    if (checking_) return;
    const QString text = edtGroupName->text();
    if (HasForbidden(text)) {
        checking_ = true;
        Message(ForbiddenMessage());
        // A proposed name that itself holds a forbidden character is no way back: the field empties.
        const QString proposed = QString::fromStdString(ProposedName);
        edtGroupName->setText(HasForbidden(proposed) ? QString() : proposed);
        checking_ = false;
    }
    const QString name = edtGroupName->text().trimmed();
    // The name must be non-empty after trimming and also pass the data center's own rule.
    const bool usable = !name.isEmpty() && TDataCenter::IsValidGroupName(name.toStdString());
    btnCreate->setEnabled(usable);
    chkAddToGrid->setEnabled(usable);
}

void TfrmMakeGroup::btnCreateClick() {
    const std::string name = edtGroupName->text().trimmed().toStdString();
    // Checked again because this method is public and can be called without the button's enabled
    // state.
    if (!TDataCenter::IsValidGroupName(name)) return;
    // A failed save keeps the dialog open with its name, so the user can retry or cancel.
    if (!DataCenter->SaveGroup(name, Codes)) {
        Message(QStringLiteral("不能保存股票板块：") + QString::fromStdString(name));
        return;
    }
    // The tab is shown only after a successful save, then the dialog closes as Accepted.
    if (chkAddToGrid->isChecked()) ShowGroupTab(name);
    accept();
}

} // namespace sorvik
