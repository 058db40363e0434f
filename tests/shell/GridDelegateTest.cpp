// The quote table's cell painter against the shared drawing helpers: a number drawn from the digit
// glyph table must come out exactly as DrawNumberSong / TextOutRight draw it, in the cell's colour.
#include "shell/GridDelegate.h"
#include "market/DataConvert.h"
#include "platform/GbkText.h"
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
    const QRect cell(0, 0, 110, delegate.RowHeight());
    const QSize canvas(110, 60); // room below the cell: nothing may be drawn there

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
            if (c.selected) {
                p.fillRect(cell, ReadableHighlight(colors));
                p.fillRect(0, 0, cell.width(), 1, colors[GridHighlight]);
                p.fillRect(0, cell.height() - 1, cell.width(), 1, colors[GridHighlight]);
            }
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

// Every kind of cell keeps its text inside the row: nothing above its top or below its bottom.
TEST(GridDelegate, RowsHoldTheirTextWhole) {
    RegisterFontSubstitutes();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    const TColorArray colors = TColorTheme::Acquire()->Colors();
    TGridDelegate delegate(colors, font);
    ASSERT_GE(delegate.RowHeight(), QFontMetrics(font).height());
    TGridModel model;
    TGridRows grid = OneStock(10.0f, 10.57f, 123456789.0f, false);
    SetField(grid[0].Name, sizeof grid[0].Name, Utf8ToGbk("浦发银行"));
    model.SetRows(grid, false);
    const int top = 20;
    const QRect cell(0, top, 110, delegate.RowHeight());
    for (int column : {0, 1, 2, 4, 6, 11}) {
        QImage image(110, top + cell.height() + 20, QImage::Format_RGB32);
        image.fill(colors[Background]);
        {
            QPainter p(&image);
            QStyleOptionViewItem option;
            option.rect = cell;
            delegate.paint(&p, option, model.index(0, column));
        }
        int inkTop = image.height(), inkBottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != colors[Background].rgb()) {
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                }
        ASSERT_GE(inkBottom, 0) << "column " << column;
        EXPECT_GE(inkTop, cell.top()) << "column " << column;
        EXPECT_LE(inkBottom, cell.bottom()) << "column " << column;
    }
}

// On the selection of every theme the red and green figures and the plain ones stay readable (3:1), and
// the selection still differs from the background where the theme's highlight does.
TEST(GridDelegate, SelectionKeepsTheFiguresReadable) {
    for (int theme = 0; theme < 4; ++theme) {
        TColorTheme::Acquire()->SetTheme(static_cast<uint8_t>(theme));
        const TColorArray colors = TColorTheme::Acquire()->Colors();
        const QColor fill = ReadableHighlight(colors);
        for (TColorSlot slot : {RiseColor, FallColor, FlatColor, GridText, GridNumberText})
            EXPECT_GE(ContrastRatio(fill, colors[slot]), 3.0) << "theme " << theme << " slot " << slot;
        if (colors[GridHighlight] != colors[Background]) {
            EXPECT_NE(fill, colors[Background]) << theme;
        }
    }
    TColorTheme::Acquire()->SetTheme(0);
    // The classic highlight itself fails: red on 316AC5 is barely above 1:1.
    const TColorArray classic = TColorTheme::Acquire()->Colors();
    EXPECT_LT(ContrastRatio(classic[GridHighlight], classic[RiseColor]), 3.0);
}

} // namespace
} // namespace sorvik
