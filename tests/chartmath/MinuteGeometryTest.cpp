#include "chartmath/MinuteGeometry.h"

#include <gtest/gtest.h>

namespace sorvik {
namespace {

// An 800 x 600 chart at the origin: plot 678 wide from x 62, price pane rows 21..396 around row 208.
TMinuteGeometry Chart(float prevClose, float topPrice) {
    return TMinuteGeometry{0, 0, 800, 600, prevClose, topPrice};
}

TEST(MinuteGeometryTest, MinutesAndCursorColumns) {
    const TMinuteGeometry g = Chart(10, 11);
    EXPECT_EQ(g.PlotWidth(), 678);
    EXPECT_EQ(g.MinuteX(0), 62);
    EXPECT_EQ(g.MinuteX(121), 401);
    EXPECT_EQ(g.MinuteX(242), 740);
    EXPECT_EQ(g.MinuteAt(401), 121) << "x maps back to the minute drawn there";
    EXPECT_EQ(g.MinuteAt(62), 0);
    EXPECT_EQ(g.CursorX(0), 62);
    EXPECT_EQ(g.CursorX(241), 740);
}

TEST(MinuteGeometryTest, PricesOnTheScaleAroundThePreviousClose) {
    struct Case {
        float prevClose, top, price;
        int y;
    };
    const Case cases[] = {
        {10, 11, 10, 208},                      // the previous close on the middle line
        {10, 11, 10.5f, 114}, {10, 11, 11, 21}, // the top of the scale, kept below the title row
        {10, 11, 9, 396},                       // as far below: the bottom of the price pane
        {10, 11, 8, 396},                       // beyond the scale: clamped into the pane
        {10, 10, 12, 208},                      // a flat scale draws every price on the middle line
    };
    for (const Case& c : cases)
        EXPECT_EQ(Chart(c.prevClose, c.top).PriceY(c.price), c.y)
            << c.prevClose << " " << c.top << " " << c.price;
}

} // namespace
} // namespace sorvik
