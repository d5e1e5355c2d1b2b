// Anchor positions: rotation of anchors, docking, closest pairs, alignment
// codes, positioning matrices and portrait tests.
#include <gtest/gtest.h>

#include "geometry/GPositionSupport.h"

namespace {

typedef GPointBase<double> P;
typedef GRectBase<double> R;

TEST(GPositionSupportTest, RotateCornerTable)
{
    // Positions are 0 for the centre, 1 to 4 for the corners (min x min y, min x max y, max x min
    // y, max x max y) and 5 to 8 for the middles of the min x, max y, max x and min y sides. A
    // quarter turn takes 1 to 3. Angles that are no multiple of 90 give -1, and so does an unknown
    // position on a real turn, but a turn of 0 or 360 returns any position unchanged.
    const struct {
        int32_t angle, position, result;
    } cases[] = {
        {90, 1, 3}, {-90, 1, 2}, {450, 2, 1}, {45, 1, -1}, {90, 9, -1}, {0, 9, 9}, {360, -5, -5},
        {180, 5, 7}, {-180, 6, 8}, {270, 8, 5}, {-270, 4, 2}, {-450, 1, 2}, {90, 0, 0}, {90, -1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, GPositionSupport::RotateCorner(c.angle, c.position)) << c.angle << " " << c.position;
    // A full turn of quarter turns brings every position back.
    for (int32_t p = 0; p <= 8; ++p) {
        int32_t q = p;
        for (int i = 0; i < 4; ++i)
            q = GPositionSupport::RotateCorner(90, q);
        EXPECT_EQ(p, q);
        EXPECT_EQ(p, GPositionSupport::RotateCorner(-90, GPositionSupport::RotateCorner(90, p)));
    }
}

TEST(GPositionSupportTest, CornersAndRotatedPoints)
{
    const R frame(0, 0, 10, 20);
    EXPECT_EQ(P(5, 20), GPositionSupport::GetCorner(frame, 6, 0));
    // The position is turned before the lookup: 6 by 90 degrees becomes 5, the middle of the min x
    // side.
    EXPECT_EQ(P(0, 10), GPositionSupport::GetCorner(frame, 6, 90));
    // An angle that is no multiple of 90 gives the origin, which looks just like a real corner at
    // (0, 0).
    EXPECT_EQ(P(0, 0), GPositionSupport::GetCorner(R(3, 3, 4, 4), 6, 30));
    EXPECT_EQ(P(5, 10), GPositionSupport::GetCorner(frame, 0, 0));
    // The turn takes (1, 2) to (-2, 1), and adding the frame's maximum x of 10 brings it back
    // inside: (8, 1).
    const P rotated = GPositionSupport::RotatePoint(P(1, 2), frame, 90);
    EXPECT_EQ(8.0, rotated.GetX());
    EXPECT_EQ(1.0, rotated.GetY());
    EXPECT_EQ(P(1, 2), GPositionSupport::RotatePoint(P(1, 2), frame, 0));
    // The same rule for both corners: x runs from 10 - 4 to 10 - 2, y from 1 to 3.
    const R area = GPositionSupport::RotateArea(R(1, 2, 3, 4), frame, 90);
    EXPECT_EQ(R(6, 1, 8, 3), area);
}

TEST(GPositionSupportTest, DockingCorner)
{
    const R frame(0, 0, 10, 10);
    EXPECT_EQ(1, GPositionSupport::GetDockingCorner(R(1, 1, 3, 3), frame, true));
    // The flag admits the centre as an answer. Without it the same centred box must go to a side,
    // and with all four gaps equal to 4 the min y side is chosen.
    EXPECT_EQ(0, GPositionSupport::GetDockingCorner(R(4, 4, 6, 6), frame, true));
    EXPECT_EQ(8, GPositionSupport::GetDockingCorner(R(4, 4, 6, 6), frame, false));
    // The gap to max y is 3 against 5 at min y, so the upper side wins.
    EXPECT_EQ(6, GPositionSupport::GetDockingCorner(R(4, 5, 6, 7), frame, false));
    // A box that sticks out of the frame still docks to the side it crosses.
    EXPECT_EQ(5, GPositionSupport::GetDockingCorner(R(-1, 4, 2, 6), frame, true));
    EXPECT_EQ(4, GPositionSupport::GetDockingCorner(R(8, 8, 11, 11), frame, true));
    EXPECT_EQ(7, GPositionSupport::GetDockingCorner(R(7, 4, 9.9995, 6), frame, true));
}

TEST(GPositionSupportTest, ClosestCornersKeepTheEarlierPair)
{
    GTable<GPositionSupport::Position> none;
    GPositionSupport::Position first, second;
    double dx = 0, dy = 0;
    // Empty tables place no limit on the positions. Three facing pairs are equally close at
    // distance 10, namely 4 with 2, 3 with 1 and 7 with 5; the pair 4 and 2 is kept. The offsets
    // are first minus second: 10 - 20 = -10.
    GPositionSupport::GetClosestCorners(R(0, 0, 10, 10), none, R(20, 0, 30, 10), none, first, second, dx, dy);
    EXPECT_EQ(4, first);
    EXPECT_EQ(2, second);
    EXPECT_EQ(-10.0, dx);
    EXPECT_EQ(0.0, dy);

    GTable<GPositionSupport::Position> corners;
    corners.Append(GPositionSupport::cMaxXMinY);
    corners.Append(GPositionSupport::cMaxXMidY);
    GTable<GPositionSupport::Position> centre;
    centre.Append(GPositionSupport::cCenter);
    // From the centre (25, 5), position 7 at (10, 5) is 15 away and position 3 at (10, 0) about
    // 15.8, so the later entry of the table wins.
    GPositionSupport::GetClosestCorners(R(0, 0, 10, 10), corners, R(20, 0, 30, 10), centre, first, second, dx, dy);
    EXPECT_EQ(7, first);
    EXPECT_EQ(0, second);
    EXPECT_EQ(-15.0, dx);
}

TEST(GPositionSupportTest, AlignmentCodes)
{
    // Rows are min x, middle and max x; columns are middle, max y and min y. Unknown codes give 0,
    // the same value as the true centre at h 2, v 2.
    const int32_t table[4][4] = {
        // v: 2, 4, 5, 9
        {5, 2, 1, 0},  // h 1
        {0, 6, 8, 0},  // h 2
        {7, 4, 3, 0},  // h 3
        {0, 0, 0, 0},  // h 4
    };
    const int32_t verticals[4] = {2, 4, 5, 9};
    for (int32_t h = 1; h <= 4; ++h)
        for (int32_t v = 0; v < 4; ++v)
            EXPECT_EQ(table[h - 1][v], GPositionSupport::GetCornerFromHorAndVertAlignment(h, verticals[v]));
    for (int32_t p = 0; p <= 8; ++p)
        EXPECT_EQ(p, GPositionSupport::GetCornerFromHorAndVertAlignment(GPositionSupport::GetHorizontalAlignment(p),
                                                                         GPositionSupport::GetVerticalAlignment(p)));
    EXPECT_EQ(2, GPositionSupport::GetHorizontalAlignment(6));
    EXPECT_EQ(4, GPositionSupport::GetVerticalAlignment(6));
    // An unknown position falls back to the middle.
    EXPECT_EQ(2, GPositionSupport::GetVerticalAlignment(42));
}

TEST(GPositionSupportTest, PositioningMatrices)
{
    // The object's centre lands on the target's maximum corner, shifted by
    // the offset.
    const GMatrixBase<double> m =
        GPositionSupport::GetMatrixForPositioning(R(0, 0, 4, 2), 0, 0, 1, 2, R(10, 10, 20, 30), 4, 0);
    // The target's maximum corner is (20, 30), and the offset (1, 2) makes it (21, 32).
    P centre(2, 1);
    centre.Transform(m);
    EXPECT_EQ(P(21, 32), centre);
    // Turned by a quarter: the object's rotated minimum corner (position 1
    // turned by 90 is 3) lands on the target's turned corner.
    const GMatrixBase<double> turned =
        GPositionSupport::GetMatrixForPositioning(R(0, 0, 4, 2), 1, 0, 0, 0, R(10, 10, 20, 30), 1, 90);
    EXPECT_EQ(0.0, turned.GetA());
    EXPECT_EQ(1.0, turned.GetB());
    R image(0, 0, 4, 2);
    image.Transform(turned);
    // Position 1 turned by 90 is 3 on both sides, so the turned image meets the target at (20,
    // 10).
    EXPECT_EQ(GPositionSupport::GetCorner(R(10, 10, 20, 30), 1, 90), GPositionSupport::GetCorner(image, 1, 90));

    EXPECT_EQ(GMatrixBase<double>(), GPositionSupport::TranslateAndCompensate(GMatrixBase<double>(), 3, 4, 90));
    const GMatrixBase<double> scaled =
        GPositionSupport::TranslateAndCompensate(GMatrixBase<double>(2, 0, 0, 2, 99, 99), 10, 10, 0);
    // The shift is what keeps (10, 10) in place: 10 - 2 * 10 = -10. The old translation of 99 is
    // replaced, not added to.
    EXPECT_EQ(GMatrixBase<double>(2, 0, 0, 2, -10, -10), scaled);

    // Scaling alone would send (3, 3) to (6, 6); the matrix has to gain a shift of -3 on each
    // axis.
    const GMatrixBase<double> kept =
        GPositionSupport::AdjustMatrixToKeepCornerFixed(GMatrixBase<double>(2, 0, 0, 2, 0, 0), R(1, 1, 3, 3),
                                                        GPositionSupport::cMaxXMaxY);
    P corner(3, 3);
    corner.Transform(kept);
    EXPECT_EQ(P(3, 3), corner);
}

TEST(GPositionSupportTest, Portrait)
{
    EXPECT_EQ(GSizeBase<double>(10, 20), GPositionSupport::EnsurePortrait(GSizeBase<double>(20, 10)));
    // Width and height are swapped about the minimum corner, which stays at (5, 5).
    EXPECT_EQ(R(5, 5, 15, 25), GPositionSupport::EnsurePortrait(R(5, 5, 25, 15)));
    // A square counts as portrait, as does the infinite rectangle below.
    EXPECT_TRUE(GPositionSupport::IsPortrait(GSizeBase<double>(5, 5)));
    EXPECT_FALSE(GPositionSupport::IsPortrait(R(0, 0, 2, 1)));
    R infinite;
    infinite.SetInfinite();
    EXPECT_TRUE(GPositionSupport::IsPortrait(infinite));
}

}  // namespace
