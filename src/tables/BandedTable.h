#pragma once
// A table of the deal, index minute and day-line windows: a strip of band captions above a table view of a
// TTableModel painted by TTableDelegate. Whole-row single selection, sizable columns, the column layout in
// a settings file (QHeaderView state), keys handed on to the window (navigation keys after they moved the
// selection), mouse presses and releases reported so the window can hold its refresh, and an export of the
// rows as shown to a CSV file from the context menu.
#include "tables/TableModel.h"
#include "ui/BandStrip.h"
#include "ui/ColorTheme.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QTableView;

namespace sorvik {

class TTableDelegate;

class TBandedTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBandHeight = TBandStrip::kHeight;

    using TBand = TBandStrip::TBand;

    // colors must outlive the table (the window's own colour copy).
    TBandedTable(std::vector<TTableModel::TColumn> columns, const TColorArray& colors, QWidget* parent);

    void SetBands(std::vector<TBand> bands);
    void SetBandCaption(int band, const QString& caption);
    QString BandCaption(int band) const { return Bands->BandCaption(band); }
    // The list's colours from the window's colour copy; cheap when they did not change.
    void ApplyColors();

    int FocusedRow() const;
    void SetFocusedRow(int row);
    int TopRow() const;
    void SetTopRow(int row);

    // The header's state from file, and the model sorted as it says; a missing or foreign file keeps
    // the layout built in.
    void RestoreLayout(const std::string& file);
    void SaveLayout(const std::string& file) const;

    // The header row and the rows as shown, columns in their on-screen order, gap columns left out.
    std::string CsvText() const;
    // Writes CsvText as UTF-8 (with a byte-order mark, so spreadsheet programs read the Chinese text).
    bool ExportCsv(const std::string& path) const;
    // Offers "导出CSV…" in the context menu.
    void EnableCsvExport();
    // The file name the export proposes.
    QString CsvName;
    // Asks for the file of an export; unset: a save dialog. An empty answer cancels.
    std::function<QString(const QString& defaultName)> OnChooseCsvFile;
    // Failure messages; unset: a warning box.
    std::function<void(const QString& text)> OnMessage;
    // The export of the context menu: asks for a file and writes it.
    void ExportCsvClick();

    std::function<void()> OnLeftPress;
    // A mouse button was released; left: it was the left one.
    std::function<void(bool left)> OnRelease;

    TTableModel* Model;
    TTableDelegate* Delegate;
    QTableView* View;
    TBandStrip* Bands;
    QMenu* PopupMenu = nullptr;
    QAction* mnuExportCsv = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const TColorArray& colors_;
    TColorArray applied_{};
};

} // namespace sorvik
