// The curve generator: equal-distance sampling, curves from functions (cut at
// jumps and along bounds, fitted within the error), outlines, and sampled
// functions from chains and outlines. Fits are checked independently: every
// sampled point must lie within the error's distance of the fitted chain.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "geometry/GCurveGenerator.h"
#include "tests/geometry/GeometryTestFunctions.h"
#include "tests/geometry/GeometryTestSupport.h"

namespace GCurveGeneratorTests {

using namespace GGeometryTest;

namespace {

typedef GPointBase<double> P;

// The distance from the point to the chain, by dense sampling of every
// segment's parameter.
double DistanceToChain(const GTable<GCubicBezierCurve>& inCurves, const P& inPoint)
{
    double best = 1e300;
    for (int32_t i = 0; i < inCurves.GetCount(); ++i)
        for (int k = 0; k <= 2000; ++k) {
            const P q = inCurves[i].GetPointForT(k / 2000.0);
            best = std::min(best, std::hypot(q.GetX() - inPoint.GetX(), q.GetY() - inPoint.GetY()));
        }
    return best;
}

void ExpectChainFits(const GTable<GCubicBezierCurve>& inCurves, const GTable<P>& inPoints, double inDistance)
{
    for (int32_t i = 0; i < inPoints.GetCount(); i += 7)
        EXPECT_LE(DistanceToChain(inCurves, inPoints[i]), inDistance) << "point " << i;
}

TEST(GCurveGeneratorTest, SampleEquallyTakesChordSteps)
{
    const LambdaFunction flat = MakeCurve(0, 1, -1, 1, [](double) { return 0.0; });
    GTable<P> points;
    GCurveGenerator(11).SampleEqually(flat, points);
    ASSERT_EQ(11, points.GetCount());
    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR(i / 10.0, points[i].GetX(), 1e-12) << i;

    // A steep graph: the points thin out in x, each chord one step long.
    const LambdaFunction steep = MakeCurve(0, 1, 0, 10, [](double x) { return 10 * x; });
    points.RemoveAll();
    GCurveGenerator(11).SampleEqually(steep, points);
    ASSERT_GT(points.GetCount(), 20);
    for (int32_t i = 1; i + 1 < points.GetCount(); ++i)
        EXPECT_NEAR(0.1, std::hypot(points[i].GetX() - points[i - 1].GetX(), points[i].GetY() - points[i - 1].GetY()),
                    2e-3);  // ten halvings leave x within step / 1024
    EXPECT_EQ(P(1, 10), points[points.GetCount() - 1]);

    // Fewer than two samples count as two; a NaN graph still ends.
    points.RemoveAll();
    GCurveGenerator(0).SampleEqually(flat, points);
    EXPECT_EQ(2, points.GetCount());
    const LambdaFunction broken = MakeCurve(0, 1, 0, 1, [](double) { return std::nan(""); });
    points.RemoveAll();
    GCurveGenerator(5).SampleEqually(broken, points);
    EXPECT_LE(points.GetCount(), 6);
}

TEST(GCurveGeneratorTest, StraightFunctionGivesOneSegmentAndOrderOne)
{
    const LambdaFunction identity = MakeCurve(0, 1, 0, 1, [](double x) { return x; });
    GCurveGenerator generator;
    GTable<GCubicBezierCurve> curves;
    generator.GetCurve(identity, curves);
    ASSERT_EQ(1, curves.GetCount());
    EXPECT_EQ(P(0, 0), curves[0].GetStart());
    EXPECT_EQ(P(1, 1), curves[0].GetEnd());
    EXPECT_TRUE(curves[0].IsLineSegment());
    GSampledFunction function;
    ASSERT_TRUE(generator.GetFunction(curves, function));
    EXPECT_EQ(1, function.GetOrder());
    ASSERT_EQ(2, function.GetSamples().GetCount());
    EXPECT_EQ(0.0, function.GetSamples()[0]);
    EXPECT_EQ(1.0, function.GetSamples()[1]);
    EXPECT_DOUBLE_EQ(0.25, OutputAt(function, 0.25));

    // Appended behind existing segments, without a join to them.
    GTable<GCubicBezierCurve> more;
    more.Append(GCubicBezierCurve(-5, 3, -4, 3, -3, 3, -2, 3));
    generator.GetCurve(identity, more);
    ASSERT_EQ(2, more.GetCount());
    EXPECT_EQ(P(-2, 3), more[0].GetEnd());
    EXPECT_EQ(P(0, 0), more[1].GetStart());
}

TEST(GCurveGeneratorTest, TwoPointRunHasControlsAtTheThirds)
{
    const LambdaFunction flat = MakeCurve(0, 1, -1, 1, [](double) { return 0.0; });
    GTable<GCubicBezierCurve> curves;
    GCurveGenerator(2).GetCurve(flat, curves);
    ASSERT_EQ(1, curves.GetCount());
    EXPECT_EQ(P(1.0 / 3, 0), curves[0].GetControl1());
    EXPECT_EQ(P(2.0 / 3, 0), curves[0].GetControl2());
}

TEST(GCurveGeneratorTest, StepFunctionBecomesAVerticalStep)
{
    const LambdaFunction step = MakeCurve(0, 1, 0, 1, [](double x) { return x < 0.5 ? 0.0 : 1.0; });
    GTable<GCubicBezierCurve> curves;
    GCurveGenerator generator(101);
    generator.GetCurve(step, curves);
    ASSERT_EQ(2, curves.GetCount());
    EXPECT_EQ(curves[0].GetEnd().GetX(), curves[1].GetStart().GetX());
    EXPECT_NEAR(0.5, curves[0].GetEnd().GetX(), 0.01);
    EXPECT_EQ(0.0, curves[0].GetStart().GetY());
    EXPECT_EQ(0.0, curves[0].GetEnd().GetY());
    EXPECT_EQ(1.0, curves[1].GetStart().GetY());
    EXPECT_EQ(P(1, 1), curves[1].GetEnd());
    EXPECT_TRUE(GCurveGenerator::IsFunction(curves));
    GOutline outline;
    EXPECT_TRUE(generator.GetCurve(step, outline));
    GOutlineIterator it(outline);
    int moves = 0, lines = 0;
    while (it.Next()) {
        moves += it.GetOperator() == GOutline::cMoveTo;
        lines += it.GetOperator() == GOutline::cLineTo;
    }
    EXPECT_EQ(2, moves);
    EXPECT_EQ(2, lines);
}

TEST(GCurveGeneratorTest, FlatPartsAlongTheBoundsAreFittedApart)
{
    // Along the lower bound, a ramp, along the upper bound.
    const LambdaFunction clipped =
        MakeCurve(0, 3, 0, 1, [](double x) { return x < 1 ? 0.0 : x > 2 ? 1.0 : x - 1; });
    GTable<GCubicBezierCurve> curves;
    GCurveGenerator generator(301);
    generator.GetCurve(clipped, curves);
    // The flat parts are single straight segments at the bounds; the ramp
    // between them (with its corners) is fitted on its own and shares their
    // end points.
    const int32_t count = curves.GetCount();
    ASSERT_GE(count, 3);
    const GCubicBezierCurve& low = curves[0];
    const GCubicBezierCurve& high = curves[count - 1];
    EXPECT_EQ(P(0, 0), low.GetStart());
    // (the ramp's x - 1 just past x = 1 counts as the bound within 1e-10)
    EXPECT_NEAR(0.0, low.GetEnd().GetY(), 1e-10);
    EXPECT_EQ(0.0, low.GetControl1().GetY());
    EXPECT_NEAR(0.0, low.GetControl2().GetY(), 1e-10);
    EXPECT_NEAR(1.0, low.GetEnd().GetX(), 0.01);
    EXPECT_EQ(P(3, 1), high.GetEnd());
    EXPECT_EQ(1.0, high.GetStart().GetY());
    EXPECT_EQ(1.0, high.GetControl1().GetY());
    EXPECT_NEAR(2.0, high.GetStart().GetX(), 0.01);
    for (int32_t i = 1; i < count; ++i)
        EXPECT_EQ(curves[i - 1].GetEnd(), curves[i].GetStart()) << i;
    GTable<P> clippedPoints;
    generator.SampleEqually(clipped, clippedPoints);
    ExpectChainFits(curves, clippedPoints, 0.01);

    // Without a two-element range nothing is cut.
    const LambdaFunction unbounded({0, 3}, {0, 1, 0, 1}, [](const GTable<double>& in, GTable<double>& out) {
        out.SetCount(2);
        out[0] = in[0] < 1 ? 0.0 : in[0] > 2 ? 1.0 : in[0] - 1;
        out[1] = 0;
    });
    GTable<GCubicBezierCurve> whole;
    generator.GetCurve(unbounded, whole);
    GTable<P> points;
    generator.SampleEqually(unbounded, points);
    EXPECT_GE(whole.GetCount(), 1);
    EXPECT_EQ(P(0, 0), whole[0].GetStart());
    ExpectChainFits(whole, points, 0.01);
}

TEST(GCurveGeneratorTest, FittedChainStaysWithinTheError)
{
    const LambdaFunction wave = MakeCurve(0, 2, -2, 2, [](double x) { return std::sin(3 * x) + 0.3 * x * x; });
    GCurveGenerator generator(200);
    GTable<GCubicBezierCurve> curves;
    generator.GetCurve(wave, curves);
    // The fit itself, pinned: its split points and segments follow from the
    // sampling, the least-squares solution and the tie rules.
    const double expected[8][8] = {
        {0, 0, 0.054021915837771849, 0.16211482556918275, 0.10704843124805657, 0.3246308082955191, 0.16571136934673386, 0.48514659377774222},
        {0.16571136934673386, 0.48514659377774222, 0.20365739451699177, 0.58897596601079594, 0.24371698064549011, 0.69234679368556695, 0.2912609924623108, 0.79221271605517929},
        {0.2912609924623108, 0.79221271605517929, 0.33986356538870982, 0.89430213992483198, 0.42739843380555242, 1.0920697551787713, 0.56458071608039995, 1.0880770933412083},
        {0.56458071608039995, 1.0880770933412083, 0.68000930879407095, 1.0847175681208294, 0.75925573366368082, 0.94007581968044751, 0.80845634422110324, 0.85262137170044716},
        {0.80845634422110324, 0.85262137170044716, 0.96639344721439424, 0.57188700679417714, 1.0599956785506599, 0.26003836627734944, 1.2077967964824163, -0.025741080581392739},
        {1.2077967964824163, -0.025741080581392739, 1.2570853955589809, -0.12104258288157603, 1.338723532816086, -0.29639176985161864, 1.4627434045226217, -0.30603352397362371},
        {1.4627434045226217, -0.30603352397362371, 1.5858019503753158, -0.31560054114108815, 1.6628684737405388, -0.14026930342936819, 1.7042635050251387, -0.04955032641389312},
        // The last sample lies within 1e-4 of the domain's end, so the end
        // point itself is not added.
        {1.7042635050251387, -0.04955032641389312, 1.8439825112342847, 0.25664983625220045, 1.9200508767934696, 0.59467173661661188, 1.9999224579888375, 0.92026810014853333},
    };
    ASSERT_EQ(8, curves.GetCount());
    for (int32_t i = 0; i < 8; ++i) {
        const GCubicBezierCurve& c = curves[i];
        const double actual[8] = {c.GetStart().GetX(), c.GetStart().GetY(), c.GetControl1().GetX(), c.GetControl1().GetY(),
                                  c.GetControl2().GetX(), c.GetControl2().GetY(), c.GetEnd().GetX(), c.GetEnd().GetY()};
        for (int j = 0; j < 8; ++j)
            EXPECT_NEAR(expected[i][j], actual[j], 1e-12) << "segment " << i << " value " << j;
    }
    for (int32_t i = 1; i < curves.GetCount(); ++i) {
        // A split shares its point, and the tangent there is the same up to
        // its sign.
        EXPECT_EQ(curves[i - 1].GetEnd(), curves[i].GetStart());
        const P& joint = curves[i].GetStart();
        const double ax = joint.GetX() - curves[i - 1].GetControl2().GetX();
        const double ay = joint.GetY() - curves[i - 1].GetControl2().GetY();
        const double bx = curves[i].GetControl1().GetX() - joint.GetX();
        const double by = curves[i].GetControl1().GetY() - joint.GetY();
        EXPECT_NEAR(0.0, ax * by - ay * bx, 1e-9 * std::hypot(ax, ay) * std::hypot(bx, by) + 1e-15);
    }
    EXPECT_TRUE(GCurveGenerator::IsFunction(curves));
    GTable<P> points;
    generator.SampleEqually(wave, points);
    ExpectChainFits(curves, points, 0.01);

    // A coarser error gives fewer segments, still within its distance.
    GCurveGenerator coarse(200, 0.01);
    GTable<GCubicBezierCurve> fewer;
    coarse.GetCurve(wave, fewer);
    EXPECT_LT(fewer.GetCount(), curves.GetCount());
    ExpectChainFits(fewer, points, 0.1);
}

TEST(GCurveGeneratorTest, PointsOfOneCubicGiveOneSegment)
{
    const GCubicBezierCurve source(0, 0, 0.3, 0.4, 0.7, 0.7, 1, 0.8);
    const LambdaFunction onCurve = MakeCurve(0, 1, -1, 2, [&source](double x) {
        double y = 0;
        source.GetYForX(x, y);
        return y;
    });
    GTable<GCubicBezierCurve> curves;
    GCurveGenerator(50).GetCurve(onCurve, curves);
    ASSERT_EQ(1, curves.GetCount());
    EXPECT_EQ(P(0, 0), curves[0].GetStart());
    EXPECT_EQ(P(1, 0.8), curves[0].GetEnd());
}

TEST(GCurveGeneratorTest, FunctionsFromChains)
{
    GCurveGenerator generator(5);
    GSampledFunction target;
    EXPECT_FALSE(generator.GetFunction(GTable<GCubicBezierCurve>(), target));
    GTable<GCubicBezierCurve> back;
    back.Append(GCubicBezierCurve(0, 0, 3, 1, -2, 2, 1, 3));
    EXPECT_FALSE(generator.GetFunction(back, target));
    EXPECT_EQ(0, target.GetSamples().GetCount());
    EXPECT_FALSE(GCurveGenerator(1).GetFunction(back, target));

    GTable<GCubicBezierCurve> chain;
    chain.Append(GCubicBezierCurve(0, 0, 0.2, 0.5, 0.3, 0.9, 0.5, 1));
    chain.Append(GCubicBezierCurve(0.5, 1, 0.7, 1.1, 0.8, -0.5, 1, 0));
    ASSERT_TRUE(generator.GetFunction(chain, target));
    EXPECT_EQ(3, target.GetOrder());
    ASSERT_EQ(5, target.GetSamples().GetCount());
    double y;
    ASSERT_TRUE(chain[0].GetYForX(0.25, y));
    EXPECT_EQ(y, target.GetSamples()[1]);
    EXPECT_EQ(1.0, target.GetSamples()[2]);  // the joint's x: the segment's end y
    ASSERT_TRUE(chain[1].GetYForX(0.75, y));
    EXPECT_EQ(y, target.GetSamples()[3]);
    const GTable<double>& range = *target.GetRange();
    EXPECT_EQ(0.0, range[0]);
    EXPECT_EQ(1.0, range[1]);
    EXPECT_EQ(1.0, target.GetDomain()[1]);
    EXPECT_EQ(1.0, OutputAt(target, 0.5));
}

TEST(GCurveGeneratorTest, FunctionsFromOutlines)
{
    GCurveGenerator generator(9);
    GSampledFunction target;
    GOutline good;
    good.AppendMoveTo(P(0, 0));
    good.AppendLineTo(P(1, 1));
    good.AppendMoveTo(P(1, 3));  // a move may change y
    good.AppendBezier(P(1.5, 3), P(1.5, 2), P(2, 2));
    good.AppendVBezier(P(2.5, 1), P(3, 1));
    good.AppendYBezier(P(3.5, 1), P(4, 0));
    ASSERT_TRUE(generator.GetFunction(good, target));
    EXPECT_EQ(4.0, target.GetDomain()[1]);
    EXPECT_EQ(0.5, target.GetSamples()[1]);

    GOutline closed(good);
    closed.Close();
    EXPECT_FALSE(generator.GetFunction(closed, target));
    GOutline rect;
    rect.AppendMoveTo(P(0, 0));
    rect.AppendRect(GRectBase<double>(0, 0, 1, 1));
    rect.AppendLineTo(P(2, 2));
    EXPECT_FALSE(generator.GetFunction(rect, target));
    GOutline jump;
    jump.AppendMoveTo(P(0, 0));
    jump.AppendLineTo(P(1, 1));
    jump.AppendMoveTo(P(1.5, 1));
    jump.AppendLineTo(P(2, 2));
    EXPECT_FALSE(generator.GetFunction(jump, target));
    GOutline leftward;
    leftward.AppendMoveTo(P(1, 0));
    leftward.AppendLineTo(P(0, 1));
    EXPECT_FALSE(generator.GetFunction(leftward, target));
    GOutline lineFirst;
    lineFirst.AppendLineTo(P(1, 1));
    EXPECT_FALSE(generator.GetFunction(lineFirst, target));
}

// A straight segment from one point to another with its controls at the
// thirds of the chord.
GCubicBezierCurve StraightThirds(const P& inFrom, const P& inTo)
{
    const double dx = inTo.GetX() - inFrom.GetX(), dy = inTo.GetY() - inFrom.GetY();
    return GCubicBezierCurve(inFrom.GetX(), inFrom.GetY(), inFrom.GetX() + dx / 3, inFrom.GetY() + dy / 3,
                             inFrom.GetX() + 2 * dx / 3, inFrom.GetY() + 2 * dy / 3, inTo.GetX(), inTo.GetY());
}

TEST(GCurveGeneratorTest, FunctionOfStraightSegmentsSamplesTheChain)
{
    // Flat to (0.3, 0), then a ramp to (0.7, 1).
    GTable<GCubicBezierCurve> chain;
    chain.Append(StraightThirds(P(0, 0), P(0.3, 0)));
    chain.Append(StraightThirds(P(0.3, 0), P(0.7, 1)));
    const uint32_t n = 1000;
    GSampledFunction function;
    ASSERT_TRUE(GCurveGenerator(n).GetFunction(chain, function));
    ASSERT_EQ(static_cast<int32_t>(n), function.GetSamples().GetCount());
    for (uint32_t k = 0; k < n; ++k) {
        const double x = k * 0.7 / (n - 1);
        EXPECT_NEAR(x <= 0.3 ? 0.0 : (x - 0.3) / 0.4, function.GetSamples()[k], 1e-9) << k;
    }
}

// y at x on a segment whose x grows with t, by bisection of t.
double YByBisection(const GCubicBezierCurve& inCurve, double inX)
{
    double low = 0, high = 1;
    for (int i = 0; i < 100; ++i) {
        const double middle = (low + high) / 2;
        (inCurve.GetPointForT(middle).GetX() < inX ? low : high) = middle;
    }
    return inCurve.GetPointForT((low + high) / 2).GetY();
}

TEST(GCurveGeneratorTest, SegmentTurningAtItsEndIsAFunction)
{
    // "m 0 0 y 0.7 0.5 1 1": the second control lies on the end, where x(t)
    // turns.
    GOutline outline;
    outline.AppendMoveTo(P(0, 0));
    outline.AppendYBezier(P(0.7, 0.5), P(1, 1));
    GSampledFunction function;
    const uint32_t n = 101;
    ASSERT_TRUE(GCurveGenerator(n).GetFunction(outline, function));
    const GCubicBezierCurve segment(0, 0, 0.7, 0.5, 1, 1, 1, 1);
    for (uint32_t k = 0; k < n; ++k)
        EXPECT_NEAR(YByBisection(segment, k / 100.0), function.GetSamples()[k], 1e-9) << k;
}

// Domains the sampling cannot walk. The function gives up after a bound of
// calls, so a walk that would never end fails the test instead of hanging it.
struct DomainCase {
    const char* Name;
    double D0, D1;
    int32_t Points;
};

class UnwalkableDomainTest : public testing::TestWithParam<DomainCase> {};

TEST_P(UnwalkableDomainTest, SamplingEndsAtOnce)
{
    const DomainCase& c = GetParam();
    const LambdaFunction bounded = MakeCurve(c.D0, c.D1, 0, 1, [calls = 0](double) mutable {
        if (++calls > 100000)
            throw std::runtime_error("the walk does not end");
        return 0.5;
    });
    GCurveGenerator generator(1000);
    GTable<P> points;
    EXPECT_NO_THROW(generator.SampleEqually(bounded, points));
    EXPECT_EQ(c.Points, points.GetCount());
    GTable<GCubicBezierCurve> curves;
    EXPECT_NO_THROW(generator.GetCurve(bounded, curves));
    EXPECT_EQ(c.Points < 2 ? 0 : 1, curves.GetCount());
    GOutline outline;
    EXPECT_NO_THROW(generator.GetCurve(bounded, outline));
}

const DomainCase cDomainCases[] = {
    {"NaNStart", cNaN, 1, 0},
    {"NaNEnd", 0, cNaN, 0},
    {"InfiniteStart", -cInf, 0, 0},
    {"InfiniteBoth", -cInf, cInf, 0},
    // A step (1000) below the rounding of the bounds (an ulp of 1e20 is
    // 16384) cannot move x: the walk ends with the two ends.
    {"StepBelowRounding", 1e20, 1e20 + 1e6, 2},
};

INSTANTIATE_TEST_SUITE_P(GCurveGeneratorTest, UnwalkableDomainTest, testing::ValuesIn(cDomainCases),
                         [](const testing::TestParamInfo<DomainCase>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace GCurveGeneratorTests
