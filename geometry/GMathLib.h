// GMathLib: free numeric functions: tolerant equality, the rounding computed
// values carry, polynomial root solvers of degree one to four, segment
// intersection, point-in-polygon and polyline-through-rectangle tests, cubic
// Bezier evaluation, and the small conversions, integer minimum and maximum,
// rounding and hexadecimal digit helpers.
#pragma once

#include <cstdint>

#include "geometry/GLocalPrecisionSetter.h"

namespace GMathLib {

// Radians to degrees: the value times 57.29577951308232.
double degrees(double inRadians);

// The value of a hexadecimal digit ('0'-'9', 'a'-'f', 'A'-'F'), -1 for any
// other character.
int32_t HexToInt(char inDigit);
// The lower-case hexadecimal digit of 0 to 15; any other value gives '?',
// which is no digit.
char IntToHex(int32_t inValue);
// True for '0'-'9', 'A'-'F' and 'a'-'f'.
bool IsHexNum(char inChar);

// The high 32 bits of a 64-bit integer.
int32_t HiDWord(int64_t inValue);

// The smaller and the larger of two integers.
int32_t imin(int32_t inA, int32_t inB);
int32_t imax(int32_t inA, int32_t inB);
int16_t imin16(int16_t inA, int16_t inB);
int16_t imax16(int16_t inA, int16_t inB);
int64_t imin64(int64_t inA, int64_t inB);
int64_t imax64(int64_t inA, int64_t inB);

// True when the value is greater or less than 0 (false for 0, -0 and NaN).
bool nonzero(double inValue);

// a < b ? a : b and a > b ? a : b (with a NaN operand the second one).
double our_fmin(double inA, double inB);
double our_fmax(double inA, double inB);

// The nearest 32-bit integer, halves away from zero (2.5 gives 3, -2.5
// gives -3). Values beyond the 32-bit range give its nearest end; NaN gives 0.
int32_t our_round(double inValue);

// 1.0 for values of 0 and above (also -0), otherwise -1.0 (also for NaN).
double our_sign(double inValue);

// ---- Tolerant equality ------------------------------------------------------

// True when |a - b| <= epsilon; otherwise, with a relative type (any non-zero
// value), when epsilon >= |a - b| / max(|a|, |b|). Two infinities of the
// same sign are equal; a NaN operand is never equal to anything.
bool AreEqual(double inA, double inB, double inEpsilon, GLocalPrecisionSetter::PrecisionType inType);
// Several pairs: all first operands, then all second operands (pair i is
// a_i with b_i). True when every pair is equal by the single-pair rule, so
// with a relative type each pair passes by either the absolute or the
// relative test (a pair of two exact zeros always passes).
bool AreEqual(double inA1, double inA2, double inB1, double inB2, double inEpsilon,
              GLocalPrecisionSetter::PrecisionType inType);
bool AreEqual(double inA1, double inA2, double inA3, double inB1, double inB2, double inB3, double inEpsilon,
              GLocalPrecisionSetter::PrecisionType inType);
bool AreEqual(double inA1, double inA2, double inA3, double inA4, double inB1, double inB2, double inB3,
              double inB4, double inEpsilon, GLocalPrecisionSetter::PrecisionType inType);
// The single-pair test under the current process-wide precision.
bool AreEqual(double inA, double inB);

// ---- Rounding of computed values ---------------------------------------------
// A computed double is compared or truncated with the rounding it carries.

// What a double computed in a few operations from operands of magnitude up to
// inMagnitude may be off by through rounding: 64 units of the last place of
// that magnitude (64 x 2^-52 x |inMagnitude|).
double RoundingOf(double inMagnitude);
// Whole steps in a computed value: the value truncated towards zero, except
// that a value within inRounding of a whole number is that number (the
// product 0.29 x 100 = 28.999999999999996 is 29 steps; 28.5 is 28).
double TruncateWithin(double inValue, double inRounding);

// ---- Polynomial roots ---------------------------------------------------------
// Each solver returns the number of roots written, in the order its method
// produces them (callers depend on that order: nothing is sorted or
// polished); a double root is written twice. -1 means every value is a root
// (all coefficients zero). Outputs beyond the count are not written.
// Coefficient zero tests are exact (a NaN coefficient is not zero).

// a*x + b = 0.
int32_t SolveFirstDegreeFunction(double inA, double inB, double& outX);
// a*x^2 + b*x + c = 0. With c = 0: x1 = 0, x2 = -b/a. Otherwise
// x1 = (sqrt(D) - b)/(2a), x2 = (-b - sqrt(D))/(2a).
int32_t SolveSecondDegreeFunction(double inA, double inB, double inC, double& outX1, double& outX2);
// a*x^3 + b*x^2 + c*x + d = 0, by Cardano with the trigonometric form for
// three distinct real roots.
int32_t SolveThirdDegreeFunction(double inA, double inB, double inC, double inD, double& outX1, double& outX2,
                                 double& outX3);
// a*x^4 + b*x^3 + c*x^2 + d*x + e = 0, by Ferrari with the resolvent cubic.
int32_t SolveFourthDegreeFunction(double inA, double inB, double inC, double inD, double inE, double& outX1,
                                  double& outX2, double& outX3, double& outX4);

// ---- Plane geometry -------------------------------------------------------------

enum LineSegmentIntersection : int32_t {
    cSegmentsIntersect = 0,  // the segments meet (ends included); the point is written
    cLinesIntersect = 1,     // only the lines meet; the point is written
    cSegmentsParallel = 2,   // parallel lines; the point is not written
    cSegmentsCollinear = 3   // on one line (whether or not they overlap); not written
};

// Segment P1P2 against segment P3P4.
int32_t GetLineSegmentIntersection(double inX1, double inY1, double inX2, double inY2, double inX3, double inY3,
                                   double inX4, double inY4, double& outX, double& outY);
// Non-zero winding test of the polygon of inCount (x, y) pairs, closed from
// the last point to the first. A polygon without points contains nothing.
bool IsPointInPoly(double inX, double inY, const double* inPoints, int32_t inCount);
// True when the open polyline of inCount (x, y) pairs passes through or
// touches the rectangle (outcode clipping of every edge).
bool IsRectOnPolyEdge(const double* inPoints, int32_t inCount, double inMinX, double inMinY, double inMaxX,
                      double inMaxY);

// ---- Cubic Bezier segments ------------------------------------------------------

// (1-t)^3 p0 + 3(1-t)^2 t p1 + 3(1-t) t^2 p2 + t^3 p3.
double CalcBezValue(double inT, double inP0, double inP1, double inP2, double inP3);
// The bounding box: the end points widened by the extremes at the roots of
// the derivative within [0, 1].
void CalcBezierBBox(double inX0, double inY0, double inX1, double inY1, double inX2, double inY2, double inX3,
                    double inY3, double& outMinX, double& outMinY, double& outMaxX, double& outMaxY);
// The derivative at t.
void CalcBezierDeriv(double inT, double inX0, double inY0, double inX1, double inY1, double inX2, double inY2,
                     double inX3, double inY3, double& outDX, double& outDY);

// ---- Conversions ------------------------------------------------------------------

// Degrees to radians: the value times 0.017453292519943295.
double radians(double inDegrees);
// The low 32 bits of a 64-bit integer.
int32_t LoDWord(int64_t inValue);

}  // namespace GMathLib
