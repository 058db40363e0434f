// The ranking board: selection keys with their wrap-arounds, scrolling by whole lines that repaints only
// the freed band, clicks, and against the local quote service the rankings shown and Enter opening the
// minute chart.
#include "charts/fmGraph.h"
#include "infoui/fmChart.h"
#include "shell/ControlCenter.h"
#include "support/ChartStand.h"

#include <QPaintEvent>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

using namespace std::chrono_literals;
using enum TChildWindowType;

class RankingBoardTest : public test::ChartStandTest {
protected:
    void SetUp() override {
        ChartStandTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        board = std::make_unique<TfrmChart>(nullptr, stand->center.get());
        // Resize events reach a shown window only.
        board->show();
    }
    // The board goes before the stand it was built on.
    void TearDown() override {
        board.reset();
        stand.reset();
    }
    // Runs events for 50 ms; the condition never holds.
    static void Pump() {
        test::ChartStand::PumpUntil([] { return false; }, 50ms);
    }
    TControlCenter& cc() { return TControlCenterFactory::GetControlCenter(); }
    // Writes the selection fields directly, with no key or click involved.
    void Select(int ranking, int item) {
        board->SelectedRanking = ranking;
        board->SelectedItem = item;
    }

    std::unique_ptr<TfrmChart> board;
};

// The board starts on key 81. A key without a caption, 99 here, leaves the title empty.
TEST_F(RankingBoardTest, StartsOnShanghaiAWithItsInterval) {
    EXPECT_EQ(board->RankingKey, "81");
    EXPECT_EQ(board->windowTitle(), QStringLiteral("沪Ａ综合排名"));
    EXPECT_EQ(board->tmrRefresh.interval(), 8000);
    EXPECT_EQ(cc().Window(cwtChart), board.get());
    struct {
        const char* key;
        const char16_t* caption;
    } const keys[] = {{"82", u"沪Ｂ综合排名"}, {"83", u"深Ａ综合排名"}, {"84", u"深Ｂ综合排名"}, {"99", u""}};
    for (const auto& k : keys) {
        board->SetRankingKey(k.key);
        EXPECT_EQ(board->windowTitle(), QString::fromUtf16(k.caption)) << k.key;
    }
}

// Up and Down move through the items and on into the neighbouring ranking of the column, wrapping
// from first to last. Left and Right step four rankings, which is one column. When that passes
// either end they wrap round and move one item, as Right from 9/2 to 1/3 shows.
TEST_F(RankingBoardTest, ArrowKeysWrapAround) {
    board->resize(800, 900);
    struct {
        int key, ranking, item, wantRanking, wantItem;
    } const cases[] = {
        {Qt::Key_Up, 0, 0, 11, 9},    {Qt::Key_Up, 5, 0, 4, 9},    {Qt::Key_Up, 5, 4, 5, 3},
        {Qt::Key_Down, 11, 9, 0, 0},  {Qt::Key_Down, 3, 9, 4, 0},  {Qt::Key_Down, 3, 2, 3, 3},
        {Qt::Key_Left, 5, 3, 1, 3},   {Qt::Key_Left, 1, 3, 9, 2},  {Qt::Key_Left, 0, 0, 11, 9},
        {Qt::Key_Right, 11, 9, 0, 0}, {Qt::Key_Right, 9, 2, 1, 3}, {Qt::Key_Right, 2, 5, 6, 5},
    };
    for (const auto& c : cases) {
        Select(c.ranking, c.item);
        EXPECT_TRUE(board->KeyDown(c.key));
        EXPECT_EQ(board->SelectedRanking, c.wantRanking) << c.key << " from " << c.ranking << "/" << c.item;
        EXPECT_EQ(board->SelectedItem, c.wantItem) << c.key << " from " << c.ranking << "/" << c.item;
    }
    EXPECT_FALSE(board->KeyDown(Qt::Key_F5)) << "other keys go to the control center";
}

TEST_F(RankingBoardTest, ScrollRangeFollowsTheVisibleLines) {
    board->resize(800, 300); // 16 lines
    // The range is the 44 lines less the 16 whole lines that 300 pixels hold: 44 - 16 = 28.
    EXPECT_EQ(board->ScrollMax(), 28);
    board->barScroll->setValue(20);
    EXPECT_EQ(board->TopLine, 20);
    // Heights that hold all 44 lines leave no range and bring the top line back to 0 from 20.
    for (int height : {44 * 18, 1000}) {
        board->resize(800, height);
        EXPECT_EQ(board->ScrollMax(), 0) << height;
        EXPECT_EQ(board->TopLine, 0) << height;
    }
    board->resize(800, 300);
    EXPECT_TRUE(board->KeyDown(Qt::Key_PageDown));
    EXPECT_EQ(board->TopLine, 15) << "a page is one line less than the window";
    EXPECT_TRUE(board->KeyDown(Qt::Key_PageDown));
    // A second page would reach 30 but stops at the range, 28. PageUp then goes 15 back, to 13.
    EXPECT_EQ(board->TopLine, 28);
    EXPECT_TRUE(board->KeyDown(Qt::Key_PageUp));
    EXPECT_EQ(board->TopLine, 13);
}

