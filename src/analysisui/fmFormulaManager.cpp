/*
 * Builds the formula manager dialog and runs it as two sides: the store's records in a table, and
 * an editor for one record, with SetEditing enabling only one side at a time. 新建 and 修改 open the
 * editor, and 修改 keeps the old name in original_. 测试 compiles the edited text and runs it over the
 * bars from the series source. 保存 has the library check the record before it is put into the store
 * or replaces a record there. Every change to the store ends in Commit, which writes the file,
 * puts the store back from a copy if the write fails, loads the library again and refills the
 * table.
 */
#include "analysisui/fmFormulaManager.h"

#include "formula/Formula.h"
#include "formula/FormulaLibrary.h"
#include "ui/WindowKinds.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace sorvik {
namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Index in UTF-16 units of the column-th character (1-based, counted in characters) of text.
int OffsetOfColumn(const QString& text, int column) {
    int offset = 0;
    // A character outside the basic plane takes two UTF-16 units, so a high surrogate with a unit
    // after it counts as one step of two. Example: for "a𝄞b" and column 3, 'a' moves the offset to
    // 1 and the surrogate pair moves it to 3, which is the index of 'b'. Column 1 or below gives
    // 0, and a column past the end stops at the text's size.
    for (int k = 1; k < column && offset < text.size(); ++k)
        offset += text.at(offset).isHighSurrogate() && offset + 1 < text.size() ? 2 : 1;
    return offset;
}

} // namespace

TfrmFormulaManager::TfrmFormulaManager(QWidget* owner, TFormulaStore& store, TFormulaLibrary& library,
                                       TSeriesSource series, TChanged changed)
    : QDialog(owner, kToolWindowFlags), store_(store), library_(library), series_(std::move(series)),
      changed_(std::move(changed)) {
    setWindowTitle(QStringLiteral("公式管理"));
    resize(720, 440);

    listFormulas = new QTableWidget(0, 2, this);
    listFormulas->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("说明")});
    listFormulas->setSelectionBehavior(QAbstractItemView::SelectRows);
    listFormulas->setSelectionMode(QAbstractItemView::SingleSelection);
    listFormulas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listFormulas->verticalHeader()->hide();
    listFormulas->horizontalHeader()->setStretchLastSection(true);
    btnNew = new QPushButton(QStringLiteral("新建"), this);
    btnEdit = new QPushButton(QStringLiteral("修改"), this);
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);

    edtName = new QLineEdit(this);
    // Typed or pasted names are cut at 16 UTF-16 units.
    edtName->setMaxLength(16);
    edtTitle = new QLineEdit(this);
    edtText = new QPlainTextEdit(this);
    edtText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edtText->setLineWrapMode(QPlainTextEdit::NoWrap);
    lblResult = new QLabel(this);
    lblResult->setWordWrap(true);
    btnTest = new QPushButton(QStringLiteral("测试"), this);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    // No button is the default and none is auto-default, so Enter in the name or title box presses
    // none of them.
    for (QPushButton* button : {btnNew, btnEdit, btnDelete, btnClose, btnTest, btnSave, btnCancel})
        button->setAutoDefault(false);

    auto* listButtons = new QHBoxLayout;
    for (QPushButton* button : {btnNew, btnEdit, btnDelete}) listButtons->addWidget(button);
    listButtons->addStretch();
    listButtons->addWidget(btnClose);
    auto* left = new QVBoxLayout;
    left->addWidget(listFormulas);
    left->addLayout(listButtons);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("名称"), this), 0, 0);
    fields->addWidget(edtName, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("说明"), this), 1, 0);
    fields->addWidget(edtTitle, 1, 1);
    auto* editButtons = new QHBoxLayout;
    editButtons->addWidget(btnTest);
    editButtons->addStretch();
    editButtons->addWidget(btnSave);
    editButtons->addWidget(btnCancel);
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addWidget(edtText, 1);
    right->addWidget(lblResult);
    right->addLayout(editButtons);

    auto* main = new QHBoxLayout(this);
    // The list side gets two fifths of the width and the editor side three fifths.
    main->addLayout(left, 2);
    main->addLayout(right, 3);

    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnTest, &QPushButton::clicked, this, [this] { btnTestClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // A double click selects the row first, so 修改 acts on the row clicked.
    connect(listFormulas, &QTableWidget::cellDoubleClicked, this, [this] { btnEditClick(); });

    // The dialog opens in list mode with the editor empty and original_ cleared.
    FillList();
    SetEditing(false);
}

