// The polynomial solvers: counts, the order of the roots (a contract that the
// sampled functions and Bezier segments depend on), and the roots checked
// against the polynomial itself. The expected roots are those the
// polynomials were built from (products of known linear factors).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/GMathLib.h"

namespace {

// Runs the polynomial solvers, the plane tests and the cubic Bezier helpers of GMathLib on inputs
// with known answers. Solver tests walk a table of SolverCase, pass the coefficients one by one
// and hand the count and the output array to CheckRoots. That compares root by root and puts each
// root back into the polynomial through Evaluate, which multiplies and adds from the highest
// degree down: 1 -3 2 at x = 2 runs 1, -1, 0. A count of -1 means that the coefficients are all
// zero and every x is a solution; 0 means no real root. Outputs start with marker values such as 7
// or 99, so an unexpected write shows.
double Evaluate(const std::vector<double>& inCoefficients, double inX)
{
    double value = 0.0;
    for (double c : inCoefficients)
        value = value * inX + c;
    return value;
}

// One polynomial with its expected result. Repeated roots are listed as often as they are counted,
// and the list is empty where the count is 0 or -1.
struct SolverCase {
    std::vector<double> coefficients;  // highest degree first
    int32_t count;
    std::vector<double> roots;         // in the solver's order
    // Largest allowed distance of a root from the expected one; 0.0 demands the exact double.
    double tolerance;
};

// A wrong count ends only this helper, because ASSERT_EQ returns from the function it stands in;
// the caller goes on with its next case.
void CheckRoots(const SolverCase& inCase, int32_t inCount, const double* inRoots)
{
    ASSERT_EQ(inCase.count, inCount);
    // A count of -1 gives no pass at all, and the second condition keeps the index inside the
    // expected list.
    for (int32_t i = 0; i < inCount && i < int32_t(inCase.roots.size()); ++i) {
        EXPECT_NEAR(inCase.roots[i], inRoots[i], inCase.tolerance) << "root " << i;
        // The fixed 1e-9 leaves room for rounding inside Evaluate even in cases whose root
        // tolerance is 0.
        EXPECT_NEAR(0.0, Evaluate(inCase.coefficients, inRoots[i]), 1e-9 + 1e-6 * inCase.tolerance) << "root " << i;
    }
}

TEST(SolverTest, FirstAndSecondDegree)
{
    // 99 must survive both calls that find no single root: 0x + 0 = 0 holds for every x, 0x + 5 =
    // 0 for none.
    double x = 99.0;
    EXPECT_EQ(-1, GMathLib::SolveFirstDegreeFunction(0, 0, x));
    EXPECT_EQ(0, GMathLib::SolveFirstDegreeFunction(0, 5, x));
    EXPECT_EQ(99.0, x);
    EXPECT_EQ(1, GMathLib::SolveFirstDegreeFunction(2, 4, x));
    EXPECT_EQ(-2.0, x);

    // The root (s - b)/(2a), with s the root of the discriminant, comes first. For 1 -3 2, s = 1
    // gives (1 + 3)/2 = 2 and then 1. For -1 0 4, s = 4 gives 4/-2 = -2 first, so the larger root
    // does not always lead. With a = 0 the equation is solved as a first-degree one.
    const SolverCase cases[] = {
        {{1, -3, 2}, 2, {2, 1}, 0.0},
        {{1, 2, 1}, 2, {-1, -1}, 0.0},
        {{1, 0, 1}, 0, {}, 0.0},
        {{2, 4, 0}, 2, {0, -2}, 0.0},
        {{0, 2, 4}, 1, {-2}, 0.0},
        {{1, 0, 0}, 2, {0, 0}, 0.0},   // c = 0 with b = 0
        {{-1, 0, 4}, 2, {-2, 2}, 0.0}, // (s - b)/(2a) first, with a < 0
    };
    for (const auto& c : cases) {
        double roots[2] = {7, 7};
        const int32_t count = GMathLib::SolveSecondDegreeFunction(c.coefficients[0], c.coefficients[1],
                                                                 c.coefficients[2], roots[0], roots[1]);
        CheckRoots(c, count, roots);
    }
    double x1 = 7, x2 = 7;
    EXPECT_EQ(-1, GMathLib::SolveSecondDegreeFunction(0, 0, 0, x1, x2));
    // A constant that is not zero has no root, and both outputs keep their 7.
    EXPECT_EQ(0, GMathLib::SolveSecondDegreeFunction(0, 0, 3, x1, x2));
    EXPECT_EQ(7.0, x1);
    EXPECT_EQ(7.0, x2);
}

TEST(SolverTest, ThirdDegreeRootOrder)
{
    // Three different roots come as largest, smallest, middle: 3 1 2, or 3 -2 0.5. With d = 0 the
    // zero root leads and the quadratic's roots follow in their own order. The double root in 1 -4
    // 5 -2 gets a wider tolerance, since small rounding in the coefficients moves a repeated root
    // much further than a simple one.
    const SolverCase cases[] = {
        {{1, -6, 11, -6}, 3, {3, 1, 2}, 1e-12},
        {{1, 0, 0, -8}, 1, {2}, 1e-12},
        {{1, -3, 3, -1}, 3, {1, 1, 1}, 0.0},             // triple root, Delta exactly 0
        {{1, 0, -1, 0}, 3, {0, 1, -1}, 0.0},             // d = 0: zero first
        {{0, 1, -3, 2}, 2, {2, 1}, 0.0},                 // a = 0: quadratic
        {{1, -4, 5, -2}, 3, {2, 1, 1}, 1e-7},            // double root after the simple one
        {{2, -3, -11, 6}, 3, {3, -2, 0.5}, 1e-12},       // scaled leading coefficient
        {{1, 0, 0, 0}, 3, {0, 0, 0}, 0.0},
        {{0, 0, 0, 0}, -1, {}, 0.0},
        {{0, 0, 0, 1}, 0, {}, 0.0},
        {{1, 1, 1, 1}, 1, {-1}, 1e-12},                  // one real root of three
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.coefficients[0] << " " << c.coefficients[1] << " "
                                          << c.coefficients[2] << " " << c.coefficients[3]);
        double roots[3] = {7, 7, 7};
        const int32_t count = GMathLib::SolveThirdDegreeFunction(c.coefficients[0], c.coefficients[1],
                                                                c.coefficients[2], c.coefficients[3], roots[0],
                                                                roots[1], roots[2]);
        CheckRoots(c, count, roots);
    }
}

