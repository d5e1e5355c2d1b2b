#include "qtbridge/GQPositionSupport.h"

#include <cmath>

namespace {

// Qt computes right and bottom as left + width - 1: every value stays within
// a quarter of the int range so that sum cannot overflow.
const double cLimit = 1073741823.0;

int Truncated(double inValue)
{
    return static_cast<int>(std::trunc(std::fmax(-cLimit, std::fmin(cLimit, inValue))));
}

}  // namespace

namespace GQPositionSupport {

GRectBase<double> ToGRect(const QRect& inRect)
{
    return GRectBase<double>(inRect.left(), inRect.top(), inRect.right(), inRect.bottom());
}

QRect ToQRect(const GRectBase<double>& inRect)
{
    const double values[4] = {inRect.GetMinX(), inRect.GetMinY(), inRect.GetWidth(), inRect.GetHeight()};
    for (double value : values)
        if (!std::isfinite(value))
            return QRect();
    return QRect(Truncated(values[0]), Truncated(values[1]), Truncated(values[2]), Truncated(values[3]));
}

GPointBase<int32_t> ToGPoint32(const QPoint& inPoint)
{
    return GPointBase<int32_t>(inPoint.x(), inPoint.y());
}

QPoint ToQPoint(const GPointBase<int32_t>& inPoint)
{
    return QPoint(inPoint.GetX(), inPoint.GetY());
}

}  // namespace GQPositionSupport
