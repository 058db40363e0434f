// Pictures of the main window, logged in to the local quote service without a person (make screenshots).
#include "support/MainStand.h"

#include "charts/GraphHolder.h"

#include <QAction>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QToolBar>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

using test::MainStand;
using test::Pump;
using test::PumpUntil;

void Save(const MainStand& s, const char* name) {
    Pump(300);
    QDir().mkpath(QStringLiteral(SORVIK_SCREENSHOT_DIR));
    const QString file = QStringLiteral(SORVIK_SCREENSHOT_DIR "/") + QString::fromUtf8(name);
    ASSERT_TRUE(s.main->grab().save(file)) << name;
}

// The main toolbar as the window shows it, and its pictures alone at pixel ratios 1 and 2.
TEST(ScreenshotsOfTheMainWindow, ToolbarPictures) {
    MainStand s(nullptr);
    s.main->resize(1600, 900);
    Pump(100);
    auto* bar = s.main->findChild<QToolBar*>(QStringLiteral("SystemToolBar"));
    ASSERT_NE(bar, nullptr);
    QDir().mkpath(QStringLiteral(SORVIK_SCREENSHOT_DIR));
    const QString dir = QStringLiteral(SORVIK_SCREENSHOT_DIR "/");
    ASSERT_TRUE(bar->grab().save(dir + QStringLiteral("toolbar.png")));
    std::vector<QIcon> icons;
    for (QAction* action : bar->actions())
        if (!action->icon().isNull()) icons.push_back(action->icon());
    ASSERT_FALSE(icons.empty());
    for (const int ratio : {1, 2}) {
        constexpr int kCell = 32;
        QImage sheet(static_cast<int>(icons.size()) * kCell * ratio, kCell * ratio, QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        {
            QPainter p(&sheet);
            for (std::size_t i = 0; i < icons.size(); ++i) {
                // Device pixels one to one: the picture as a screen of that ratio shows it.
                QImage icon = icons[i].pixmap(QSize(24, 24), ratio).toImage();
                icon.setDevicePixelRatio(1);
                p.drawImage(static_cast<int>(i) * kCell * ratio + 4 * ratio, 4 * ratio, icon);
            }
        }
        ASSERT_TRUE(sheet.save(dir + QStringLiteral("toolbar-icons@%1x.png").arg(ratio)));
    }
}

TEST(ScreenshotsOfTheMainWindow, LoggedInStates) {
    test::QuotedProcess q(
        {"--speed", "0", "--seed", "7", "--stocks", "1500", "--date", "20240315", "--clock", "14:30:00"});
    ASSERT_TRUE(q.Running());
    MainStand s(&q);
    s.main->resize(1600, 900);
    s.LoginAs("demo", "demo");
    ASSERT_TRUE(s.config->LoggedIn());
    TControlCenter& cc = s.Cc();
    TIndexData index;
    ASSERT_TRUE(PumpUntil([&] {
        s.center->GetIndex(kShanghaiIndex, 0, index);
        return index.Now.Last > 0 && index.Minutes[0].Price > 0;
    }));
    Save(s, "main_minute_chart.png");

    const int32_t stock = 600000;
    cc.ShowKLineChart(stock);
    cc.SelectIndicator("KDJ");
    ASSERT_TRUE(PumpUntil([&] { return s.center->GetStock(stock, 1).History.Count() > 50; }, 15000));
    Save(s, "main_kline_chart.png");

    cc.ShowMarketTab(1);
    // The table asks for one page of quotes per refresh (every 3 s); step through the pages faster until the
    // Shanghai A rows at the top have theirs.
    for (int page = 0; page < 20 && s.center->GetStock(600001, 0).Now.Last <= 0; ++page) {
        s.grid->RefreshData();
        PumpUntil([&] { return s.center->GetStock(600001, 0).Now.Last > 0; }, 500);
    }
    ASSERT_GT(s.center->GetStock(600001, 0).Now.Last, 0);
    Pump(500);
    Save(s, "main_quote_grid.png");
}

} // namespace
} // namespace sorvik
