// Cubic Bezier segments as graphs of functions of x.
#include <gtest/gtest.h>

#include "geometry/GCubicBezierCurve.h"
#include "geometry/GLocalPrecisionSetter.h"

namespace {

typedef GPointBase<double> P;

// x(t) = t: the x controls at the thirds of [0, 1].
GCubicBezierCurve WithY(double inY0, double inY1, double inY2, double inY3)
{
    return GCubicBezierCurve(0, inY0, 1.0 / 3, inY1, 2.0 / 3, inY2, 1, inY3);
}

TEST(GCubicBezierCurveTest, MemberOrderDiffersFromCurveOrder)
{
    const GCubicBezierCurve curve(1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(P(1, 2), curve.GetStart());
    EXPECT_EQ(P(3, 4), curve.GetControl1());
    EXPECT_EQ(P(5, 6), curve.GetControl2());
    EXPECT_EQ(P(7, 8), curve.GetEnd());
    EXPECT_TRUE(curve == GCubicBezierCurve(P(1, 2), P(7, 8), P(3, 4), P(5, 6)));
    EXPECT_TRUE(curve == GCubicBezierCurve(1.00001, 2, 3, 4, 5, 6, 7, 8.00001));
    GLocalPrecisionSetter fine(1e-9);
    EXPECT_TRUE(curve != GCubicBezierCurve(1.00001, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_EQ(P(7, 8), curve.GetEndPoint(true));
    GCubicBezierCurve straight(curve);
    straight.MakeStraight();
    EXPECT_EQ(P(4, 5), straight.GetControl1());
    EXPECT_EQ(P(4, 5), straight.GetControl2());
}

TEST(GCubicBezierCurveTest, LinesAndFunctions)
{
    const struct {
        GCubicBezierCurve curve;
        bool line, function;
    } cases[] = {
        {GCubicBezierCurve(0, 0, 1, 1, 2, 2, 3, 3), true, true},
        {GCubicBezierCurve(3, 3, 2, 2, 1, 1, 0, 0), true, true},    // right to left
        {GCubicBezierCurve(3, 0, 2, 1, 1, 2, 0, 3), true, true},    // right to left, rising
        {GCubicBezierCurve(0, 0, 0, 1, 0, 2, 0, 3), true, false},   // vertical
        {GCubicBezierCurve(0, 0, 1, 1.5, 2, 2, 3, 3), false, true}, // a bow
        {GCubicBezierCurve(0, 0, 3, 1, -2, 2, 1, 3), false, false}, // x doubles back
        {GCubicBezierCurve(0, 0, -1, 0, 2, 1, 3, 1), false, false}, // control left of the start
        {GCubicBezierCurve(0, 0, 0, 1, 1, 1, 1, 0), false, true},   // x turns only at the ends
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.curve.GetStart().GetX() << "," << c.curve.GetStart().GetY() << " "
                                          << c.curve.GetControl1().GetX() << "," << c.curve.GetControl1().GetY());
        EXPECT_EQ(c.line, c.curve.IsLineSegment());
        EXPECT_EQ(c.function, c.curve.IsFunction());
    }
}

TEST(GCubicBezierCurveTest, YForX)
{
    const GCubicBezierCurve bow(0, 0, 1, 1.5, 2, 2, 3, 3);
    double y = -1;
    EXPECT_TRUE(bow.GetYForX(0, y));
    EXPECT_EQ(0.0, y);
    EXPECT_TRUE(bow.GetYForX(3, y));
    EXPECT_NEAR(3.0, y, 1e-12);
    EXPECT_TRUE(bow.GetYForX(1.5, y));
    EXPECT_NEAR(bow.GetPointForT(0.5).GetY(), y, 1e-12);
    y = -1;
    EXPECT_FALSE(bow.GetYForX(-0.1, y));
    EXPECT_FALSE(bow.GetYForX(3.1, y));
    EXPECT_EQ(-1.0, y);
    const GCubicBezierCurve s(0, 0, 3, 1, -2, 2, 1, 3);
    EXPECT_FALSE(s.GetYForX(0.5, y));
    EXPECT_EQ(-1.0, y);
}

TEST(GCubicBezierCurveTest, RootsKeepTheSolversOrder)
{
    // A constant equal to the value: every parameter is a root, none is kept.
    EXPECT_EQ(0, WithY(2, 2, 2, 2).GetXsForY(2).GetCount());
    // y(t) = (t - 0.5)^3: the triple root once.
    GTable<double> xs = WithY(-0.125, 0.125, -0.125, 0.125).GetXsForY(0);
    ASSERT_EQ(1, xs.GetCount());
    EXPECT_NEAR(0.5, xs[0], 1e-12);
    // y(t) = (t - 0.25)^2 (t - 0.625): the simple root comes first, then the
    // double root twice.
    xs = WithY(-0.0390625, 0.0859375, -0.1640625, 0.2109375).GetXsForY(0);
    ASSERT_EQ(3, xs.GetCount());
    EXPECT_NEAR(0.625, xs[0], 1e-12);
    EXPECT_NEAR(0.25, xs[1], 1e-12);
    EXPECT_EQ(xs[1], xs[2]);
    // y(t) = (t - 1)^2 (t + 0.5): the simple root lies outside [0, 1], the
    // double root comes back once.
    xs = WithY(0.5, 0.5, 0, 0).GetXsForY(0);
    ASSERT_EQ(1, xs.GetCount());
    EXPECT_NEAR(1.0, xs[0], 1e-12);
    // Three simple roots in the solver's order: a value at the start makes
    // the constant term 0, so the root 0 comes first, then the quadratic's.
    xs = WithY(0, 1, -1, 0).GetXsForY(0);
    ASSERT_EQ(3, xs.GetCount());
    EXPECT_NEAR(0.0, xs[0], 1e-12);
    EXPECT_NEAR(1.0, xs[1], 1e-12);
    EXPECT_NEAR(0.5, xs[2], 1e-12);
}

TEST(GCubicBezierCurveTest, Split)
{
    const GCubicBezierCurve bow(0, 0, 1, 1.5, 2, 2, 3, 3);
    GTable<GCubicBezierCurve> halves;
    halves.Append(bow);
    EXPECT_FALSE(bow.SplitBezier(5e-11, halves));
    EXPECT_FALSE(bow.SplitBezier(3 - 5e-11, halves));
    ASSERT_EQ(1, halves.GetCount());
    EXPECT_TRUE(halves[0] == bow);

    ASSERT_TRUE(bow.SplitBezier(1.2, halves));
    ASSERT_EQ(2, halves.GetCount());
    double y;
    ASSERT_TRUE(bow.GetYForX(1.2, y));
    EXPECT_EQ(P(1.2, y), halves[0].GetEnd());
    EXPECT_EQ(1.2, halves[1].GetStart().GetX());
    EXPECT_EQ(y, halves[1].GetStart().GetY());
    // Both halves lie on the original curve.
    for (double t : {0.1, 0.5, 0.9}) {
        for (int h = 0; h < 2; ++h) {
            const P p = halves[h].GetPointForT(t);
            double original;
            ASSERT_TRUE(bow.GetYForX(p.GetX(), original));
            EXPECT_NEAR(original, p.GetY(), 1e-9);
        }
    }
}

// Straight segments with their controls at the thirds of the chord, as the
// curve fitting and the spline editing make them: the cubic and quadratic
// terms of x(t) are zero but come out as rounding noise.
struct StraightCase {
    const char* Name;
    double X0, Y0, X3, Y3;
};

class StraightThirdsTest : public testing::TestWithParam<StraightCase> {
protected:
    GCubicBezierCurve Segment() const
    {
        const StraightCase& c = GetParam();
        return GCubicBezierCurve(c.X0, c.Y0, c.X0 + (c.X3 - c.X0) / 3, c.Y0 + (c.Y3 - c.Y0) / 3,
                                 c.X0 + 2 * (c.X3 - c.X0) / 3, c.Y0 + 2 * (c.Y3 - c.Y0) / 3, c.X3, c.Y3);
    }
    double LineAt(double inX) const
    {
        const StraightCase& c = GetParam();
        return c.Y0 + (c.Y3 - c.Y0) * (inX - c.X0) / (c.X3 - c.X0);
    }
    double XAt(int inK) const { return GetParam().X0 + (GetParam().X3 - GetParam().X0) * inK / 100.0; }
};

TEST_P(StraightThirdsTest, YForXLiesOnTheLine)
{
    const GCubicBezierCurve segment = Segment();
    ASSERT_TRUE(segment.IsLineSegment());
    for (int k = 1; k < 100; ++k) {
        double y = 1e300;
        ASSERT_TRUE(segment.GetYForX(XAt(k), y)) << k;
        EXPECT_NEAR(LineAt(XAt(k)), y, 1e-9) << k;
    }
}

TEST_P(StraightThirdsTest, SplitJoinsOnTheLine)
{
    const GCubicBezierCurve segment = Segment();
    for (int k : {7, 34, 50, 93}) {
        GTable<GCubicBezierCurve> halves;
        ASSERT_TRUE(segment.SplitBezier(XAt(k), halves)) << k;
        ASSERT_EQ(2, halves.GetCount());
        EXPECT_EQ(XAt(k), halves[0].GetEnd().GetX());
        EXPECT_NEAR(LineAt(XAt(k)), halves[0].GetEnd().GetY(), 1e-9) << k;
        EXPECT_TRUE(halves[0].IsLineSegment()) << k;
        EXPECT_TRUE(halves[1].IsLineSegment()) << k;
    }
}

const StraightCase cStraightCases[] = {
    {"Ramp", 0.3, 0, 0.7, 1},
    {"Shallow", 1, 0, 11, 3},
    {"Falling", -2, 5, 0.3, -1.5},
    {"Long", 0.3, 1, 1017.5, 3},
    {"AwayFromTheOrigin", 5, 1, 40, 3},
};

INSTANTIATE_TEST_SUITE_P(GCubicBezierCurveTest, StraightThirdsTest, testing::ValuesIn(cStraightCases),
                         [](const testing::TestParamInfo<StraightCase>& inInfo) { return inInfo.param.Name; });

TEST(GCubicBezierCurveTest, TurningPointAtAnEndIsNoTurningPointInside)
{
    // The second control on the end point: x(t) turns exactly at t = 1, which
    // the solver gives as a hair below 1.
    const double starts[][2] = {{0, 0}, {2, 0}};
    for (const auto& start : starts) {
        for (double fraction : {0.15, 0.35, 0.7, 0.95}) {
            const double x0 = start[0], x3 = x0 + 3;
            const GCubicBezierCurve segment(x0, 0, x0 + fraction * 3, 0.5, x3, 1, x3, 1);
            SCOPED_TRACE(::testing::Message() << x0 << " " << fraction);
            EXPECT_TRUE(segment.IsFunction());
            double y;
            EXPECT_TRUE(segment.GetYForX(x0 + 1.5, y));
        }
    }
    // Turning points well inside still make no function.
    EXPECT_FALSE(GCubicBezierCurve(0, 0, 1.2, 0, -0.2, 1, 1, 1).IsFunction());
}

}  // namespace
