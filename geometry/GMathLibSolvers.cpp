// GMathLib: polynomial root solvers of degree one to four. The order in which
// roots come out is part of the contract (sampled functions take the last
// root in [0, 1], Bezier segments de-duplicate the first two), so each
// method below is followed exactly, without sorting or polishing.
#include <cmath>

#include "geometry/GMathLib.h"

namespace GMathLib {

namespace {

// 2*pi/3 and 4*pi/3.
const double cThirdTurn = 2.0943951023931953;
const double cTwoThirdsTurn = 4.1887902047863905;

// The real cube root through exp and log, with the sign of the value.
double CubeRoot(double inValue)
{
    if (inValue == 0.0)
        return 0.0;
    // Only the magnitude goes through log, which has no real value for negative input; the sign is
    // put back afterwards. For -8, log(8) / 3 is 0.693, exp gives 2 and the result is -2.
    return our_sign(inValue) * std::exp(std::log(std::fabs(inValue)) / 3.0);
}

}  // namespace

// The return value is the number of roots, or -1 when both coefficients are zero and every x is a
// solution. outX is written only when the result is 1. The higher solvers keep the same
// convention.
int32_t SolveFirstDegreeFunction(double inA, double inB, double& outX)
{
    if (inA == 0.0)
        return inB == 0.0 ? -1 : 0;
    outX = -inB / inA;
    return 1;
}

int32_t SolveSecondDegreeFunction(double inA, double inB, double inC, double& outX1, double& outX2)
{
    if (inA == 0.0) {
        if (inB == 0.0)
            return inC == 0.0 ? -1 : 0;
        outX1 = -inC / inB;
        return 1;
    }
    if (inC == 0.0) {
        outX1 = 0.0;
        outX2 = -inB / inA;
        return 2;
    }
    const double discriminant = inB * inB - 4.0 * inA * inC;
    if (discriminant < 0.0)
        return 0;
    // A double root fills both outputs and counts as 2, so a true quadratic returns 0 or 2, not 1.
    // x^2 - 2x + 1 gives 1 and 1.
    if (discriminant == 0.0) {
        outX1 = outX2 = inB / (-2.0 * inA);
        return 2;
    }
    const double root = std::sqrt(discriminant);
    // For positive inA the larger root comes first: x^2 - 3x + 2 has discriminant 1 and gives 2,
    // then 1. A negative inA reverses this.
    outX1 = (root - inB) / (2.0 * inA);
    outX2 = (-inB - root) / (2.0 * inA);
    return 2;
}

int32_t SolveThirdDegreeFunction(double inA, double inB, double inC, double inD, double& outX1, double& outX2,
                                 double& outX3)
{
    if (inA == 0.0)
        return SolveSecondDegreeFunction(inB, inC, inD, outX1, outX2);
    if (inD == 0.0) {
        outX1 = 0.0;
        const int32_t count = SolveSecondDegreeFunction(inA, inB, inC, outX2, outX3);
        return count == -1 ? -1 : count + 1;
    }
    // The depressed cubic y^3 + p*y + q = 0 with x = y + shift.
    const double a2 = inA * inA;
    const double a3 = a2 * inA;
    // Worked case x^3 - 6x^2 + 11x - 6: q = -16 + 22 - 6 = 0, p = 11 - 12 = -1, delta = -1/27 and
    // shift = 2. The three-root branch then yields 3, 1, 2 in that order.
    const double q = 2.0 * inB * inB * inB / (27.0 * a3) - inB * inC / (3.0 * a2) + inD / inA;
    const double p = inC / inA - inB * inB / (3.0 * a2);
    const double p3 = p * p * p;
    const double delta = q * q * 0.25 + p3 / 27.0;
    const double shift = inB / (-3.0 * inA);
    if (delta < 0.0) {
        // Three distinct real roots.
        const double r = std::sqrt(p / -3.0);
        double t = std::sqrt(-27.0 / p3) * q * -0.5;
        // Rounding can push t just past 1 in size, where acos returns NaN.
        if (t < -1.0)
            t = -1.0;
        else if (t > 1.0)
            t = 1.0;
        const double phi = std::acos(t) / 3.0;
        outX1 = 2.0 * r * std::cos(phi) + shift;
        outX2 = 2.0 * r * std::cos(phi + cThirdTurn) + shift;
        outX3 = 2.0 * r * std::cos(phi + cTwoThirdsTurn) + shift;
        return 3;
    }
    if (delta > 0.0) {
        // f is twice the square root of delta, so u and v are -q/2 plus and minus that root.
        // Either may be negative, so the cube root has to keep the sign.
        const double f = std::sqrt(4.0 * p3 / 27.0 + q * q);
        const double u = (f - q) * 0.5;
        const double v = (-q - f) * 0.5;
        outX1 = CubeRoot(u) + CubeRoot(v) + shift;
        return 1;
    }
    // With delta zero the depressed cubic has the root 2m and the double root -m. x^3 - 3x + 2 has
    // p = -3, q = 2 and m = -1, giving -2, 1, 1.
    double m = -q * 0.5;
    if (m != 0.0)
        m = CubeRoot(m);
    outX1 = 2.0 * m + shift;
    outX2 = outX3 = shift - m;
    return 3;
}

int32_t SolveFourthDegreeFunction(double inA, double inB, double inC, double inD, double inE, double& outX1,
                                  double& outX2, double& outX3, double& outX4)
{
    if (inA == 0.0)
        return SolveThirdDegreeFunction(inB, inC, inD, inE, outX1, outX2, outX3);
    if (inE == 0.0) {
        outX1 = 0.0;
        const int32_t count = SolveThirdDegreeFunction(inA, inB, inC, inD, outX2, outX3, outX4);
        return count == -1 ? -1 : count + 1;
    }
    // The depressed quartic y^4 + p*y^2 + q*y + r = 0 with x = y + shift.
    const double shift = -inB / (4.0 * inA);
    const double a2 = inA * inA;
    const double a3 = a2 * inA;
    const double a4 = a3 * inA;
    const double b2 = inB * inB;
    const double q = inD / inA - inB * inC / (2.0 * a2) + b2 * inB / (8.0 * a3);
    const double p = inC / inA - 3.0 * b2 / (8.0 * a2);
    const double r = inE / inA - inB * inD / (4.0 * a2) + b2 * inC / (16.0 * a3) - 3.0 * b2 * b2 / (256.0 * a4);

    double roots[4];
    int32_t count = 0;
    double first = 0.0;
    double second = 0.0;
    if (q != 0.0) {
        // The resolvent cubic.
        double z1 = 0.0;
        double z2 = 0.0;
        double z3 = 0.0;
        const int32_t cubicCount =
            SolveThirdDegreeFunction(1.0, p / 2.0, (p * p - 4.0 * r) / 16.0, -(q * q) / 64.0, z1, z2, z3);
        double z = z1;
        // The resolvent's roots multiply to q^2 / 64, so a nonzero q means that at least one is
        // positive. A negative z would turn the square root below into NaN.
        if (cubicCount != 1)
            z = z1 >= 0.0 ? z1 : (z2 >= 0.0 ? z2 : z3);
        const double l = std::sqrt(z);
        const double f = q / (4.0 * l) + p / 2.0 + 2.0 * l * l;
        // The quartic splits into y^2 + 2ly + (4l^2 + p - f) and y^2 - 2ly + f. With a leading 1
        // the solver returns 0 or 2, so a nonzero result means both values are set.
        if (SolveSecondDegreeFunction(1.0, 2.0 * l, 4.0 * l * l + p - f, first, second) != 0) {
            roots[count++] = first;
            roots[count++] = second;
        }
        if (SolveSecondDegreeFunction(1.0, -2.0 * l, f, first, second) != 0) {
            roots[count++] = first;
            roots[count++] = second;
        }
    } else {
        // Biquadratic: w = y^2.
        if (SolveSecondDegreeFunction(1.0, p, r, first, second) != 0) {
            // Only a non-negative w has real square roots. y^4 - 5y^2 + 4 gives w = 4 and 1, hence
            // 2, -2, 1, -1.
            if (first >= 0.0) {
                roots[count++] = std::sqrt(first);
                roots[count++] = -std::sqrt(first);
            }
            if (second >= 0.0) {
                roots[count++] = std::sqrt(second);
                roots[count++] = -std::sqrt(second);
            }
        }
    }
    double* outputs[4] = {&outX1, &outX2, &outX3, &outX4};
    for (int32_t i = 0; i < count; ++i)
        *outputs[i] = roots[i] + shift;
    return count;
}

}  // namespace GMathLib
