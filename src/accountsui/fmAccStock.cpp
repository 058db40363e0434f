/*
 * Records a buy, a sell or an added holding of a security for an account. Choosing an account sets
 * the date range and the cash and picks the first enabled operation. Each operation change clears
 * the trade fields and refills the security box: typed search for buy and add, the held positions
 * for sell. UpdateHistory can show the day's prices and limits the price to that day's low–high
 * range through PriceLow and PriceHigh. Validate recomputes fees, cost price and total as inputs
 * change, and btnOKClick repeats those checks before RecordTrade and a full Reset.
 */
#include "accountsui/fmAccStock.h"

#include "datacenter/DataCenter.h"
#include "platform/GbkText.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>

namespace sorvik {

namespace {

const char* const kFeeHint = "如果您不填写此项，系统将按缺省费率自动计算";

// Money compared in whole fen (thousandths for three-decimal securities' prices do not reach the totals).
int64_t Fen(double value) {
    return std::llround(value * 100);
}

// The text is HTML-escaped first, so characters such as < in a security name display literally in
// the rich-text label.
QString Red(const QString& text) {
    return QStringLiteral("<span style=\"color:#FF0000\">") + text.toHtmlEscaped() + QStringLiteral("</span>");
}

} // namespace

TfrmAccStock::TfrmAccStock(QWidget* parent, TDataCenter* dataCenter)
    : TfrmBaseAccount(QStringLiteral("证券管理"), QStringLiteral("证券管理"), parent, dataCenter) {
    setObjectName(QStringLiteral("frmAccStock"));
    BoxAccounts = new QComboBox(this);
    BoxAccounts->setObjectName(QStringLiteral("BoxAccounts"));
    Form->addRow(QStringLiteral("请选择操作帐户"), BoxAccounts);
    edtFund = AddEdit(QStringLiteral("帐户资金"), "edtFund", 0, true);
    auto* kinds = new QHBoxLayout;
    rdoBuy = new QRadioButton(QStringLiteral("买进证券"), this);
    rdoBuy->setObjectName(QStringLiteral("rdoBuy"));
    rdoSell = new QRadioButton(QStringLiteral("卖出证券"), this);
    rdoSell->setObjectName(QStringLiteral("rdoSell"));
    rdoAdd = new QRadioButton(QStringLiteral("添加证券"), this);
    rdoAdd->setObjectName(QStringLiteral("rdoAdd"));
    for (QRadioButton* kind : {rdoBuy, rdoSell, rdoAdd}) kinds->addWidget(kind);
    Form->addRow(QStringLiteral("选择操作类型"), kinds);
    BoxStock = new TSearchBox(this);
    BoxStock->setObjectName(QStringLiteral("BoxStock"));
    BoxStock->setEditable(true);
    // NoInsert and no completer keep typed text out of the item list; SearchSecurity fills the
    // list instead.
    BoxStock->setInsertPolicy(QComboBox::NoInsert);
    BoxStock->setCompleter(nullptr);
    Form->addRow(QStringLiteral("证券拼音或代码"), BoxStock);
    edtDate = new QDateEdit(this);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtDate->setCalendarPopup(true);
    Form->addRow(QStringLiteral("交易日期"), edtDate);
    chkUseHis = new QCheckBox(QStringLiteral("使用股票历史交易数据"), this);
    chkUseHis->setObjectName(QStringLiteral("chkUseHis"));
    Form->addRow(chkUseHis);
    pbxHistory = new QLabel(this);
    pbxHistory->setObjectName(QStringLiteral("pbxHistory"));
    pbxHistory->setTextFormat(Qt::RichText);
    pbxHistory->hide();
    Form->addRow(pbxHistory);
    lblPrice = new QLabel(QStringLiteral("买入价格"), this);
    edtPrice = new QLineEdit(this);
    edtPrice->setObjectName(QStringLiteral("edtPrice"));
    // Accepts up to three decimals between 0 and 1e7, in standard notation with the C locale's
    // decimal point.
    auto* prices = new QDoubleValidator(0, 1e7, 3, edtPrice);
    prices->setNotation(QDoubleValidator::StandardNotation);
    prices->setLocale(QLocale::c());
    edtPrice->setValidator(prices);
    Form->addRow(lblPrice, edtPrice);
    edtAmount = AddEdit(QStringLiteral("交易数量"), "edtAmount", 10);
    // The validator caps the quantity at the int32 maximum, and btnOKClick checks it again before
    // narrowing to int32_t.
    edtAmount->setValidator(new QIntValidator(0, 2147483647, edtAmount));
    chkUseSysRate = new QCheckBox(QStringLiteral("使用系统缺省佣金费率"), this);
    chkUseSysRate->setObjectName(QStringLiteral("chkUseSysRate"));
    chkUseSysRate->setChecked(true);
    Form->addRow(chkUseSysRate);
    edtFee = AddAmountEdit(QStringLiteral("交易佣金"), "edtFee", 12, 2);
    edtFee2 = AddAmountEdit(QStringLiteral("其他费用"), "edtFee2", 12, 2);
    for (QLineEdit* fee : {edtFee, edtFee2}) fee->setToolTip(QString::fromUtf8(kFeeHint));
    edtCostPrice = AddEdit(QStringLiteral("成本价格"), "edtCostPrice", 0, true);
    edtTotal = AddEdit(QStringLiteral("交易金额"), "edtTotal", 0, true);
    edtHint = AddEdit(QStringLiteral("备注"), "edtHint", 40);
    btnOK = AddButton(QStringLiteral("确定"), "btnOK");

    connect(BoxAccounts, &QComboBox::activated, this, &TfrmAccStock::AccountChosen);
    // toggled fires both for the button turning off and for the one turning on; reacting only to
    // on runs OperationChanged once per switch.
    for (QRadioButton* kind : {rdoBuy, rdoSell, rdoAdd})
        connect(kind, &QRadioButton::toggled, this, [this](bool on) {
            if (on) OperationChanged();
        });
    // This first line edit is replaced whenever OperationChanged makes the box non-editable and
    // then editable again, so that function reconnects the signal on the new one.
    connect(BoxStock->lineEdit(), &QLineEdit::textEdited, this, &TfrmAccStock::SearchSecurity);
    connect(BoxStock, &QComboBox::activated, this, [this] {
        UpdateHistory();
        Validate(BoxStock->objectName());
    });
    connect(edtDate, &QDateEdit::dateChanged, this, &TfrmAccStock::DateChanged);
    connect(chkUseHis, &QCheckBox::toggled, this, &TfrmAccStock::UpdateHistory);
    connect(chkUseSysRate, &QCheckBox::toggled, this, &TfrmAccStock::UseSysRateChanged);
    connect(edtPrice, &QLineEdit::editingFinished, this, &TfrmAccStock::PriceEdited);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAccStock::btnOKClick);
}

