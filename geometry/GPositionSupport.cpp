/*
 * Maps anchor codes of a rectangle to points and builds placement matrices from them. Nearly every
 * calculation goes through GetCorner, which first lets RotateCorner turn the code and then has
 * PointOfPosition read the coordinates off the rectangle. The matrix builders share one pattern:
 * fix the linear part, measure where an anchor lands, then set the translation that makes up the
 * difference. Docking works the other way, from geometry to a pair of alignment codes to an
 * anchor. The functions are static and keep no state beyond constant tables, so calls may come in
 * any order.
 */
#include "geometry/GPositionSupport.h"

#include <algorithm>
#include <cmath>

namespace {

// The angle reduced by the remainder of division by 360, with its sign.
int32_t ReduceAngle(int32_t inAngle)
{
    return inAngle % 360;
}

// cos and sin of the angle, exact for the quarter turns 0, +-90, +-180,
// 270 and -270 (other angles are not reduced).
void GetRotation(double inAngle, double& outCos, double& outSin)
{
    const double reduced = inAngle;
    // The quarter turns are matched by exact comparison, which works because the callers here pass
    // whole degrees. Computing them through radians would leave a tiny residue instead of 0 (the
    // cosine of 90 degrees comes out near 6e-17), and turned coordinates would no longer land
    // exactly on the frame's edges.
    if (reduced == 0.0) {
        outCos = 1.0;
        outSin = 0.0;
    } else if (reduced == 90.0 || reduced == -270.0) {
        outCos = 0.0;
        outSin = 1.0;
    } else if (reduced == 180.0 || reduced == -180.0) {
        outCos = -1.0;
        outSin = 0.0;
    } else if (reduced == 270.0 || reduced == -90.0) {
        outCos = 0.0;
        outSin = -1.0;
    } else {
        // An angle of 450 also arrives here, so its cosine is only close to 0, although
        // RotateCorner treats 450 as a plain quarter turn.
        const double r = GMathLib::radians(inAngle);
        outCos = std::cos(r);
        outSin = std::sin(r);
    }
}

GPointBase<double> PointOfPosition(const GRectBase<double>& inRect, int32_t inPosition)
{
    const double midX = (inRect.GetMinX() + inRect.GetMaxX()) * 0.5;
    const double midY = (inRect.GetMinY() + inRect.GetMaxY()) * 0.5;
    switch (inPosition) {
    case GPositionSupport::cCenter:
        return GPointBase<double>(midX, midY);
    case GPositionSupport::cMinXMinY:
        return GPointBase<double>(inRect.GetMinX(), inRect.GetMinY());
    case GPositionSupport::cMinXMaxY:
        return GPointBase<double>(inRect.GetMinX(), inRect.GetMaxY());
    case GPositionSupport::cMaxXMinY:
        return GPointBase<double>(inRect.GetMaxX(), inRect.GetMinY());
    case GPositionSupport::cMaxXMaxY:
        return GPointBase<double>(inRect.GetMaxX(), inRect.GetMaxY());
    case GPositionSupport::cMinXMidY:
        return GPointBase<double>(inRect.GetMinX(), midY);
    case GPositionSupport::cMidXMaxY:
        return GPointBase<double>(midX, inRect.GetMaxY());
    case GPositionSupport::cMaxXMidY:
        return GPointBase<double>(inRect.GetMaxX(), midY);
    case GPositionSupport::cMidXMinY:
        return GPointBase<double>(midX, inRect.GetMinY());
    default:
        // RotateCorner's -1 ends up here, so an angle that is no quarter turn yields the origin
        // rather than an error.
        return GPointBase<double>();
    }
}

}  // namespace

int32_t GPositionSupport::RotateCorner(int32_t inAngle, int32_t inPosition)
{
    // Each table is indexed by the old position and holds the new one. A quarter turn runs the
    // corners through 1, 3, 4, 2 and back to 1, and the side middles through 5, 8, 7, 6 and back
    // to 5. The half turn is that step taken twice and the three-quarter turn is its inverse, so a
    // change to one table has to be carried into the other two.
    static const int32_t cQuarter[9] = {0, 3, 1, 4, 2, 8, 5, 6, 7};
    static const int32_t cHalf[9] = {0, 4, 3, 2, 1, 7, 8, 5, 6};
    static const int32_t cThreeQuarters[9] = {0, 2, 4, 1, 3, 6, 7, 8, 5};
    const int32_t angle = ReduceAngle(inAngle);
    if (angle == 0)
        return inPosition;
    // This has to come before the switch, because the position indexes nine-entry arrays there.
    if (inPosition < 0 || inPosition > 8)
        return -1;
    // The remainder keeps the sign of the angle, so 450 arrives as 90 but -450 as -90. That is why
    // each turn is listed under both signs.
    switch (angle) {
    case 90:
    case -270:
        return cQuarter[inPosition];
    case 180:
    case -180:
        return cHalf[inPosition];
    case 270:
    case -90:
        return cThreeQuarters[inPosition];
    default:
        return -1;
    }
}

