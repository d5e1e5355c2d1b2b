// Conversions between framework rectangles and points and Qt's. Qt's
// rectangles have inclusive edges (right = left + width - 1), the framework's
// hold their bounds: a Qt rectangle taken through both conversions comes back
// one unit narrower and shorter.
#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>

#include "geometry/GPointBase.h"
#include "geometry/GRectBase.h"

namespace GQPositionSupport {

// MinX = left, MinY = top, MaxX = right, MaxY = bottom.
GRectBase<double> ToGRect(const QRect& inRect);
// QRect(MinX, MinY, MaxX - MinX, MaxY - MinY), each truncated toward zero.
// A value that is not a finite number gives the null QRect (an infinite
// rectangle has none); values beyond the range Qt can hold are clamped to it.
QRect ToQRect(const GRectBase<double>& inRect);
GPointBase<int32_t> ToGPoint32(const QPoint& inPoint);
QPoint ToQPoint(const GPointBase<int32_t>& inPoint);

}  // namespace GQPositionSupport