TEST(SolverTest, FourthDegreeRootOrder)
{
    // The biquadratic is solved for the square first: y = 4 and y = 1 give the pairs 2 -2 and 1
    // -1. For x^4 = 16 only y = 4 has real roots, so the count is 2. With e = 0 or a = 0 the
    // cubic's order 3 1 2 shows up again, after the zero root or from the first output.
    const SolverCase cases[] = {
        {{1, 0, -5, 0, 4}, 4, {2, -2, 1, -1}, 1e-12},    // biquadratic
        {{1, -10, 35, -50, 24}, 4, {4, 1, 3, 2}, 1e-9},  // resolvent cubic
        {{1, 0, 0, 0, -16}, 2, {2, -2}, 1e-12},
        {{1, 0, 0, 0, 16}, 0, {}, 0.0},
        {{1, -4, 6, -4, 1}, 4, {1, 1, 1, 1}, 1e-6},      // fourfold root
        {{0, 1, -6, 11, -6}, 3, {3, 1, 2}, 1e-12},       // a = 0: cubic, no shift
        {{1, -6, 11, -6, 0}, 4, {0, 3, 1, 2}, 1e-12},    // e = 0: zero first
        {{0, 0, 0, 0, 0}, -1, {}, 0.0},
        {{1, 0, 0, 0, 0}, 4, {0, 0, 0, 0}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.coefficients[0] << " " << c.coefficients[1] << " "
                                          << c.coefficients[2] << " " << c.coefficients[3] << " " << c.coefficients[4]);
        double roots[4] = {7, 7, 7, 7};
        const int32_t count = GMathLib::SolveFourthDegreeFunction(c.coefficients[0], c.coefficients[1],
                                                                 c.coefficients[2], c.coefficients[3],
                                                                 c.coefficients[4], roots[0], roots[1], roots[2],
                                                                 roots[3]);
        CheckRoots(c, count, roots);
        // A count of -1 must start at index 0, or the loop would read before the array.
        for (int32_t i = count < 0 ? 0 : count; i < 4; ++i)
            EXPECT_EQ(7.0, roots[i]) << "outputs beyond the count stay unwritten";
    }
}

