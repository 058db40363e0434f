#pragma once
// The intraday chart of one stock or index: price (and average) curves against the previous close on a
// symmetric scale, index strength bars, minute volumes, time axis, title with limit prices, a dotted
// cursor and a draggable box with the values of the minute under it.
#include "chartmath/MinuteGeometry.h"
#include "charts/BaseGraph.h"
#include "ui/PixelCanvas.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <vector>

namespace sorvik {

struct TMinuteFlyData {
    QString TimeText;
    float Price = 0;
    float AvgPrice = 0;
    float RefPrice = 0;
    float High = 0;
    float Low = 0;
    float Volume = 0;
    float Amount = 0;
    float Change = 0;
    bool ThreeDecimals = false;
};

class TMinuteGraph : public TBaseGraph {
public:
    static constexpr int kBoxWidth = 60;
    static constexpr int kBoxHeight = 120;

    TMinuteGraph(QPainter* canvas, int32_t code);

    void LoadData() override;
    void Paint() override;
    bool MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                   int y) override;
    void MouseMove(QObject* sender, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;

    void CursorLeft();
    void CursorRight();
    void CursorToLast();
    void CursorToFirst();
    bool BoxHit(int x, int y) const;

    // Geometry of the plot, exposed for the holder and for tests.
    TMinuteGeometry Geometry() const;
    int PlotWidth() const { return Geometry().PlotWidth(); }
    int PlotHeight() const { return Geometry().PlotHeight(); }
    int MinuteX(int minute) const;
    int PriceY(float price) const;
    // Limit-up and limit-down ratio by the name's prefix; 0 when the security has no limits.
    static double LimitRatio(const QString& name);

    float TopPrice = 0;
    int32_t Divisions = 3;
    std::array<float, kMinutesPerDay> Volumes{};
    float MaxVolume = 0;
    QString Title;
    int32_t CursorX = 0;
    int32_t Elapsed = -1;
    int32_t CursorIndex = 0;
    bool CursorOn = false;
    TMinuteFlyData FlyData;
    int32_t BoxX = 2000;
    int32_t BoxY = 2000;
    bool Dragging = false;

private:
    bool IsIndex() const { return IsIndexCode(Code); }
    const TMinutePoint* Minutes() const { return IsIndex() ? IndexRec.Minutes : StockRec.Minutes; }
    float PrevClose() const { return IsIndex() ? IndexRec.Now.PrevClose : StockRec.Now.PrevClose; }
    float LastPrice() const { return IsIndex() ? IndexRec.Now.Last : StockRec.Now.Last; }
    float OpenPrice() const { return IsIndex() ? IndexRec.Now.Open : StockRec.Now.Open; }
    float HighPrice() const { return IsIndex() ? IndexRec.Now.High : StockRec.Now.High; }
    float LowPrice() const { return IsIndex() ? IndexRec.Now.Low : StockRec.Now.Low; }
    bool HasRange() const;
    void ComputeScale(bool index);
    void UpdateCursorX();

    void PaintFrame();
    void PaintTitle();
    void PaintGrid();
    void PaintTimeAxis();
    void PaintPriceLabels();
    void PaintVolumeLabels();
    void PaintCurve(bool average);
    void PaintStrengthBars();
    void PaintVolumeBars();
    void PaintCursor();
    void FillFlyData();
    void PaintInfoBox();

    // Writes the frame's bar fills straight into the image; set while Paint runs.
    TPixelCanvas* pixels_ = nullptr;
    // Buffers kept between paints so a frame allocates nothing.
    std::vector<QPoint> points_;
    std::vector<QRect> barRects_;
    std::vector<QRect> riseRects_;
    std::vector<QRect> fallRects_;
    std::array<float, kMinutesPerDay> bars_{};
};

} // namespace sorvik
