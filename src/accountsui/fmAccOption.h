#pragma once
// 系统设置: the fee table of the account store, edited on a working copy that 确定 hands to the store.
#include "accountsui/fmBaseAccount.h"

class QCheckBox;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace sorvik {

class TfrmAccOption : public TfrmBaseAccount {
    Q_OBJECT
public:
    static constexpr const char* kLayoutFile = "data/sys/PersonalFee.cfg";

    explicit TfrmAccOption(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);
    ~TfrmAccOption() override;

    void Setup() override;
    void Reset() override;
    void Validate(const QString& controlName) override;
    void btnOKClick();
    void btnDefaultClick();

    TAccConfig Copy;
    QTableWidget* grdFee;
    QCheckBox* chkAutoDeal;
    QCheckBox* chkUseRules;
    QPushButton* btnOK;
    QPushButton* btnDefault;

private:
    void ShowCopy();
    void CellEdited(QTableWidgetItem* item);
    bool filling_ = false;
};

} // namespace sorvik