// A selection below the view scrolls just far enough to show its line at the bottom; one above
// scrolls its line to the top.
TEST_F(RankingBoardTest, SelectionMovedOutOfViewScrollsItIn) {
    board->resize(800, 180); // 10 lines, range 34
    Select(0, 9);
    board->KeyDown(Qt::Key_Down); // ranking 1 item 0: line 12, its bottom 54 pixels below the window
    // 54 / 18 = 3 lines of scroll.
    EXPECT_EQ(board->TopLine, 3);
    board->KeyDown(Qt::Key_Up); // ranking 0 item 9, line 10: visible
    EXPECT_EQ(board->TopLine, 3);
    Select(0, 2);
    board->KeyDown(Qt::Key_Up); // item 1, line 2: one line above the top
    EXPECT_EQ(board->TopLine, 2);
    board->KeyDown(Qt::Key_Up); // item 0, line 1: position 1 becomes 0 so the title shows
    EXPECT_EQ(board->TopLine, 0);
}

TEST_F(RankingBoardTest, ClicksSelectItemsAndIgnoreTitlesAndBelowTheBoard) {
    board->resize(800, 900);
    Select(2, 2);
    for (QPoint title : {QPoint(10, 5), QPoint(300, 11 * 18 + 3), QPoint(500, 44 * 18 + 1)}) {
        board->FormClick(title);
        EXPECT_EQ(board->SelectedRanking, 2) << title.x() << "," << title.y();
        EXPECT_EQ(board->SelectedItem, 2) << title.x() << "," << title.y();
    }
    struct {
        QPoint at;
        int ranking, item;
    } const cases[] = {{{230, 18 + 5}, 0, 0}, {{231, 13 * 18 + 5}, 5, 1}, {{700, 43 * 18 + 1}, 11, 9}};
    for (const auto& c : cases) {
        board->FormClick(c.at);
        EXPECT_EQ(board->SelectedRanking, c.ranking) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(board->SelectedItem, c.item) << c.at.x() << "," << c.at.y();
    }
    board->resize(800, 300);
    board->barScroll->setValue(10);
    board->FormClick(QPoint(10, 18 + 3)); // line 11: the title of ranking 1
    // Still 11 from the last case above, because the title click selected nothing.
    EXPECT_EQ(board->SelectedRanking, 11);
    board->FormClick(QPoint(10, 2 * 18 + 3)); // line 12
    EXPECT_EQ(board->SelectedRanking, 1);
    EXPECT_EQ(board->SelectedItem, 0);
}

// Records the rectangles the board is asked to repaint.
class PaintRecorder : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion region;
};

TEST_F(RankingBoardTest, OneLineScrollRepaintsOnlyTheFreedBand) {
    board->resize(800, 300);
    // Pumping first lets the paints of the resize finish before the recorder is installed, so only
    // the scroll's paints are counted.
    Pump();
    PaintRecorder recorder;
    board->installEventFilter(&recorder);
    board->barScroll->setValue(1);
    Pump();
    EXPECT_EQ(board->TopLine, 1);
    // The scroll bar repaints itself; of the board only the freed band is painted.
    const QRect boardArea(0, 0, 800 - 17, 300);
    // Moving the top by one line repaints only the bottom 18 pixels of the board, from 282 to 300.
    EXPECT_EQ((recorder.region & boardArea).boundingRect(), QRect(0, 300 - 18, 800 - 17, 18));
    recorder.region = {};
    board->barScroll->setValue(0);
    Pump();
    // Scrolling back frees the top band instead.
    EXPECT_EQ((recorder.region & boardArea).boundingRect(), QRect(0, 0, 800 - 17, 18));
}

TEST_F(RankingBoardTest, ShowsTheDownloadedRankingsAndEnterOpensTheMinuteChart) {
    // A chart window exists during the test, as the window Enter switches to.
    TfrmGraph graph(nullptr, stand->center.get(), stand->params.get());
    board->resize(1600, 900);
    cc().ShowRanking("83");
    EXPECT_EQ(cc().CurrentWindow, cwtChart);
    EXPECT_EQ(board->RankingKey, "83");
    // The ranking data is asked for as grid/sortdata.zip.
    ASSERT_TRUE(stand->WaitForPath("grid/sortdata.zip"));
    ASSERT_TRUE(test::ChartStand::PumpUntil(
        [&] {
            board->grab();
            // Grabbing paints the board, and a selected code shows the rankings have been drawn.
            return board->SelectedCode > 0;
        },
        10s));
    const TSortDataList& first = board->Rankings.Lists[0];
    EXPECT_EQ(board->SelectedCode, first.Entries[0].Code);
    EXPECT_GT(first.Entries[0].Code, 1000000) << "a Shenzhen A share";
    // The selected item is filled; right of its value the fill shows.
    const QImage picture = board->grab().toImage();
    EXPECT_EQ(picture.pixelColor(226, 18 + 9), board->Colors[SelectionFill]);
    EXPECT_EQ(picture.pixelColor(226, 2 * 18 + 9), board->Colors[Background]);

    const int32_t code = board->SelectedCode;
    // Return makes the selected code current and switches the control center to the chart window.
    EXPECT_TRUE(board->KeyDown(Qt::Key_Return));
    EXPECT_EQ(stand->center->CurrentCode(), code);
    EXPECT_EQ(cc().CurrentWindow, cwtGraph);
}

} // namespace
} // namespace sorvik
