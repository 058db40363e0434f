#pragma once
// The ex-rights records of a stock: a small modal dialog opened by a double-click on an ex-rights marker
// of the K-line chart, one row per event with the marker's event selected. Any key closes it.
#include "market/Quan.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <cstdint>

namespace sorvik {

class TfrmQuanInfo : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 395;
    static constexpr int kHeight = 209;

    explicit TfrmQuanInfo(QWidget* owner = nullptr);

    void SetQuans(const TQuanData& quans) { Quans = quans; }
    // "##0.00" for a value other than 0, "-" for 0; right-aligned to 8 characters, the leading characters
    // of a wider text dropped.
    static QString CellText(float value);
    // Fills the label and the grid from the fields; FormShow calls it.
    void FillGrid();

    int32_t StockCode = 0;
    char StockName[9] = {};
    TQuanData Quans;
    int32_t SelectedEvent = 0;

    QLabel* lblCodeName;
    QTableWidget* gridQuanInfo;
    QLabel* lblComments;
    QPushButton* btnOK;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace sorvik
