// Outlines: the byte code, node numbering, end points, rectangles, and the
// reversing, opening, thinning and transforming edits.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "geometry/GOutline.h"

namespace {

typedef GPointBase<double> P;

// A readable form of the records: "m 0 0 l 10 0 c 1 2 3 4 5 6 h".
std::string Describe(const GOutline& inOutline)
{
    // The index is the operator code, from 1 for a move to 7 for a close. A new operator needs its
    // letter at exactly its code.
    static const char* const cNames = "?mrlcvyh";
    std::string text;
    GOutlineIterator it(inOutline);
    while (it.Next()) {
        const unsigned char op = it.GetOperator();
        if (!text.empty())
            text += " ";
        text += cNames[op];
        P p0, p1, p2;
        // How many of the three points count depends on the operator, so the branches below pick
        // only those. A close matches no branch and prints as its letter alone.
        it.GetPoints(p0, p1, p2);
        std::vector<double> values;
        if (op == GOutline::cMoveTo || op == GOutline::cLineTo)
            values = {p0.GetX(), p0.GetY()};
        else if (op == GOutline::cRect)
            values = {p0.GetX(), p0.GetY(), it.GetSize().GetWidth(), it.GetSize().GetHeight()};
        else if (op == GOutline::cCurveTo)
            values = {p0.GetX(), p0.GetY(), p1.GetX(), p1.GetY(), p2.GetX(), p2.GetY()};
        else if (op == GOutline::cVCurveTo || op == GOutline::cYCurveTo)
            values = {p0.GetX(), p0.GetY(), p1.GetX(), p1.GetY()};
        for (double v : values) {
            char number[32];
            // Six significant digits take at most 13 characters, as in -1.23457e-308, so the
            // buffer is ample. Differences beyond the sixth digit do not show in the expected
            // strings.
            std::snprintf(number, sizeof number, " %g", v);
            text += number;
        }
    }
    return text;
}

// An open path with nodes 0 to 2 and no close record, the common starting point of the editing
// tests.
GOutline MoveLineLine()
{
    GOutline outline;
    outline.AppendMoveTo(P(0, 0));
    outline.AppendLineTo(P(1, 0));
    outline.AppendLineTo(P(2, 2));
    return outline;
}

// One rectangle record, not a move with lines. The edits that have to touch its corners must first
// expand it.
GOutline Rect10()
{
    GOutline outline;
    outline.AppendRect(GRectBase<double>(0, 0, 10, 10));
    return outline;
}

TEST(GOutlineTest, ByteLayoutAndGrowth)
{
    GOutline outline;
    outline.AppendMoveTo(P(1.5, -2));
    // One operator byte plus two doubles of 8 bytes: 1 + 16 = 17.
    ASSERT_EQ(17, outline.GetData().GetLength());
    EXPECT_GE(outline.GetData().GetAllocatedLength(), 126);
    const unsigned char* bytes = outline.GetData().GetPtr();
    EXPECT_EQ(1, bytes[0]);
    double x, y;
    // The coordinates start right after the operator byte and are therefore unaligned; they must
    // be copied out, not read through a double pointer.
    std::memcpy(&x, bytes + 1, 8);
    std::memcpy(&y, bytes + 9, 8);
    EXPECT_EQ(1.5, x);
    EXPECT_EQ(-2.0, y);
    // 0x3FF8000000000000 little-endian.
    EXPECT_EQ(0x00, bytes[1]);
    EXPECT_EQ(0xF8, bytes[7]);
    EXPECT_EQ(0x3F, bytes[8]);
    outline.AppendBezier(P(1, 2), P(3, 4), P(5, 6));
    // A full curve record takes 1 + 6 * 8 = 49 bytes, and 17 + 49 = 66. The ten curves that follow
    // add 490.
    EXPECT_EQ(66, outline.GetData().GetLength());
    for (int i = 0; i < 10; ++i)
        outline.AppendBezier(P(1, 2), P(3, 4), P(5, 6));
    EXPECT_EQ(66 + 490, outline.GetData().GetLength());
    EXPECT_EQ("m 1.5 -2 c 1 2 3 4 5 6", Describe(outline).substr(0, 22));
    outline.TrimMemoryUsage();
    EXPECT_EQ(outline.GetData().GetLength(), outline.GetData().GetAllocatedLength());

    GOutline rect;
    rect.AppendRect(GRectBase<double>(0, 0, 10, 20));
    EXPECT_EQ(33, rect.GetData().GetLength());
    // The record holds the minimum corner and the size, not two corners.
    EXPECT_EQ("r 0 0 10 20", Describe(rect));
    GOutlineIterator it(rect);
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(GRectBase<double>(0, 0, 10, 20), it.GetRect());
    EXPECT_FALSE(it.Next());
    // Once Next has returned false the operator reads 0, which is no record's code.
    EXPECT_EQ(0, it.GetOperator());

    GOutline infinite;
    infinite.SetRect(GRectBase<double>(0, 0, std::numeric_limits<double>::infinity(), 5));
    // One infinite side makes the whole size infinite: the finite height 5 is not kept.
    EXPECT_EQ("r 0 0 inf inf", Describe(infinite));
    GOutline all;
    all.AppendVBezier(P(1, 1), P(2, 2));
    all.AppendYBezier(P(3, 3), P(4, 4));
    all.Close();
    // Source and target are the same object, so the append must cope with its own buffer growing
    // and must stop at the old length. The records appear exactly twice.
    all.AppendOutline(all);
    EXPECT_EQ("v 1 1 2 2 y 3 3 4 4 h v 1 1 2 2 y 3 3 4 4 h", Describe(all));
    // The Set form discards all earlier records before it writes its own.
    all.SetMoveTo(P(7, 7));
    EXPECT_EQ("m 7 7", Describe(all));
}

TEST(GOutlineTest, RecordLengths)
{
    // Indexed by operator code: 17 for one point, 33 for two points or a point with a size, 49 for
    // three points and 1 for a bare close. Codes 0 and 8 lie outside the operators and give 0.
    const int32_t lengths[] = {0, 17, 33, 17, 49, 33, 33, 1, 0};
    for (unsigned char op = 0; op <= 8; ++op)
        EXPECT_EQ(lengths[op], GOutline::GetRecordLength(op)) << int(op);
}

TEST(GOutlineTest, NodesAndEndPoints)
{
    GOutline outline;
    outline.AppendMoveTo(P(0, 0));
    outline.AppendLineTo(P(1, 0));
    outline.AppendBezier(P(1, 1), P(2, 2), P(3, 3));
    outline.Close();
    outline.AppendRect(GRectBase<double>(0, 0, 10, 20));
    // A move, a line and a curve count one node each, the close none and the rectangle four: 3 + 4
    // = 7.
    EXPECT_EQ(7, outline.GetNumNodes());
    P point(-1, -1);
    // GetNode returns the operator code, here 4 for a curve, and sets the point to the end of that
    // segment; its control points are not nodes.
    EXPECT_EQ(4, outline.GetNode(2, point));
    EXPECT_EQ(P(3, 3), point);
    // Nodes 3 to 6 are the rectangle's corners, reported as if it were drawn as a path: the first
    // as a move (1), the others as lines (3).
    EXPECT_EQ(1, outline.GetNode(3, point));
    EXPECT_EQ(P(0, 0), point);
    EXPECT_EQ(3, outline.GetNode(5, point));
    EXPECT_EQ(P(10, 20), point);

    const GOutline rect = Rect10();
    EXPECT_EQ(3, rect.GetNode(2, point));
    EXPECT_EQ(P(10, 10), point);
    point.Set(-1, -1);
    // Node 4 is one past the last corner. The result is 0 and the point keeps its old value.
    EXPECT_EQ(0, rect.GetNode(4, point));
    EXPECT_EQ(P(-1, -1), point);
    EXPECT_TRUE(rect.IsClosed());

    GOutline two;
    two.AppendMoveTo(P(1, 1));   // A
    two.AppendLineTo(P(2, 2));   // B
    two.Close();
    two.AppendMoveTo(P(3, 3));   // C
    two.AppendLineTo(P(4, 4));   // D
    two.Close();
    // The return value tells whether the outline is closed. If so, the point is A, the start of
    // the whole outline, whereas GetCurrentPoint yields C, the start of the last subpath. The two
    // are not interchangeable.
    EXPECT_TRUE(two.GetEndPoint(point));
    EXPECT_EQ(P(1, 1), point);
    two.GetCurrentPoint(point);
    EXPECT_EQ(P(3, 3), point);
    two.GetStartPoint(point);
    EXPECT_EQ(P(1, 1), point);
    EXPECT_TRUE(two.IsClosed());

    const GOutline open = MoveLineLine();
    EXPECT_FALSE(open.IsClosed());
    EXPECT_FALSE(open.GetEndPoint(point));
    // For an open outline the result is false, but the point is still set, to the last point
    // drawn.
    EXPECT_EQ(P(2, 2), point);

    // An empty outline leaves every point argument alone.
    const GOutline empty;
    point.Set(9, 9);
    empty.GetStartPoint(point);
    empty.GetCurrentPoint(point);
    EXPECT_FALSE(empty.GetEndPoint(point));
    EXPECT_EQ(P(9, 9), point);
    EXPECT_FALSE(empty.IsClosed());
    EXPECT_EQ(0, empty.GetNumNodes());
}

TEST(GOutlineTest, SingleRectangles)
{
    GQuadPointBase<double> quad;
    const GOutline rect = Rect10();
    EXPECT_TRUE(rect.IsSingleRect(quad));
    EXPECT_TRUE(quad.IsFilled());
    EXPECT_EQ(P(10, 0), quad[1]);

    // Builds a 10 by 5 path. inSkew slides the upper edge sideways into a parallelogram, and
    // inFourthLine draws the last edge explicitly before any close.
    auto path = [](bool inClose, bool inFourthLine, double inSkew) {
        GOutline outline;
        outline.AppendMoveTo(P(0, 0));
        outline.AppendLineTo(P(10, 0));
        outline.AppendLineTo(P(10 + inSkew, 5));
        outline.AppendLineTo(P(inSkew, 5));
        if (inFourthLine)
            outline.AppendLineTo(P(0, 0));
        if (inClose)
            outline.Close();
        return outline;
    };
    GQuadPointBase<double> pathQuad;
    EXPECT_TRUE(path(true, false, 0).IsSingleRect(pathQuad));
    EXPECT_EQ(P(10, 5), pathQuad[2]);
    EXPECT_EQ(P(0, 5), pathQuad[3]);
    GQuadPointBase<double> unused;
    // A path counts only as a move, three lines and a close with right angles. Leaving it open,
    // adding the fourth line or skewing it by 1 is refused, and the quad stays unfilled.
    EXPECT_FALSE(path(false, false, 0).IsSingleRect(unused));
    EXPECT_FALSE(path(true, true, 0).IsSingleRect(unused));
    EXPECT_FALSE(path(true, false, 1).IsSingleRect(unused));
    EXPECT_FALSE(unused.IsFilled());
    GOutline twoRects = Rect10();
    twoRects.AppendRect(GRectBase<double>(1, 1, 2, 2));
    GQuadPointBase<double> first;
    // Callers have to go by the return value; a filled quad alone does not prove a single
    // rectangle.
    EXPECT_FALSE(twoRects.IsSingleRect(first));
    EXPECT_TRUE(first.IsFilled());  // filled although another record follows

    GTable<P> points;
    points.Append(P(0, 0));
    points.Append(P(10, 0));
    points.Append(P(10, 5));
    points.Append(P(0, 5));
    double width = -1;
    EXPECT_TRUE(GOutlineSupport::GetRectangularWidth(points, width));
    EXPECT_EQ(5.0, width);
    points[2] = P(10, 6);
    // Moving one corner to (10, 6) breaks the right angles. The width is then reset to 0, so the 5
    // from the call before does not linger.
    EXPECT_FALSE(GOutlineSupport::GetRectangularWidth(points, width));
    EXPECT_EQ(0.0, width);
}

TEST(GOutlineTest, Reverse)
{
    GOutline lines = MoveLineLine();
    lines.Reverse();
    EXPECT_EQ("m 2 2 l 1 0 l 0 0", Describe(lines));

    GOutline curve;
    curve.AppendMoveTo(P(0, 0));
    curve.AppendBezier(P(1, 1), P(2, 1), P(3, 0));
    curve.Reverse();
    // The two control points change places along with the ends.
    EXPECT_EQ("m 3 0 c 2 1 1 1 0 0", Describe(curve));

    GOutline shorthand;
    shorthand.AppendMoveTo(P(0, 0));
    shorthand.AppendVBezier(P(1, 1), P(2, 2));
    shorthand.AppendYBezier(P(3, 3), P(4, 4));
    shorthand.Reverse();
    // A v curve lacks its first control and a y curve its second, the missing one coinciding with
    // the neighbouring end. Walking backwards swaps those roles, so each kind turns into the
    // other.
    EXPECT_EQ("m 4 4 v 3 3 2 2 y 1 1 0 0", Describe(shorthand));

    GOutline closed;
    closed.AppendMoveTo(P(0, 0));
    closed.AppendLineTo(P(1, 1));
    closed.Close();
    closed.Reverse();
    // The close stays at the end and the path now starts at the former last point.
    EXPECT_EQ("m 1 1 l 0 0 h", Describe(closed));

    GOutline rect = Rect10();
    rect.Reverse();
    // The rectangle is expanded and runs the other way round, with an explicit line back to the
    // start before the close.
    EXPECT_EQ("m 0 0 l 0 10 l 10 10 l 10 0 l 0 0 h", Describe(rect));

    GOutline empty;
    empty.Reverse();
    EXPECT_EQ(0, empty.GetData().GetLength());
}

TEST(GOutlineTest, Open)
{
    GOutline outline = MoveLineLine();
    outline.Close();
    outline.Close();
    // One call strips both trailing closes.
    outline.Open();
    EXPECT_EQ("m 0 0 l 1 0 l 2 2", Describe(outline));
    GOutline rect = Rect10();
    rect.Open();
    // Opening a rectangle expands it and drops the edge from (0, 10) back to the start.
    EXPECT_EQ("m 0 0 l 10 0 l 10 10 l 0 10", Describe(rect));
    GOutline small;
    small.AppendMoveTo(P(1, 1));
    small.Open();
    EXPECT_EQ("m 1 1", Describe(small));
}

TEST(GOutlineTest, RemoveNodes)
{
    // Removing the move turns the next remaining node into the move, so that the path still starts
    // with one. Removing every node leaves no records at all.
    const struct {
        std::vector<uint32_t> indices;
        const char* result;
    } lineCases[] = {
        {{1}, "m 0 0 l 2 2"},
        {{0}, "m 1 0 l 2 2"},
        {{0, 1, 2}, ""},
        {{0, 1}, "m 2 2"},
        {{1, 1, 7}, "m 0 0 l 2 2"},  // duplicates and indices beyond the nodes
        {{}, "m 0 0 l 1 0 l 2 2"},
    };
    for (const auto& c : lineCases) {
        GTable<uint32_t> indices;
        for (uint32_t i : c.indices)
            indices.Append(i);
        GOutline outline = MoveLineLine();
        EXPECT_EQ(c.result, Describe(outline.RemoveNodes(indices)));
    }
    // A rectangle is expanded only when a corner really goes: index 5 matches nothing and the
    // record stays as it is. The order of the indices does not matter, and the close goes with the
    // last corner.
    const struct {
        std::vector<uint32_t> indices;
        const char* result;
    } rectCases[] = {
        {{2}, "m 0 0 l 10 0 l 0 10 h"},
        {{0}, "m 10 0 l 10 10 l 0 10 h"},
        {{5}, "r 0 0 10 10"},
        {{3, 2, 1, 0}, ""},
    };
    for (const auto& c : rectCases) {
        GTable<uint32_t> indices;
        for (uint32_t i : c.indices)
            indices.Append(i);
        GOutline outline = Rect10();
        EXPECT_EQ(c.result, Describe(outline.RemoveNodes(indices)));
    }
    GOutline withClose;
    withClose.AppendMoveTo(P(0, 0));
    withClose.AppendBezier(P(1, 1), P(2, 2), P(3, 3));
    withClose.Close();
    withClose.AppendMoveTo(P(5, 5));
    withClose.AppendLineTo(P(6, 6));
    GTable<uint32_t> indices;
    // The close has no number, so node 2 is the move to (5, 5). The line after it takes over as
    // the move of the second subpath.
    indices.Append(2);
    EXPECT_EQ("m 0 0 c 1 1 2 2 3 3 h m 6 6", Describe(withClose.RemoveNodes(indices)));
}

TEST(GOutlineTest, Transform)
{
    GOutline rect = Rect10();
    rect.Transform(GMatrixBase<double>(1, 0, 0, 1, 5, 0));
    // Even a plain shift turns the rectangle record into a closed path.
    EXPECT_EQ("m 5 0 l 15 0 l 15 10 l 5 10 h", Describe(rect));

    GOutline path;
    path.AppendMoveTo(P(1, 0));
    path.AppendBezier(P(1, 1), P(2, 1), P(2, 0));
    path.AppendVBezier(P(3, 3), P(4, 4));
    path.Close();
    path.Transform(GMatrixBase<double>(3, 90));
    // Each point goes from (x, y) to (-y, x), controls included, so (2, 1) becomes (-1, 2). The
    // operators stay the same, and v remains v.
    EXPECT_EQ("m 0 1 c -1 1 -1 2 0 2 v -3 3 -4 4 h", Describe(path));

    GOutline lineFirst;
    lineFirst.AppendLineTo(P(1, 1));
    lineFirst.AppendLineTo(P(2, 2));
    lineFirst.Transform(GMatrixBase<double>());
    EXPECT_EQ("l 2 2", Describe(lineFirst));

    GTable<P> points;
    points.Append(P(1, 1));
    GOutline::RectToPoints(GRectBase<double>(1, 2, 3, 4), points);
    // The table is refilled, not extended: the point put in beforehand is gone.
    ASSERT_EQ(4, points.GetCount());
    EXPECT_EQ(P(3, 2), points[1]);
    EXPECT_EQ(P(1, 4), points[3]);
}

}  // namespace
