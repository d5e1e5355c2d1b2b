// Editing a chain of segments through its knots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry/GCurveGenerator.h"

namespace {

typedef GPointBase<double> P;

GTable<GCubicBezierCurve> Chain(std::initializer_list<GCubicBezierCurve> inCurves)
{
    GTable<GCubicBezierCurve> chain;
    for (const auto& c : inCurves)
        chain.Append(c);
    return chain;
}

// Straight segments through the points (a run), controls at the thirds.
GCubicBezierCurve Line(double inX0, double inY0, double inX1, double inY1)
{
    return GCubicBezierCurve(inX0, inY0, (2 * inX0 + inX1) / 3, (2 * inY0 + inY1) / 3, (inX0 + 2 * inX1) / 3,
                             (inY0 + 2 * inY1) / 3, inX1, inY1);
}

bool SameBytes(const GTable<GCubicBezierCurve>& inA, const GTable<GCubicBezierCurve>& inB)
{
    return inA.GetCount() == inB.GetCount()
           && std::memcmp(inA.GetData(), inB.GetData(), sizeof(GCubicBezierCurve) * inA.GetCount()) == 0;
}

void ExpectFinite(const GTable<GCubicBezierCurve>& inChain)
{
    for (int32_t i = 0; i < inChain.GetCount(); ++i) {
        EXPECT_TRUE(std::isfinite(inChain[i].GetControl1().GetX()) && std::isfinite(inChain[i].GetControl1().GetY()));
        EXPECT_TRUE(std::isfinite(inChain[i].GetControl2().GetX()) && std::isfinite(inChain[i].GetControl2().GetY()));
    }
}

TEST(GSplineEditingTest, RemovingTheMiddleKnotLeavesAStraightSegment)
{
    GTable<GCubicBezierCurve> chain = Chain({Line(0, 0, 1, 1), Line(1, 1, 2, 0)});
    ASSERT_TRUE(GCurveGenerator::RemovePoint(chain, P(1, 1)));
    ASSERT_EQ(1, chain.GetCount());
    EXPECT_EQ(P(0, 0), chain[0].GetStart());
    EXPECT_EQ(P(2, 0), chain[0].GetEnd());
    EXPECT_EQ(P(2.0 / 3, 0), chain[0].GetControl1());
    EXPECT_EQ(P(4.0 / 3, 0), chain[0].GetControl2());
}

TEST(GSplineEditingTest, RemovingRebuildsASmoothSpline)
{
    GTable<GCubicBezierCurve> chain =
        Chain({Line(0, 0, 1, 1), Line(1, 1, 2, 0), Line(2, 0, 3, 1), Line(3, 1, 4, 0)});
    ASSERT_TRUE(GCurveGenerator::RemovePoint(chain, P(2, 0)));
    ASSERT_EQ(3, chain.GetCount());
    EXPECT_TRUE(GCurveGenerator::IsFunction(chain));
    // C1 at the inner knots: the controls on both sides are mirror images.
    for (int32_t i = 1; i < chain.GetCount(); ++i) {
        const P& knot = chain[i].GetStart();
        EXPECT_NEAR(knot.GetX() - chain[i - 1].GetControl2().GetX(), chain[i].GetControl1().GetX() - knot.GetX(), 1e-12);
        EXPECT_NEAR(knot.GetY() - chain[i - 1].GetControl2().GetY(), chain[i].GetControl1().GetY() - knot.GetY(), 1e-12);
    }
    // The natural end condition fixes the second control of the last segment.
    EXPECT_EQ(P(4, 0), chain[2].GetEnd());
}

TEST(GSplineEditingTest, RemovingAKnotAtABreakJoinsTheRuns)
{
    // Run 1: (0,0)-(1,0); break; run 2: (1,1)-(2,1)-(3,2).
    GTable<GCubicBezierCurve> chain = Chain({Line(0, 0, 1, 0), Line(1, 1, 2, 1), Line(2, 1, 3, 2)});
    ASSERT_TRUE(GCurveGenerator::RemovePoint(chain, P(1, 1)));
    ASSERT_EQ(3, chain.GetCount());
    EXPECT_EQ(P(1, 0), chain[1].GetStart());
    EXPECT_EQ(P(2, 1), chain[1].GetEnd());
    EXPECT_EQ(chain[0].GetEnd(), chain[1].GetStart());
    EXPECT_TRUE(GCurveGenerator::IsFunction(chain));

    // The last knot of a run before a break: the run after is appended.
    GTable<GCubicBezierCurve> second = Chain({Line(0, 0, 1, 0), Line(1, 0, 2, 0.5), Line(2, 1, 3, 2)});
    ASSERT_TRUE(GCurveGenerator::RemovePoint(second, P(2, 0.5)));
    ASSERT_EQ(3, second.GetCount());
    EXPECT_EQ(P(1, 0), second[1].GetStart());
    EXPECT_EQ(P(2, 1), second[1].GetEnd());
}

TEST(GSplineEditingTest, RefusedRemovalsLeaveTheChainAlone)
{
    const GTable<GCubicBezierCurve> original = Chain({Line(0, 0, 1, 0), Line(1, 1, 2, 1)});
    GTable<GCubicBezierCurve> chain(original);
    EXPECT_FALSE(GCurveGenerator::RemovePoint(chain, P(0, 0)));      // one knot would remain
    EXPECT_FALSE(GCurveGenerator::RemovePoint(chain, P(0.5, 0.3)));  // no knot
    EXPECT_FALSE(GCurveGenerator::RemovePoint(chain, P(-1, 0)));     // outside
    EXPECT_FALSE(GCurveGenerator::RemovePoint(chain, P(2.5, 1)));
    EXPECT_TRUE(SameBytes(original, chain));
    GTable<GCubicBezierCurve> single = Chain({Line(0, 0, 1, 1)});
    EXPECT_FALSE(GCurveGenerator::RemovePoint(single, P(0, 0)));
}

TEST(GSplineEditingTest, MovingAKnotInALongRun)
{
    GTable<GCubicBezierCurve> chain = Chain({Line(0, 0, 1, 1), Line(1, 1, 2, 0), Line(2, 0, 3, 1)});
    const GTable<GCubicBezierCurve> original(chain);
    EXPECT_TRUE(GCurveGenerator::MovePoint(chain, P(1, 1), P(1, 1)));
    EXPECT_TRUE(SameBytes(original, chain));

    ASSERT_TRUE(GCurveGenerator::MovePoint(chain, P(1, 1), P(1.2, 2)));
    ASSERT_EQ(3, chain.GetCount());
    EXPECT_EQ(P(1.2, 2), chain[0].GetEnd());
    EXPECT_EQ(P(1.2, 2), chain[1].GetStart());
    EXPECT_TRUE(GCurveGenerator::IsFunction(chain));

    // So far sideways that the spline bends back: offending segments are
    // straightened, and a chain that still is no function is refused.
    GTable<GCubicBezierCurve> before(chain);
    EXPECT_FALSE(GCurveGenerator::MovePoint(chain, P(1.2, 2), P(2.5, 2)));
    EXPECT_TRUE(SameBytes(before, chain));
    EXPECT_FALSE(GCurveGenerator::MovePoint(chain, P(0.5, 5), P(0.6, 5)));  // no knot
    EXPECT_FALSE(GCurveGenerator::MovePoint(chain, P(4, 0), P(4, 1)));      // outside
    EXPECT_TRUE(SameBytes(before, chain));
}

TEST(GSplineEditingTest, EndKnotsAtABreakMoveOnlyVertically)
{
    GTable<GCubicBezierCurve> chain = Chain({Line(0, 0, 1, 0.5), Line(1, 0.5, 2, 1), Line(2, 2, 3, 2.5)});
    const GTable<GCubicBezierCurve> original(chain);
    EXPECT_FALSE(GCurveGenerator::MovePoint(chain, P(2, 1), P(2.1, 1)));
    EXPECT_TRUE(SameBytes(original, chain));
    ASSERT_TRUE(GCurveGenerator::MovePoint(chain, P(2, 1), P(2, 1.2)));
    EXPECT_EQ(P(2, 1.2), chain[1].GetEnd());
    EXPECT_TRUE(SameBytes(Chain({original[2]}), Chain({chain[2]})));
    // The single segment after the break: its start may not move sideways
    // either (it would leave the x of the run before).
    const GTable<GCubicBezierCurve> now(chain);
    EXPECT_FALSE(GCurveGenerator::MovePoint(chain, P(2, 2), P(2.2, 2)));
    EXPECT_TRUE(SameBytes(now, chain));
    EXPECT_TRUE(GCurveGenerator::MovePoint(chain, P(2, 2), P(2, 3)));
    EXPECT_EQ(P(2, 3), chain[2].GetStart());
}

TEST(GSplineEditingTest, MovingTheEndOfASingleSegment)
{
    GTable<GCubicBezierCurve> line = Chain({Line(0, 0, 1, 1)});
    EXPECT_FALSE(GCurveGenerator::MovePoint(line, P(1, 1), P(0, 2)));  // onto the other end's x
    ASSERT_TRUE(GCurveGenerator::MovePoint(line, P(1, 1), P(2, 3)));
    EXPECT_EQ(P(1, 1.5), line[0].GetControl1());  // a line keeps its controls at the middle
    EXPECT_EQ(P(1, 1.5), line[0].GetControl2());

    // A curve in order: controls scaled about the fixed end.
    GTable<GCubicBezierCurve> bow = Chain({GCubicBezierCurve(0, 0, 0.25, 0.5, 0.5, 0.75, 1, 1)});
    ASSERT_TRUE(GCurveGenerator::MovePoint(bow, P(1, 1), P(2, 2)));
    EXPECT_EQ(P(0.5, 1), bow[0].GetControl1());
    EXPECT_EQ(P(1, 1.5), bow[0].GetControl2());

    // Ends sharing y with a control beyond the end in x: the shift would
    // divide by zero; the controls stay as they are instead.
    GTable<GCubicBezierCurve> hump = Chain({GCubicBezierCurve(0, 0, 0.2, 0.5, 1.1, 0.5, 1, 0)});
    ASSERT_TRUE(GCurveGenerator::MovePoint(hump, P(1, 0), P(1.5, 0)));
    ExpectFinite(hump);
    EXPECT_EQ(P(0.2, 0.5), hump[0].GetControl1());
    EXPECT_EQ(P(1.1, 0.5), hump[0].GetControl2());
    EXPECT_EQ(P(1.5, 0), hump[0].GetEnd());
    EXPECT_TRUE(hump[0].IsFunction());
}

}  // namespace
