#pragma once
// The fundamental screen ("基本面选股"): conditions on company figures picked from the field catalogue,
// run over the finance tables in data/info for one year and report kind, the stocks found listed, opened
// as a K-line chart or saved as a group, and the condition list saved to or loaded from a formula file.
#include "screening/FindStockQuery.h"
#include "ui/fmBase.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace sorvik {

class TfrmFindStock : public TfrmBase {
    Q_OBJECT
public:
    static constexpr const char* kNothingFound = "找到0只股票！";
    static constexpr const char* kGroupPrefix = "基本面~";

    // dataCenter null: the process's data center.
    explicit TfrmFindStock(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);
    ~TfrmFindStock() override;

    void dxTreeList1ChangeNode(QTreeWidgetItem* node);
    void btnAddClick();
    void btnDelClick();
    void btnDelAllClick();
    void btnStartClick();
    void boxStockListClick(QListWidgetItem* item);
    void btnSaveResultClick();
    void btnSaveClick();
    void btnLoadClick();

    // The condition list's rows as text, and a row appended as it is, enabling the row buttons (a loaded
    // row is checked only at the next run).
    std::vector<TFindCondition> Conditions() const;
    void AddRow(const TFindCondition& row);
    // The code texts of the last run, structure finds first.
    const std::vector<std::string>& FoundCodes() const { return found_; }

    QTreeWidget* dxTreeList1;
    QLabel* lblCondition2;
    QLabel* lblCondition;
    QComboBox* cmbOperator;
    QLineEdit* edtValue;
    QLabel* lblUnitName;
    QPushButton* btnAdd;
    QPushButton* btnDel;
    QPushButton* btnDelAll;
    QPushButton* btnSave;
    QPushButton* btnLoad;
    QPushButton* btnStart;
    QPushButton* btnSaveResult;
    QTreeWidget* edtCondition;
    QSpinBox* edtbdsj;
    QComboBox* cmbbdyy;
    QLabel* lblMessage;
    QListWidget* boxStockList;
    QProgressBar* barProgress;

    // Error boxes, the create-group dialog and the file dialogs go through these so tests can answer them;
    // unset: the real dialogs. OnChooseFile gets whether a file is to be written, returns the path or "".
    std::function<void(const QString& text)> OnMessage;
    std::function<void(const std::string& name, const std::vector<int32_t>& codes)> OnMakeGroup;
    std::function<QString(bool save)> OnChooseFile;

private:
    void SetRowButtonsEnabled(bool on);
    void Message(const QString& text);
    void ShowFault(int row, const QString& text);

    std::unique_ptr<TFindStockQuery> query_;
    std::vector<std::string> found_;
};

} // namespace sorvik