// Buy is the fallback when neither sell nor add is checked.
TTradeKind TfrmAccStock::Kind() const {
    return rdoSell->isChecked() ? TTradeKind::Sell : rdoAdd->isChecked() ? TTradeKind::Add : TTradeKind::Buy;
}

// Gives -1 when the box has no valid selection; callers test for id < 0.
int32_t TfrmAccStock::CurrentID() const {
    const int index = BoxAccounts->currentIndex();
    return index >= 0 && index < static_cast<int>(accounts_.size())
               ? accounts_[static_cast<std::size_t>(index)].ID
               : -1;
}

void TfrmAccStock::SetMoney(QLineEdit* edit, double value, bool signedNegative) {
    edit->setText(MoneyText(value, threeDecimals_, signedNegative));
}

void TfrmAccStock::Reset() {
    accounts_ = Accounts->GetAccounts();
    {
        const QSignalBlocker block(BoxAccounts);
        BoxAccounts->clear();
        for (const TAccRecord& account : accounts_) BoxAccounts->addItem(QString::fromStdString(account.Name));
    }
    const bool any = !accounts_.empty();
    // With no accounts every input, 确定 included, is disabled, and Reset stops before choosing one.
    for (QWidget* control : std::initializer_list<QWidget*>{
             BoxAccounts, rdoBuy, rdoSell, rdoAdd, BoxStock, edtDate, chkUseHis, edtPrice, edtAmount,
             chkUseSysRate, edtFee, edtFee2, edtHint, btnOK})
        control->setEnabled(any);
    if (!any) {
        btnExit->setFocus();
        return;
    }
    BoxAccounts->setCurrentIndex(0);
    AccountChosen(0);
}

