// Matrices: construction by kind, text form, inversion, concatenation and the
// transformation of points, sizes and rectangles.
#include <gtest/gtest.h>

#include <cmath>

#include "core/GASCIIEncoding.h"
#include "geometry/GMatrixBase.h"
#include "tests/geometry/GeometryTestSupport.h"

namespace GMatrixTests {

using namespace GGeometryTest;

namespace {

// The double instantiation carries nearly all cases; GMatrixBase<int32_t> is spelled out in the
// two places where integer coordinates are tested.
typedef GMatrixBase<double> Matrix;

// Compares the six coefficients exactly, unlike the matrix's own ==, which accepts 1.00001 for 1
// further down. A negative zero still passes for zero.
void ExpectMatrix(const Matrix& inM, double inA, double inB, double inC, double inD, double inTX, double inTY)
{
    EXPECT_EQ(inA, inM.GetA());
    EXPECT_EQ(inB, inM.GetB());
    EXPECT_EQ(inC, inM.GetC());
    EXPECT_EQ(inD, inM.GetD());
    EXPECT_EQ(inTX, inM.GetTX());
    EXPECT_EQ(inTY, inM.GetTY());
}

TEST(GMatrixTest, KindsAndExactQuarterTurns)
{
    // Kind 3 is a rotation in degrees, laid out as cos, sin, -sin, cos. The constructor gives
    // exact zeros and ones for these quarter turns, and -270 yields the same matrix as 90.
    ExpectMatrix(Matrix(3, 90), 0, 1, -1, 0, 0, 0);
    ExpectMatrix(Matrix(3, -270), 0, 1, -1, 0, 0, 0);
    ExpectMatrix(Matrix(3, 180), -1, 0, 0, -1, 0, 0);
    ExpectMatrix(Matrix(3, -90), 0, -1, 1, 0, 0, 0);
    ExpectMatrix(Matrix(3, 0), 1, 0, 0, 1, 0, 0);
    Matrix set;
    // Set does not share the constructor's exact quarter turns: A and D keep the rounding residue
    // of the cosine, about 6.1e-17, while the sine comes out as exactly 1.
    set.Set(3, 90);
    EXPECT_EQ(std::cos(std::acos(-1.0) / 2), set.GetA());
    EXPECT_NEAR(6.1e-17, set.GetD(), 1e-18);
    EXPECT_EQ(1.0, set.GetB());
    EXPECT_EQ(-1.0, set.GetC());
    const double r = 45 * 0.017453292519943295;
    ExpectMatrix(Matrix(3, 45), std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0);
    const double r450 = 450 * 0.017453292519943295;
    // 450 is a full turn plus 90, yet the expected values are the plain cosine and sine: the exact
    // quarter-turn result is not used for this angle.
    ExpectMatrix(Matrix(3, 450), std::cos(r450), std::sin(r450), -std::sin(r450), std::cos(r450), 0, 0);
    // With one number, a translation or a scale uses it for both axes. A rotation given two
    // numbers, and the unknown kind 9, both end as the identity.
    ExpectMatrix(Matrix(1, 7), 1, 0, 0, 1, 7, 7);
    ExpectMatrix(Matrix(2, 3), 3, 0, 0, 3, 0, 0);
    ExpectMatrix(Matrix(2, 3, 4), 3, 0, 0, 4, 0, 0);
    ExpectMatrix(Matrix(1, 3, 4), 1, 0, 0, 1, 3, 4);
    ExpectMatrix(Matrix(3, 30, 40), 1, 0, 0, 1, 0, 0);
    ExpectMatrix(Matrix(9, 5), 1, 0, 0, 1, 0, 0);
}

TEST(GMatrixTest, TextForm)
{
    ExpectMatrix(Matrix(GString("")), 1, 0, 0, 1, 0, 0);
    const Matrix m{GString("2 0 0 2 10 20")};
    ExpectMatrix(m, 2, 0, 0, 2, 10, 20);
    GString out;
    m.ToString(out);
    EXPECT_EQ(GString("2 0 0 2 10 20"), out);
    Matrix().ToString(out);
    EXPECT_EQ(GString("1 0 0 1 0 0"), out);
    // Fewer numbers keep the identity's values for the rest.
    ExpectMatrix(Matrix(GString("3 1")), 3, 1, 0, 1, 0, 0);
    // A zero with a large exponent is a number like any other.
    ExpectMatrix(Matrix(GString("0e309 2 3 4 5 6")), 0, 2, 3, 4, 5, 6);
    const Matrix fine(0.1, 1.0 / 3.0, -2.5e-7, 1e21, 0, -0);
    fine.ToString(out);
    // This goes through the matrix's tolerant ==, so the text need not reproduce 1/3 to the last
    // bit.
    EXPECT_EQ(fine, Matrix(out));
}

TEST(GMatrixTest, InversionAndItsThreshold)
{
    Matrix m(2, 0, 0, 4, 10, 20);
    m.Invert();
    // The map x' = 2x + 10, y' = 4y + 20 turns into x = 0.5x' - 5, y = 0.25y' - 5, so the
    // translation is divided by the scale as well.
    ExpectMatrix(m, 0.5, 0, 0, 0.25, -5, -5);
    // The determinant is 1 * 4 - 2 * 2 = 0. Invert then resets the matrix to the identity instead
    // of leaving it as it was.
    Matrix singular(1, 2, 2, 4, 0, 0);
    EXPECT_FALSE(singular.CanInvert());
    singular.Invert();
    ExpectMatrix(singular, 1, 0, 0, 1, 0, 0);
    ExpectMatrix(Matrix(0, 0, 0, 0, 5, 5).GetInverse(), 1, 0, 0, 1, 0, 0);

    const Matrix general(1, 2, 3, 4, 5, 6);
    Matrix product(general);
    product.PostConcat(general.GetInverse());
    EXPECT_EQ(Matrix(), product);
    ExpectMatrix(general, 1, 2, 3, 4, 5, 6);  // GetInverse leaves the receiver alone

    // CanInvert and Invert disagree for diagonal matrices near the threshold.
    const Matrix small(1e-20, 0, 0, 1e-20, 0, 0);
    // The determinant is 1e-40, which CanInvert refuses, but GetInverse still returns the true
    // reciprocal 1e20.
    EXPECT_FALSE(small.CanInvert());
    EXPECT_EQ(1e20, small.GetInverse().GetA());
    const Matrix lopsided(1e-31, 0, 0, 1e20, 0, 0);
    // Here the determinant is 1e-11 and CanInvert agrees, yet the result is the identity. A true
    // answer therefore does not promise a real inverse.
    EXPECT_TRUE(lopsided.CanInvert());
    ExpectMatrix(lopsided.GetInverse(), 1, 0, 0, 1, 0, 0);
}

TEST(GMatrixTest, ConcatenationOrder)
{
    const Matrix translation(1, 0, 0, 1, 10, 0);
    const Matrix scaling(2, 0, 0, 2, 0, 0);
    Matrix post(translation);
    // PostConcat applies the scaling after the translation: x goes 1 + 10 = 11, then 22.
    post.PostConcat(scaling);
    GPointBase<double> p(1, 1);
    p.Transform(post);
    EXPECT_EQ(GPointBase<double>(22, 2), p);
    Matrix pre(translation);
    // PreConcat applies the scaling first: x goes 1 * 2 = 2, then 2 + 10 = 12.
    pre.PreConcat(scaling);
    GPointBase<double> q(1, 1);
    q.Transform(pre);
    EXPECT_EQ(22.0 - 10.0, q.GetX());
    EXPECT_EQ(2.0, q.GetY());
    EXPECT_TRUE(Matrix(1, 0, 0, 1, 0, 0) == Matrix(1.00001, 0, 0, 1, 0, 0));
    EXPECT_TRUE(Matrix(1, 0, 0, 1, 0, 0) != Matrix(1, 0, 0, 1, 0, 0.001));
}

TEST(GMatrixTest, TransformPointsSizesAndRectangles)
{
    GSizeBase<double> size(2, 3);
    // A size has no place, so only the four linear coefficients act on it.
    size.Transform(Matrix(1, 0, 0, 1, 100, 100));
    EXPECT_EQ(GSizeBase<double>(2, 3), size);
    size.Transform(Matrix(3, 90));
    // The quarter turn maps (x, y) to (-y, x). The sign is kept, so a transformed size can have a
    // negative width.
    EXPECT_EQ(GSizeBase<double>(-3, 2), size);

    GRectBase<double> r(0, 0, 10, 5);
    // The corners land on (0, 0), (0, 10), (-5, 10) and (-5, 0); the result is the box around
    // them, with minimum and maximum in order again.
    r.Transform(Matrix(3, 90));
    EXPECT_EQ(-5.0, r.GetMinX());
    EXPECT_EQ(0.0, r.GetMinY());
    EXPECT_EQ(0.0, r.GetMaxX());
    EXPECT_EQ(10.0, r.GetMaxY());

    // The seed corner: a box whose first image is the origin through the
    // translation starts null and is replaced by the next image.
    GRectBase<double> shifted(1, 1, 2, 2);
    shifted.Transform(Matrix(1, 0, 0, 1, -1, -1));
    EXPECT_EQ(GRectBase<double>(0, 0, 1, 1), shifted);

    GRectBase<double> band(-cInf, 0, cInf, 1);
    // Even the identity needs care here: its zero coefficient times an infinite x would be NaN in
    // plain arithmetic and would spoil the finite y range.
    band.Transform(Matrix());
    EXPECT_EQ(-cInf, band.GetMinX());
    EXPECT_EQ(cInf, band.GetMaxX());
    EXPECT_EQ(1.0, band.GetMaxY());
    GRectBase<double> turned(-cInf, 0, cInf, 1);
    turned.Transform(Matrix(3, 90));
    EXPECT_EQ(-1.0, turned.GetMinX());
    EXPECT_EQ(0.0, turned.GetMaxX());
    EXPECT_EQ(-cInf, turned.GetMinY());
    EXPECT_EQ(cInf, turned.GetMaxY());

    GRectBase<int32_t> integer(0, 0, 10, 5);
    integer.Transform(GMatrixBase<int32_t>(0, 1, -1, 0, 0, 0));
    EXPECT_EQ(GRectBase<int32_t>(-5, 0, 0, 10), integer);
}

TEST(GMatrixTest, InfinitePoints)
{
    GPointBase<double> p(cInf, 5);
    // A zero coefficient cancels an infinite coordinate, so x is 0 and not NaN.
    p.TransformInfinitePoint(Matrix(0, 0, 0, 1, 0, 0));
    EXPECT_EQ(0.0, p.GetX());
    EXPECT_EQ(5.0, p.GetY());
    GPointBase<double> q(cInf, -cInf);
    // For x the two terms are +infinity and -infinity; the expected result is the sign of the x
    // term, not NaN.
    q.TransformInfinitePoint(Matrix(1, 0, 1, 1, 0, 0));
    EXPECT_EQ(cInf, q.GetX());
    EXPECT_EQ(-cInf, q.GetY());
    GPointBase<double> r(-cInf, 2);
    r.TransformInfinitePoint(Matrix(-2, 0, 0, 1, 3, 0));
    EXPECT_EQ(cInf, r.GetX());
    // For int32_t the largest value stands for infinity: adding 5 neither changes nor overflows
    // it, while the finite y is doubled as usual.
    GPointBase<int32_t> l(2147483647, 3);
    l.TransformInfinitePoint(GMatrixBase<int32_t>(1, 0, 0, 2, 5, 0));
    EXPECT_EQ(2147483647, l.GetX());
    EXPECT_EQ(6, l.GetY());
}

}  // namespace

}  // namespace GMatrixTests