GPointBase<double> GPositionSupport::GetCorner(const GRectBase<double>& inRect, int32_t inPosition, int32_t inAngle)
{
    return PointOfPosition(inRect, RotateCorner(inAngle, inPosition));
}

GPointBase<double> GPositionSupport::RotatePoint(const GPointBase<double>& inPoint, const GRectBase<double>& inFrame,
                                                 int32_t inAngle)
{
    double cosine, sine;
    GetRotation(inAngle, cosine, sine);
    // The turn is about the origin and would carry the content out of the frame; adding this
    // corner brings it back. With a frame from (0, 0) to (200, 100) and 90 degrees, corner 1
    // becomes position 3 at (200, 0), so the point (10, 20) turns to (-20, 10) and ends at (180,
    // 10).
    const GPointBase<double> corner = GetCorner(inFrame, cMinXMinY, inAngle);
    return GPointBase<double>(cosine * inPoint.GetX() - sine * inPoint.GetY() + corner.GetX(),
                              sine * inPoint.GetX() + cosine * inPoint.GetY() + corner.GetY());
}

GRectBase<double> GPositionSupport::RotateArea(const GRectBase<double>& inArea, const GRectBase<double>& inFrame,
                                               int32_t inAngle)
{
    GRectBase<double> result;
    // Two opposite corners are enough for quarter turns, since the sides stay parallel to the axes
    // and the turned corners are still opposite. For other angles they do not describe the full
    // extent of the turned area.
    result.Add(RotatePoint(GPointBase<double>(inArea.GetMinX(), inArea.GetMinY()), inFrame, inAngle));
    result.Add(RotatePoint(GPointBase<double>(inArea.GetMaxX(), inArea.GetMaxY()), inFrame, inAngle));
    return result;
}

int32_t GPositionSupport::GetDockingCorner(const GRectBase<double>& inRect, const GRectBase<double>& inFrame,
                                           bool inAllowCentre)
{
    const double cCloseEnough = 0.001;
    int32_t horizontal;
    // Sticking out of the frame decides before any distance is compared, and the minX side is
    // tested first, so a rectangle wider than the frame on both sides docks to minX.
    if (inRect.GetMinX() < inFrame.GetMinX()) {
        horizontal = 1;
    } else if (inRect.GetMaxX() > inFrame.GetMaxX()) {
        horizontal = 3;
    } else {
        const double left = std::fabs(inRect.GetMinX() - inFrame.GetMinX());
        const double centre = std::fabs(inFrame.GetMidX() - inRect.GetMidX());
        const double right = std::fabs(inRect.GetMaxX() - inFrame.GetMaxX());
        // The smallest gap wins, and gaps within 0.001 of it count as equal, with the minX side
        // preferred over the centre and the centre over maxX. In a frame from 0 to 100, a
        // rectangle from 10 to 30 has gaps 10, 30 and 70 and gets code 1; one from 40 to 60 has
        // 40, 0 and 40 and gets code 2.
        const double least = std::min(left, std::min(centre, right));
        if (std::fabs(left - least) < cCloseEnough)
            horizontal = 1;
        else if (std::fabs(centre - least) < cCloseEnough)
            horizontal = 2;
        else if (std::fabs(right - least) < cCloseEnough)
            horizontal = 3;
        else
            horizontal = 1;
    }
    // Both gaps are taken before the overhang tests because the centre rule further down needs
    // them too.
    const double bottom = std::fabs(inRect.GetMinY() - inFrame.GetMinY());
    const double top = std::fabs(inRect.GetMaxY() - inFrame.GetMaxY());
    int32_t vertical;
    if (inRect.GetMinY() < inFrame.GetMinY()) {
        vertical = 5;
    } else if (inRect.GetMaxY() > inFrame.GetMaxY()) {
        vertical = 4;
    } else {
        const double centre = std::fabs(inFrame.GetMidY() - inRect.GetMidY());
        const double least = std::min(bottom, std::min(centre, top));
        if (std::fabs(bottom - least) < cCloseEnough)
            vertical = 5;
        else if (std::fabs(centre - least) < cCloseEnough)
            vertical = 2;
        else if (std::fabs(top - least) < cCloseEnough)
            vertical = 4;
        else
            vertical = 5;
    }
    // Only the vertical code gives way, so a centred rectangle docks to the middle of the nearer
    // horizontal side, position 6 or 8. Equal gaps choose the minY side.
    if (!inAllowCentre && horizontal == 2 && vertical == 2)
        vertical = bottom > top ? 4 : 5;
    return GetCornerFromHorAndVertAlignment(horizontal, vertical);
}

