// Renders the ranking board, a company information page and the news window from the local quote service
// into PNG files under the build folder (screenshots/).
#include "charts/fmGraph.h"
#include "infoui/fmChart.h"
#include "infoui/fmF10Info.h"
#include "infoui/fmHotInfo.h"
#include "shell/ControlCenter.h"
#include "support/ChartStand.h"

#include <QDir>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvik {
namespace {

using namespace std::chrono_literals;

// Joins the name to the screenshot folder fixed at build time. mkpath first creates that folder
// and any missing parents, so the save that follows has somewhere to write. It does nothing when
// the folder already exists.
QString ShotPath(const QString& name) {
    QDir dir(QStringLiteral(SORVIK_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// Each test starts its own quote service and builds a chart stand on it. quoted_ is declared
// before stand_, so the service is up before the stand connects to it and outlives it.
class ScreenshotsOfTheInfoWindows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(quoted_.Running());
        stand_ = std::make_unique<test::ChartStand>(quoted_);
        // Theme 0 is set for every test so the pictures share one colour scheme.
        TColorTheme::Acquire()->SetTheme(0);
    }
    void TearDown() override { stand_.reset(); }
    TControlCenter& cc() { return TControlCenterFactory::GetControlCenter(); }

    test::QuotedProcess quoted_{test::ChartStand::MarketArgs()};
    std::unique_ptr<test::ChartStand> stand_;
};

TEST_F(ScreenshotsOfTheInfoWindows, RankingBoard) {
    TfrmGraph graph(nullptr, stand_->center.get(), stand_->params.get());
    TfrmChart board(nullptr, stand_->center.get());
    board.resize(1600, 900);
    board.show();
    cc().ShowRanking("81");
    // Each round grabs the board, which paints it. The wait ends once a selected code exists,
    // meaning the rankings have arrived, and fails after ten seconds.
    ASSERT_TRUE(test::ChartStand::PumpUntil(
        [&] {
            board.grab();
            return board.SelectedCode > 0;
        },
        10s));
    // The picture is taken after a key has moved the selection.
    board.KeyDown(Qt::Key_Right);
    const QImage image = board.grab().toImage();
    EXPECT_TRUE(image.save(ShotPath(QStringLiteral("ranking_board.png"))));
}

TEST_F(ScreenshotsOfTheInfoWindows, CompanyInformation) {
    TfrmF10Info info(nullptr, stand_->center.get());
    info.resize(1000, 700);
    info.show();
    const int32_t stock = stand_->center->CodeTable().CodesOfKind(10).front();
    // The stock is made current before ShowF10 so the page is about it.
    stand_->center->SetCurrent(stock);
    cc().ShowF10();
    const std::string file = stand_->dir.File("data/info/" + DisplayCode(stock) + ".txt");
    // Two things are awaited here: the downloaded file on disk, and the waiting line replaced in
    // the window.
    ASSERT_TRUE(test::ChartStand::PumpUntil(
        [&] {
            return std::filesystem::exists(file) &&
                   info.edtDisplay->toPlainText() != QString::fromUtf8(TfrmF10Info::kWaitingLine);
        },
        10s));
    EXPECT_TRUE(info.grab().toImage().save(ShotPath(QStringLiteral("company_information.png"))));
}

// The news file as the quote service packs it for the login.
TEST_F(ScreenshotsOfTheInfoWindows, News) {
    const char* source = std::getenv("SORVIK_SOURCE_DIR");
    std::filesystem::create_directories(stand_->dir.Path() / "data" / "sys");
    // Copies a news file from the source tree to where the window looks for it, replacing any
    // earlier copy. The source tree is SORVIK_SOURCE_DIR, or the working folder when that is
    // unset.
    std::filesystem::copy_file(std::string(source ? source : ".") + "/fuzz/corpus/fuzz_rtf/hotinfo1.rtf",
                               stand_->dir.Path() / "data" / "sys" / "hotinfo1.rtf",
                               std::filesystem::copy_options::overwrite_existing);
    TfrmHotinfo news(stand_->dir.Path().string() + "/", "hotinfo1.rtf", QStringLiteral("http://127.0.0.1/"));
    news.show();
    // The condition never holds, so this is simply 100 ms of event processing before the check.
    test::ChartStand::PumpUntil([] { return false; }, 100ms);
    EXPECT_TRUE(news.edtContent->toPlainText().startsWith(QStringLiteral("市场快讯")));
    EXPECT_TRUE(news.grab().toImage().save(ShotPath(QStringLiteral("news.png"))));
}

} // namespace
} // namespace sorvik
