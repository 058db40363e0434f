#pragma once
// 证券管理: buy, sell or add a security on a date, with fees from the settings or typed in, and optionally
// the price held to the day's range from the local day history.
#include "accountsui/SearchBox.h"
#include "accountsui/fmBaseAccount.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace sorvik {

class TfrmAccStock : public TfrmBaseAccount {
    Q_OBJECT
public:
    static constexpr const char* kBuyError = "买入证券发生错误！";
    static constexpr const char* kSellError = "卖出证券发生错误！";
    static constexpr const char* kAddError = "添加证券发生错误！";
    static constexpr const char* kSellFeesTooHigh = "手续费过高，卖出金额无法支付手续费！";
    static constexpr const char* kAddFeesTooHigh = "手续费过高，无法添加！";
    static constexpr const char* kEnterSecurity = "请输入股票拼音或代码！";
    static constexpr const char* kChooseSale = "请选择卖出股票！";

    explicit TfrmAccStock(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);

    void Reset() override;
    void Validate(const QString& controlName) override;
    void AccountChosen(int index);
    void OperationChanged();
    void DateChanged();
    // The code table's matches of the typed text become the box's items.
    void SearchSecurity(const QString& text);
    // Leaving the box: a text that is no item becomes the first item.
    void SecurityLeft();
    void UpdateHistory();
    void UseSysRateChanged();
    void PriceEdited();
    void btnOKClick();

    // The code of the security text: a name of the code table or a typed code; 0 when none.
    int32_t SecurityCode() const;
    // The history line as shown (plain text).
    QString HistoryText() const;

    QComboBox* BoxAccounts;
    QLineEdit* edtFund;
    QRadioButton* rdoBuy;
    QRadioButton* rdoSell;
    QRadioButton* rdoAdd;
    TSearchBox* BoxStock;
    QDateEdit* edtDate;
    QCheckBox* chkUseHis;
    QLabel* pbxHistory;
    QLabel* lblPrice;
    QLineEdit* edtPrice;
    QLineEdit* edtAmount;
    QCheckBox* chkUseSysRate;
    QLineEdit* edtFee;
    QLineEdit* edtFee2;
    QLineEdit* edtCostPrice;
    QLineEdit* edtTotal;
    QLineEdit* edtHint;
    QPushButton* btnOK;

    // The day's range the price is held to; low > high while not limited.
    double PriceLow = 1;
    double PriceHigh = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTradeKind Kind() const;
    int32_t CurrentID() const;
    void ClearTradeFields();
    void FillSellable(const TStockRemain& positions);
    void SetMoney(QLineEdit* edit, double value, bool signedNegative = false);
    void EnableTradeInputs(bool on);
    void Warn(const QString& text, QLineEdit* focus);

    TAccRecords accounts_;
    TStockRemain sellable_;
    double available_ = 0;
    bool threeDecimals_ = false;
    bool historyGood_ = true;
};

} // namespace sorvik
