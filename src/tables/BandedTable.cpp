/*
 * Builds the band strip and a table view over a TTableModel painted by TTableDelegate, and exposes
 * them as public fields for the owning window. The colours are referenced rather than copied, and
 * ApplyColors pushes them into the view's palette only when they changed. RestoreLayout reads the
 * header state back from file and re-sorts the model. SaveLayout writes that state atomically.
 * CsvText gathers the visible columns in on-screen order, ExportCsv writes them out, and
 * EnableCsvExport adds a context-menu action that runs ExportCsvClick. resizeEvent stacks the
 * strip above the view.
 */
#include "tables/BandedTable.h"

#include "market/CsvText.h"
#include "platform/DamagedFiles.h"
#include "platform/FileUtil.h"
#include "tables/TableDelegate.h"
#include "ui/DrawUtils.h"
#include "ui/SortHeader.h"
#include "ui/TableView.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace sorvik {

namespace {

// A layout file is read only up to 64 KiB; any result other than Ok or Missing counts as
// unreadable.
constexpr std::size_t kMaxLayoutBytes = 64 * 1024;

} // namespace

TBandedTable::TBandedTable(std::vector<TTableModel::TColumn> columns, const TColorArray& colors,
                           QWidget* parent)
    : QWidget(parent), colors_(colors) {
    RegisterFontSubstitutes();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    // The widths are copied before the columns are moved into the model below.
    std::vector<int> widths;
    for (const TTableModel::TColumn& column : columns) widths.push_back(column.Width);
    Model = new TTableModel(std::move(columns), this);
    Delegate = new TTableDelegate(colors_, font, this);
    auto* view = new TTableView(this);
    View = view;
    View->setHorizontalHeader(new TSortHeader(View));
    View->setModel(Model);
    View->setItemDelegate(Delegate);
    View->setFont(font);
    View->setSelectionBehavior(QAbstractItemView::SelectRows);
    View->setSelectionMode(QAbstractItemView::SingleSelection);
    View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolling whole rows makes the vertical scroll bar's value the top row index, which TopRow
    // and SetTopRow rely on.
    View->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    View->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    View->setTabKeyNavigation(false);
    View->setWordWrap(false);
    View->setCornerButtonEnabled(false);
    View->setContextMenuPolicy(Qt::CustomContextMenu);
    View->verticalHeader()->hide();
    View->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    View->verticalHeader()->setMinimumSectionSize(1);
    // Every row takes the delegate's fixed height.
    View->verticalHeader()->setDefaultSectionSize(Delegate->RowHeight());
    QHeaderView* header = View->horizontalHeader();
    header->setHighlightSections(false);
    header->setFont(font);
    // A width of 0 keeps the default section size. With no columns, or a last width of 0, the last
    // column stretches.
    for (std::size_t c = 0; c < widths.size(); ++c)
        if (widths[c] > 0) header->resizeSection(static_cast<int>(c), widths[c]);
    header->setStretchLastSection(widths.empty() || widths.back() == 0);
    // The callbacks are read at call time, so the window may set OnLeftPress and OnRelease after
    // construction.
    view->OnLeftPress = [this] {
        if (OnLeftPress) OnLeftPress();
    };
    view->OnRelease = [this](bool left) {
        if (OnRelease) OnRelease(left);
    };
    setFocusProxy(View);
    Bands = new TBandStrip(View, colors_, this);
    // No menu appears until PopupMenu exists, which EnableCsvExport creates.
    connect(View, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (PopupMenu) PopupMenu->exec(View->viewport()->mapToGlobal(at));
    });
}

void TBandedTable::SetBands(std::vector<TBand> bands) {
    Bands->SetBands(std::move(bands));
}

void TBandedTable::SetBandCaption(int band, const QString& caption) {
    Bands->SetBandCaption(band, caption);
}

void TBandedTable::ApplyColors() {
    // Compares with the last applied copy, so a repeated call with unchanged colours costs one
    // array comparison.
    if (colors_ == applied_) return;
    applied_ = colors_;
    QPalette palette = View->palette();
    palette.setColor(QPalette::Base, colors_[Background]);
    palette.setColor(QPalette::Window, colors_[Background]);
    palette.setColor(QPalette::Text, colors_[LabelText]);
    palette.setColor(QPalette::Mid, colors_[GridLine]);
    palette.setColor(QPalette::Highlight, ReadableHighlight(colors_));
    View->setPalette(palette);
    // Repainted because the delegate reads the same colour array when it paints.
    View->viewport()->update();
}