TEST(PlaneTest, SegmentIntersectionCodes)
{
    double x = -1, y = -1;
    // Code 0 means that the segments themselves meet; touching ends count as meeting.
    EXPECT_EQ(0, GMathLib::GetLineSegmentIntersection(0, 0, 2, 2, 0, 2, 2, 0, x, y));
    EXPECT_EQ(1.0, x);
    EXPECT_EQ(1.0, y);
    EXPECT_EQ(0, GMathLib::GetLineSegmentIntersection(0, 0, 2, 0, 2, 0, 2, 5, x, y));  // end on end
    // The calls before wrote the crossing point, so the markers are set again to show that the
    // next two leave x alone.
    x = y = -1;
    // Code 2 stands for parallel lines, code 3 for segments on one common line, even with a gap
    // between them as here.
    EXPECT_EQ(2, GMathLib::GetLineSegmentIntersection(0, 0, 1, 0, 0, 1, 1, 1, x, y));
    EXPECT_EQ(3, GMathLib::GetLineSegmentIntersection(0, 0, 1, 0, 2, 0, 3, 0, x, y));
    EXPECT_EQ(-1.0, x);
    // Code 1: the lines cross, but beyond the end of the first segment. The point is still
    // delivered.
    EXPECT_EQ(1, GMathLib::GetLineSegmentIntersection(0, 0, 1, 1, 0, 3, 3, 0, x, y));
    EXPECT_EQ(1.5, x);
    EXPECT_EQ(1.5, y);
}

TEST(PlaneTest, PointInPolygonByWinding)
{
    // Corners are x, y pairs and the count is in points, not in doubles. The last corner joins
    // back to the first without being repeated.
    const double square[] = {0, 0, 10, 0, 10, 10, 0, 10};
    // The square walked round twice. Counting edge crossings by odd and even would put its middle
    // outside; the winding count is 2, which is inside.
    const double twice[] = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 10, 0, 10, 10, 0, 10};
    const double reversed[] = {0, 10, 10, 10, 10, 0, 0, 0};
    // The right and top edges belong to the square, the left and bottom ones do not, so two
    // squares side by side do not both claim a point on their common edge.
    const struct {
        double x, y;
        bool inside;
    } cases[] = {
        {5, 5, true}, {15, 5, false}, {10, 5, true}, {5, 10, true}, {0, 5, false}, {5, 0, false}, {-1, -1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.inside, GMathLib::IsPointInPoly(c.x, c.y, square, 4)) << c.x << "," << c.y;
        EXPECT_EQ(c.inside, GMathLib::IsPointInPoly(c.x, c.y, twice, 8)) << c.x << "," << c.y;
    }
    // Walking the other way turns the sign of the winding, which must not matter.
    EXPECT_TRUE(GMathLib::IsPointInPoly(5, 5, reversed, 4));
    EXPECT_FALSE(GMathLib::IsPointInPoly(0, 0, square, 0));
    // A figure eight whose loops run in opposite senses: both loops count.
    const double bowtie[] = {0, 0, 10, 10, 10, 0, 0, 10};
    // The diagonals cross at (5, 5), so these two points lie in the left and the right loop.
    EXPECT_TRUE(GMathLib::IsPointInPoly(2, 5, bowtie, 4));
    EXPECT_TRUE(GMathLib::IsPointInPoly(8, 5, bowtie, 4));
}

