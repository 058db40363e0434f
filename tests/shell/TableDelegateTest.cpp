// The table windows' cell painter: rows tall enough that no cell's text leaves its row, selected or not.
#include "tables/TableDelegate.h"
#include "tables/TableModel.h"
#include "ui/DrawUtils.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

// A two-pixel-tall image margin is not enough to prove anything, so the cell is drawn 20 pixels
// below the image top with 20 spare pixels under it, and any text ink that spills out of the row
// lands in those margins where the bounds checks can see it.
TEST(TableDelegate, RowsHoldTheirTextWhole) {
    RegisterFontSubstitutes();
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    const TColorArray colors = TColorTheme::Acquire()->Colors();
    TTableDelegate delegate(colors, font);
    using C = TTableModel;
    // Four columns of different cell kinds give one row with a time, a price, a whole number and a
    // direction, so each kind's text placement is checked.
    TTableModel model({{QStringLiteral("时间"), C::ckTime, C::ccDirection, 60},
                       {QStringLiteral("价格"), C::ckPrice, C::ccDirection, 60},
                       {QStringLiteral("成交量"), C::ckWhole, C::ccNumberText, 60},
                       {QStringLiteral("方向"), C::ckDirection, C::ccDirection, 60}});
    // Index 3 is the fourth column, the direction column built just above.
    model.DirectionColumn = 3;
    std::vector<double> cells = {93005, 10.57, 1234, 1};
    // Four values with a row count of 1 make a single row whose cells map to the four columns in
    // order.
    model.SetRows(cells, 1);
    const int top = 20;
    // The cell is exactly one delegate row tall, so the bounds checks below test RowHeight()
    // against the painted text.
    const QRect cell(0, top, 110, delegate.RowHeight());
    for (int column = 0; column < model.columnCount(); ++column)
        for (bool selected : {false, true}) {
            QImage image(110, top + cell.height() + 20, QImage::Format_RGB32);
            // Filling with the theme background first means only pixels the delegate paints can
            // carry the figure colours counted below.
            image.fill(colors[Background]);
            {
                // The painter lives in its own block so it finishes painting before the pixels are
                // scanned.
                QPainter p(&image);
                QStyleOptionViewItem option;
                option.rect = cell;
                // Each column is painted twice, plain and selected, since selection can change how
                // a cell is drawn.
                option.state = selected ? QStyle::State_Selected : QStyle::State_None;
                delegate.paint(&p, option, model.index(0, column));
            }
            // Text ink: pixels of the cell's figure colours, outside the row as well.
            int inkTop = image.height(), inkBottom = -1;
            // Ink is any pixel in either of the two figure colours; the whole image is scanned,
            // including the margins above and below the cell.
            const QRgb figure = colors[FallColor].rgb(), quantity = colors[GridNumberText].rgb();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (const QRgb px = image.pixel(x, y); px == figure || px == quantity) {
                        inkTop = std::min(inkTop, y);
                        inkBottom = std::max(inkBottom, y);
                    }
            // Without this, a cell that painted nothing would pass, since inkTop stays at
            // image.height() and inkBottom at -1, both inside the bounds checks.
            ASSERT_GE(inkBottom, 0) << "column " << column;
            EXPECT_GE(inkTop, cell.top()) << "column " << column;
            // QRect::bottom() is top + height - 1, so with a row height of 24 the last allowed ink
            // row is 20 + 24 - 1 = 43.
            EXPECT_LE(inkBottom, cell.bottom()) << "column " << column << (selected ? " selected" : "");
        }
}

} // namespace
} // namespace sorvik
