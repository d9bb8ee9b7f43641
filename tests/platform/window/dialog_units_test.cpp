// Dialog units in pixels, as the framework computes them from the dialog font.
#include <gtest/gtest.h>

#include "platform/window/dialog_units.h"

namespace {

using platform::window::AverageCharWidth;
using platform::window::DialogBaseUnits;
using platform::window::DialogUnitsToPixelsX;
using platform::window::DialogUnitsToPixelsY;

TEST(DialogUnitsTest, AverageWidthHalvesTheMeanOfBothAlphabetsWithRounding) {
    // The 52 letters are measured together; the framework takes width / 26, then (w + 1) / 2.
    EXPECT_EQ(AverageCharWidth(312), 6); // 12 -> 6
    EXPECT_EQ(AverageCharWidth(338), 7); // 13 -> 7
    EXPECT_EQ(AverageCharWidth(337), 6); // 12.96 -> 12 -> 6
    EXPECT_EQ(AverageCharWidth(0), 0);
}

TEST(DialogUnitsTest, ScalesByQuarterWidthAndEighthHeightRoundingToNearest) {
    DialogBaseUnits units { 6, 13 };
    struct Case {
        int dlu, x, y;
    };
    for (Case c : { Case { 0, 0, 0 }, Case { 4, 6, 7 }, Case { 444, 666, 722 },
             Case { 329, 494, 535 }, Case { 1, 2, 2 }, Case { 7, 11, 11 }, Case { -4, -6, -7 } }) {
        EXPECT_EQ(DialogUnitsToPixelsX(c.dlu, units), c.x) << c.dlu;
        EXPECT_EQ(DialogUnitsToPixelsY(c.dlu, units), c.y) << c.dlu;
    }
}

} // namespace
