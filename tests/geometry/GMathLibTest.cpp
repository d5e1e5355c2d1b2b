// The tolerance services (operator negation, the process-wide precision and
// its scope object) and the small numeric helpers of GMathLib.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "geometry/GComparatorBase.h"
#include "geometry/GLocalPrecisionSetter.h"
#include "geometry/GMathLib.h"
#include "tests/geometry/GeometryTestSupport.h"

namespace GMathLibTests {

using namespace GGeometryTest;

namespace {

// Checks the operator codes, the precision scope and the small helpers of GMathLib, mostly through
// tables that favour limits, signed zeros, infinities and NaN. The setter tests share two
// process-wide values, sReal_Epsilon and sPrecisionType, which other geometry comparisons read as
// well. Each test that changes them must therefore leave the defaults behind, or the outcome of
// later tests would depend on the order they run in. The numeric tests keep no state and can run
// in any order.
const double cPi = std::acos(-1.0);

// ---- GComparatorBase --------------------------------------------------------

TEST(GComparatorBaseTest, InvertOperatorNegatesEachCodeAndKeepsOthers)
{
    typedef GComparatorBase::Operator Op;
    // The codes form the pairs 1 and 5, 2 and 6, 3 and 4. Numbers outside 1 to 6 come back
    // unchanged, so they too survive a double negation.
    const struct {
        int32_t code;
        int32_t inverted;
    } cases[] = {
        {1, 5}, {2, 6}, {3, 4}, {4, 3}, {5, 1}, {6, 2},
        {0, 0}, {7, 7}, {-1, -1}, {100, 100},
    };
    for (const auto& c : cases) {
        const Op result = GComparatorBase::InvertOperator(static_cast<Op>(c.code));
        EXPECT_EQ(c.inverted, static_cast<int32_t>(result)) << "code " << c.code;
        // Negating twice gives the code back.
        EXPECT_EQ(c.code, static_cast<int32_t>(GComparatorBase::InvertOperator(result)));
    }
}

TEST(GComparatorBaseTest, HasVirtualDestructorAnd32BitOperator)
{
    // Comparators of derived types can then be deleted through a base pointer.
    EXPECT_TRUE(std::has_virtual_destructor<GComparatorBase>::value);
    EXPECT_EQ(4u, sizeof(GComparatorBase::Operator));
}

// ---- GLocalPrecisionSetter --------------------------------------------------

TEST(GLocalPrecisionSetterTest, DefaultIsAbsoluteAtOnePointSixEMinusFive)
{
    // Compared exactly. This holds only while tests that ran earlier have put the default back.
    EXPECT_EQ(1.6e-05, GLocalPrecisionSetter::sReal_Epsilon);
    EXPECT_EQ(GLocalPrecisionSetter::cAbsolute, GLocalPrecisionSetter::sPrecisionType);
    EXPECT_EQ(4u, sizeof(GLocalPrecisionSetter::PrecisionType));
}

TEST(GLocalPrecisionSetterTest, EpsilonOnlyForcesAbsoluteAndRestoresBoth)
{
    {
        GLocalPrecisionSetter relative(1e-3, GLocalPrecisionSetter::cRelative);
        EXPECT_EQ(1e-3, GLocalPrecisionSetter::sReal_Epsilon);
        EXPECT_EQ(GLocalPrecisionSetter::cRelative, GLocalPrecisionSetter::sPrecisionType);
        {
            // Giving only an epsilon does not inherit the surrounding relative type: it switches
            // to absolute for the length of the block.
            GLocalPrecisionSetter absolute(0.5);
            EXPECT_EQ(0.5, GLocalPrecisionSetter::sReal_Epsilon);
            EXPECT_EQ(GLocalPrecisionSetter::cAbsolute, GLocalPrecisionSetter::sPrecisionType);
        }
        // The inner setter's end brings back the relative type and the old
        // epsilon.
        EXPECT_EQ(1e-3, GLocalPrecisionSetter::sReal_Epsilon);
        EXPECT_EQ(GLocalPrecisionSetter::cRelative, GLocalPrecisionSetter::sPrecisionType);
    }
    EXPECT_EQ(1.6e-05, GLocalPrecisionSetter::sReal_Epsilon);
    EXPECT_EQ(GLocalPrecisionSetter::cAbsolute, GLocalPrecisionSetter::sPrecisionType);
}

TEST(GLocalPrecisionSetterTest, AnyNonZeroTypeIsKeptAsGiven)
{
    {
        // The type is stored without a check against the named values, so 7 can be read back.
        GLocalPrecisionSetter setter(2.0, static_cast<GLocalPrecisionSetter::PrecisionType>(7));
        EXPECT_EQ(7, static_cast<int32_t>(GLocalPrecisionSetter::sPrecisionType));
    }
    EXPECT_EQ(GLocalPrecisionSetter::cAbsolute, GLocalPrecisionSetter::sPrecisionType);
}

TEST(GLocalPrecisionSetterTest, OutOfOrderEndRestoresStalePair)
{
    // Setters restore what they found: ended out of order, the outer one's
    // saved (default) pair is written first and the inner one's saved pair
    // (the outer override) last.
    auto* outer = new GLocalPrecisionSetter(0.1);
    // Created on the heap because block scopes could only end them in reverse order. This one
    // saves what it finds: 0.1 and absolute.
    auto* inner = new GLocalPrecisionSetter(0.2, GLocalPrecisionSetter::cRelative);
    // Writes back 1.6e-05 although the inner setter is still alive; ending that one then brings
    // back 0.1, from a setter that no longer exists.
    delete outer;
    EXPECT_EQ(1.6e-05, GLocalPrecisionSetter::sReal_Epsilon);
    delete inner;
    EXPECT_EQ(0.1, GLocalPrecisionSetter::sReal_Epsilon);
    EXPECT_EQ(GLocalPrecisionSetter::cAbsolute, GLocalPrecisionSetter::sPrecisionType);
    // No setter is left to undo the 0.1, so it is reset by hand for the tests that follow. The
    // type is already absolute.
    GLocalPrecisionSetter::sReal_Epsilon = 1.6e-05;
}

// ---- GMathLib: hexadecimal digits -------------------------------------------

TEST(GMathLibTest, HexDigitsConvertBothWays)
{
    // Digits are written in lower case and must read back to the same value.
    for (int32_t v = 0; v < 16; ++v) {
        const char digit = GMathLib::IntToHex(v);
        EXPECT_EQ("0123456789abcdef"[v], digit);
        EXPECT_EQ(v, GMathLib::HexToInt(digit));
        EXPECT_TRUE(GMathLib::IsHexNum(digit));
    }
    // Reading accepts both cases. The characters / : @ G ` g are the direct neighbours of the
    // valid ranges and catch a bound that is off by one. 0xB0 is the digit 0 with the high bit
    // set, and negative where char is signed; it must neither pass as a digit nor index before a
    // table.
    const struct {
        char ch;
        int32_t value;
    } cases[] = {
        {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15}, {'0', 0}, {'9', 9},
        {'G', -1}, {'g', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1},
        {' ', -1}, {'\0', -1}, {'x', -1}, {static_cast<char>(0xB0), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, GMathLib::HexToInt(c.ch)) << "char " << int(c.ch);
        EXPECT_EQ(c.value >= 0, GMathLib::IsHexNum(c.ch)) << "char " << int(c.ch);
    }
}

TEST(GMathLibTest, IntToHexOutOfRangeGivesNoDigit)
{
    // Only the fact that the result is no hexadecimal digit is fixed here, not which character it
    // is. The extreme values would land far outside a table of 16.
    for (int32_t v : {-1, 16, 255, -2147483647 - 1, 2147483647}) {
        const char result = GMathLib::IntToHex(v);
        EXPECT_FALSE(GMathLib::IsHexNum(result)) << v;
    }
}

// ---- GMathLib: integers ------------------------------------------------------

TEST(GMathLibTest, HiDWordTakesHigh32Bits)
{
    EXPECT_EQ(0, GMathLib::HiDWord(0xFFFFFFFFLL));
    EXPECT_EQ(1, GMathLib::HiDWord(0x100000000LL));
    EXPECT_EQ(0x12345678, GMathLib::HiDWord(0x123456789ABCDEF0LL));
    // The high half keeps the sign: -1 has all its bits set, so its upper 32 bits are -1 again.
    EXPECT_EQ(-1, GMathLib::HiDWord(-1));
    EXPECT_EQ(-2147483647 - 1, GMathLib::HiDWord(std::numeric_limits<int64_t>::min()));
    EXPECT_EQ(2147483647, GMathLib::HiDWord(std::numeric_limits<int64_t>::max()));
}

TEST(GMathLibTest, IntegerMinAndMaxAtEachWidth)
{
    EXPECT_EQ(-3, GMathLib::imin(-3, 2));
    EXPECT_EQ(2, GMathLib::imax(-3, 2));
    EXPECT_EQ(-2147483647 - 1, GMathLib::imin(-2147483647 - 1, 2147483647));
    EXPECT_EQ(2147483647, GMathLib::imax(-2147483647 - 1, 2147483647));
    EXPECT_EQ(int16_t(-32768), GMathLib::imin16(-32768, 32767));
    EXPECT_EQ(int16_t(32767), GMathLib::imax16(-32768, 32767));
    EXPECT_EQ(int16_t(5), GMathLib::imin16(5, 5));
    // The low 32 bits of 2^40 are zero. Cut to 32 bits, big and -big would both become 0, and big
    // + 1 would become 1.
    const int64_t big = int64_t(1) << 40;
    EXPECT_EQ(-big, GMathLib::imin64(big, -big));
    EXPECT_EQ(big, GMathLib::imax64(big, -big));
    // A 64-bit value must not be cut to 32 bits on the way.
    EXPECT_EQ(big + 1, GMathLib::imax64(big + 1, 1));
}

// ---- GMathLib: reals ---------------------------------------------------------

TEST(GMathLibTest, DegreesOfRadians)
{
    // The nearest double to pi is not pi itself, so a few units in the last place are allowed
    // here; the next line expects an exact result.
    EXPECT_DOUBLE_EQ(180.0, GMathLib::degrees(cPi));
    EXPECT_EQ(57.29577951308232, GMathLib::degrees(1.0));
    EXPECT_EQ(0.0, GMathLib::degrees(0.0));
    EXPECT_DOUBLE_EQ(-90.0, GMathLib::degrees(-cPi / 2));
}

TEST(GMathLibTest, NonzeroIsFalseForZerosAndNaN)
{
    EXPECT_FALSE(GMathLib::nonzero(0.0));
    EXPECT_FALSE(GMathLib::nonzero(-0.0));
    // A plain comparison with != 0 would be true for NaN, so replacing the helper by one changes
    // this case.
    EXPECT_FALSE(GMathLib::nonzero(cNaN));
    // No precision is applied: even 1e-300, far below the default epsilon, counts as nonzero.
    EXPECT_TRUE(GMathLib::nonzero(1e-300));
    EXPECT_TRUE(GMathLib::nonzero(-1e-300));
    EXPECT_TRUE(GMathLib::nonzero(cInf));
    EXPECT_TRUE(GMathLib::nonzero(-cInf));
}

TEST(GMathLibTest, FminFmaxFollowTheirComparison)
{
    EXPECT_EQ(1.0, GMathLib::our_fmin(1.0, 2.0));
    EXPECT_EQ(2.0, GMathLib::our_fmax(1.0, 2.0));
    EXPECT_EQ(-cInf, GMathLib::our_fmin(-cInf, 0.0));
    // With a NaN operand the comparison fails and the second operand comes
    // back, whichever it is.
    EXPECT_EQ(3.0, GMathLib::our_fmin(cNaN, 3.0));
    EXPECT_EQ(3.0, GMathLib::our_fmax(cNaN, 3.0));
    // This differs from std::fmin and std::fmax, which return the number when one operand is NaN.
    // Here the order of the operands decides.
    EXPECT_TRUE(std::isnan(GMathLib::our_fmin(3.0, cNaN)));
    EXPECT_TRUE(std::isnan(GMathLib::our_fmax(3.0, cNaN)));
    // Equal zeros: the second one (a < b and a > b both fail).
    EXPECT_TRUE(std::signbit(GMathLib::our_fmin(0.0, -0.0)));
    // The two zeros compare equal, so only the sign bit tells which operand was returned.
    EXPECT_FALSE(std::signbit(GMathLib::our_fmax(-0.0, 0.0)));
}

TEST(GMathLibTest, RoundTakesHalvesAwayFromZero)
{
    // Adding 0.5 and taking the floor would fail for 0.49999999999999994, because that sum rounds
    // to 1.0 in double arithmetic. Values beyond the range must be limited before the conversion,
    // since converting a double that does not fit into int32_t is undefined. NaN gives 0.
    const struct {
        double value;
        int32_t rounded;
    } cases[] = {
        {0.0, 0}, {-0.0, 0}, {0.4, 0}, {0.5, 1}, {1.5, 2}, {2.5, 3}, {2.4999, 2},
        {-0.4, 0}, {-0.5, -1}, {-1.5, -2}, {-2.5, -3}, {-2.6, -3},
        // The largest double below one half is not a half.
        {0.49999999999999994, 0}, {-0.49999999999999994, 0},
        {2147483646.5, 2147483647}, {-2147483647.5, -2147483647 - 1},
        {2147483647.0, 2147483647}, {-2147483648.0, -2147483647 - 1},
        // Beyond the 32-bit range: the nearest end.
        {2147483647.5, 2147483647}, {1e12, 2147483647}, {cInf, 2147483647},
        {-2147483648.5, -2147483647 - 1}, {-1e12, -2147483647 - 1}, {-cInf, -2147483647 - 1},
        {cNaN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rounded, GMathLib::our_round(c.value)) << "value " << c.value;
}

TEST(GMathLibTest, SignIsPlusOneFromZeroUp)
{
    // Negative zero is not below zero, so it gives +1. NaN fails every ordered comparison and ends
    // up with -1.
    const struct {
        double value;
        double sign;
    } cases[] = {
        {0.0, 1.0}, {-0.0, 1.0}, {1e-300, 1.0}, {cInf, 1.0},
        {-1e-300, -1.0}, {-5.0, -1.0}, {-cInf, -1.0}, {cNaN, -1.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.sign, GMathLib::our_sign(c.value)) << "value " << c.value;
}

TEST(GMathLibTest, TruncationHonoursTheRoundingAValueCarries)
{
    // Products of two-decimal values with 100 steps, with the rounding of
    // values up to 100 at 100 steps.
    const double rounding = GMathLib::RoundingOf(100 * 100);
    // 0.29 * 100 comes out as 28.999999999999996, which a plain truncation turns into 28 instead
    // of 29. The allowance lifts such products to the whole number they stand for, on the negative
    // side too. 28.999999 is further away than rounding explains and stays 28.
    const struct {
        double value;
        double steps;
    } cases[] = {
        {0.29 * 100, 29}, {0.57 * 100, 57}, {2.01 * 100, 201}, {0.58 * 100 * 100, 5800},
        {28.5, 28}, {28.999999, 28}, {29.0000001, 29}, {-0.29 * 100, -29}, {-28.5, -28},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.steps, GMathLib::TruncateWithin(c.value, rounding)) << "value " << c.value;
    // Without rounding allowed (a magnitude of 0) it is the plain truncation.
    EXPECT_EQ(28.0, GMathLib::TruncateWithin(0.29 * 100, GMathLib::RoundingOf(0)));
    EXPECT_TRUE(std::isnan(GMathLib::TruncateWithin(cNaN, rounding)));
    // Infinity has no whole part to cut off and must come through unchanged.
    EXPECT_EQ(cInf, GMathLib::TruncateWithin(cInf, rounding));
}

}  // namespace

}  // namespace GMathLibTests
