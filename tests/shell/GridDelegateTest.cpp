// The quote table's cell painter against the shared drawing helpers: a number drawn from the digit
// glyph table must come out exactly as DrawNumberSong / TextOutRight draw it, in the cell's colour.
#include "shell/GridDelegate.h"
#include "market/DataConvert.h"
#include "shell/GridModel.h"
#include "ui/DrawUtils.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

TGridRows OneStock(float prevClose, float last, float volume, bool threeDecimals) {
    TStockData s;
    s.Code = threeDecimals ? 900901 : 600000;
    s.ThreeDecimals = threeDecimals;
    s.Now.PrevClose = prevClose;
    s.Now.Last = s.Now.Open = s.Now.High = s.Now.Low = s.Now.Bid1Price = s.Now.Ask1Price = last;
    s.Now.Volume = volume;
    TGridRows grid(1);
    TDataConvert::StockGridRow(s, s.Now, grid[0]);
    return grid;
}

// Pixels that differ, with the first one's place for the failure message.
int DifferingPixels(const QImage& a, const QImage& b, QPoint& first) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && n++ == 0) first = QPoint(x, y);
    return n;
}

TEST(GridDelegate, NumbersMatchTheSharedDrawingHelpers) {
    RegisterFontSubstitutes();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    const TColorArray colors = TColorTheme::Acquire()->Colors();
    TGridDelegate delegate(colors, font);
    ASSERT_TRUE(delegate.DrawsGlyphRuns()); // else the text path would be compared with itself
    TGridModel model;
    const QRect cell(0, 0, 110, 19);
    const QSize canvas(110, 40); // room below the cell: nothing may be drawn there

    struct Case {
        float prevClose, last, volume;
        bool three;
        int column;
        bool selected;
        double value; // what the helper is asked to draw
        TColorSlot color;
        bool whole;
    };
    const Case cases[] = {
        {10.0f, 10.57f, 0, false, 4, false, 10.57, RiseColor, false}, // 现价 up
        {10.0f, 9.01f, 0, false, 4, true, 9.01, FallColor, false},    // 现价 down, selected row
        {10.0f, 9.01f, 0, false, 6, false, -9.9, FallColor, false},   // 涨跌幅 negative
        {10.0f, 9.995f, 0, false, 5, false, -0.01, FallColor, false}, // -0.005 rounds to "-0 01"
        {10.0f, 10.0f, 0, false, 2, false, 10.0, GridText, false},    // 前收
        {0.5f, 0.512f, 0, true, 4, false, 0.512, RiseColor, false},   // B share, three decimals
        {10.0f, 10.0f, 123456789.0f, false, 11, false, 1234568, GridNumberText, true}, // 成交量 in lots
    };
    for (const Case& c : cases) {
        TGridRows grid = OneStock(c.prevClose, c.last, c.volume, c.three);
        model.SetRows(grid, false);
        delegate.ThreeDecimals = c.three;
        QStyleOptionViewItem option;
        option.rect = cell;
        option.state = c.selected ? QStyle::State_Selected : QStyle::State_None;
        QImage painted(canvas, QImage::Format_RGB32), expected(canvas, QImage::Format_RGB32);
        painted.fill(colors[Background]); // as the view fills its viewport
        {
            QPainter p(&painted);
            delegate.paint(&p, option, model.index(0, c.column));
        }
        {
            QPainter p(&expected);
            p.fillRect(QRect(QPoint(0, 0), canvas), colors[Background]);
            p.fillRect(cell, colors[c.selected ? GridHighlight : Background]);
            if (c.whole) {
                p.setFont(font);
                p.setPen(colors[c.color]);
                TextOutRight(p, cell.width() - 2, 2, QString::number(static_cast<long long>(c.value)));
            } else {
                DrawNumberSong(p, cell.width() - 2, 1, c.value, colors[c.color], c.three, false);
            }
        }
        QPoint first;
        EXPECT_EQ(DifferingPixels(painted, expected, first), 0)
            << "column " << c.column << " value " << c.value << " first at " << first.x() << "," << first.y();
    }
}

} // namespace
} // namespace sorvik
