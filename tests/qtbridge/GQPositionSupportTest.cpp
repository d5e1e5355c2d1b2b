// Conversions between framework rectangles and points and Qt's.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qtbridge/GQPositionSupport.h"

namespace {

TEST(GQPositionSupportTest, QtEdgesAreInclusive)
{
    // QRect counts whole cells, so its right edge is left + width - 1: 0 + 10 - 1 = 9. The
    // framework rectangle takes that edge as its maximum, not 10.
    const GRectBase<double> rect = GQPositionSupport::ToGRect(QRect(0, 0, 10, 10));
    EXPECT_EQ(rect.GetMinX(), 0.0);
    EXPECT_EQ(rect.GetMinY(), 0.0);
    EXPECT_EQ(rect.GetMaxX(), 9.0);
    EXPECT_EQ(rect.GetMaxY(), 9.0);
    // Through both conversions the rectangle loses one unit each way.
    EXPECT_EQ(GQPositionSupport::ToQRect(rect), QRect(0, 0, 9, 9));
    // The same rule away from the origin: -5 + 3 - 1 = -3 and 7 + 2 - 1 = 8.
    const GRectBase<double> moved = GQPositionSupport::ToGRect(QRect(-5, 7, 3, 2));
    EXPECT_EQ(moved.GetMinX(), -5.0);
    EXPECT_EQ(moved.GetMaxX(), -3.0);
    EXPECT_EQ(moved.GetMaxY(), 8.0);
}

TEST(GQPositionSupportTest, ToQRectTruncatesTowardZero)
{
    struct Row { double minX, minY, maxX, maxY; QRect expected; };
    // The size is truncated from the exact difference, not from truncated edges: 5.0 - 1.9 = 3.1
    // gives width 3, where 5 - 1 would give 4. Minima go toward zero, so -2.7 becomes -2. A
    // maximum below the minimum keeps its negative size, 1 - 2 = -1.
    const Row rows[] = {
        {1.9, -2.7, 5.0, 3.0, QRect(1, -2, 3, 5)},
        {-0.5, 0.5, 0.4, 0.9, QRect(0, 0, 0, 0)},
        {2.0, 2.0, 1.0, 1.0, QRect(2, 2, -1, -1)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GQPositionSupport::ToQRect(GRectBase<double>(row.minX, row.minY, row.maxX, row.maxY)), row.expected);
}

TEST(GQPositionSupportTest, RectanglesQtCannotHold)
{
    const double infinity = std::numeric_limits<double>::infinity();
    GRectBase<double> infinite;
    infinite.SetMinX(-infinity);
    // An edge that is infinite or not a number yields the null rectangle.
    EXPECT_EQ(GQPositionSupport::ToQRect(infinite), QRect());
    EXPECT_EQ(GQPositionSupport::ToQRect(GRectBase<double>(std::nan(""), 0, 1, 1)), QRect());
    // Finite edges beyond the int range still give a usable rectangle. Only signs and order are
    // checked, as right is computed from left and width and would turn negative if that sum
    // overflowed.
    const QRect huge = GQPositionSupport::ToQRect(GRectBase<double>(-1e12, 0, 1e12, 1));
    EXPECT_LT(huge.left(), 0);
    EXPECT_GT(huge.width(), 0);
    EXPECT_GT(huge.right(), huge.left());
}

TEST(GQPositionSupportTest, Points)
{
    // The largest 32-bit value must pass exactly; a detour through float would round it up to
    // 2147483648.
    const GPointBase<int32_t> point = GQPositionSupport::ToGPoint32(QPoint(-3, 2147483647));
    EXPECT_EQ(point.GetX(), -3);
    EXPECT_EQ(point.GetY(), 2147483647);
    EXPECT_EQ(GQPositionSupport::ToQPoint(point), QPoint(-3, 2147483647));
}

}  // namespace