// Row i always shows records[i], in the store's order; btnEditClick and btnDeleteClick rely on
// this to find a record from the current row. setRowCount drops rows left over from a longer list.
// After each commit the selection goes back to the first row.
void TfrmFormulaManager::FillList() {
    const std::vector<TFormulaRecord>& records = store_.Records();
    listFormulas->setRowCount(static_cast<int>(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int row = static_cast<int>(i);
        listFormulas->setItem(row, 0, new QTableWidgetItem(Q(records[i].Name)));
        listFormulas->setItem(row, 1, new QTableWidgetItem(Q(records[i].Title)));
    }
    if (!records.empty()) listFormulas->selectRow(0);
}

void TfrmFormulaManager::SetEditing(bool on) {
    editing_ = on;
    for (QWidget* w :
         std::initializer_list<QWidget*>{edtName, edtTitle, edtText, btnTest, btnSave, btnCancel})
        w->setEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{listFormulas, btnNew, btnEdit, btnDelete})
        w->setEnabled(!on);
    // Leaving the editor also clears original_, so the next 保存 after 新建 is taken as a new record.
    if (!on) {
        edtName->clear();
        edtTitle->clear();
        edtText->clear();
        original_.clear();
    }
}

void TfrmFormulaManager::btnNewClick() {
    // 新建 is enabled only outside the editor, where original_ is always empty, so this save becomes
    // a Put.
    SetEditing(true);
    ShowResult({}, false);
    edtName->setFocus();
}

void TfrmFormulaManager::btnEditClick() {
    const int row = listFormulas->currentRow();
    const std::vector<TFormulaRecord>& records = store_.Records();
    // A row of -1 (nothing selected) or a row past the records does nothing.
    if (row < 0 || static_cast<std::size_t>(row) >= records.size()) return;
    const TFormulaRecord record = records[static_cast<std::size_t>(row)];
    SetEditing(true);
    original_ = record.Name;
    edtName->setText(Q(record.Name));
    edtTitle->setText(Q(record.Title));
    edtText->setPlainText(Q(record.Text));
    ShowResult({}, false);
    edtText->setFocus();
}

void TfrmFormulaManager::btnDeleteClick() {
    const int row = listFormulas->currentRow();
    const std::vector<TFormulaRecord>& records = store_.Records();
    if (row < 0 || static_cast<std::size_t>(row) >= records.size()) return;
    // The name is copied before the store changes under Remove.
    const std::string name = records[static_cast<std::size_t>(row)].Name;
    const QString question = QStringLiteral("确认删除公式“%1”吗？").arg(Q(name));
    // The question goes to OnConfirm when it is set; otherwise a modal box asks it and only Yes
    // counts.
    const bool yes = OnConfirm
                         ? OnConfirm(question)
                         : QMessageBox::question(this, QStringLiteral("确认"), question) == QMessageBox::Yes;
    if (!yes) return;
    // The copy is taken before Remove so that Commit can put it back if the write fails.
    const TFormulaStore backup = store_;
    store_.Remove(name);
    Commit(backup);
}

// The name and title are trimmed and the text is kept as typed.
TFormulaRecord TfrmFormulaManager::Edited() const {
    return {edtName->text().trimmed().toStdString(), edtTitle->text().trimmed().toStdString(),
            edtText->toPlainText().toStdString()};
}