TEST(PlaneTest, PolylineThroughRectangle)
{
    // Only the line itself counts, not the area it encloses: "around" encircles the rectangle
    // without touching it and gives false. "single" lies inside but has no segment.
    const double across[] = {-5, 5, 15, 5};
    const double beside[] = {-5, -5, -5, 15};
    const double around[] = {-5, -5, 15, -5, 15, 15, -5, 15, -5, -5};
    const double single[] = {5, 5};
    // Both ends are outside, but the line x + y = 7 cuts through from (0, 7) to (7, 0).
    const double diagonal[] = {-5, 12, 12, -5};
    // At x = 0 this line is already at 6 + 50/11, about 10.5, so it passes above the corner (0,
    // 10) although the bounding boxes overlap.
    const double cornerMiss[] = {-5, 6, 6, 16};
    EXPECT_TRUE(GMathLib::IsRectOnPolyEdge(across, 2, 0, 0, 10, 10));
    EXPECT_FALSE(GMathLib::IsRectOnPolyEdge(beside, 2, 0, 0, 10, 10));
    EXPECT_FALSE(GMathLib::IsRectOnPolyEdge(around, 5, 0, 0, 10, 10));
    EXPECT_FALSE(GMathLib::IsRectOnPolyEdge(single, 1, 0, 0, 10, 10));
    EXPECT_TRUE(GMathLib::IsRectOnPolyEdge(diagonal, 2, 0, 0, 10, 10));
    EXPECT_FALSE(GMathLib::IsRectOnPolyEdge(cornerMiss, 2, 0, 0, 10, 10));
    // An inverted rectangle must not keep the clipping going for ever.
    EXPECT_FALSE(GMathLib::IsRectOnPolyEdge(across, 2, 10, 10, 0, 0));
}

TEST(BezierMathTest, ValueDerivativeAndBox)
{
    EXPECT_EQ(0.0, GMathLib::CalcBezValue(0, 0, 10, 10, 0));
    // At the middle the weights are 1, 3, 3, 1 over 8: (30 + 30) / 8 = 7.5.
    EXPECT_EQ(7.5, GMathLib::CalcBezValue(0.5, 0, 10, 10, 0));
    EXPECT_EQ(3.0, GMathLib::CalcBezValue(1, 0, 10, 10, 3));
    double dx = 0, dy = 0;
    // After the parameter come four points as x, y pairs. At the start the derivative is three
    // times the first leg, here 3 * (0, 10).
    GMathLib::CalcBezierDeriv(0, 0, 0, 0, 10, 10, 10, 10, 0, dx, dy);
    EXPECT_EQ(0.0, dx);
    EXPECT_EQ(30.0, dy);
    GMathLib::CalcBezierDeriv(0.5, 0, 0, 0, 10, 10, 10, 10, 0, dx, dy);
    EXPECT_EQ(15.0, dx);
    EXPECT_EQ(0.0, dy);
    // Against a central difference of the value.
    const double t = 0.3, h = 1e-6;
    // CalcBezValue takes one coordinate at a time, so the points are split below into 1 -3 5 4 for
    // x and 2 7 -1 4 for y.
    GMathLib::CalcBezierDeriv(t, 1, 2, -3, 7, 5, -1, 4, 4, dx, dy);
    EXPECT_NEAR((GMathLib::CalcBezValue(t + h, 1, -3, 5, 4) - GMathLib::CalcBezValue(t - h, 1, -3, 5, 4)) / (2 * h), dx, 1e-6);
    EXPECT_NEAR((GMathLib::CalcBezValue(t + h, 2, 7, -1, 4) - GMathLib::CalcBezValue(t - h, 2, 7, -1, 4)) / (2 * h), dy, 1e-6);

    double minX, minY, maxX, maxY;
    // The control points reach y = 10 but the curve only 7.5, at its middle: the box must enclose
    // the curve and not its control points.
    GMathLib::CalcBezierBBox(0, 0, 0, 10, 10, 10, 10, 0, minX, minY, maxX, maxY);
    EXPECT_EQ(0.0, minX);
    EXPECT_EQ(0.0, minY);
    EXPECT_EQ(10.0, maxX);
    EXPECT_EQ(7.5, maxY);
    // A straight segment: the ends alone.
    GMathLib::CalcBezierBBox(0, 0, 1, 1, 2, 2, 3, 3, minX, minY, maxX, maxY);
    EXPECT_EQ(3.0, maxX);
    EXPECT_EQ(3.0, maxY);
}

TEST(BezierMathTest, Conversions)
{
    EXPECT_EQ(2, GMathLib::LoDWord((int64_t(1) << 32) + 2));
    // The low half has all its bits set, which reads as -1 in a signed 32-bit result.
    EXPECT_EQ(-1, GMathLib::LoDWord(0xFFFFFFFFLL));
    EXPECT_DOUBLE_EQ(std::acos(-1.0), GMathLib::radians(180));
    EXPECT_EQ(0.017453292519943295, GMathLib::radians(1));
}

}  // namespace
