#pragma once
// 权益计算: the simulated portfolio window. A tree of the accounts under three views (holdings, cash
// history, security history), the chosen account's statistics with its equity curve, and a grid of the
// view: the holdings with the data center's live snapshots, or the account's rows. The toolbar opens the
// five account dialogs; a dialog that changed data reloads the window.
#include "accounts/Accounts.h"
#include "accountsui/AccountGridModel.h"
#include "accountsui/fmBaseAccount.h"
#include "market/BaseDataStruct.h"
#include "ui/fmBaseMDI.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QTextEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace sorvik {

class TBandStrip;
class TEquityGraph;
class TTableView;
class TtcmLabel;

class TfrmAccount : public TfrmBaseMDI {
    Q_OBJECT
public:
    static constexpr const char* kLayoutFile = "data/sys/PersonalGrid.cfg";
    static constexpr const char* kStoreDir = "data/Personal";
    static constexpr const char* kWelcome = "欢迎使用Marvex帐户管理工具！请先建立帐户。";
    static constexpr const char* kTreeNodes[3] = {"我的全部帐户", "资金历史记录", "证券历史记录"};

    struct TStatLine {
        QString Text;
        QColor Color;
    };

    explicit TfrmAccount(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);
    ~TfrmAccount() override;

    // The store's folder and the date the window and its dialogs work with.
    std::string StoreDir() const;
    int32_t StoreToday() const;

    // Accounts read again, the tree rebuilt, the first account's holdings shown.
    void Reload();
    // The account at position index of AccountList in view mode (0 holdings, 1 cash, 2 securities).
    void ShowAccount(int viewMode, int index);
    // Statistics and grid from the store and the data center's current snapshots.
    void RefreshView();
    void RefreshData() override;
    std::vector<TStatLine> Statistics();
    void DeleteSelectedStock();

    // The toolbar's dialogs: 0 新建帐户, 1 帐户管理, 2 资金管理, 3 证券管理, 4 系统配置. True when one changed data.
    bool OpenDialog(int which);
    // How the dialogs are shown (unset: modally), so tests can drive them.
    std::function<int(TfrmBaseAccount&)> OnShowDialog;
    // Where the store's notice about a damaged file it set aside goes (unset: a warning box), once.
    std::function<void(const QString& text)> OnMessage;

    std::shared_ptr<TAccounts> Accounts;
    TAccRecords AccountList;
    uint8_t ViewMode = 0;
    int32_t CurrentAccount = -1;
    bool GridBusy = false;

    QToolBar* tbAccount;
    QAction* btnQuit;
    QTreeWidget* dxAccounts;
    TtcmLabel* lblStatistics;
    QTextEdit* Memo;
    TEquityGraph* Equity;
    TtcmLabel* lblGrid;
    TBandStrip* Bands;
    TTableView* View;
    TAccountGridModel* Model;
    QMenu* pmuGrid;
    QAction* pmuDelete;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FillGrid();
    void FillEquity();
    void ShowColumns();
    void TreeItemChosen(QTreeWidgetItem* item);
    QString AccountName() const;

    TStockData stock_; // reused for every snapshot copy
    std::vector<int32_t> held_;
    bool openMessageShown_ = false;
};

} // namespace sorvik
