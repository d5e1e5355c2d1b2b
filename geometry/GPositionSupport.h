// GPositionSupport: the nine anchor positions of a rectangle (centre, corners,
// middles of the sides): the point at an anchor, how anchors move under
// quarter turns, docking inside a frame, the closest pair of anchors of two
// rectangles, alignment codes, positioning matrices and portrait tests.
//
//   position  point                 position  point
//   0         centre                5         (minX, midY)
//   1         (minX, minY)          6         (midX, maxY)
//   2         (minX, maxY)          7         (maxX, midY)
//   3         (maxX, minY)          8         (midX, minY)
//   4         (maxX, maxY)
//
// Alignment codes: horizontal 1 minX side, 2 centre, 3 maxX side; vertical
// 5 minY side, 2 centre, 4 maxY side. Angles are degrees, counter-clockwise
// when y points up; anchors follow quarter turns only.
#pragma once

#include <cstdint>

#include "core/GTable.h"
#include "geometry/GMatrixBase.h"

class GPositionSupport {
public:
    enum Position : int32_t {
        cCenter = 0,
        cMinXMinY = 1,
        cMinXMaxY = 2,
        cMaxXMinY = 3,
        cMaxXMaxY = 4,
        cMinXMidY = 5,
        cMidXMaxY = 6,
        cMaxXMidY = 7,
        cMidXMinY = 8
    };

    // The point of the position the angle turns inPosition into; (0, 0) when
    // that is no position.
    static GPointBase<double> GetCorner(const GRectBase<double>& inRect, int32_t inPosition, int32_t inAngle);
    // The position inPosition becomes under a quarter turn (the angle reduced
    // modulo 360 with its sign); -1 for other angles and for positions outside
    // 0..8 (an angle of 0 returns any position unchanged).
    static int32_t RotateCorner(int32_t inAngle, int32_t inPosition);
    // The point rotated by the angle and moved by the frame's rotated corner 1.
    static GPointBase<double> RotatePoint(const GPointBase<double>& inPoint, const GRectBase<double>& inFrame,
                                          int32_t inAngle);
    static GRectBase<double> RotateArea(const GRectBase<double>& inArea, const GRectBase<double>& inFrame,
                                        int32_t inAngle);
    // The anchor the rectangle sits nearest inside the frame.
    static int32_t GetDockingCorner(const GRectBase<double>& inRect, const GRectBase<double>& inFrame,
                                    bool inAllowCentre);
    // The pair of positions (one of each table; an empty table means all
    // nine in the order 0, 2, 4, 1, 3, 5, 6, 7, 8) whose points lie closest;
    // ties keep the earlier pair. outDX, outDY: point 1 minus point 2.
    static void GetClosestCorners(const GRectBase<double>& inRect1, const GTable<Position>& inPositions1,
                                  const GRectBase<double>& inRect2, const GTable<Position>& inPositions2,
                                  Position& outPosition1, Position& outPosition2, double& outDX, double& outDY);
    static int32_t GetCornerFromHorAndVertAlignment(int32_t inHorizontal, int32_t inVertical);
    static int32_t GetHorizontalAlignment(int32_t inPosition);
    static int32_t GetVerticalAlignment(int32_t inPosition);
    // The rotation by targetAngle + rotation that puts the object's anchor on
    // the target's anchor, shifted by the offset turned by targetAngle.
    static GMatrixBase<double> GetMatrixForPositioning(const GRectBase<double>& inObject, int32_t inObjectPosition,
                                                       double inRotation, double inOffsetX, double inOffsetY,
                                                       const GRectBase<double>& inTarget, int32_t inTargetPosition,
                                                       int32_t inTargetAngle);
    // The rotation by -angle, then m, then the rotation by angle, with the
    // translation that keeps (x, y) in place.
    static GMatrixBase<double> TranslateAndCompensate(const GMatrixBase<double>& inMatrix, double inX, double inY,
                                                      int32_t inAngle);
    // m moved so that the anchor of the transformed rectangle stays where the
    // untransformed one's was.
    static GMatrixBase<double> AdjustMatrixToKeepCornerFixed(const GMatrixBase<double>& inMatrix,
                                                             const GRectBase<double>& inRect, Position inPosition);
    static bool IsPortrait(const GSizeBase<double>& inSize);
    static bool IsPortrait(const GRectBase<double>& inRect);
    static GSizeBase<double> EnsurePortrait(const GSizeBase<double>& inSize);
    static GRectBase<double> EnsurePortrait(const GRectBase<double>& inRect);
};
