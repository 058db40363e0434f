// Renders the chart windows from the local quote service into PNG files under the build folder
// (screenshots/): the minute chart window, the K-line chart window with an indicator and the multi-chart
// window of nine. The windows ask for their own data, as they do in the client.
#include "charts/GraphHolder.h"
#include "charts/HistoryGraph.h"
#include "charts/fmGraph.h"
#include "charts/fmMultiGraph.h"
#include "shell/ControlCenter.h"
#include "support/ChartStand.h"
#include "support/Pictures.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

using namespace std::chrono_literals;
using test::CountColor;
using test::ShotPath;

// Each test starts the quote process, builds a chart stand on it, and fixes theme 0 so the colour
// counts look for known colours.
class Screenshots : public testing::Test {
protected:
    void SetUp() override {
        // quoted_ is a member started at fixture construction; the test cannot run without the
        // process.
        ASSERT_TRUE(quoted_.Running());
        stand_ = std::make_unique<test::ChartStand>(quoted_);
        TColorTheme::Acquire()->SetTheme(0);
        stock_ = stand_->center->CodeTable().CodesOfKind(10).front();
    }
    void TearDown() override { stand_.reset(); }
    TControlCenter& cc() { return TControlCenterFactory::GetControlCenter(); }
    // Waits until the data center has been quiet for half a second.
    void Settle() {
        for (int i = 0; i < 60; ++i) {
            const std::size_t before = stand_->Arrived().size();
            test::ChartStand::PumpUntil([] { return false; }, 500ms);
            if (stand_->Arrived().size() == before) return;
        }
    }

    test::QuotedProcess quoted_{test::ChartStand::MarketArgs()};
    std::unique_ptr<test::ChartStand> stand_;
    int32_t stock_ = 0;
};

TEST_F(Screenshots, MinuteChartWindow) {
    TfrmGraph window(nullptr, stand_->center.get(), stand_->params.get());
    window.resize(1280, 720);
    window.show();
    stand_->center->SetCurrent(stock_);
    cc().ShowMinuteChart(stock_);
    ASSERT_TRUE(stand_->WaitArrived(stock_, 2));
    Settle();
    const QImage image = window.grab().toImage();
    EXPECT_TRUE(image.save(ShotPath(QStringLiteral("window-minute.png"))));
    const TColorArray& colors = window.Colors;
    // Price-line pixels are counted in all but the rightmost 192 columns, label text in the
    // rightmost 191, so each colour is looked for where it is drawn.
    EXPECT_GT(CountColor(image, colors[PriceLine], QRect(0, 0, 1280 - 192, 720)), 200);
    EXPECT_GT(CountColor(image, colors[LabelText], QRect(1280 - 191, 0, 191, 720)), 100);
}

TEST_F(Screenshots, KLineChartWindowWithAnIndicator) {
    TfrmGraph window(nullptr, stand_->center.get(), stand_->params.get());
    window.resize(1280, 720);
    window.show();
    stand_->center->SetCurrent(stock_);
    cc().ShowKLineChart(stock_);
    // The indicator is chosen before the data arrives, and the window shows it once the history
    // comes in.
    cc().SelectIndicator("KDJ");
    ASSERT_TRUE(stand_->WaitArrived(stock_, 4));
    Settle();
    const QImage image = window.grab().toImage();
    EXPECT_TRUE(image.save(ShotPath(QStringLiteral("window-kline-kdj.png"))));
    EXPECT_EQ(window.Holder->HistoryGraph->TechName, "KDJ");
    // More than 20 visible bars show that the history reached the chart.
    EXPECT_GT(window.Holder->HistoryGraph->View.VisibleCount, 20);
    const TColorArray& colors = window.Colors;
    EXPECT_GT(CountColor(image, colors[CandleUp], QRect(0, 0, 1280 - 192, 720)) +
                  CountColor(image, colors[CandleDown], QRect(0, 0, 1280 - 192, 720)),
              500);
}

TEST_F(Screenshots, MultiChartWindowOfNine) {
    TfrmGraph chart(nullptr, stand_->center.get(), stand_->params.get());
    TfrmMultiGraph window(nullptr, stand_->center.get());
    window.resize(1280, 720);
    window.show();
    stand_->center->SetCurrent(stock_);
    cc().ShowMultiGraph();
    // The window moves on to more charts per page, then asks for data for the codes it now shows;
    // the page size of 9 is checked after.
    window.MoreCharts();
    window.RefreshData();
    ASSERT_EQ(window.PerPage, 9);
    ASSERT_GE(window.CodeCount, 9);
    // Each of the first nine codes must have its data before the grab.
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(stand_->WaitArrived(window.Codes[static_cast<std::size_t>(i)], 2));
    Settle();
    const QImage image = window.grab().toImage();
    EXPECT_TRUE(image.save(ShotPath(QStringLiteral("window-multi-9.png"))));
    // Every cell has its price curve.
    const TColorArray& colors = window.Colors;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) {
            // The nine cells lie in a 3 by 3 grid of CellWidth by CellHeight; each must hold more
            // than 30 price-line pixels.
            const QRect cell(col * window.CellWidth, row * window.CellHeight, window.CellWidth,
                             window.CellHeight);
            EXPECT_GT(CountColor(image, colors[PriceLine], cell), 30) << col << "," << row;
        }
}

} // namespace
} // namespace sorvik
