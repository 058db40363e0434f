// Renders the fundamental screen with a run's finds into a PNG under the build folder (screenshots/), over
// hand-made finance tables and a generated code table, and checks that every control lies inside the one
// holding it.
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "screeningui/fmFindStock.h"
#include "support/FinanceTableFiles.h"
#include "support/ScreenMarketFiles.h"
#include "support/TempDir.h"

#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvik {
namespace {

TEST(ScreenshotsOfFindStock, ConditionsAndFinds) {
    test::TempDir dir;
    // The market files and config are written before TDataCenter is built over the same folder.
    test::WriteScreenMarket(dir.Path(), 8, 30);
    dir.Write("data/sys/config.xml", "<Config/>");
    TConfig config(dir.File("data/sys/config.xml"), dir.File("secret.key"));
    TDataCenter center(config, dir.Path().string());
    std::filesystem::create_directories(dir.File("data/info"));
    // No code is in both tables, and each row passes one condition: 0.6 and 0.8 are above 0.500,
    // and the share row's 3000 is at least 1000.
    test::WriteFinanceTable(
        dir.File("data/info"), "StockFinance", "每股收益", "净利润",
        {{"600001", "2001-06-30", "中报", 0.6, 100}, {"000001", "2001-06-30", "中报", 0.8, 50}});
    test::WriteFinanceTable(dir.File("data/info"), "StockStructureTable", "股份总数", "境内人民币普通股",
                            {{"000003", "2001-06-30", "中报", 5000, 3000}});

    TfrmFindStock window(nullptr, &center);
    window.AddRow({"财务数据", "每股收益", ">", "0.500", "元"});
    window.AddRow({"股本结构", "流通Ａ股", ">=", "1000", "万股"});
    window.dxTreeList1->setCurrentItem(window.dxTreeList1->topLevelItem(0)->child(1));
    window.show();
    // The run must finish inside this call, since the count is read straight after.
    window.btnStartClick();
    ASSERT_EQ(window.boxStockList->count(), 3);

    // Hidden controls, controls with no parent, and top-level windows are skipped, because their
    // geometry is not measured within a parent's rectangle.
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        const QWidget* parent = child->parentWidget();
        if (!child->isVisibleTo(&window) || !parent || child->isWindow()) continue;
        EXPECT_TRUE(parent->rect().contains(child->geometry()))
            << child->metaObject()->className() << " " << child->objectName().toStdString();
    }
    // mkpath creates the screenshot folder when it is missing, so the save does not fail on a
    // fresh build tree.
    QDir shots(QStringLiteral(SORVIK_SCREENSHOT_DIR));
    shots.mkpath(QStringLiteral("."));
    EXPECT_TRUE(window.grab().save(shots.filePath(QStringLiteral("find_stock_window.png"))));
}

} // namespace
} // namespace sorvik