void TfrmAccStock::AccountChosen(int index) {
    if (index < 0 || index >= static_cast<int>(accounts_.size())) return;
    const TAccRecord& account = accounts_[static_cast<std::size_t>(index)];
    {
        // Blocked so DateChanged does not run before this account's cash is loaded; the cash is
        // set just below.
        const QSignalBlocker block(edtDate);
        edtDate->setMinimumDate(DateFromInt(account.CreatedDate));
        edtDate->setDate(DateFromInt(Today));
    }
    // Today's cash; DateChanged later lowers it for a buy dated earlier.
    available_ = Accounts->CashBalance(account.ID, -1);
    SetMoney(edtFund, available_);
    // Buying needs nonzero cash and selling needs a current holding; adding is always offered.
    rdoBuy->setEnabled(available_ != 0);
    rdoSell->setEnabled(!Accounts->GetHoldings(account.ID, -1).empty());
    // If the chosen button is already checked, setChecked emits no toggled, so OperationChanged is
    // called directly.
    QRadioButton* first = rdoBuy->isEnabled() ? rdoBuy : rdoSell->isEnabled() ? rdoSell : rdoAdd;
    if (first->isChecked()) {
        OperationChanged();
    } else {
        first->setChecked(true);
    }
}

void TfrmAccStock::ClearTradeFields() {
    for (QLineEdit* edit : {edtPrice, edtAmount, edtFee, edtFee2, edtCostPrice, edtTotal, edtHint}) {
        const QSignalBlocker block(edit);
        edit->clear();
        SetMark(edit, -1);
    }
}

void TfrmAccStock::OperationChanged() {
    ClearTradeFields();
    const TTradeKind kind = Kind();
    lblPrice->setText(kind == TTradeKind::Buy    ? QStringLiteral("买入价格")
                      : kind == TTradeKind::Sell ? QStringLiteral("卖出价格")
                                                 : QStringLiteral("证券价格"));
    {
        const QSignalBlocker block(BoxStock);
        BoxStock->clear();
        // Sell picks from a fixed list of held positions, so the box is made non-editable. For buy
        // and add, setEditable creates a new line edit that needs its policy, completer,
        // connection and event filter set again.
        BoxStock->setEditable(kind != TTradeKind::Sell);
        if (kind != TTradeKind::Sell) {
            BoxStock->setInsertPolicy(QComboBox::NoInsert);
            BoxStock->setCompleter(nullptr);
            connect(BoxStock->lineEdit(), &QLineEdit::textEdited, this, &TfrmAccStock::SearchSecurity,
                    Qt::UniqueConnection);
            BoxStock->lineEdit()->installEventFilter(this);
        }
    }
    if (kind == TTradeKind::Sell) FillSellable(Accounts->GetHoldings(CurrentID(), -1));
    // For a sell the code comes from the first held position. For buy and add the box is empty
    // after clear, so threeDecimals_ stays false until SecurityLeft resolves a security.
    threeDecimals_ = SecurityCode() > 0 && DataCenter->GetStock(SecurityCode(), 0).ThreeDecimals != 0;
    SetMoney(edtFund, available_);
    UpdateHistory();
    Validate(QString());
}

// sellable_ and the box items share indexes; SecurityCode and btnOKClick rely on that to find the
// code and the quantity.
void TfrmAccStock::FillSellable(const TStockRemain& positions) {
    sellable_ = positions;
    const QSignalBlocker block(BoxStock);
    BoxStock->clear();
    for (const TStockPosition& position : sellable_) {
        std::string name = GbkToUtf8(DataCenter->NameOf(position.Code));
        // A security with no name in the data centre is listed by its display code.
        if (name.empty()) name = TDataCenter::DisplayCodeOf(position.Code);
        BoxStock->addItem(QString::fromStdString(name));
    }
    if (!sellable_.empty()) BoxStock->setCurrentIndex(0);
}

void TfrmAccStock::DateChanged() {
    const int32_t id = CurrentID();
    if (id < 0) return;
    const int32_t date = DateOf(edtDate);
    // For a buy on an earlier date the cash is the lower of that date's and today's, e.g. 800 then
    // and 500 now allows 500.
    if (Kind() == TTradeKind::Buy) {
        available_ = std::min(Accounts->CashBalance(id, date), Accounts->CashBalance(id, -1));
        SetMoney(edtFund, available_);
    } else if (Kind() == TTradeKind::Sell) {
        // For a sell, the list is rebuilt only when the holdings on the date differ from the ones
        // shown; it then holds the intersection of today's holdings and those on the date.
        const TStockRemain onDate = Accounts->GetHoldings(id, date);
        if (!TAccounts::SameHoldings(onDate, sellable_))
            FillSellable(TAccounts::IntersectHoldings(Accounts->GetHoldings(id, -1), onDate));
    }
    UpdateHistory();
    Validate(edtDate->objectName());
}

