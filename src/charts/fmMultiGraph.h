#pragma once
// The multi-chart window: a page of 4, 9 or 16 small intraday charts of the securities in the data
// center's navigation list, filled column by column. It draws the cells itself with the drawing helpers.
#include "market/BaseDataStruct.h"
#include "ui/fmBaseMDI.h"

#include <QLine>
#include <QPoint>

#include <array>
#include <cstdint>
#include <vector>

namespace sorvik {

class TfrmMultiGraph : public TfrmBaseMDI {
    Q_OBJECT
public:
    static constexpr int kRefreshInterval = 30000;

    explicit TfrmMultiGraph(QWidget* parent = nullptr, TDataCenter* dataCenter = nullptr);

    void ArrangeCells();
    void NextPage();
    void PrevPage();
    void MoreCharts();
    void FewerCharts();
    void ShowPageOf(int32_t code);
    void RefreshData() override;
    // The position in Codes of the cell under (x, y), clamped into the list; -1 without codes.
    int32_t CodeIndexAt(int x, int y) const;

    std::vector<int32_t> Codes;
    int32_t PerPage = 4;
    int32_t Page = 0;
    int32_t Dim = 2;
    int32_t CodeCount = 0;
    int32_t Divisions = 3;
    int32_t CellWidth = 0;
    int32_t CellHeight = 0;
    int32_t MouseX = 0;
    int32_t MouseY = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void LoadCodes();
    void PaintCell(QPainter& p, int32_t index, int col, int row);

    // Kept between paints so a frame allocates nothing.
    TStockData stock_;
    std::array<float, kMinutesPerDay> prices_{};
    std::array<float, kMinutesPerDay> averages_{};
    std::array<float, kMinutesPerDay> volumes_{};
    std::vector<QPoint> points_;
    std::vector<QLine> lines_;
};

} // namespace sorvik
