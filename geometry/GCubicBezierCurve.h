// GCubicBezierCurve: one cubic Bezier segment in the plane, kept as start,
// end, first control and second control point (the curve runs start, first
// control, second control, end). Besides evaluation it answers what treating
// the segment as the graph of a function y(x) needs: straightness, whether it
// is a function of x, y at an x, the x values at a y, and splitting at an x.
// Tolerances are absolute and fixed at 1e-10.
#pragma once

#include "core/GTable.h"
#include "geometry/GPointBase.h"

class GCubicBezierCurve {
public:
    // All points at the origin.
    GCubicBezierCurve() = default;
    // Start, end, first control, second control (member order).
    GCubicBezierCurve(const GPointBase<double>& inStart, const GPointBase<double>& inEnd,
                      const GPointBase<double>& inControl1, const GPointBase<double>& inControl2)
        : fStart(inStart), fEnd(inEnd), fControl1(inControl1), fControl2(inControl2)
    {
    }
    // x and y of start, first control, second control and end (curve order).
    GCubicBezierCurve(double inStartX, double inStartY, double inControl1X, double inControl1Y, double inControl2X,
                      double inControl2Y, double inEndX, double inEndY)
        : fStart(inStartX, inStartY),
          fEnd(inEndX, inEndY),
          fControl1(inControl1X, inControl1Y),
          fControl2(inControl2X, inControl2Y)
    {
    }

    // Start, controls and end equal under the current precision.
    bool operator==(const GCubicBezierCurve& inOther) const;
    bool operator!=(const GCubicBezierCurve& inOther) const { return !(*this == inOther); }

    const GPointBase<double>& GetStart() const { return fStart; }
    const GPointBase<double>& GetEnd() const { return fEnd; }
    const GPointBase<double>& GetControl1() const { return fControl1; }
    const GPointBase<double>& GetControl2() const { return fControl2; }
    void SetStart(const GPointBase<double>& inPoint) { fStart = inPoint; }
    void SetEnd(const GPointBase<double>& inPoint) { fEnd = inPoint; }
    void SetControl1(const GPointBase<double>& inPoint) { fControl1 = inPoint; }
    void SetControl2(const GPointBase<double>& inPoint) { fControl2 = inPoint; }
    // The start point, or the end point when asked for the end.
    const GPointBase<double>& GetEndPoint(bool inEnd) const { return inEnd ? fEnd : fStart; }
    // Straightens the segment: both control points at the middle of start
    // and end.
    void MakeStraight();

    // The controls lie on the chord in x order (for segments running right to
    // left also in y order).
    bool IsLineSegment() const;
    // The segment is the graph of a function of x: not vertical, and x(t) has
    // no turning point more than 1e-10 inside (0, 1) (a straight segment
    // always qualifies).
    bool IsFunction() const;
    // y at x: false when x is outside [start x, end x] or the segment reaches
    // x at other than exactly one parameter.
    bool GetYForX(double inX, double& outY) const;
    // The two halves at x (de Casteljau; the joint is exactly (x, y)), which
    // replace the table's contents; false (the table untouched) unless x lies
    // more than 1e-10 inside the segment and GetYForX succeeds.
    bool SplitBezier(double inX, GTable<GCubicBezierCurve>& outHalves) const;
    // Every x at which the curve reaches y, in the order of the parameters.
    GTable<double> GetXsForY(double inY) const;

    // The point at parameter t.
    GPointBase<double> GetPointForT(double inT) const;

private:
    bool GetTAndYForX(double inX, double& outT, double& outY) const;
    // The parameters within [0, 1] (tolerance 1e-10) at which the
    // one-dimensional Bezier (a, b, c, d) takes the value, in the cubic
    // solver's order, with the first two de-duplicated. Leading coefficients
    // within the rounding of the control values count as zero (a straight
    // segment is solved as one), and each root is polished on the curve.
    static GTable<double> GetRoots(double inA, double inB, double inC, double inD, double inValue);
    // The parameter near t at which the one-dimensional Bezier comes closest
    // to the value, by a few Newton steps from t.
    static double PolishRoot(double inA, double inB, double inC, double inD, double inValue, double inT);
    // (1-t)^3 a + 3t(1-t)^2 b + 3t^2(1-t) c + t^3 d.
    static double GetValueForT(double inA, double inB, double inC, double inD, double inT);

    GPointBase<double> fStart;
    GPointBase<double> fEnd;
    GPointBase<double> fControl1;
    GPointBase<double> fControl2;
};
