#include "geometry/GComparator.h"

#include <cmath>

bool GToleranceComparator::Compare(double inLhs, double inRhs) const
{
    const int32_t code = *this;
    switch (code) {
    case cLess:
    case cGreaterOrEqual:
        // The plain comparison, not the virtual slot.
        return CompareValues(code, inLhs, inRhs - fTolerance);
    case cLessOrEqual:
    case cGreater:
        return CompareValues(code, inLhs, inRhs + fTolerance);
    case cEqual:
        return fTolerance >= std::fabs(inLhs - inRhs);
    case cNotEqual:
        return std::fabs(inLhs - inRhs) > fTolerance;
    default:
        return false;
    }
}
