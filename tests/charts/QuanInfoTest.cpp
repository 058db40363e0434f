// The ex-rights record dialog: its cells, the selected event, and how the chart window opens it.
#include "charts/fmQuanInfo.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <cstring>

namespace sorvik {
namespace {

// Cells are eight characters wide and right-aligned, with two decimals, and a zero shows as a
// dash. Longer text keeps only its rightmost eight characters, so 123456.70 shows as 23456.70.
TEST(QuanInfo, CellsShowTwoDecimalsOrADashRightAlignedToEight) {
    struct {
        float value;
        const char* text;
    } const cases[] = {{0.f, "       -"},        {1.5f, "    1.50"},      {10.f, "   10.00"},
                       {12345.678f, "12345.68"}, {123456.7f, "23456.70"}, {-2.f, "   -2.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(TfrmQuanInfo::CellText(c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST(QuanInfo, OneRowPerEventWithTheMarkersEventSelected) {
    TfrmQuanInfo dialog;
    dialog.StockCode = 1000002;
    // Six bytes are copied: the five bytes of the GBK name and its terminating zero.
    std::memcpy(dialog.StockName, "\xcd\xf2\xbf\xc6\x41", 6); // 万科A
    // Each event holds a yyyymmdd date followed by its amounts. The first event's 1.5 shows in the
    // fourth column, and its zero amounts show as dashes.
    dialog.SetQuans({{20010815, 0, 0, 0, 1.5f, 0, 0}, {20020720, 0, 2, 3, 0.6f, 0, 0}});
    dialog.SelectedEvent = 1;
    dialog.FillGrid();
    EXPECT_EQ(dialog.lblCodeName->text(), QStringLiteral("万科A[000002]"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("复权记录"));
    ASSERT_EQ(dialog.gridQuanInfo->rowCount(), 2);
    EXPECT_EQ(dialog.gridQuanInfo->horizontalHeaderItem(0)->text(), QStringLiteral("  复权日期"));
    const QStringList first = {QStringLiteral("2001-08-15"), QStringLiteral("       -"),
                               QStringLiteral("       -"),   QStringLiteral("    1.50"),
                               QStringLiteral("       -"),   QStringLiteral("       -")};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(dialog.gridQuanInfo->item(0, column)->text(), first[column]) << column;
    // SelectedEvent is a row index, so event 1 selects the second row.
    EXPECT_EQ(dialog.gridQuanInfo->currentRow(), 1);

    dialog.SelectedEvent = 7;
    dialog.FillGrid();
    EXPECT_EQ(dialog.gridQuanInfo->currentRow(), 0) << "an event that is not there selects the first row";
}

// Space stands for any key: the dialog should hide itself and report Accepted.
TEST(QuanInfo, AnyKeyCloses) {
    TfrmQuanInfo dialog;
    dialog.show();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&dialog, &key);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
} // namespace sorvik
