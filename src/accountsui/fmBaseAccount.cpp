/*
 * Builds the shared frame of the account dialogs and the helpers they rely on. The constructor
 * lays out the page, the shadowed box with its section caption, the form rows and a button row,
 * and derived constructors add their inputs through AddEdit, AddAmountEdit and AddButton. Init
 * then runs Setup, which opens the store for DataDir and Today, hooks every editable line edit to
 * InputChanged and installs the key filter, and afterwards calls the derived Reset. Each later
 * text change resets that input's mark to -1 and asks the derived Validate to mark the inputs
 * again.
 */
#include "accountsui/fmBaseAccount.h"

#include "accountsui/tcmLabel.h"
#include "datacenter/DataCenter.h"
#include "market/TimeUtils.h"
#include "ui/WindowKinds.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorvik {

std::function<void(const QString& text, bool error)> TfrmBaseAccount::OnMessage;

namespace {

// The page frame and the shadowed box of every account form.
constexpr const char* kStyle = "QFrame#pnlPage { background: #ECE9D8; }"
                               "QFrame#pnlBox { background: #F7F7F2; border: 1px solid #7F9DB9;"
                               " border-radius: 8px; }";

} // namespace

// A null dataCenter falls back to the one TDataFactory hands out, so DataCenter always points
// somewhere after construction.
TfrmBaseAccount::TfrmBaseAccount(const QString& caption, const QString& section, QWidget* parent,
                                 TDataCenter* dataCenter)
    : QDialog(parent, kDialogWindowFlags),
      DataCenter(dataCenter ? dataCenter : &TDataFactory::GetDataCenter()) {
    setWindowTitle(caption);
    setStyleSheet(QString::fromUtf8(kStyle));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QFrame(this);
    page->setObjectName(QStringLiteral("pnlPage"));
    outer->addWidget(page);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(7, 7, 7, 7);
    auto* box = new QFrame(page);
    box->setObjectName(QStringLiteral("pnlBox"));
    auto* shadow = new QGraphicsDropShadowEffect(box);
    // A blur radius of 0 gives a hard-edged grey shadow, offset 2 px right and down.
    shadow->setBlurRadius(0);
    shadow->setOffset(2, 2);
    shadow->setColor(QColor(0x80, 0x80, 0x80));
    box->setGraphicsEffect(shadow);
    pageLayout->addWidget(box);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(10, 8, 10, 10);
    lblSection = new TtcmLabel(section, box);
    boxLayout->addWidget(lblSection);
    Form = new QFormLayout;
    boxLayout->addLayout(Form);
    Buttons = new QHBoxLayout;
    Buttons->addStretch();
    // The button row belongs to the page layout, so the buttons sit below the box rather than
    // inside it.
    pageLayout->addLayout(Buttons);
    // 退出 is created here but added to the row only at the end of Setup, so it lands after every
    // button a derived constructor added.
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // Closing returns Accepted only once some write has set Changed; ShowAccountDialog turns that
    // into its true result.
    connect(btnExit, &QPushButton::clicked, this, [this] { done(Changed ? Accepted : Rejected); });
}

TfrmBaseAccount::~TfrmBaseAccount() = default;

QPushButton* TfrmBaseAccount::AddButton(const QString& caption, const char* name) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    // A focused button never becomes the dialog's default, so Enter does not press it; Enter is
    // meant to move focus (see eventFilter).
    button->setAutoDefault(false);
    Buttons->addWidget(button);
    return button;
}

QLineEdit* TfrmBaseAccount::AddEdit(const QString& label, const char* name, int maxLength, bool readOnly) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    // A maxLength of 0 or less keeps Qt's own limit.
    if (maxLength > 0) edit->setMaxLength(maxLength);
    edit->setReadOnly(readOnly);
    // Read-only fields take no focus, so Enter, Down and Up navigation passes over them.
    if (readOnly) edit->setFocusPolicy(Qt::NoFocus);
    Form->addRow(label, edit);
    return edit;
}

