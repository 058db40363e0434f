#pragma once
// The common frame of the three graphs of a chart window: where the data comes from, the rectangle,
// the colours, the mouse input and the paint call. The holder owns the graph and drives it.
#include "datacenter/MarketSource.h"
#include "market/BaseDataStruct.h"
#include "ui/ColorTheme.h"

#include <QPainter>
#include <QRect>

#include <cstdint>
#include <string>

class QObject;

namespace sorvik {

class TBaseGraph {
public:
    TBaseGraph(QPainter* canvas, int32_t code);
    virtual ~TBaseGraph() = default;
    TBaseGraph(const TBaseGraph&) = delete;
    TBaseGraph& operator=(const TBaseGraph&) = delete;

    // Refreshes the record copy from the data center for Code and recomputes the scales.
    virtual void LoadData() = 0;
    virtual void SetTechName(const std::string& name) { TechName = name; }
    // Draws the whole graph inside its rectangle; begins with LoadData.
    virtual void Paint() = 0;
    virtual bool MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                           int y) = 0;
    virtual void MouseMove(QObject* sender, Qt::KeyboardModifiers shift, int x, int y) = 0;
    virtual void MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                         int y) = 0;

    void SetBounds(const QRect& rect);
    // Strictly inside on all four sides.
    bool ContainsPoint(int x, int y) const { return Left < x && x < Right && Top < y && y < Bottom; }
    void SetCode(int32_t code);
    bool ThreeDecimals() const;
    int32_t StockCode() const { return StockRec.Code; }

    // The painter of the current paint; the holder sets it before calling Paint.
    QPainter* Canvas = nullptr;
    TMarketSource* DataCenter = nullptr;
    TStockData StockRec;
    TIndexData IndexRec;
    QRect Bounds;
    int32_t Right = 0, Top = 0, Left = 0;
    int32_t Code = 0;
    int32_t PreviousCode = 0;
    std::string TechName;
    int32_t Bottom = 0;
    bool NeedsRepaint = false;
    TColorArray Colors;
};

} // namespace sorvik
