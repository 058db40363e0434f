// The data manager in the middle of a history batch from the local quote service, as a PNG under the build
// folder (screenshots/).
#include "datamanager/fmDataMan.h"
#include "support/MainStand.h"
#include "support/Pictures.h"

#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace sorvik {
namespace {

TEST(ScreenshotsOfTheDataManager, DuringAHistoryBatch) {
    std::vector<std::string> args = test::MainMarketArgs();
    // Each stock's history answers late, so the batch is still running when the picture is taken.
    args.insert(args.end(), {"--fault", "delay=400:*hisdata*"});
    test::QuotedProcess quoted(args);
    ASSERT_TRUE(quoted.Running());
    test::MainStand stand(&quoted);
    stand.LoginAs("demo", "demo");
    QPointer<TfrmDataMan> window;
    stand.Cc().OnShowDataMan = [&](TfrmDataMan& w) {
        window = &w;
        w.show();
    };
    stand.Item(TMainItem::btnDataMan)->trigger();
    ASSERT_TRUE(window);
    window->treTask->setCurrentItem(window->treTask->topLevelItem(1));
    window->edtStartDate->setDate(QDate(2023, 1, 1));
    window->edtEndDate->setDate(QDate(2023, 12, 31));
    for (int row = 0; row < 8; ++row) window->boxCodeList->item(row)->setSelected(true);
    window->btnDownload->click();
    // The first stock merged and deselected, the batch at one of the next.
    ASSERT_TRUE(test::PumpUntil([&] { return !window->boxCodeList->item(0)->isSelected(); }, 10000));
    ASSERT_TRUE(window->Working());
    const QImage image = window->grab().toImage();
    EXPECT_TRUE(image.save(test::ShotPath(QStringLiteral("datamanager_history.png"))));
    EXPECT_EQ(image.height(), TfrmDataMan::kHeightList);
    EXPECT_EQ(window->btnDownload->text(), QStringLiteral("终止"));
    EXPECT_TRUE(window->lblDownloadStatus->text().startsWith(QStringLiteral("下载【")))
        << window->lblDownloadStatus->text().toStdString();
    window->btnDownload->click();
    ASSERT_TRUE(test::PumpUntil([&] { return !window->Working(); }, 5000));
    delete window.data();
    stand.Cc().OnShowDataMan = nullptr;
}

} // namespace
} // namespace sorvik