void GPositionSupport::GetClosestCorners(const GRectBase<double>& inRect1, const GTable<Position>& inPositions1,
                                         const GRectBase<double>& inRect2, const GTable<Position>& inPositions2,
                                         Position& outPosition1, Position& outPosition2, double& outDX,
                                         double& outDY)
{
    static const Position cDefaultOrder[9] = {cCenter,   cMinXMaxY, cMaxXMaxY, cMinXMinY, cMaxXMinY,
                                              cMinXMidY, cMidXMaxY, cMaxXMidY, cMidXMinY};
    // Working copies, because an empty list is filled with the default order and the caller's
    // tables are const.
    GTable<Position> positions1(inPositions1);
    GTable<Position> positions2(inPositions2);
    if (positions1.IsEmpty())
        positions1.Append(cDefaultOrder, 9);
    if (positions2.IsEmpty())
        positions2.Append(cDefaultOrder, 9);

    double bestX = inRect1.GetMaxX() + inRect2.GetMaxX();
    double bestY = inRect1.GetMaxY() + inRect2.GetMaxY();
    Position best1 = positions1[0];
    Position best2 = positions2[0];
    for (int32_t i = 0; i < positions1.GetCount(); ++i) {
        // Angle 0 leaves the codes unturned, so both rectangles are compared as they lie.
        const GPointBase<double> p1 = GetCorner(inRect1, positions1[i], 0);
        for (int32_t j = 0; j < positions2.GetCount(); ++j) {
            const GPointBase<double> p2 = GetCorner(inRect2, positions2[j], 0);
            const double dx = p1.GetX() - p2.GetX();
            const double dy = p1.GetY() - p2.GetY();
            // Comparing squared lengths gives the same order as comparing distances and needs no
            // square root. Two identical rectangles have nine pairs at distance 0; with the
            // default order the centre pair is met first and stays.
            if (dx * dx + dy * dy < bestX * bestX + bestY * bestY) {
                bestX = dx;
                bestY = dy;
                best1 = positions1[i];
                best2 = positions2[j];
            }
        }
    }
    outPosition1 = best1;
    outPosition2 = best2;
    outDX = bestX;
    outDY = bestY;
}

// The inverse of GetHorizontalAlignment and GetVerticalAlignment for positions 0 to 8: position 7
// splits into 3 and 2, and row 3, column 0 gives 7 again. Keep the table and the two switches in
// step. An unknown code on either axis gives the centre.
int32_t GPositionSupport::GetCornerFromHorAndVertAlignment(int32_t inHorizontal, int32_t inVertical)
{
    static const int32_t cTable[3][3] = {
        // vertical 2, 4, 5
        {5, 2, 1},  // horizontal 1
        {0, 6, 8},  // horizontal 2
        {7, 4, 3},  // horizontal 3
    };
    if (inHorizontal < 1 || inHorizontal > 3)
        return cCenter;
    const int32_t column = inVertical == 2 ? 0 : inVertical == 4 ? 1 : inVertical == 5 ? 2 : -1;
    return column < 0 ? cCenter : cTable[inHorizontal - 1][column];
}

int32_t GPositionSupport::GetHorizontalAlignment(int32_t inPosition)
{
    switch (inPosition) {
    case 1:
    case 2:
    case 5:
        return 1;
    case 3:
    case 4:
    case 7:
        return 3;
    // Besides 0, 6 and 8 this takes values that are no position, so a -1 from RotateCorner reads
    // as centred.
    default:
        return 2;
    }
}

int32_t GPositionSupport::GetVerticalAlignment(int32_t inPosition)
{
    switch (inPosition) {
    case 1:
    case 3:
    case 8:
        return 5;
    case 2:
    case 4:
    case 6:
        return 4;
    default:
        return 2;
    }
}

