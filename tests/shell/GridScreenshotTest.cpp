// Pictures of the quote table over the local quote service's market (make screenshots): the Shanghai A
// tab sorted by change and a group tab, with a look at the colours of a few cells.
#include "comm/Config.h"
#include "datacenter/DataCenter.h"
#include "platform/ZipReader.h"
#include "shell/GridModel.h"
#include "shell/fmGrid.h"
#include "support/Pictures.h"
#include "support/QuotedProcess.h"
#include "support/TempDir.h"

#include <QImage>
#include <QTableView>

#include <gtest/gtest.h>
#include <httplib.h>

namespace sorvik {
namespace {

using test::ShotPath;

TBytes Bytes(const std::string& s) {
    return TBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Pixels of the cell's rectangle in the window's picture that have exactly the colour.
int CountInCell(const QImage& image, const TfrmGrid& grid, int row, int column, const QColor& color) {
    const QRect cell = grid.dxGrid->visualRect(grid.Model->index(row, column))
                           .translated(grid.dxGrid->viewport()->mapTo(&grid, QPoint(0, 0)));
    return test::CountColor(image, color, cell);
}

class ScreenshotsOfTheQuoteTable : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(quoted_.Running());
        httplib::Client client("127.0.0.1", quoted_.Port());
        auto get = [&](const std::string& path) {
            auto result = client.Get(("/webdata3/" + path).c_str());
            return result && result->status == 200 ? result->body : std::string();
        };
        const std::string archive = get("sys/codetabl.zip");
        std::vector<uint8_t> table;
        TZipReader zip;
        ASSERT_TRUE(zip.Open(Bytes(archive)) && zip.Extract("codetabl.dat", table, 64u << 20));
        dir_.Write("data/sys/codetabl.dat", std::string(table.begin(), table.end()));
        dir_.Write("data/sys/config.xml", "<Config/>");
        config_ = std::make_unique<TConfig>(dir_.File("data/sys/config.xml"), dir_.File("secret.key"));
        center_ = std::make_unique<TDataCenter>(*config_, dir_.Path().string() + "/");
        ASSERT_TRUE(center_->OnIndexGrid("grd_idx.zip", Bytes(get("grid/grd_idx.zip"))));
        for (int page = 0; page * TDataCenter::kGridPageStocks < center_->CodeTable().Count(); ++page) {
            const std::string key = "grddata" + std::to_string(page) + ".zip";
            ASSERT_TRUE(center_->OnGridPage(key, Bytes(get("grid/" + key)))) << key;
        }
        TColorTheme::Acquire()->SetTheme(0);
        grid_ = std::make_unique<TfrmGrid>(nullptr, center_.get());
        grid_->resize(1280, 620);
        grid_->show();
    }

    void TearDown() override {
        grid_.reset();
        center_.reset();
    }

    test::QuotedProcess quoted_{
        {"--speed", "0", "--seed", "7", "--stocks", "600", "--date", "20240315", "--clock", "14:30:00"}};
    test::TempDir dir_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<TDataCenter> center_;
    std::unique_ptr<TfrmGrid> grid_;
};

TEST_F(ScreenshotsOfTheQuoteTable, QuoteTableOnTheShanghaiATab) {
    TfrmGrid& grid = *grid_;
    grid.ShowTabSortedByChange(1);
    ASSERT_GT(grid.Model->rowCount(), 20);
    const QImage image = grid.grab().toImage();
    EXPECT_TRUE(image.save(ShotPath(QStringLiteral("grid-shanghai-a.png"))));
    const TColorArray& colors = grid.Colors;
    // The first row rises most and is selected; the last visible rows fall or stay flat.
    EXPECT_GT(grid.Model->data(grid.Model->index(0, TGridModel::kChangePercentColumn)).toDouble(), 0);
    EXPECT_GT(CountInCell(image, grid, 0, 4, colors[RiseColor]), 10);      // 现价 of the top row
    EXPECT_GT(CountInCell(image, grid, 0, 0, colors[GridHighlight]), 100); // selected row's fill
    EXPECT_GT(CountInCell(image, grid, 1, 1, colors[GridText]), 10);       // a name
    EXPECT_GT(CountInCell(image, grid, 1, 11, colors[GridNumberText]), 3); // 成交量 (thin digits)
    const int last = grid.Model->rowCount() - 1;
    grid.dxGrid->scrollToBottom();
    const QImage bottom = grid.grab().toImage();
    if (grid.Model->data(grid.Model->index(last, TGridModel::kChangePercentColumn)).toDouble() < 0) {
        EXPECT_GT(CountInCell(bottom, grid, last, 6, colors[FallColor]), 10); // 涨跌幅
    }
}

TEST_F(ScreenshotsOfTheQuoteTable, QuoteTableOnAGroupTab) {
    std::vector<int32_t> codes;
    // A-shares of both markets: group files keep six digits, which name these kinds unambiguously.
    for (int32_t row = 0; row < center_->CodeTable().Count() && codes.size() < 12; row += 7) {
        const TCodeEntry entry = center_->CodeTable().EntryAt(row);
        if (entry.Kind == 0 || entry.Kind == 10) codes.push_back(entry.Code);
    }
    ASSERT_TRUE(center_->SaveGroup("我的板块", codes));
    TfrmGrid& grid = *grid_;
    grid.ShowGroupTab("我的板块");
    EXPECT_EQ(grid.windowTitle(), QStringLiteral("报价 :: 板块"));
    EXPECT_EQ(grid.Model->rowCount(), static_cast<int>(codes.size()));
    const QImage image = grid.grab().toImage();
    EXPECT_TRUE(image.save(ShotPath(QStringLiteral("grid-group.png"))));
    EXPECT_GT(CountInCell(image, grid, 0, 0, grid.Colors[GridHighlight]), 100);
    EXPECT_GT(CountInCell(image, grid, 3, 2, grid.Colors[GridText]), 10); // 前收
}

} // namespace
} // namespace sorvik
