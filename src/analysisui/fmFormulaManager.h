#pragma once
// The modal dialog "公式管理": the user's formulas (name and title) with 新建, 修改 and 删除, and an editor
// for one formula (name, title, text) with 测试 (compiles it and runs it over the current stock's bars)
// and 保存. A fault of the text is shown with its place and the caret put there. Every save or delete
// writes the formula file at once, compiles the formulas again into the library and tells the owner, so
// the indicator lists and the chart follow.
#include "formula/FormulaStore.h"
#include "market/BaseDataStruct.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace sorvik {

class TFormulaLibrary;
struct TFormulaError;

class TfrmFormulaManager : public QDialog {
    Q_OBJECT
public:
    // The bars 测试 runs over; false when there is no current stock with bars.
    using TSeriesSource = std::function<bool(THistoryData& series)>;
    // After the formulas changed and were compiled again.
    using TChanged = std::function<void()>;

    TfrmFormulaManager(QWidget* owner, TFormulaStore& store, TFormulaLibrary& library, TSeriesSource series,
                       TChanged changed);

    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnTestClick();
    void btnSaveClick();
    void btnCancelClick();

    // Error boxes and the delete question go through here so tests can answer them; unset: modal boxes.
    std::function<void(const QString& text)> OnMessage;
    std::function<bool(const QString& text)> OnConfirm;

    QTableWidget* listFormulas;
    QPushButton* btnNew;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* btnClose;
    QLineEdit* edtName;
    QLineEdit* edtTitle;
    QPlainTextEdit* edtText;
    QLabel* lblResult;
    QPushButton* btnTest;
    QPushButton* btnSave;
    QPushButton* btnCancel;

private:
    void FillList();
    TFormulaRecord Edited() const;
    void SetEditing(bool on);
    // The result line in red (a fault) or in the normal colour.
    void ShowResult(const QString& text, bool fault);
    // The fault's message in the result line and the caret at its line and column.
    void ShowFault(const QString& text, const TFormulaError& error);
    // Writes the store, compiles the library again and tells the owner; on a failed write the store goes
    // back to backup and the message is shown.
    bool Commit(const TFormulaStore& backup);
    void Message(const QString& text);

    TFormulaStore& store_;
    TFormulaLibrary& library_;
    TSeriesSource series_;
    TChanged changed_;
    bool editing_ = false;
    std::string original_; // the edited record's name before the edit, empty for a new one
};

} // namespace sorvik
