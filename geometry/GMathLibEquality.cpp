// GMathLib: tolerant equality of reals, and the rounding computed values
// carry.
#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/GMathLib.h"

namespace GMathLib {

bool AreEqual(double inA, double inB, double inEpsilon, GLocalPrecisionSetter::PrecisionType inType)
{
    // NaN is never equal to anything (the difference test alone would let
    // it through, being written as "not greater").
    if (std::isnan(inA) || std::isnan(inB))
        return false;
    const double difference = std::fabs(inA - inB);
    // Not greater: two infinities of the same sign (difference NaN) pass.
    if (!(difference > inEpsilon))
        return true;
    if (inType == GLocalPrecisionSetter::cAbsolute)
        return false;
    // A NaN ratio (infinities of opposite sign) fails.
    return inEpsilon >= difference / std::max(std::fabs(inA), std::fabs(inB));
}

bool AreEqual(double inA1, double inA2, double inB1, double inB2, double inEpsilon,
              GLocalPrecisionSetter::PrecisionType inType)
{
    return AreEqual(inA1, inB1, inEpsilon, inType) && AreEqual(inA2, inB2, inEpsilon, inType);
}

bool AreEqual(double inA1, double inA2, double inA3, double inB1, double inB2, double inB3, double inEpsilon,
              GLocalPrecisionSetter::PrecisionType inType)
{
    return AreEqual(inA1, inA2, inB1, inB2, inEpsilon, inType) && AreEqual(inA3, inB3, inEpsilon, inType);
}

bool AreEqual(double inA1, double inA2, double inA3, double inA4, double inB1, double inB2, double inB3,
              double inB4, double inEpsilon, GLocalPrecisionSetter::PrecisionType inType)
{
    return AreEqual(inA1, inA2, inB1, inB2, inEpsilon, inType) && AreEqual(inA3, inA4, inB3, inB4, inEpsilon, inType);
}

bool AreEqual(double inA, double inB)
{
    return AreEqual(inA, inB, GLocalPrecisionSetter::GetPrecision(), GLocalPrecisionSetter::GetPrecisionType());
}

double RoundingOf(double inMagnitude)
{
    return 64.0 * std::numeric_limits<double>::epsilon() * std::fabs(inMagnitude);
}

double TruncateWithin(double inValue, double inRounding)
{
    const double nearest = std::round(inValue);
    if (AreEqual(inValue, nearest, inRounding, GLocalPrecisionSetter::cAbsolute))
        return nearest;
    return std::trunc(inValue);
}

}  // namespace GMathLib