void TfrmAccStock::SearchSecurity(const QString& text) {
    // Nothing is searched when the text already matches an item, for example right after an item
    // is picked from the list.
    if (Kind() == TTradeKind::Sell || !BoxStock->isEditable() || BoxStock->findText(text) >= 0) return;
    std::vector<int32_t> codes;
    // The code table is searched and read in GBK, so the text is converted on the way in and the
    // names on the way out.
    DataCenter->CodeTable().Search(Utf8ToGbk(text.toStdString()), codes);
    QStringList names;
    for (int32_t code : codes) {
        const std::string name = GbkToUtf8(DataCenter->CodeTable().EntryOf(code).Name);
        if (!name.empty()) names.append(QString::fromStdString(name));
    }
    // Replacing the items overwrites the edit text, so the typed text and cursor are put back and
    // no item is left current.
    const int cursor = BoxStock->lineEdit()->cursorPosition();
    const QSignalBlocker block(BoxStock);
    BoxStock->clear();
    BoxStock->addItems(names);
    BoxStock->setCurrentIndex(-1);
    BoxStock->setEditText(text);
    BoxStock->lineEdit()->setCursorPosition(cursor);
}

// Runs when focus leaves the box while its list is closed. Free text that matches no item is
// replaced by the first item, or cleared if there are none, so after this the box holds a listed
// name or nothing.
void TfrmAccStock::SecurityLeft() {
    if (Kind() == TTradeKind::Sell) return;
    if (BoxStock->findText(BoxStock->currentText()) < 0) {
        const QSignalBlocker block(BoxStock);
        if (BoxStock->count() > 0)
            BoxStock->setCurrentIndex(0);
        else
            BoxStock->setEditText(QString());
    }
    const int32_t code = SecurityCode();
    threeDecimals_ = code > 0 && DataCenter->GetStock(code, 0).ThreeDecimals != 0;
    SetMoney(edtFund, available_);
    UpdateHistory();
    Validate(BoxStock->objectName());
}

// Returns 0 when no security is resolved. A sell reads the code from sellable_ by index; otherwise
// the text is tried as a name, then as code text, and the code is accepted only if the code table
// has a row for it.
int32_t TfrmAccStock::SecurityCode() const {
    const QString text = BoxStock->currentText().trimmed();
    if (text.isEmpty()) return 0;
    if (Kind() == TTradeKind::Sell) {
        const int index = BoxStock->currentIndex();
        return index >= 0 && index < static_cast<int>(sellable_.size())
                   ? sellable_[static_cast<std::size_t>(index)].Code
                   : 0;
    }
    const TCodeTable& table = DataCenter->CodeTable();
    int32_t code = table.CodeOfName(Utf8ToGbk(text.toStdString()));
    if (code <= 0) code = TCodeTable::CodeOfText(text.toStdString());
    return code > 0 && table.FindRow(code) >= 0 ? code : 0;
}

// Plain text of the history label with the markup stripped; empty while the label is hidden.
QString TfrmAccStock::HistoryText() const {
    return pbxHistory->isHidden() ? QString()
                                  : QTextDocumentFragment::fromHtml(pbxHistory->text()).toPlainText();
}

// Fee edits are usable only when on is true and the default-rate box is unchecked; disabling also
// clears price, amount and fees.
void TfrmAccStock::EnableTradeInputs(bool on) {
    edtPrice->setEnabled(on);
    edtAmount->setEnabled(on);
    chkUseSysRate->setEnabled(on);
    edtFee->setEnabled(on && !chkUseSysRate->isChecked());
    edtFee2->setEnabled(on && !chkUseSysRate->isChecked());
    if (on) return;
    for (QLineEdit* edit : {edtPrice, edtAmount, edtFee, edtFee2}) {
        const QSignalBlocker block(edit);
        edit->clear();
        SetMark(edit, -1);
    }
}

