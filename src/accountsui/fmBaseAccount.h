#pragma once
// Base of the five account dialogs: the page frame with its shadowed box and section caption, the shared
// account store, the validation marks of the inputs (property "Tag": -1 changed and not yet valid, 1 valid,
// -2 invalid), Enter and Down moving to the next input and Up to the previous one, and the money formats.
#include "accounts/Accounts.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QDateEdit;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace sorvik {

class TDataCenter;
class TtcmLabel;

class TfrmBaseAccount : public QDialog {
    Q_OBJECT
public:
    // dataCenter null: the process's data center.
    TfrmBaseAccount(const QString& caption, const QString& section, QWidget* parent = nullptr,
                    TDataCenter* dataCenter = nullptr);
    ~TfrmBaseAccount() override;

    // The store in DataDir as of Today, date pickers limited to Today, input changes routed to InputChanged.
    virtual void Setup();
    virtual void InputChanged(QWidget* sender);
    void Init();
    virtual void Reset() = 0;
    virtual void Validate(const QString& controlName) = 0;

    static int Mark(const QWidget* control);
    static void SetMark(QWidget* control, int mark);
    // "￥0.00" or "＄0.000"; negative values lose their sign unless signedNegative.
    static QString MoneyText(double value, bool threeDecimals, bool signedNegative = false);
    // The number of an amount field's text (a money prefix allowed); 0 when it holds none.
    static double ValueOf(const QLineEdit* edit);
    static int32_t DateOf(const QDateEdit* edit);
    static QDate DateFromInt(int32_t yyyymmdd);
    static QString ChineseDate(int32_t yyyymmdd);

    // Message boxes of every account dialog go here when set (tests answer them); error: an error box,
    // else a warning.
    static std::function<void(const QString& text, bool error)> OnMessage;

    std::string DataDir;
    int32_t Today = 0;
    std::shared_ptr<TAccounts> Accounts;
    TDataCenter* DataCenter;
    TtcmLabel* lblSection;
    QPushButton* btnExit;
    // A write succeeded: 退出 returns OK.
    bool Changed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Message(const QString& text, bool error);
    // Rows of the box and the buttons below it.
    QFormLayout* Form;
    QHBoxLayout* Buttons;
    QPushButton* AddButton(const QString& caption, const char* name);
    QLineEdit* AddEdit(const QString& label, const char* name, int maxLength, bool readOnly = false);
    QLineEdit* AddAmountEdit(const QString& label, const char* name, int maxLength, int decimals);
};

// Creates the dialog, sets its folder and date, runs Init and shows it modally; true when data changed.
// show: how the dialog is shown (unset: exec), so tests can drive it.
template <typename Dialog>
bool ShowAccountDialog(QWidget* parent, TDataCenter* dataCenter, const std::string& dir, int32_t today,
                       const std::function<int(TfrmBaseAccount&)>& show = {}) {
    Dialog dialog(parent, dataCenter);
    dialog.DataDir = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    dialog.Today = today;
    dialog.Init();
    return (show ? show(dialog) : dialog.exec()) == QDialog::Accepted;
}

} // namespace sorvik