int TBandedTable::FocusedRow() const {
    // -1 when no cell is current.
    return View->currentIndex().isValid() ? View->currentIndex().row() : -1;
}

void TBandedTable::SetFocusedRow(int row) {
    // Out-of-range rows are ignored. A row that is already current and selected is left alone, so
    // no selection signals fire.
    if (row < 0 || row >= Model->rowCount()) return;
    if (FocusedRow() == row && View->selectionModel()->isRowSelected(row, {})) return;
    // Clears the old selection, selects the whole row and makes it current.
    View->selectionModel()->setCurrentIndex(Model->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TBandedTable::TopRow() const {
    return View->verticalScrollBar()->value();
}

void TBandedTable::SetTopRow(int row) {
    // Lays the view out first so the scroll bar's range covers the current rows before setValue
    // clamps to it; negative rows become 0.
    static_cast<TTableView*>(View)->LayoutNow();
    View->verticalScrollBar()->setValue(std::max(row, 0));
}

void TBandedTable::RestoreLayout(const std::string& file) {
    std::vector<uint8_t> bytes;
    const TReadResult read = ReadFileBytes(file, kMaxLayoutBytes, bytes);
    if (read == TReadResult::Missing) return;
    QHeaderView* header = View->horizontalHeader();
    // With no columns the file is left untouched.
    if (header->count() == 0) return;
    // A layout that cannot be read or restored is kept under another name; the next save writes a fresh one.
    if (read != TReadResult::Ok ||
        !header->restoreState(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())))) {
        // Set aside when the read failed or its size exceeded the limit, or when restoreState
        // rejects the bytes.
        TDamagedFiles::SetAside(file);
        return;
    }
    // The model is re-sorted by the restored indicator only when sorting is enabled.
    if (View->isSortingEnabled()) Model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

void TBandedTable::SaveLayout(const std::string& file) const {
    const QByteArray state = View->horizontalHeader()->saveState();
    WriteFileAtomic(file, std::string(state.constData(), static_cast<std::size_t>(state.size())));
}

std::string TBandedTable::CsvText() const {
    const QHeaderView* header = View->horizontalHeader();
    std::vector<int> columns;
    // Walks visual positions and skips hidden and gap columns. For example, logical columns 0, 1
    // and 2 with 2 dragged to the front and 1 hidden give [2, 0].
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical) || Model->Column(logical).Kind == TTableModel::ckGap) continue;
        columns.push_back(logical);
    }
    std::string text;
    std::vector<std::string> fields;
    for (int column : columns) fields.push_back(Model->Column(column).Caption.toStdString());
    // The caption row comes first, then one row per model row using CellText.
    AppendCsvRow(text, fields);
    for (int row = 0; row < Model->rowCount(); ++row) {
        fields.clear();
        for (int column : columns) fields.push_back(Model->CellText(row, column).toStdString());
        AppendCsvRow(text, fields);
    }
    return text;
}

bool TBandedTable::ExportCsv(const std::string& path) const {
    return WriteFileAtomic(path, "\xEF\xBB\xBF" + CsvText());
}

void TBandedTable::EnableCsvExport() {
    if (!PopupMenu) PopupMenu = new QMenu(this);
    // Each call adds one more action to the menu.
    mnuExportCsv = PopupMenu->addAction(QStringLiteral("导出CSV…"));
    connect(mnuExportCsv, &QAction::triggered, this, [this] { ExportCsvClick(); });
}

void TBandedTable::ExportCsvClick() {
    // The default name offered is CsvName.
    const QString path = OnChooseCsvFile
                             ? OnChooseCsvFile(CsvName)
                             : QFileDialog::getSaveFileName(this, QStringLiteral("导出CSV"), CsvName,
                                                            QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty()) return;
    // Success is silent; only a failed write reports.
    if (ExportCsv(path.toStdString())) return;
    const QString text = QStringLiteral("无法写入文件：%1").arg(path);
    if (OnMessage)
        OnMessage(text);
    else
        QMessageBox::warning(this, QStringLiteral("导出CSV"), text);
}

void TBandedTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The strip keeps its fixed height, and the view takes the rest, never less than 0.
    Bands->setGeometry(0, 0, width(), kBandHeight);
    View->setGeometry(0, kBandHeight, width(), std::max(height() - kBandHeight, 0));
}

} // namespace sorvik
