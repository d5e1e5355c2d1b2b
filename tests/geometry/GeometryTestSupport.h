// Values and readers the geometry tests share: the IEEE special values and
// the output of a function of one input.
#pragma once

#include <limits>

#include "geometry/GFunction.h"

namespace GGeometryTest {

inline const double cInf = std::numeric_limits<double>::infinity();
inline const double cNaN = std::numeric_limits<double>::quiet_NaN();

// The first output of the function at inX.
inline double OutputAt(const GFunction& inFunction, double inX)
{
    GTable<double> in;
    in.Append(inX);
    GTable<double> out;
    inFunction.GetOutputValues(in, out);
    return out[0];
}

}  // namespace GGeometryTest