QLineEdit* TfrmBaseAccount::AddAmountEdit(const QString& label, const char* name, int maxLength, int decimals) {
    QLineEdit* edit = AddEdit(label, name, maxLength);
    // Only non-negative amounts up to 1e12 with at most decimals digits are accepted, no exponent
    // form, and the C locale keeps '.' as the decimal point, the same as ValueOf parses.
    auto* validator = new QDoubleValidator(0, 1e12, decimals, edit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    return edit;
}

// Setup walks findChildren, so it must run after the derived constructor has created every input;
// a field added later gets no textChanged hook and no key filter.
void TfrmBaseAccount::Setup() {
    TAccounts::SetDataDir(DataDir, Today);
    Accounts = TAccounts::Create();
    const QDate today = DateFromInt(Today);
    for (QDateEdit* picker : findChildren<QDateEdit*>()) {
        picker->setMaximumDate(today);
        picker->setDate(today);
    }
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        // The line edit of a combo box is the box's own business.
        if (edit->isReadOnly() || qobject_cast<QComboBox*>(edit->parentWidget())) continue;
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { InputChanged(edit); });
    }
    // The filter goes on every child, not only inputs, so a key press on any widget of the dialog
    // passes through eventFilter.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    Buttons->addWidget(btnExit);
}

void TfrmBaseAccount::InputChanged(QWidget* sender) {
    // The mark drops to -1 first, so the changed input counts as not yet valid unless Validate
    // marks it again.
    SetMark(sender, -1);
    Validate(sender->objectName());
}

void TfrmBaseAccount::Init() {
    Setup();
    Reset();
}

int TfrmBaseAccount::Mark(const QWidget* control) {
    // A widget that was never marked has no "Tag" property and reads as 0.
    return control->property("Tag").toInt();
}

void TfrmBaseAccount::SetMark(QWidget* control, int mark) {
    control->setProperty("Tag", mark);
}

QString TfrmBaseAccount::MoneyText(double value, bool threeDecimals, bool signedNegative) {
    const QString sign = threeDecimals ? QStringLiteral("＄") : QStringLiteral("￥");
    if (!signedNegative) value = std::abs(value);
    const QString number = QString::number(std::abs(value), 'f', threeDecimals ? 3 : 2);
    // The minus sign depends on the rounded text: -0.001 with two decimals prints "0.00", which
    // parses as 0, so the result is "￥0.00" rather than "￥-0.00"; with signedNegative, -12.5 gives
    // "￥-12.50".
    const bool negative = value < 0 && number.toDouble() != 0;
    return sign + (negative ? QStringLiteral("-") : QString()) + number;
}

double TfrmBaseAccount::ValueOf(const QLineEdit* edit) {
    QString text = edit->text().trimmed();
    // Only one leading money sign is removed; text that still fails to parse, such as an empty
    // field, yields 0, so "￥12.50" gives 12.5.
    if (text.startsWith(QStringLiteral("￥")) || text.startsWith(QStringLiteral("＄"))) text.remove(0, 1);
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok ? value : 0;
}

int32_t TfrmBaseAccount::DateOf(const QDateEdit* edit) {
    const QDate date = edit->date();
    return date.year() * 10000 + date.month() * 100 + date.day();
}

QDate TfrmBaseAccount::DateFromInt(int32_t yyyymmdd) {
    // The inverse of DateOf; a value without a real month or day gives an invalid QDate.
    return QDate(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

QString TfrmBaseAccount::ChineseDate(int32_t yyyymmdd) {
    return QString::fromStdString(TTimeUtil::DateToChineseText(TTimeUtil::IntToDate(yyyymmdd)));
}

void TfrmBaseAccount::Message(const QString& text, bool error) {
    if (OnMessage)
        OnMessage(text, error);
    else if (error)
        QMessageBox::critical(this, QStringLiteral("错误"), text);
    else
        QMessageBox::warning(this, QStringLiteral("警告"), text);
}

bool TfrmBaseAccount::eventFilter(QObject* watched, QEvent* event) {
    // Keys of a dropped-down list (its own window) stay with the list.
    if (event->type() == QEvent::KeyPress && static_cast<QWidget*>(watched)->window() == this) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down || key == Qt::Key_Up) {
            focusNextPrevChild(key != Qt::Key_Up);
            // The key is consumed, so a date picker does not also step its date on Up or Down, and
            // Enter never reaches a button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace sorvik