GMatrixBase<double> GPositionSupport::GetMatrixForPositioning(const GRectBase<double>& inObject,
                                                              int32_t inObjectPosition, double inRotation,
                                                              double inOffsetX, double inOffsetY,
                                                              const GRectBase<double>& inTarget,
                                                              int32_t inTargetPosition, int32_t inTargetAngle)
{
    GMatrixBase<double> matrix(GMatrixBase<double>::cRotation, inTargetAngle + inRotation);
    GRectBase<double> object(inObject);
    // The object has to be turned before its anchor is measured, because the rotation about the
    // origin moves the anchor as well.
    object.Transform(matrix);
    const GPointBase<double> p = GetCorner(inTarget, inTargetPosition, inTargetAngle);
    // Both anchors are turned by the target's angle, so the codes refer to the target's own
    // orientation. If that angle is no quarter turn, both points are (0, 0) and the translation is
    // just the turned offset.
    const GPointBase<double> q = GetCorner(object, inObjectPosition, inTargetAngle);
    double cosine, sine;
    GetRotation(inTargetAngle, cosine, sine);
    const double ox = cosine * inOffsetX - sine * inOffsetY;
    const double oy = sine * inOffsetX + cosine * inOffsetY;
    // Target anchor minus object anchor plus offset: centring an object from (0, 0) to (10, 10) on
    // a target from (100, 100) to (200, 200) without rotation gives 150 - 5 = 145 on each axis.
    matrix.SetTX(ox + p.GetX() - q.GetX());
    matrix.SetTY(oy + p.GetY() - q.GetY());
    return matrix;
}

GMatrixBase<double> GPositionSupport::TranslateAndCompensate(const GMatrixBase<double>& inMatrix, double inX,
                                                             double inY, int32_t inAngle)
{
    // Wrapping the matrix between the two rotations applies it along turned axes: with an angle of
    // 90, a matrix that doubles x ends up doubling y.
    GMatrixBase<double> k(GMatrixBase<double>::cRotation, -inAngle);
    k.PostConcat(inMatrix);
    k.PostConcat(GMatrixBase<double>(GMatrixBase<double>::cRotation, inAngle));
    // The translation is replaced, not adjusted, so any that inMatrix brought along is lost. It
    // solves x = a*x + c*y + tx: for a scaling by 2 and the point (10, 20) it gives -10 and -20.
    // The linear part must be complete by now.
    k.SetTX(inX - (k.GetA() * inX + k.GetC() * inY));
    k.SetTY(inY - (k.GetB() * inX + k.GetD() * inY));
    return k;
}

GMatrixBase<double> GPositionSupport::AdjustMatrixToKeepCornerFixed(const GMatrixBase<double>& inMatrix,
                                                                    const GRectBase<double>& inRect,
                                                                    Position inPosition)
{
    const GPointBase<double> p = GetCorner(inRect, inPosition, 0);
    GRectBase<double> transformed(inRect);
    transformed.Transform(inMatrix);
    // The anchor is read afresh from the transformed rectangle, so position 1 means its minimum
    // corner even if the matrix turned or mirrored another corner there.
    const GPointBase<double> q = GetCorner(transformed, inPosition, 0);
    GMatrixBase<double> result(inMatrix);
    // A change of translation shifts the result by the same amount, so adding the difference is
    // enough. Scaling (10, 10) to (20, 20) by 2 moves corner 1 to (20, 20); a translation of -10
    // brings it back to (10, 10).
    result.SetTX(inMatrix.GetTX() + (p.GetX() - q.GetX()));
    result.SetTY(inMatrix.GetTY() + (p.GetY() - q.GetY()));
    return result;
}

bool GPositionSupport::IsPortrait(const GSizeBase<double>& inSize)
{
    // A square counts as portrait, here and in the rectangle version, so EnsurePortrait leaves it
    // as it is.
    return inSize.GetHeight() >= inSize.GetWidth();
}

bool GPositionSupport::IsPortrait(const GRectBase<double>& inRect)
{
    return inRect.GetWidth() <= inRect.GetHeight();
}

GSizeBase<double> GPositionSupport::EnsurePortrait(const GSizeBase<double>& inSize)
{
    if (inSize.GetWidth() > inSize.GetHeight())
        return GSizeBase<double>(inSize.GetHeight(), inSize.GetWidth());
    return inSize;
}

GRectBase<double> GPositionSupport::EnsurePortrait(const GRectBase<double>& inRect)
{
    if (IsPortrait(inRect))
        return inRect;
    // The minimum corner stays and width and height trade places: (0, 0) to (200, 100) becomes (0,
    // 0) to (100, 200).
    return GRectBase<double>(inRect.GetMinX(), inRect.GetMinY(), inRect.GetMinX() + inRect.GetHeight(),
                             inRect.GetMinY() + inRect.GetWidth());
}