// PriceLow 1 above PriceHigh 0 marks that no price range is known; PriceEdited, Validate and
// btnOKClick clamp the price only when low ≤ high.
void TfrmAccStock::UpdateHistory() {
    PriceLow = 1;
    PriceHigh = 0;
    // Without history any price is allowed, and the trade inputs follow whether the account box is
    // enabled.
    if (!chkUseHis->isChecked()) {
        pbxHistory->hide();
        historyGood_ = true;
        EnableTradeInputs(BoxAccounts->isEnabled());
        Validate(chkUseHis->objectName());
        return;
    }
    pbxHistory->show();
    const QString text = BoxStock->currentText().trimmed();
    const int32_t code = SecurityCode();
    historyGood_ = false;
    if (text.isEmpty()) {
        pbxHistory->setText(Red(QString::fromUtf8(Kind() == TTradeKind::Sell ? kChooseSale : kEnterSecurity)));
    } else {
        const int32_t date = DateOf(edtDate);
        // An unresolved code gives an empty history, so the search below fails and the no-record
        // message is shown.
        const THistoryData history = code > 0 ? DataCenter->GetStock(code, 1).History : THistoryData{};
        const auto found = std::find(history.Dates.begin(), history.Dates.end(), static_cast<uint32_t>(date));
        if (found == history.Dates.end()) {
            pbxHistory->setText(Red(text + QStringLiteral(" ") + ChineseDate(date) + QStringLiteral(" 无交易记录！")));
        } else {
            // The date's index in Dates selects the same day's open, high, low and close.
            const auto at = static_cast<std::size_t>(found - history.Dates.begin());
            const int decimals = threeDecimals_ ? 3 : 2;
            auto price = [&](const char* label, float value) {
                return QString::fromUtf8(label) + Red(QString::number(value, 'f', decimals)) + QStringLiteral(" ");
            };
            pbxHistory->setText(price("开盘：", history.Open[at]) + price("最高：", history.High[at]) +
                                price("最低：", history.Low[at]) + price("收盘：", history.Close[at]));
            // That day's low and high become the bounds for the price.
            PriceLow = history.Low[at];
            PriceHigh = history.High[at];
            historyGood_ = true;
        }
    }
    EnableTradeInputs(historyGood_);
    // Pulls a price that is already typed into the new range.
    if (historyGood_) PriceEdited();
    Validate(chkUseHis->objectName());
}

void TfrmAccStock::PriceEdited() {
    // Skipped when no range is known or the price is empty; with a range of 10.20 to 10.80, a
    // typed 11 becomes 10.80.
    if (PriceLow > PriceHigh || edtPrice->text().trimmed().isEmpty()) return;
    const double price = ValueOf(edtPrice);
    const double held = std::clamp(price, PriceLow, PriceHigh);
    if (held != price) edtPrice->setText(QString::number(held, 'f', threeDecimals_ ? 3 : 2));
}

void TfrmAccStock::UseSysRateChanged() {
    // Manual fees need the box unchecked and enabled, so disabled trade inputs also keep the fee
    // edits off.
    const bool manual = !chkUseSysRate->isChecked() && chkUseSysRate->isEnabled();
    edtFee->setEnabled(manual);
    edtFee2->setEnabled(manual);
    Validate(chkUseSysRate->objectName());
}

void TfrmAccStock::Validate(const QString&) {
    // Empty or non-numeric text parses as 0, which marks the amount bad, clears the derived fields
    // and disables 确定.
    const int64_t quantity = edtAmount->text().trimmed().toLongLong();
    SetMark(edtAmount, quantity != 0 ? 1 : -1);
    if (Mark(edtAmount) != 1) {
        btnOK->setEnabled(false);
        edtCostPrice->clear();
        edtTotal->clear();
        return;
    }
    // 确定 also needs a security text and, when history is used, a price found for the date.
    btnOK->setEnabled(!BoxStock->currentText().trimmed().isEmpty() && historyGood_);
    double price = ValueOf(edtPrice);
    if (PriceLow <= PriceHigh) price = std::clamp(price, PriceLow, PriceHigh);
    const double amount = price * static_cast<double>(quantity);
    // With default rates, the fee edits are overwritten from ComputeFee on the amount while their
    // signals are blocked.
    if (chkUseSysRate->isChecked()) {
        float commission = 0, other = 0;
        Accounts->ComputeFee(0, static_cast<float>(amount), commission, other);
        const QSignalBlocker fee(edtFee), fee2(edtFee2);
        edtFee->setText(QString::number(commission, 'f', 2));
        edtFee2->setText(QString::number(other, 'f', 2));
    }
    const double fees = ValueOf(edtFee) + ValueOf(edtFee2);
    // Fees lower a sale's proceeds and raise a cost otherwise: 1000 shares at 10.00 with fees of
    // 5.00 and 1.00 give a total of 10006.00 and a cost price of 10.006 for a buy, and 9994.00 for
    // a sell.
    const double total = Kind() == TTradeKind::Sell ? amount - fees : amount + fees;
    SetMoney(edtCostPrice, total / static_cast<double>(quantity), true);
    SetMoney(edtTotal, total, true);
}

