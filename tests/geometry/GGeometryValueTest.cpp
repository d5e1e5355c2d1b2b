// Points, sizes and rectangles: equality, null and empty tests, the text
// forms, growth by adding, intersection and the comparator tests.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "geometry/GRectBase.h"
#include "tests/geometry/GeometryTestSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/ProcessLocale.h"

namespace GGeometryValueTests {

using namespace GGeometryTest;

namespace {

// Pins down how the point, size and rectangle templates behave for double, int32_t and int16_t,
// because the same operation can tolerate, truncate or wrap depending on the coordinate type.
// Tests build a value, change it in place and read back its coordinates, with rectangles going
// through ExpectRect. Several steps continue from the state the step before left, so statements
// inside a test cannot be reordered freely. Equality and emptiness of doubles depend on a
// process-wide precision, which one test narrows inside a block, and the locale test likewise
// keeps its locale object to a block.
const double cEps0 = 1.5999999999999998e-08;

// Compares exactly, without the precision tolerance, so a drift in the last digit fails. Integer
// bounds are converted to double, which holds 32-bit values without loss, so one helper serves the
// three coordinate types.
template <class R>
void ExpectRect(const R& inRect, double inMinX, double inMinY, double inMaxX, double inMaxY)
{
    EXPECT_EQ(inMinX, inRect.GetMinX());
    EXPECT_EQ(inMinY, inRect.GetMinY());
    EXPECT_EQ(inMaxX, inRect.GetMaxX());
    EXPECT_EQ(inMaxY, inRect.GetMaxY());
}

TEST(GPointTest, EqualityAndNullFollowThePrecision)
{
    // The default precision is 1.6e-05, so 1e-6 counts as zero. In the next two lines a difference
    // of 1e-5 still means equal, while 1e-4 does not.
    EXPECT_TRUE(GPointBase<double>(1e-6, 0).IsNull());
    EXPECT_TRUE(GPointBase<double>(1, 2) == GPointBase<double>(1.00001, 2));
    EXPECT_TRUE(GPointBase<double>(1, 2) != GPointBase<double>(1.0001, 2));
    {
        // With 1e-9 as the precision the same 1e-6 is no longer null. The block ends the setter,
        // so the checks after it run with the default again.
        GLocalPrecisionSetter fine(1e-9);
        EXPECT_FALSE(GPointBase<double>(1e-6, 0).IsNull());
    }
    EXPECT_FALSE(GPointBase<int32_t>(1, 0).IsNull());
    EXPECT_TRUE(GPointBase<int32_t>(3, -4) == GPointBase<int32_t>(3, -4));
    GPointBase<int32_t> p(2147483647, 0);
    p.Translate(1, -1);
    EXPECT_EQ(-2147483647 - 1, p.GetX());  // wraps at 32 bits
    // The 16-bit sum is cut back to its own width: 32767 + 1 = 32768, which reads as -32768.
    GPointBase<int16_t> s(32767, 0);
    s.Translate(1, 0);
    EXPECT_EQ(-32768, s.GetX());
}

TEST(GPointTest, TextForms)
{
    // The short columns are the parsed reals cut toward zero and then to 16 bits: -2.5 gives -2,
    // and 70000.9 gives 70000 - 65536 = 4464. Text that starts with no number stops the reading,
    // so in "x 4" the 4 is not picked up either.
    const struct {
        const char* text;
        double x, y;
        int16_t sx, sy;
    } cases[] = {
        {"", 0, 0, 0, 0},
        {"2.5 7", 2.5, 7, 2, 7},
        {"  -2.5\t1e2 trailing", -2.5, 100, -2, 100},
        {"4", 4, 0, 4, 0},         // one number: the other stays 0
        {"x 4", 0, 0, 0, 0},
        {"70000.9 1", 70000.9, 1, 4464, 1},  // short keeps the low 16 bits
    };
    for (const auto& c : cases) {
        const GPointBase<double> point{GString(c.text)};
        EXPECT_EQ(c.x, point.GetX()) << c.text;
        EXPECT_EQ(c.y, point.GetY()) << c.text;
        const GPointBase<int16_t> shortPoint{GString(c.text)};
        EXPECT_EQ(c.sx, shortPoint.GetX()) << c.text;
        EXPECT_EQ(c.sy, shortPoint.GetY()) << c.text;
    }
    GString out;
    GPointBase<int32_t>(3, -4).ToString(out);
    EXPECT_EQ("3 -4", GTestSupport::AsciiOf(out));
    // The string still holds "3 -4" here, and the expected text has only the new point: ToString
    // replaces the content and does not append.
    GPointBase<double>(0.5, 1234567.25).ToString(out);
    EXPECT_EQ("0.5 1.23456725e06", GTestSupport::AsciiOf(out));
    // The written text must read back as the same point. This goes through the point's own
    // equality, which allows for the precision.
    EXPECT_EQ(GPointBase<double>(0.5, 1234567.25), GPointBase<double>(out));
    GSizeBase<double>(2.5, 0.001).ToString(out);
    EXPECT_EQ("2.5 0.001", GTestSupport::AsciiOf(out));
    EXPECT_EQ(GSizeBase<double>(2.5, 0.001), GSizeBase<double>(out));
}

TEST(GPointTest, NumbersInTextsReadAsScanfReadsThem)
{
    // Leading zeros neither mean octal nor use up digits. A zero mantissa stays 0 whatever its
    // exponent, while 1e999 overflows to infinity and 1e-999 underflows to 0. Hexadecimal reals
    // are accepted: -0X1.8p1 is -(1.5 * 2) = -3 and 0x.8 is 8/16 = 0.5. Two signs in a row make no
    // number, so both coordinates stay 0.
    const struct {
        const char* text;
        double x, y;
    } cases[] = {
        {"00000000000000000001000 5", 1000, 5},
        {"000015026853569005 7.038531e-26", 15026853569005.0, 7.038531e-26},
        {"0e309 2", 0, 2},
        {"1e999 2", cInf, 2},
        {"-1e999 1e-999", -cInf, 0},
        {"0x10 5", 16, 5},
        {"-0X1.8p1 0x.8", -3, 0.5},
        {"0x 5", 0, 0},  // 0, then the letter x is no number
        {"infinity -INF", cInf, -cInf},
        {"+-1 2", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const GPointBase<double> point{GString(c.text)};
        EXPECT_EQ(c.x, point.GetX());
        EXPECT_EQ(c.y, point.GetY());
    }
}

TEST(GPointTest, TextIgnoresTheProcessLocale)
{
    // The results are kept outside the block so that they are compared after the locale object has
    // ended.
    GPointBase<double> point;
    GString out;
    GString rectText;
    {
        const GTestSupport::DecimalCommaLocale locale(LC_NUMERIC);
        // Without such a locale the test would pass without proving anything, so it is skipped.
        if (!locale.IsSet())
            GTEST_SKIP() << "no locale with a decimal comma installed";
        // Reading that followed the locale would stop at the point and take 2 from "2.5"; writing
        // that followed it would put a comma in the text.
        point = GPointBase<double>{GString("2.5 7.25")};
        point.ToString(out);
        GRectBase<double>(0.5, 1, 2, 3).ToString(rectText);
    }
    EXPECT_EQ(2.5, point.GetX());
    EXPECT_EQ(7.25, point.GetY());
    EXPECT_EQ("2.5 7.25", GTestSupport::AsciiOf(out));
    EXPECT_EQ("0.5 1 2 3", GTestSupport::AsciiOf(rectText));
}

TEST(GSizeTest, ArithmeticAndMeasures)
{
    GSizeBase<int32_t> size(7, -7);
    // Integer division cuts toward zero on both sides: 7 / 2 = 3 and -7 / 2 = -3, not -4.
    size /= 2;
    EXPECT_EQ(3, size.GetWidth());
    EXPECT_EQ(-3, size.GetHeight());
    size *= 3;
    size += GSizeBase<int32_t>(1, 1);
    // GetX and GetY read the same pair as GetWidth and GetHeight: 3 * 3 + 1 = 10 and -3 * 3 + 1 =
    // -8.
    EXPECT_EQ(10, size.GetX());
    EXPECT_EQ(-8, size.GetY());
    EXPECT_EQ(5.0, GSizeBase<double>(3, 4).GetHypoLength());
    EXPECT_EQ(5.0, GSizeBase<int16_t>::GetHypoLength(3, 4));
    // The integer sum of squares is formed in 32 bits.
    EXPECT_EQ(46340.0, GSizeBase<int32_t>(46340, 0).GetHypoLength());
    // 46340 squared is 2147395600 and still fits in 32 bits. 50000 squared wraps to 2500000000 -
    // 4294967296 = -1794967296, whose square root is NaN.
    EXPECT_TRUE(std::isnan(GSizeBase<int32_t>(50000, 0).GetHypoLength()));  // 2.5e9 wrapped negative
    GSizeBase<double> d(1, 2);
    d.Enlarge(0.5, -1);
    EXPECT_EQ(GSizeBase<double>(1.5, 1), d);
}

TEST(GRectTest, TextForms)
{
    // A rectangle needs exactly four numbers: three or five give the zero rectangle, whereas a
    // point accepts one number or trailing text. NegInf counts only as a minimum and PosInf only
    // as a maximum; for int32_t they become the limits of the type. Elsewhere the words read as 0.
    // Fractions are cut toward zero, so -1.9 gives -1.
    const struct {
        const char* text;
        double minX, minY, maxX, maxY;
        int32_t lMinX, lMinY, lMaxX, lMaxY;
    } cases[] = {
        {"1  2 3 4", 1, 2, 3, 4, 1, 2, 3, 4},
        {"1 2 3", 0, 0, 0, 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0, 0, 0, 0},
        {"1 2 3 4 5", 0, 0, 0, 0, 0, 0, 0, 0},
        {"NegInf 0 PosInf 10", -cInf, 0, cInf, 10, -2147483647 - 1, 0, 2147483647, 10},
        {"1.9 -1.9 3 4", 1.9, -1.9, 3, 4, 1, -1, 3, 4},
        {"PosInf 0 NegInf 1", 0, 0, 0, 1, 0, 0, 0, 1},  // words in the wrong places read as numbers
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectRect(GRectBase<double>(GString(c.text)), c.minX, c.minY, c.maxX, c.maxY);
        ExpectRect(GRectBase<int32_t>(GString(c.text)), c.lMinX, c.lMinY, c.lMaxX, c.lMaxY);
    }
    GString out;
    GRectBase<double>(0.5, 1, 2, 3).ToString(out);
    EXPECT_EQ("0.5 1 2 3", GTestSupport::AsciiOf(out));
    GRectBase<double> infinite;
    infinite.SetInfinite();
    infinite.ToString(out);
    EXPECT_EQ("NegInf NegInf PosInf PosInf", GTestSupport::AsciiOf(out));
    // For integer types the limit itself stands for infinity, so a bound of 32767 is written as
    // PosInf.
    GRectBase<int16_t>(0, 0, 10, 32767).ToString(out);
    EXPECT_EQ("0 0 10 PosInf", GTestSupport::AsciiOf(out));
    GRectBase<int32_t>(0, 0, 595, 842).ToString(out);
    EXPECT_EQ("0 0 595 842", GTestSupport::AsciiOf(out));
    // Rectangles write up to 15 significant digits and a signed exponent, 2e+20, unlike the e06
    // form of points above.
    GRectBase<double>(0.1, -1e-20, 1.0 / 3.0, 2e20).ToString(out);
    EXPECT_EQ("0.1 -1e-20 0.333333333333333 2e+20", GTestSupport::AsciiOf(out));
}

TEST(GRectTest, AddFollowsTheNullRule)
{
    GRectBase<double> box;
    // A null box would take a lone point at the origin and stay all zero, hence null. The double
    // version therefore opens a tiny margin around the point, and the next Add grows the box from
    // there instead of starting over.
    box.Add(0.0, 0.0);
    ExpectRect(box, -cEps0, -cEps0, cEps0, cEps0);
    EXPECT_EQ(cEps0, 1.6e-05 / 1000.0);
    box.Add(GPointBase<double>(3, 4));
    ExpectRect(box, -cEps0, -cEps0, 3, 4);

    GRectBase<int32_t> longBox;
    // Integers have no such margin: the box stays null after the origin is added, so the next
    // point replaces it and the origin is lost. Only then does it grow: adding (-1, 10) to 3 4 3 4
    // gives -1 4 3 10.
    longBox.Add(0, 0);
    EXPECT_TRUE(longBox.IsNull());
    longBox.Add(3, 4);
    ExpectRect(longBox, 3, 4, 3, 4);
    longBox.Add(-1, 10);
    ExpectRect(longBox, -1, 4, 3, 10);

    GRectBase<double> r(1, 1, 2, 2);
    // A null rectangle adds nothing, and a null target takes over the other's bounds. Otherwise
    // the origin would be drawn into the union.
    r.Add(GRectBase<double>());
    ExpectRect(r, 1, 1, 2, 2);
    GRectBase<double> empty;
    empty.Add(r);
    ExpectRect(empty, 1, 1, 2, 2);
    r.Add(GRectBase<double>(-1, 1.5, 1.5, 5));
    ExpectRect(r, -1, 1, 2, 5);
}

TEST(GRectTest, IntersectAndMeasures)
{
    GRectBase<double> r(0, 0, 10, 10);
    // Sharing an edge still intersects: the result has no width but is not null. A real gap, 10
    // against 11 below, gives the null rectangle.
    r.Intersect(GRectBase<double>(10, 0, 20, 10));
    ExpectRect(r, 10, 0, 10, 10);
    EXPECT_FALSE(r.IsNull());
    GRectBase<double> apart(0, 0, 10, 10);
    apart.Intersect(GRectBase<double>(11, 0, 20, 10));
    EXPECT_TRUE(apart.IsNull());

    EXPECT_EQ(cInf, GRectBase<double>(-cInf, 0, 5, 5).GetWidth());
    // One infinite bound makes both measures infinite, even the height from 0 to 5. The int32_t
    // line below does the same with its largest value.
    EXPECT_EQ(cInf, GRectBase<double>(-cInf, 0, 5, 5).GetHeight());
    EXPECT_EQ(2147483647, GRectBase<int32_t>(0, 0, 5, 2147483647).GetWidth());
    // Integer middles are cut toward zero: -3 / 2 = -1, and (3 + 4) / 2 = 3.
    EXPECT_EQ(-1, GRectBase<int32_t>(-3, 0, 0, 0).GetMidX());
    EXPECT_EQ(-1.5, GRectBase<double>(-3, 0, 0, 0).GetMidX());
    EXPECT_EQ(int16_t(3), GRectBase<int16_t>(0, 3, 0, 4).GetMidY());

    // IsEmpty takes 1e-6 for zero, IsNull does not. The rectangle at 5 5 below has no area and yet
    // is not empty, so the bounds count and not the area.
    const GRectBase<double> tiny(1e-6, 0, 1e-6, 0);
    EXPECT_TRUE(tiny.IsEmpty());
    EXPECT_FALSE(tiny.IsNull());
    EXPECT_FALSE(GRectBase<double>(5, 5, 5, 5).IsEmpty());
    EXPECT_FALSE(GRectBase<double>(std::nan(""), 0, 0, 0).IsNull());

    ExpectRect(GRectBase<double>(GPointBase<double>(5, 1), GPointBase<double>(2, 3)), 2, 1, 5, 3);
    // Two points are sorted into minimum and maximum, but a point with a size is not: 5 + -3 = 2
    // leaves the maximum below the minimum.
    ExpectRect(GRectBase<double>(GPointBase<double>(5, 1), GSizeBase<double>(-3, 2)), 5, 1, 2, 3);
    GRectBase<int32_t> grown(0, 0, 10, 10);
    // Both calls change the rectangle itself: -2 -2 12 12 after Enlarge, then moved by (1, -1).
    grown.Enlarge(2).Translate(1, -1);
    ExpectRect(grown, -1, -3, 13, 11);
    grown.Enlarge(GSizeBase<int32_t>(1, 0));
    ExpectRect(grown, -2, -3, 14, 11);
}

TEST(GRectTest, ContainmentWithAndWithoutComparators)
{
    const GRectBase<double> frame(0, 0, 10, 10);
    EXPECT_TRUE(frame.Contains(GRectBase<double>(0, 0, 10, 10)));
    EXPECT_FALSE(frame.Contains(GRectBase<double>(0, 0, 10.5, 10)));
    EXPECT_TRUE(frame.Intersects(GRectBase<double>(10, 10, 20, 20)));
    EXPECT_FALSE(frame.Intersects(GRectBase<double>(10.1, 0, 20, 20)));
    EXPECT_TRUE(frame.Contains(10.0, 0.0));
    EXPECT_FALSE(frame.Intersects(GPointBase<double>(-0.1, 5)));

    // The first comparator is the "less" one and the second the "greater" one. Inclusive pairs
    // accept shared edges, strict pairs refuse them.
    const GComparator<double> le(GComparatorBase::cLessOrEqual), ge(GComparatorBase::cGreaterOrEqual);
    const GComparator<double> lt(GComparatorBase::cLess), gt(GComparatorBase::cGreater);
    // These carry their own margin: -0.4 and 10.4 pass against 0 and 10, and so does 10.5, exactly
    // on the margin.
    const GToleranceComparator leMargin(GComparatorBase::cLessOrEqual, 0.5);
    const GToleranceComparator geMargin(GComparatorBase::cGreaterOrEqual, 0.5);
    EXPECT_TRUE(frame.Contains(GRectBase<double>(0, 0, 10, 10), le, ge));
    EXPECT_FALSE(frame.Contains(GRectBase<double>(0, 0, 10, 10), lt, gt));
    EXPECT_TRUE(frame.Contains(GRectBase<double>(-0.4, 0, 10.4, 10), leMargin, geMargin));
    EXPECT_TRUE(frame.Intersects(GRectBase<double>(10, 0, 20, 10), le, ge));
    EXPECT_FALSE(frame.Intersects(GRectBase<double>(10, 0, 20, 10), lt, gt));
    EXPECT_TRUE(frame.Intersects(GRectBase<double>(10.3, 0, 20, 10), leMargin, geMargin));
    EXPECT_TRUE(frame.Contains(GPointBase<double>(10, 10), le, ge));
    EXPECT_FALSE(frame.Intersects(10, 10, lt, gt));
    EXPECT_TRUE(frame.Contains(10.5, -0.5, leMargin, geMargin));

    const GRectBase<int32_t> longFrame(0, 0, 10, 10);
    const GComparator<int32_t> lle(GComparatorBase::cLessOrEqual), lge(GComparatorBase::cGreaterOrEqual);
    EXPECT_TRUE(longFrame.Contains(GRectBase<int32_t>(1, 1, 10, 10), lle, lge));
    EXPECT_FALSE(longFrame.Contains(11, 5, lle, lge));
}

TEST(GRectTest, InfiniteBounds)
{
    GRectBase<int16_t> s;
    s.SetInfinite();
    ExpectRect(s, -32768, -32768, 32767, 32767);
    EXPECT_TRUE(s.IsInfinite());
    // One infinite bound is enough, while 1e308 is large but still finite.
    EXPECT_TRUE(GRectBase<double>(0, -cInf, 1, 1).IsInfinite());
    EXPECT_FALSE(GRectBase<double>(0, 0, 1e308, 1).IsInfinite());
}

}  // namespace

}  // namespace GGeometryValueTests
