#pragma once
// The 192-pixel quote column at the right of a chart window: name and code, sixteen label-value rows for a
// stock or an index, and one of three pages under tabs — the latest deals (or minutes of an index), a small
// intraday chart of the security, or of its market index.
#include "charts/BaseGraph.h"

#include <QLine>
#include <QPoint>
#include <QString>

#include <array>
#include <vector>

namespace sorvik {

struct TTabInfoItem {
    QString Caption;
    int32_t Offset;
};

class TPricePanelGraph : public TBaseGraph {
public:
    static constexpr int kWidth = 192;
    static constexpr int kPageCount = 3;

    TPricePanelGraph(QPainter* canvas, int32_t code);

    void LoadData() override;
    void Paint() override;
    // The panel has no mouse handling of its own: the holder uses the hit tests below.
    bool MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) override { return false; }
    void MouseMove(QObject*, Qt::KeyboardModifiers, int, int) override {}
    void MouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) override {}

    bool TabHit(int x, int y, int& tab) const;
    bool DblClickHit(int x, int y, int& page) const;
    void NextPage();
    void PrevPage();
    bool WantsDeals() const;
    static const std::array<TTabInfoItem, 4>& Tabs();

    uint8_t Page = 0;
    int32_t Divisions = 3;
    float ScaleTop = 0;
    float ScaleBottom = 0;
    std::array<float, kMinutesPerDay> ChartPrices{};
    std::array<float, kMinutesPerDay> ChartAverages{};
    std::array<float, kMinutesPerDay> ChartVolumes{};
    float ChartVolumeMax = 0;
    float ChartPrevClose = 0;
    float ChartHigh = 0;
    float ChartLow = 0;
    float ChartOpen = 0;
    float ChartLast = 0;
    int32_t ChartLeft = 0;
    int32_t ChartTop = 0;
    int32_t ChartCount = -1;

private:
    void PaintFrame();
    void PaintNameLine();
    void PaintIndexRows();
    void PaintStockRows();
    void PaintTabs();
    void PaintDeals();
    void PaintIndexMinutes();
    void PaintSmallChart();

    void Price(int x, int row, double value, double reference, bool three);
    void Percent(int x, int row, double value);
    void Whole(int x, int row, double value, const QColor& color);
    void WholeText(int x, int row, const QString& text, const QColor& color);

    std::vector<QPoint> points_;
    std::vector<QLine> lines_;
};

} // namespace sorvik
