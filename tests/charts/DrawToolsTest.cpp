// The drawing tools on a painted K-line chart: figures made with the mouse, drawn exclusive-or onto the
// chart's picture, selected, moved, reshaped and deleted without repainting, kept per security and on
// their days when the series changes, and the text tool's editor.
#include "HistoryFixture.h"
#include "support/Pictures.h"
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

TEST_F(DrawToolsTest, SelectMoveReshapeAndDeleteALine) {
    const QImage chart = image_.copy();
    Stroke(TDrawCenter::kLine, mid_ + QPoint(-80, 40), mid_ + QPoint(80, -40));
    auto& lines = static_cast<TDrawLineObj&>(Center().Object(TDrawCenter::kLine));
    ASSERT_EQ(lines.ItemCount(), 1);
    const TKLineDrawInfoObj& info = graph_->DrawInfo;
    auto start = [&] { return QPoint(info.IndexToX(lines.Item(0).Index1), info.PriceToY(lines.Item(0).Price1)); };
    auto end = [&] { return QPoint(info.IndexToX(lines.Item(0).Index2), info.PriceToY(lines.Item(0).Price2)); };

    // The pointer's hit test over the body, a point and empty chart.
    Move((start() + end()) / 2);
    EXPECT_EQ(Center().LastHit, "rmMove");
    Move(end() + QPoint(3, -3));
    EXPECT_EQ(Center().LastHit, "rmEnd");
    Move(mid_ + QPoint(0, 80));
    EXPECT_EQ(Center().LastHit, "");

    // Select: the handles appear; the picture is the chart with the selected figure.
    Move((start() + end()) / 2);
    Down((start() + end()) / 2);
    EXPECT_EQ(lines.SelIndex, 0);
    ExpectSameAsRepaint("selected");

    // Moving the body by a whole number of bars keeps its shape.
    const int pitch = info.IndexToX(1) - info.IndexToX(0);
    const TLineFigure before = lines.Item(0);
    const QPoint grab = (start() + end()) / 2;
    for (int k = 1; k <= 3; ++k) Move(grab + QPoint(pitch * k, 10 * k));
    Up(grab + QPoint(3 * pitch, 30));
    EXPECT_EQ(lines.Item(0).Index1, before.Index1 + 3);
    EXPECT_EQ(lines.Item(0).Index2, before.Index2 + 3);
    EXPECT_EQ(info.PriceToY(lines.Item(0).Price1), info.PriceToY(before.Price1) + 30);
    ExpectSameAsRepaint("moved");

    // Reshaping: the end point follows the mouse.
    const QPoint target = mid_ + QPoint(120, 60);
    Move(end());
    Down(end());
    Move(target);
    Up(target);
    EXPECT_EQ(lines.Item(0).Index2, info.XToIndex(target.x()));
    EXPECT_EQ(info.PriceToY(lines.Item(0).Price2), target.y());
    EXPECT_EQ(lines.Item(0).Index1, before.Index1 + 3) << "the start stays";
    ExpectSameAsRepaint("reshaped");

    // A click on empty chart drops the selection; a click on the figure selects it again, Delete erases it.
    Move(mid_ + QPoint(-150, -80));
    Down(mid_ + QPoint(-150, -80));
    Up(mid_ + QPoint(-150, -80));
    EXPECT_EQ(lines.SelIndex, -1);
    ExpectSameAsRepaint("unselected");
    Move(end());
    Down(end());
    Up(end());
    ASSERT_EQ(lines.SelIndex, 0);
    Center().DeleteSelected();
    EXPECT_EQ(lines.ItemCount(), 0);
    EXPECT_TRUE(image_ == chart) << "the deleted figure is gone from the picture";
}

TEST_F(DrawToolsTest, FiguresBelongToTheirSecurity) {
    source_.stocks[600001] = Stock(Wave(90));
    source_.stocks[600001].Code = 600001;
    Stroke(TDrawCenter::kGold, mid_, mid_ + QPoint(0, 30));
    Stroke(TDrawCenter::kLine, mid_, mid_ + QPoint(50, 30));
    TBaseDrawObject& gold = Center().Object(TDrawCenter::kGold);
    TBaseDrawObject& lines = Center().Object(TDrawCenter::kLine);
    ASSERT_EQ(gold.ItemCount(), 1);

    graph_->SetCode(600001);
    Paint(*graph_);
    EXPECT_EQ(gold.ItemCount(), 0);
    EXPECT_EQ(lines.ItemCount(), 0);
    const QImage other = image_.copy();
    Stroke(TDrawCenter::kLine, mid_, mid_ + QPoint(-50, 30));
    EXPECT_EQ(lines.ItemCount(), 1);
    EXPECT_EQ(lines.StockCount(), 2);

    graph_->SetCode(600000);
    Paint(*graph_);
    EXPECT_EQ(gold.ItemCount(), 1);
    EXPECT_EQ(lines.ItemCount(), 1);
    EXPECT_EQ(lines.CodeAt(lines.StockIndex), 600000);

    Center().ClearAll();
    EXPECT_EQ(lines.StockCount(), 0);
    graph_->SetCode(600001);
    Paint(*graph_);
    EXPECT_TRUE(image_ == other) << "cleared for every security";
}