void TfrmAccStock::Warn(const QString& text, QLineEdit* focus) {
    Message(text, false);
    if (!focus) return;
    focus->setFocus();
    focus->selectAll();
}

void TfrmAccStock::btnOKClick() {
    const int32_t id = CurrentID();
    const int64_t quantity = edtAmount->text().trimmed().toLongLong();
    // Repeats the quantity range check so the narrowing to int32_t below stays in range.
    if (id < 0 || quantity <= 0 || quantity > 2147483647) return;
    const TTradeKind kind = Kind();
    const QString security = BoxStock->currentText().trimmed();
    const int32_t code = SecurityCode();
    if (code <= 0) {
        // A text that names no security would record a trade nothing can value or sell.
        Warn(QString::fromUtf8(kind == TTradeKind::Sell ? kChooseSale : kEnterSecurity), nullptr);
        BoxStock->setFocus();
        return;
    }
    const int32_t date = DateOf(edtDate);
    double price = ValueOf(edtPrice);
    // Clamped as in Validate, so the total checked here matches the one shown.
    if (PriceLow <= PriceHigh) price = std::clamp(price, PriceLow, PriceHigh);
    TTradeInput trade{kind,
                      id,
                      code,
                      security.toStdString(),
                      static_cast<float>(price),
                      static_cast<int32_t>(quantity),
                      static_cast<float>(ValueOf(edtFee)),
                      static_cast<float>(ValueOf(edtFee2)),
                      date,
                      edtHint->text().trimmed().toStdString()};
    const double amount = price * static_cast<double>(quantity);
    // The fees are the float values stored in the trade, so the check uses the same figures the
    // store receives.
    const double fees = double{trade.Commission} + trade.OtherFee;
    const double total = kind == TTradeKind::Sell ? amount - fees : amount + fees;
    // failure selects the error message for each kind; only RecordTrade's result decides whether
    // it is shown.
    const char* failure = kBuyError;
    switch (kind) {
    case TTradeKind::Buy:
        // A buy is refused when its total, in whole fen, exceeds the cash shown for the date.
        if (Fen(total) > Fen(available_)) {
            Warn(QStringLiteral("您的帐户在") + ChineseDate(date) + QStringLiteral("无法支付现金 ") +
                     edtTotal->text() + QStringLiteral("！"),
                 edtAmount);
            return;
        }
        break;
    case TTradeKind::Sell: {
        failure = kSellError;
        // A negative total means the fees exceed the sale amount.
        if (total < 0) {
            Warn(QString::fromUtf8(kSellFeesTooHigh), edtAmount);
            return;
        }
        const int index = BoxStock->currentIndex();
        // The sellable quantity is read at the same index in sellable_ as the chosen item.
        const int32_t sellable =
            index >= 0 && index < static_cast<int>(sellable_.size()) ? sellable_[static_cast<std::size_t>(index)].Quantity : 0;
        if (quantity > sellable) {
            Warn(QStringLiteral("您的帐户在") + ChineseDate(date) + QStringLiteral("最多只可以卖出 ") + security +
                     QStringLiteral(" ") + QString::number(sellable) + QStringLiteral("股！"),
                 edtAmount);
            return;
        }
        break;
    }
    case TTradeKind::Add:
        failure = kAddError;
        if (total < 0) {
            Warn(QString::fromUtf8(kAddFeesTooHigh), edtAmount);
            return;
        }
        break;
    }
    // A negative result counts as failure; the dialog then stays open with its inputs intact.
    if (Accounts->RecordTrade(trade) < 0) {
        Message(QString::fromUtf8(failure), true);
        return;
    }
    Changed = true;
    // Reset reloads the accounts and the cash, so the next trade is checked against the new
    // balances.
    Reset();
}

bool TfrmAccStock::eventFilter(QObject* watched, QEvent* event) {
    // Focus leaving the box or its line edit resolves the typed text, except while the drop-down
    // list is visible.
    if (event->type() == QEvent::FocusOut && (watched == BoxStock || watched == BoxStock->lineEdit()) &&
        !BoxStock->view()->isVisible())
        SecurityLeft();
    return TfrmBaseAccount::eventFilter(watched, event);
}

} // namespace sorvik
