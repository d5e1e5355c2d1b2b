// Tolerant equality and the comparator objects.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/GComparator.h"
#include "geometry/GMathLib.h"
#include "tests/geometry/GeometryTestSupport.h"

namespace GToleranceTests {

using namespace GGeometryTest;

namespace {

// Runs tables of literal operands through GMathLib::AreEqual and the comparator classes and checks
// each boolean answer. The table tests pass epsilon and precision type explicitly, while one test
// relies on the current precision, which scoped GLocalPrecisionSetter objects change and restore.
// The comparator tests then cover the plain operators, their tolerant forms, and closures that
// hold one operand fixed.
const GLocalPrecisionSetter::PrecisionType cAbs = GLocalPrecisionSetter::cAbsolute;
const GLocalPrecisionSetter::PrecisionType cRel = GLocalPrecisionSetter::cRelative;

TEST(AreEqualTest, SinglePairAbsoluteAndRelative)
{
    // A difference of 10 at 1e6 is a ratio of 1e-5, inside 1.6e-05, while a difference of 100
    // gives 1e-4 and fails. Equal infinities have to pass although their difference is NaN, and
    // two zeros have to pass with a zero epsilon although their ratio is undefined.
    const struct {
        double a, b, epsilon;
        GLocalPrecisionSetter::PrecisionType type;
        bool equal;
    } cases[] = {
        {1.0, 1.0 + 1e-5, 1.6e-05, cAbs, true},
        {1.0, 1.0 + 2e-5, 1.6e-05, cAbs, false},
        {1e6, 1e6 + 10, 1.6e-05, cRel, true},
        {1e6, 1e6 + 10, 1.6e-05, cAbs, false},
        {1e6, 1e6 + 100, 1.6e-05, cRel, false},
        {0.0, 0.0, 0.0, cRel, true},
        {0.0, 1e-3, 1e-5, cRel, false},  // relative ratio 1
        {cInf, cInf, 1e-5, cAbs, true},
        {-cInf, -cInf, 1e-5, cRel, true},
        {cInf, -cInf, 1e-5, cAbs, false},
        {cInf, -cInf, 1e-5, cRel, false},
        {cInf, 3.0, 1e-5, cRel, false},
        // A NaN operand is never equal.
        {cNaN, 3.0, 1e-5, cAbs, false},
        {3.0, cNaN, 1e-5, cRel, false},
        {cNaN, cNaN, 1e-5, cAbs, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.equal, GMathLib::AreEqual(c.a, c.b, c.epsilon, c.type)) << c.a << " " << c.b << " type " << c.type;
}

TEST(AreEqualTest, CurrentPrecisionIsReadAtEachCall)
{
    // Relies on the default precision, 1.6e-05 absolute, being in force on entry; the difference
    // here is 1e-5.
    EXPECT_TRUE(GMathLib::AreEqual(1.0, 1.00001));
    {
        GLocalPrecisionSetter setter(1e-9);
        EXPECT_FALSE(GMathLib::AreEqual(1.0, 1.00001));
        // Nested setters stack: the difference 0.5 fails any small absolute tolerance, but as a
        // ratio it is 5e-4, below 1e-3.
        GLocalPrecisionSetter relative(1e-3, GLocalPrecisionSetter::cRelative);
        EXPECT_TRUE(GMathLib::AreEqual(1000.0, 1000.5));
    }
    // Both setters have left their scope, so the value and the type must be back, or later tests
    // would run with a changed precision.
    EXPECT_TRUE(GMathLib::AreEqual(1.0, 1.00001));
    EXPECT_EQ(1.6e-05, GLocalPrecisionSetter::GetPrecision());
    EXPECT_EQ(GLocalPrecisionSetter::cAbsolute, GLocalPrecisionSetter::GetPrecisionType());
}

TEST(AreEqualTest, SeveralPairsPassPairByPair)
{
    // Each pair passes by the absolute or the relative test: the exact zeros
    // of the first pair do not spoil the relative test of the second.
    EXPECT_TRUE(GMathLib::AreEqual(0, 5, 0, 5.00002, 1e-5, cRel));
    // The second pair differs by 2e-5, above the absolute 1e-5; as a ratio it is only about 4e-6.
    EXPECT_FALSE(GMathLib::AreEqual(0, 5, 0, 5.00002, 1e-5, cAbs));
    EXPECT_TRUE(GMathLib::AreEqual(1, 2, 1, 2, 0.0, cAbs));
    EXPECT_FALSE(GMathLib::AreEqual(1, 2, 1.1, 2, 1e-5, cRel));
    EXPECT_FALSE(GMathLib::AreEqual(1, cNaN, 1, cNaN, 1e-5, cAbs));
    // Argument order: all first operands, then all second operands.
    EXPECT_TRUE(GMathLib::AreEqual(1, 2, 3, 1, 2, 3.00001, 1.6e-5, cAbs));
    // The pairs are (1,1), (2,3) and (3,2): the same set of values in another order does not count
    // as equal.
    EXPECT_FALSE(GMathLib::AreEqual(1, 2, 3, 1, 3, 2, 1.6e-5, cAbs));
    EXPECT_TRUE(GMathLib::AreEqual(0, 1e6, 3, 4, 0, 1e6 + 10, 3, 4, 1.6e-5, cRel));
    EXPECT_FALSE(GMathLib::AreEqual(1, 2, 3, 4, 1, 2, 3, 4.1, 1.6e-5, cRel));
}

TEST(ComparatorTest, PlainCodesFollowIeee)
{
    // The rows fix the numbering: 1 less, 2 less or equal, 3 equal, 4 not equal, 5 greater or
    // equal, 6 greater. Codes outside 1 to 6 give false. With a NaN operand only code 4 is true.
    const struct {
        int32_t code;
        double lhs, rhs;
        bool result;
    } cases[] = {
        {1, 1, 2, true}, {1, 2, 2, false}, {2, 2, 2, true}, {2, 3, 2, false},
        {3, 2, 2, true}, {3, 2, 3, false}, {4, 2, 3, true}, {4, 2, 2, false},
        {5, 2, 2, true}, {5, 1, 2, false}, {6, 3, 2, true}, {6, 2, 2, false},
        {0, 1, 1, false}, {7, 1, 2, false},
        {1, cNaN, 1, false}, {3, cNaN, cNaN, false}, {4, cNaN, 1, true}, {5, 1, cNaN, false},
    };
    for (const auto& c : cases) {
        GComparator<double> comparator(static_cast<GComparatorBase::Operator>(c.code));
        EXPECT_EQ(c.result, comparator.Compare(c.lhs, c.rhs)) << c.code << " " << c.lhs << " " << c.rhs;
    }
    GComparator<int32_t> less(GComparatorBase::cLess);
    // The smallest 32-bit value is spelled as a subtraction because the literal 2147483648 does
    // not fit an int.
    EXPECT_TRUE(less.Compare(-2147483647 - 1, 0));
    // The conversion to a reference exposes the stored operator itself, so assigning through it
    // changes what GetOperator returns.
    static_cast<int32_t&>(less) = GComparatorBase::cGreater;
    EXPECT_EQ(GComparatorBase::cGreater, less.GetOperator());
    GComparator<int16_t> shortEqual(GComparatorBase::cEqual);
    EXPECT_TRUE(shortEqual.Compare(-32768, -32768));
}

TEST(ComparatorTest, ToleranceCodesShiftTheRightOperand)
{
    // With tolerance 0.1, code 1 asks lhs < rhs - 0.1, so 0.95 fails against 1.0 and 0.89 passes;
    // code 2 asks lhs <= rhs + 0.1. Codes 5 and 6 mirror these. Unlike the plain comparator, code
    // 4 is false for a NaN.
    const struct {
        int32_t code;
        double lhs, rhs;
        bool result;
    } cases[] = {
        {1, 0.95, 1.0, false}, {1, 0.89, 1.0, true},
        {2, 1.05, 1.0, true}, {2, 1.11, 1.0, false},
        {3, 1.0, 1.05, true}, {3, 1.0, 1.2, false},
        {4, 1.0, 1.05, false}, {4, 1.0, 1.2, true},
        {5, 0.95, 1.0, true}, {5, 0.89, 1.0, false},
        {6, 1.05, 1.0, false}, {6, 1.11, 1.0, true},
        {3, cNaN, 1.0, false}, {4, cNaN, 1.0, false},
        {0, 1.0, 1.0, false}, {7, 1.0, 1.0, false},
    };
    for (const auto& c : cases) {
        GToleranceComparator comparator(static_cast<GComparatorBase::Operator>(c.code), 0.1);
        EXPECT_EQ(c.result, comparator.Compare(c.lhs, c.rhs)) << c.code << " " << c.lhs << " " << c.rhs;
        // Through the base class: the virtual slot.
        const GComparator<double>& base = comparator;
        EXPECT_EQ(c.result, base.Compare(c.lhs, c.rhs));
    }
    GToleranceComparator copy(GToleranceComparator(GComparatorBase::cEqual, 0.5));
    EXPECT_EQ(0.5, copy.GetTolerance());
    copy.SetTolerance(0.01);
    // The difference 0.05 would pass with the original tolerance 0.5, so a false answer shows that
    // the new 0.01 is used.
    EXPECT_FALSE(copy.Compare(1.0, 1.05));
}

TEST(ComparatorTest, ClosuresBindOneOperand)
{
    // Compare's argument becomes the first operand here and 1.0 is the second: x <= 1.0 + 1e-10.
    // An argument 1e-9 above 1.0 is therefore too large.
    GToleranceComparatorFirstClosure first(GComparatorBase::cLessOrEqual, 1.0, 1e-10);
    EXPECT_TRUE(first.Compare(1.0 + 5e-11));
    EXPECT_FALSE(first.Compare(1.0 + 1e-9));
    // Here the argument is the second operand: 1.0 <= x + 1e-10, so 2.0 passes and 1.0 - 1e-9
    // fails.
    GToleranceComparatorSecondClosure second(GComparatorBase::cLessOrEqual, 1.0, 1e-10);
    EXPECT_TRUE(second.Compare(1.0 - 5e-11));
    EXPECT_FALSE(second.Compare(1.0 - 1e-9));
    EXPECT_TRUE(second.Compare(2.0));
    // The copy has to carry operator, bound value and tolerance, since 0.5 is rejected only by all
    // of them together.
    GToleranceComparatorSecondClosure assigned = second;
    EXPECT_FALSE(assigned.Compare(0.5));
}

}  // namespace

}  // namespace GToleranceTests