TEST_F(DrawToolsTest, ALineKeepsItsDaysWhenTheSeriesChanges) {
    Stroke(TDrawCenter::kLine, mid_ + QPoint(-60, 0), mid_ + QPoint(60, 20));
    auto& lines = static_cast<TDrawLineObj&>(Center().Object(TDrawCenter::kLine));
    ASSERT_EQ(lines.ItemCount(), 1);
    const TLineFigure drawn = lines.Item(0);
    const uint32_t day1 = graph_->KLine.Shown.Dates[static_cast<std::size_t>(drawn.Index1)];
    const uint32_t day2 = graph_->KLine.Shown.Dates[static_cast<std::size_t>(drawn.Index2)];

    // Thirty older bars arrive in front of the series (the chart asked for an earlier year).
    TStockData& stock = source_.stocks[600000];
    THistoryData older;
    Fill(older, Wave(150), DayDate2001);
    const std::size_t extra = 30;
    for (std::size_t i = 0; i < stock.History.Count(); ++i) older.Dates[extra + i] = stock.History.Dates[i];
    for (std::size_t i = 0; i < extra; ++i) older.Dates[i] = DayDate2001(static_cast<int>(i));
    stock.History = older;
    Paint(*graph_);
    EXPECT_EQ(lines.Item(0).Index1, drawn.Index1 + 30);
    EXPECT_EQ(lines.Item(0).Index2, drawn.Index2 + 30);

    // A week chart puts each point on the week holding its day.
    graph_->SetPeriod(TBaseKLine::kWeek);
    Paint(*graph_);
    const PLongwordArray& weeks = graph_->KLine.Shown.Dates;
    for (auto [index, day] : {std::pair{lines.Item(0).Index1, day1}, std::pair{lines.Item(0).Index2, day2}}) {
        ASSERT_GE(index, 1);
        ASSERT_LT(static_cast<std::size_t>(index), weeks.size());
        EXPECT_GE(weeks[static_cast<std::size_t>(index)], day);
        EXPECT_LT(weeks[static_cast<std::size_t>(index - 1)], day);
    }
}

TEST_F(DrawToolsTest, TheTextToolTypesAndEditsTexts) {
    QWidget owner;
    owner.resize(800, 600);
    Center().SetOwnerForm(&owner);
    TDrawTextObj& texts = Center().TextObject();
    auto key = [&](int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(texts.Editor, &press);
    };
    const QPoint at = mid_ + QPoint(-100, -40);
    Stroke(TDrawCenter::kText, at, at);
    ASSERT_TRUE(texts.EditorOpen());
    EXPECT_EQ(texts.Editor->geometry().topLeft(), at);
    EXPECT_EQ(texts.Editor->width(), 300);
    EXPECT_EQ(texts.Editor->maxLength(), 30);
    EXPECT_EQ(Center().Tool, TDrawCenter::kSelect);

    key(Qt::Key_Return);
    EXPECT_TRUE(texts.EditorOpen()) << "Enter in an empty editor does nothing";
    EXPECT_EQ(texts.ItemCount(), 0);
    key(Qt::Key_Escape);
    EXPECT_FALSE(texts.EditorOpen());
    EXPECT_EQ(texts.ItemCount(), 0);

    Stroke(TDrawCenter::kText, at, at);
    texts.Editor->insert(QStringLiteral("突破前高"));
    key(Qt::Key_Enter);
    EXPECT_FALSE(texts.EditorOpen());
    ASSERT_EQ(texts.ItemCount(), 1);
    EXPECT_EQ(texts.Item(0).Text, "突破前高");
    EXPECT_EQ(texts.Item(0).Index, graph_->DrawInfo.XToIndex(at.x()));
    const QImage before = image_.copy();
    Paint(*graph_);
    EXPECT_FALSE(image_ == before) << "the text shows after the repaint";
    const QRgb yellow = qRgb(0xFF, 0xFF, 0x00);
    EXPECT_GT(test::CountColor(image_, yellow, QRect(at, QSize(texts.Item(0).Width, texts.Item(0).Height))), 0);

    // The text under the mouse opens in the small editor and is replaced by what is typed.
    Stroke(TDrawCenter::kText, at + QPoint(5, 5), at + QPoint(5, 5));
    ASSERT_TRUE(texts.EditorOpen());
    EXPECT_EQ(texts.Editor->width(), 155);
    EXPECT_EQ(texts.Editor->maxLength(), 20);
    EXPECT_EQ(texts.Editor->text(), QStringLiteral("突破前高"));
    texts.Editor->setText(QStringLiteral("回踩"));
    key(Qt::Key_Return);
    ASSERT_EQ(texts.ItemCount(), 1);
    EXPECT_EQ(texts.Item(0).Text, "回踩");
}

} // namespace
} // namespace sorvik
