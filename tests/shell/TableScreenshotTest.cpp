// Renders the deal window, the index minute table and the day-line table from the local quote service into
// PNG files under the build folder (screenshots/), each brought to front by the control center's route.
#include "charts/fmGraph.h"
#include "shell/ControlCenter.h"
#include "support/ChartStand.h"
#include "support/Pictures.h"
#include "tables/fmDayLine.h"
#include "tables/fmDeal.h"
#include "tables/fmIndexDeal.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

using namespace std::chrono_literals;
using test::CountColor;
using test::ShotPath;

// Each test starts the quote process, builds a chart stand on it, and keeps a shown chart window
// alongside the table it shoots.
class ScreenshotsOfTheTables : public testing::Test {
protected:
    void SetUp() override {
        // quoted_ is a member, so its process is started when the fixture is constructed, before
        // SetUp runs; without it nothing could arrive.
        ASSERT_TRUE(quoted_.Running());
        stand_ = std::make_unique<test::ChartStand>(quoted_);
        // Theme 0 fixes the colours the pixel counts below look for.
        TColorTheme::Acquire()->SetTheme(0);
        graph_ = std::make_unique<TfrmGraph>(nullptr, stand_->center.get(), stand_->params.get());
        graph_->resize(800, 600);
        graph_->show();
        // The first code of kind 10 in the stand's code table is the security every test shows.
        stock_ = stand_->center->CodeTable().CodesOfKind(10).front();
    }
    void TearDown() override {
        // The chart window was built on the stand's center and parameters, so it is destroyed
        // before the stand.
        graph_.reset();
        stand_.reset();
    }
    TControlCenter& cc() { return TControlCenterFactory::GetControlCenter(); }
    // The predicate never holds, so this always pumps events for the full 300 ms, letting posted
    // repaints and late data land before the grab.
    static void Settle() {
        test::ChartStand::PumpUntil([] { return false; }, 300ms);
    }
    // grab() renders the widget into a pixmap; a failed save marks the test failed but still
    // returns the image for the colour checks.
    static QImage Shot(QWidget& window, const char* name) {
        const QImage image = window.grab().toImage();
        EXPECT_TRUE(image.save(ShotPath(QString::fromUtf8(name))));
        return image;
    }

    test::QuotedProcess quoted_{test::ChartStand::MarketArgs()};
    std::unique_ptr<test::ChartStand> stand_;
    std::unique_ptr<TfrmGraph> graph_;
    int32_t stock_ = 0;
};

TEST_F(ScreenshotsOfTheTables, DealWindow) {
    TfrmDeal window(nullptr, stand_->center.get());
    window.resize(1280, 720);
    window.show();
    stand_->center->SetCurrent(stock_);
    cc().ShowMinuteChart(stock_);
    cc().ShowDeals();
    // The test stops here if the stock's data never arrives, since the screenshot would then be
    // empty.
    ASSERT_TRUE(stand_->WaitArrived(stock_, 3));
    Settle();
    const QImage image = Shot(window, "window-deal.png");
    // More than 500 pixels in the rise or fall colour show that deal rows were actually painted.
    EXPECT_GT(CountColor(image, window.Colors[RiseColor]) + CountColor(image, window.Colors[FallColor]), 500);
}

TEST_F(ScreenshotsOfTheTables, IndexMinuteTable) {
    TfrmIndexDeal window(nullptr, stand_->center.get());
    window.resize(1280, 720);
    window.show();
    cc().ShowIndex(kShanghaiIndex, 0);
    cc().ShowDeals();
    ASSERT_TRUE(stand_->WaitArrived(kShanghaiIndex, 2));
    Settle();
    // FillList is called after settling so the table is filled from the index data already
    // received.
    window.FillList();
    const QImage image = Shot(window, "window-index-minutes.png");
    EXPECT_GT(CountColor(image, window.Colors[GridNumberText]), 500);
}

TEST_F(ScreenshotsOfTheTables, DayLineTable) {
    TfrmDayLine window(nullptr, stand_->center.get(), stand_->params.get());
    window.resize(1280, 720);
    window.show();
    stand_->center->SetCurrent(stock_);
    cc().ShowKLineChart(stock_);
    ASSERT_TRUE(stand_->WaitArrived(stock_, 4));
    cc().ShowDeals();
    Settle();
    window.FillList();
    const QImage image = Shot(window, "window-dayline.png");
    // Day-line rows are checked by their label-text pixels, more than 500 of them.
    EXPECT_GT(CountColor(image, window.Colors[LabelText]), 500);
}

} // namespace
} // namespace sorvik
