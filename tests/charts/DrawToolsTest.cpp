// The drawing tools on a painted K-line chart: figures made with the mouse, drawn exclusive-or onto the
// chart's picture, selected, moved, reshaped and deleted without repainting, kept per security and on
// their days when the series changes, and the text tool's editor.
#include "HistoryFixture.h"
#include "charts/DrawTextObj.h"
#include "charts/FigureDrawObject.h"
#include "charts/TextToolEditor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace sorvik {
namespace {

using namespace charttest;

class DrawToolsTest : public HistoryGraphTest {
protected:
    void SetUp() override {
        source_.stocks[600000] = Stock(Wave(120));
        graph_ = MakeGraph();
        graph_->SetMAGroup(0);
        graph_->DrawCenter.Surface = &image_;
        Paint(*graph_);
        const TKLineDrawInfoObj& info = graph_->DrawInfo;
        ASSERT_TRUE(info.PriceScaleValid());
        mid_ = QPoint((info.PlotLeft + info.PlotRight) / 2, (info.PlotTop + info.PlotBottom) / 2);
    }

    TDrawCenter& Center() { return graph_->DrawCenter; }
    void Move(QPoint p) { graph_->MouseMove(nullptr, Qt::NoModifier, p.x(), p.y()); }
    void Down(QPoint p) { graph_->MouseDown(nullptr, Qt::LeftButton, Qt::NoModifier, p.x(), p.y()); }
    void Up(QPoint p) { graph_->MouseUp(nullptr, Qt::LeftButton, Qt::NoModifier, p.x(), p.y()); }
    // Chooses a tool and drags the mouse from a to b through a few steps.
    void Stroke(int tool, QPoint a, QPoint b) {
        Center().SetTool(tool);
        Move(a);
        Down(a);
        for (int k = 1; k <= 4; ++k) Move(a + (b - a) * k / 4);
        Up(b);
    }
    // The picture built step by step must equal the chart painted afresh with the same figures.
    void ExpectSameAsRepaint(const char* what) {
        const QImage shown = image_.copy();
        Paint(*graph_);
        EXPECT_TRUE(shown == image_) << what;
    }
    void DrawAgain(TBaseDrawObject& object, int i) {
        QPainter painter(&image_);
        object.Canvas = &painter;
        object.DrawItem(i);
        object.Canvas = nullptr;
    }

    std::unique_ptr<THistoryGraph> graph_;
    QPoint mid_;
};

TEST_F(DrawToolsTest, EachToolDrawsByDragAndAClickLeavesNothing) {
    const QImage chart = image_.copy();
    for (int tool = TDrawCenter::kLine; tool <= TDrawCenter::kGann; ++tool) {
        SCOPED_TRACE(tool);
        TBaseDrawObject& object = Center().Object(tool);
        Stroke(tool, mid_, mid_);
        EXPECT_EQ(object.ItemCount(), 0) << "a click without movement";
        EXPECT_TRUE(image_ == chart) << "the click's start was taken off the picture";
        EXPECT_EQ(Center().Tool, TDrawCenter::kSelect) << "the tool returns to select";

        Stroke(tool, mid_, mid_ + QPoint(60, -40));
        ASSERT_EQ(object.ItemCount(), 1);
        EXPECT_FALSE(image_ == chart);
        ExpectSameAsRepaint("the rubber band left only the finished figure");
        // Exclusive-or: drawing the figure a second time gives the chart back pixel for pixel.
        DrawAgain(object, 0);
        EXPECT_TRUE(image_ == chart);
        Center().ClearAll();
        Paint(*graph_);
    }
}

// The figure pen combined not-exclusive-or with the chart's pixel.
QRgb NotXor(QRgb pen, QRgb chart) {
    return 0xFF000000u | (~(pen ^ chart) & 0xFFFFFFu);
}

TEST_F(DrawToolsTest, FiguresShowTheFigureColoursOverTheChart) {
    const QImage chart = image_.copy();
    Stroke(TDrawCenter::kChannel, mid_, mid_ + QPoint(80, 0));
    auto& channels = static_cast<TDrawPLineObj&>(Center().Object(TDrawCenter::kChannel));
    ASSERT_EQ(channels.ItemCount(), 1);
    const TChannelFigure& f = channels.Item(0);
    const TKLineDrawInfoObj& info = graph_->DrawInfo;
    const int y = info.PriceToY(f.Price1);
    ASSERT_EQ(info.PriceToY(f.Price2), y);
    const int x = (info.IndexToX(f.Index1) + info.IndexToX(f.Index2)) / 2;
    // The third point starts 20 px right of and below the first: the inner lines step by (5, 5).
    struct Case {
        int dx, dy;
        QRgb pen;
    };
    for (const Case c : {Case{0, 0, qRgb(0, 0, 0xFF)}, Case{5, 5, qRgb(0x80, 0x80, 0)},
                         Case{15, 15, qRgb(0x80, 0x80, 0)}, Case{20, 20, qRgb(0, 0, 0xFF)}}) {
        SCOPED_TRACE(c.dy);
        EXPECT_EQ(At(x + c.dx, y + c.dy), NotXor(c.pen, chart.pixel(x + c.dx, y + c.dy)));
    }
}

} // namespace
} // namespace sorvik
