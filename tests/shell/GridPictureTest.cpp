// The quote table as a person sees it, pixel for pixel against pictures kept with the tests: rising,
// falling, flat and untraded rows, a selected row, long volumes, after a refresh that moves the rows, with
// the decimal point shown and on the three-decimal B-share tab. Any change to how the table paints shows
// here; a deliberate one replaces the kept picture with the one the failure saves.
#include "platform/GbkText.h"
#include "shell/GridModel.h"
#include "support/GridFixture.h"
#include "support/Pictures.h"
#include "ui/DrawUtils.h"
#include "ui/MsgDefs.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sorvik {
namespace {

using test::GridFixture;
using test::Quote;
using test::TableStock;

constexpr int kShares = 48;
constexpr int kBShares = 6;
const char* const kNames[] = {"浦发银行", "白云机场", "东风汽车", "中国国贸", "首创股份", "ST上普"};

// Names are kept here: the code table's records point at them.
struct Market {
    Market() {
        for (int i = 0; i < kShares; ++i) names.push_back(Utf8ToGbk(kNames[i % 6]));
        for (int i = 0; i < kShares; ++i)
            stocks.push_back({600000 + i, 8.0f + 0.37f * static_cast<float>(i),
                              names[static_cast<std::size_t>(i)].c_str()});
        for (int i = 0; i < kBShares; ++i)
            stocks.push_back({900901 + i, 0.4f + 0.031f * static_cast<float>(i)});
    }
    std::vector<std::string> names;
    std::vector<TableStock> stocks;
};

// Every fifth row unchanged, one in seven untraded, the rest up or down by up to ten percent with volumes
// from a few lots to past the column's width; turn shifts who rises so a refresh reorders the rows.
std::vector<Quote> Quotes(const Market& market, int turn) {
    std::vector<Quote> quotes;
    for (std::size_t i = 0; i < market.stocks.size(); ++i) {
        const TableStock& s = market.stocks[i];
        const int k = static_cast<int>(i) + turn;
        float last = s.prevClose * (1.0f + static_cast<float>((k * 37) % 201 - 100) / 1000.0f);
        if (k % 5 == 0) last = s.prevClose;
        if (k % 7 == 3) last = 0;
        const float volume = static_cast<float>((k * 7919) % 100000) * (k % 3 == 0 ? 100000.0f : 1.0f);
        quotes.push_back({s.code, last, volume});
    }
    return quotes;
}

void SelectRow(TfrmGrid& grid, int row) {
    grid.dxGrid->selectionModel()->setCurrentIndex(
        grid.Model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

TEST(GridPictures, TheTablePaintsAsKept) {
    Market market;
    GridFixture f(market.stocks);
    f.Apply(Quotes(market, 0));
    TfrmGrid& grid = f.MakeGrid();
    grid.resize(1280, 620);
    struct Case {
        const char* picture;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"grid-by-code.png",
         [&] {
             grid.ShowTabSortedByCode(1);
             SelectRow(grid, 3);
         }},
        // Scrolled to where risers give way to fallers.
        {"grid-by-change.png",
         [&] {
             grid.ShowTabSortedByChange(1);
             grid.dxGrid->verticalScrollBar()->setValue(12);
             SelectRow(grid, 16);
         }},
        // Rows move under the selected security, which keeps its height.
        {"grid-refreshed.png",
         [&] {
             f.Apply(Quotes(market, 11));
             PostMessage(&grid, WM_CHILD_REPAINT);
             QCoreApplication::processEvents();
         }},
        {"grid-decimal-point.png",
         [&] {
             SetDecimalPointShown(true);
             grid.ShowTabSortedByCode(1);
         }},
        {"grid-b-shares.png",
         [&] {
             SetDecimalPointShown(false);
             grid.ShowTabSortedByChange(2);
         }},
    };
    for (const Case& c : cases) {
        c.arrange();
        const std::string difference = test::DifferenceFromKept(
            grid.grab().toImage(), QStringLiteral("tests/shell/pictures/") + QString::fromUtf8(c.picture));
        EXPECT_EQ(difference, "") << c.picture;
    }
    SetDecimalPointShown(false);
}

} // namespace
} // namespace sorvik
