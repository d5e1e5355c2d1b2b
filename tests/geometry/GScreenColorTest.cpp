// Screen colours: integer views, grey, HSV both ways, text form, equality.
#include <gtest/gtest.h>

#include "geometry/GLocalPrecisionSetter.h"
#include "geometry/GScreenColor.h"

namespace {

TEST(GScreenColorTest, IntegerViewsRoundHalfAwayFromZero)
{
    // Integer arguments are divided by 255; arguments of type double are taken as they are.
    const GScreenColor orange(255, 128, 0);
    EXPECT_EQ(1.0, orange.GetRed());
    EXPECT_EQ(128 / 255.0, orange.GetGreen());
    EXPECT_EQ(128, orange.GetGreenIntValue());
    EXPECT_EQ(255, orange.GetRedIntValue());
    // Scaled by 255 these are 0.5, -0.5 and 0.49. A plain cast would turn all three into 0.
    const GScreenColor small(0.5 / 255, -0.5 / 255, 0.49 / 255);
    EXPECT_EQ(1, small.GetRedIntValue());
    EXPECT_EQ(-1, small.GetGreenIntValue());
    EXPECT_EQ(0, small.GetBlueIntValue());
    EXPECT_EQ(510, GScreenColor(2.0).GetBlueIntValue());  // not clamped
    // Values too large for the integer type stop at its maximum; converting them directly would be
    // undefined in C++.
    EXPECT_EQ(2147483647, GScreenColor(1e300).GetRedIntValue());
    EXPECT_DOUBLE_EQ(0.3 + 0.59 * 0.5, GScreenColor(1.0, 0.5, 0.0).GetGray());
    double r, g, b;
    orange.GetRGB(r, g, b);
    EXPECT_EQ(0.0, b);
}

TEST(GScreenColorTest, HsvBothWays)
{
    // Hue is a fraction of a full turn. In the last row the spread is 0.8 - 0.2 = 0.6, so
    // saturation is 0.6 / 0.8 = 0.75 and hue (0.4 - 0.2) / 0.6 / 6 = 1/18.
    const struct {
        double r, g, b, h, s, v;
    } cases[] = {
        {1, 0, 0, 0, 1, 1},
        {0, 1, 0, 1.0 / 3, 1, 1},
        {0, 0, 1, 2.0 / 3, 1, 1},
        {1, 0, 1, 5.0 / 6, 1, 1},
        {0.5, 0.5, 0.5, 0, 0, 0.5},
        {0.5, 0.50005, 0.5, 0, 0, 0.50005},  // within 0.0001: grey
        {0.8, 0.4, 0.2, 1.0 / 18, 0.75, 0.8},
    };
    for (const auto& c : cases) {
        double h = -1, s = -1, v = -1;
        GScreenColor(c.r, c.g, c.b).GetHSV(h, s, v);
        EXPECT_NEAR(c.h, h, 1e-15) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(c.s, s, 1e-15);
        EXPECT_EQ(c.v, v);
        // Greys are left out: with saturation 0 the small difference in 0.50005 cannot come back.
        if (c.s > 0) {
            GScreenColor back;
            back.SetHSV(h, s, v);
            EXPECT_NEAR(c.r, back.GetRed(), 1e-12);
            EXPECT_NEAR(c.g, back.GetGreen(), 1e-12);
            EXPECT_NEAR(c.b, back.GetBlue(), 1e-12);
        }
    }
    GScreenColor color;
    color.SetHSV(2.0 / 3, 1, 1);
    EXPECT_EQ(0.0, color.GetRed());
    EXPECT_EQ(0.0, color.GetGreen());
    EXPECT_EQ(1.0, color.GetBlue());
    color.SetHSV(1, 1, 1);  // sixth 6: red
    EXPECT_TRUE(color == GScreenColor(1.0, 0.0, 0.0));
    color.SetHSV(0, 1, 1);
    EXPECT_TRUE(color == GScreenColor(1.0, 0.0, 0.0));
    // With saturation 0 the hue has no effect and the value becomes the grey level.
    color.SetHSV(0.3, 0, 0.25);
    EXPECT_TRUE(color == GScreenColor(0.25));
    double r, g, b;
    HSVToRGB(0.5, 1, 1, r, g, b);
    EXPECT_EQ(0.0, r);
    EXPECT_EQ(1.0, g);
    EXPECT_EQ(1.0, b);
}

TEST(GScreenColorTest, TextForm)
{
    EXPECT_EQ(GString("1 0.5 0"), GScreenColor(1.0, 0.5, 0.0).ToString());
    // Nine significant digits are written, so a value such as 1/3 does not survive the text
    // exactly.
    EXPECT_EQ(GString("0.333333333 1e-10 -2"), GScreenColor(1.0 / 3, 1e-10, -2.0).ToString());
    const GScreenColor partial{GString("0.2 0.4")};
    EXPECT_EQ(0.2, partial.GetRed());
    EXPECT_EQ(0.4, partial.GetGreen());
    EXPECT_EQ(0.0, partial.GetBlue());
    GScreenColor color(0.9);
    // Unreadable text resets the colour to the default instead of keeping the old 0.9.
    color.SetFromString(GString("bad"));
    EXPECT_TRUE(color == GScreenColor());
    // The leading blank is skipped, the fourth number ignored, and values above 1 are kept.
    color.SetFromString(GString(" 1.5 2 3 4"));
    EXPECT_EQ(3.0, color.GetBlue());
}

TEST(GScreenColorTest, EqualityFollowsThePrecision)
{
    const GScreenColor a(0.5, 0.5, 0.5), b(0.500001, 0.5, 0.499999);
    EXPECT_EQ(1, a == b);
    EXPECT_EQ(0, a != b);
    // The same two objects differ once the precision is finer than their gap of 1e-6, so equality
    // depends on the setting at the time of comparison.
    GLocalPrecisionSetter fine(1e-9);
    EXPECT_EQ(0, a == b);
    EXPECT_EQ(1, a != b);
}

}  // namespace