void TfrmFormulaManager::btnTestClick() {
    TFormula formula;
    TFormulaError error;
    if (!TFormula::Compile(Edited().Text, formula, error)) {
        ShowFault(QStringLiteral("第%1行第%2列：%3").arg(error.Line).arg(error.Column).arg(Q(error.Message)),
                  error);
        return;
    }
    THistoryData series;
    // Compiling still counts as passed when there is no source, when the source gives nothing, or
    // when it gives zero bars; the message says the formula was not run.
    if (!series_ || !series_(series) || series.Count() == 0) {
        ShowResult(QStringLiteral("编译通过；没有当前股票的K线数据，未能运行。"), false);
        return;
    }
    // Every array at the number of dates, whatever the source handed over.
    series.Resize(series.Count());
    const TFormulaBars bars{series.Count(),      series.Open.data(),   series.High.data(),  series.Low.data(),
                            series.Close.data(), series.Volume.data(), series.Amount.data()};
    std::vector<TFormulaLine> lines;
    TFormulaWork work;
    formula.Run(bars, nullptr, lines, work);
    // The newest bar's value of each line, as a check of what the formula gives.
    QString values;
    // Count() is at least 1 here, so last is a valid index.
    const std::size_t last = series.Count() - 1;
    for (std::size_t k = 0; k < lines.size() && k < formula.Outputs().size(); ++k) {
        // A line is skipped if its values stop before the newest bar or if it starts after it.
        // Example: with 10 bars, a line whose Begin is 20 shows nothing.
        if (lines[k].Values.size() <= last || last < lines[k].Begin) continue;
        // Outputs and lines are paired by index, and k stays inside both. Each value is shown with
        // two decimals, as in " MA5=12.35".
        values +=
            QStringLiteral(" %1=%2").arg(Q(formula.Outputs()[k].Name)).arg(lines[k].Values[last], 0, 'f', 2);
    }
    ShowResult(values.isEmpty() ? QStringLiteral("测试通过")
                                : QStringLiteral("测试通过，最新：") + values.trimmed(),
               false);
}

void TfrmFormulaManager::btnSaveClick() {
    const TFormulaRecord record = Edited();
    TFormula formula;
    TFormulaProblem problem;
    if (!library_.Check(record, formula, problem)) {
        // A problem with a line number is in the text, so the caret goes to it. Any other problem
        // is shown in red and focus goes back to the name.
        if (problem.Error.Line > 0) {
            ShowFault(Q(problem.Message), problem.Error);
        } else {
            ShowResult(Q(problem.Message), true);
            edtName->setFocus();
        }
        return;
    }
    // The name clash check runs only for a new record or a renamed one. Example: saving "KDJ2"
    // under its own name passes, but renaming it to an existing "MACD" is refused.
    if (record.Name != original_ && store_.Find(record.Name)) {
        ShowResult(QStringLiteral("公式“%1”已经存在，请换一个名字。").arg(Q(record.Name)), true);
        edtName->setFocus();
        return;
    }
    const TFormulaStore backup = store_;
    // An empty original_ marks a new record. An edited record replaces the record under its old
    // name, so a rename does not leave the old one behind.
    if (original_.empty())
        store_.Put(record);
    else
        store_.Replace(original_, record);
    // If the write fails the editor stays open with what was typed.
    if (Commit(backup)) SetEditing(false);
}

void TfrmFormulaManager::btnCancelClick() {
    SetEditing(false);
    ShowResult({}, false);
}

// The file is written first. On failure the store is set back to backup, so memory matches what
// was stored before the change, and nothing else runs.
bool TfrmFormulaManager::Commit(const TFormulaStore& backup) {
    std::string error;
    if (!store_.Save(error)) {
        store_ = backup;
        Message(Q(error));
        return false;
    }
    std::vector<TFormulaProblem> problems;
    // The problems found while compiling the library again are collected and not shown here.
    library_.Load(store_.Records(), problems);
    FillList();
    if (changed_) changed_();
    return true;
}

void TfrmFormulaManager::ShowResult(const QString& text, bool fault) {
    // An empty style sheet puts the label back to its normal colour.
    lblResult->setStyleSheet(fault ? QStringLiteral("color: red;") : QString());
    lblResult->setText(text);
}

void TfrmFormulaManager::ShowFault(const QString& text, const TFormulaError& error) {
    ShowResult(text, true);
    // Error lines are 1-based; a line of 0 or below goes to the first line of the text.
    const QTextBlock block = edtText->document()->findBlockByNumber(std::max(error.Line, 1) - 1);
    // For a line past the end of the text, only the message is shown and the caret stays where it
    // was.
    if (!block.isValid()) return;
    QTextCursor cursor(block);
    // The 1-based character column is turned into a UTF-16 index inside the block.
    cursor.setPosition(block.position() + OffsetOfColumn(block.text(), error.Column));
    edtText->setTextCursor(cursor);
    edtText->setFocus();
}

void TfrmFormulaManager::Message(const QString& text) {
    // The text goes to OnMessage when it is set; otherwise a modal warning box shows it.
    if (OnMessage)
        OnMessage(text);
    else
        QMessageBox::warning(this, windowTitle(), text);
}

} // namespace sorvik
