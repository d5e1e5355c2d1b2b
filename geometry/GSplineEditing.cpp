// GCurveGenerator: editing a chain of segments through its knots. A run is a
// sequence of segments each starting where the one before ends; the knots of
// a run are its segments' start points and its last end point. An edit
// recomputes the run as a C2 cubic spline through its knots and is accepted
// only when the chain stays the graph of a function; a refused edit leaves
// the chain exactly as it was.
#include <cmath>

#include "geometry/GComparator.h"
#include "geometry/GCurveGenerator.h"

namespace {

const double cKnotTolerance = 1e-10;

bool SameX(double inA, double inB)
{
    return GToleranceComparator(GComparatorBase::cEqual, cKnotTolerance).Compare(inA, inB);
}

bool SamePoint(const GPointBase<double>& inA, const GPointBase<double>& inB)
{
    return SameX(inA.GetX(), inB.GetX()) && SameX(inA.GetY(), inB.GetY());
}

int32_t FindKnot(const GTable<GPointBase<double>>& inKnots, const GPointBase<double>& inPoint)
{
    for (int32_t i = 0; i < inKnots.GetCount(); ++i)
        if (SamePoint(inKnots[i], inPoint))
            return i;
    return -1;
}

// The chain with segments first..last replaced by the new ones.
void ReplaceRun(GTable<GCubicBezierCurve>& ioCurves, int32_t inFirst, int32_t inLast,
                const GTable<GCubicBezierCurve>& inRun)
{
    GTable<GCubicBezierCurve> result;
    for (int32_t i = 0; i < inFirst; ++i)
        result.Append(ioCurves[i]);
    result.Append(inRun);
    for (int32_t i = inLast + 1; i < ioCurves.GetCount(); ++i)
        result.Append(ioCurves[i]);
    ioCurves = result;
}

// inNumerator / inDenominator, or inFallback for a zero denominator (a
// degenerate segment gives no scaling or shift rather than NaN).
double Ratio(double inNumerator, double inDenominator, double inFallback)
{
    return inDenominator != 0.0 ? inNumerator / inDenominator : inFallback;
}

}  // namespace

void GCurveGenerator::GetCurveSegmentContainingPoint(const GTable<GCubicBezierCurve>& inCurves,
                                                     GPointBase<double> inPoint, int32_t& outFirst,
                                                     int32_t& outLast, GTable<GPointBase<double>>& ioKnots)
{
    outFirst = 0;
    outLast = 0;
    bool found = false;
    for (int32_t i = 1; i < inCurves.GetCount() && !found; ++i) {
        if (SamePoint(inCurves[i].GetStart(), inCurves[i - 1].GetEnd()))
            continue;
        // A break between segments i - 1 and i.
        if (SamePoint(inPoint, inCurves[i - 1].GetEnd())) {
            outLast = i - 1;
            found = true;
        } else if (SamePoint(inPoint, inCurves[i].GetStart()) || inCurves[i].GetStart().GetX() <= inPoint.GetX()) {
            outFirst = i;
        } else {
            outLast = i - 1;
            found = true;
        }
    }
    if (!found)
        outLast = inCurves.GetCount() - 1;
    for (int32_t i = outFirst; i <= outLast; ++i)
        ioKnots.Append(inCurves[i].GetStart());
    if (outLast >= 0 && outLast < inCurves.GetCount())
        ioKnots.Append(inCurves[outLast].GetEnd());
}

void GCurveGenerator::ComputeControlPoints(const GTable<double>& inKnots, GTable<GPair<double, double>>& outControls,
                                           const GTable<int32_t>& inStraight)
{
    const int32_t n = inKnots.GetCount() - 1;
    outControls.SetCount(n < 0 ? 0 : n);
    if (n < 1)
        return;
    const GTable<double>& k = inKnots;
    GTable<double> a, b, c, r;
    a.SetCount(n);
    b.SetCount(n);
    c.SetCount(n);
    r.SetCount(n);
    auto setRow = [&](int32_t inRow, double inA, double inB, double inC, double inR) {
        a[inRow] = inA;
        b[inRow] = inB;
        c[inRow] = inC;
        r[inRow] = inR;
    };
    setRow(0, 0, 2, 1, k[0] + 2 * k[1]);
    for (int32_t i = 1; i < n - 1; ++i)
        setRow(i, 1, 4, 1, 4 * k[i] + 2 * k[i + 1]);
    setRow(n - 1, 2, 7, 0, 8 * k[n - 1] + k[n]);
    for (int32_t s = 0; s < inStraight.GetCount(); ++s) {
        const int32_t t = inStraight[s];
        if (t < 0 || t >= n)
            continue;
        setRow(t, 0, 1, 0, (2 * k[t] + k[t + 1]) / 3);
        // The next segment leaves the knot in the straight segment's
        // direction.
        if (t < n - 1)
            setRow(t + 1, 0, 1, 0, (4 * k[t + 1] - k[t]) / 3);
    }
    // Tridiagonal elimination.
    c[0] = c[0] / b[0];
    r[0] = r[0] / b[0];
    for (int32_t i = 1; i < n; ++i) {
        const double m = 1.0 / (b[i] - a[i] * c[i - 1]);
        c[i] = c[i] * m;
        r[i] = (r[i] - a[i] * r[i - 1]) * m;
    }
    GTable<double> first;
    first.SetCount(n);
    first[n - 1] = r[n - 1];
    for (int32_t i = n - 2; i >= 0; --i)
        first[i] = r[i] - c[i] * first[i + 1];
    for (int32_t i = 0; i < n; ++i) {
        outControls[i].fFirst = first[i];
        outControls[i].fSecond = i < n - 1 ? 2 * k[i + 1] - first[i + 1] : (k[n] + first[n - 1]) / 2;
    }
    for (int32_t s = 0; s < inStraight.GetCount(); ++s) {
        const int32_t t = inStraight[s];
        if (t >= 0 && t < n)
            outControls[t].fSecond = (2 * k[t + 1] + k[t]) / 3;
    }
}

void GCurveGenerator::InterpolateWithCubicBezierSpline(const GTable<GPointBase<double>>& inKnots,
                                                       GTable<GCubicBezierCurve>& outCurves,
                                                       const GTable<int32_t>& inStraight)
{
    outCurves.RemoveAll();
    GTable<double> xs, ys;
    for (int32_t i = 0; i < inKnots.GetCount(); ++i) {
        xs.Append(inKnots[i].GetX());
        ys.Append(inKnots[i].GetY());
    }
    GTable<GPair<double, double>> xControls, yControls;
    ComputeControlPoints(xs, xControls, inStraight);
    ComputeControlPoints(ys, yControls, inStraight);
    for (int32_t i = 0; i + 1 < inKnots.GetCount(); ++i)
        outCurves.Append(GCubicBezierCurve(inKnots[i], inKnots[i + 1],
                                           GPointBase<double>(xControls[i].fFirst, yControls[i].fFirst),
                                           GPointBase<double>(xControls[i].fSecond, yControls[i].fSecond)));
}

bool GCurveGenerator::InterpolateWithCubicBezierSpline(const GTable<GPointBase<double>>& inKnots,
                                                       GTable<GCubicBezierCurve>& outCurves)
{
    const GTable<int32_t> none;
    InterpolateWithCubicBezierSpline(inKnots, outCurves, none);
    if (IsFunction(outCurves))
        return true;
    GTable<int32_t> straight;
    for (int32_t i = 0; i < outCurves.GetCount(); ++i)
        if (!outCurves[i].IsFunction())
            straight.Append(i);
    InterpolateWithCubicBezierSpline(inKnots, outCurves, straight);
    return IsFunction(outCurves);
}

bool GCurveGenerator::RemovePoint(GTable<GCubicBezierCurve>& ioCurves, const GPointBase<double>& inPoint)
{
    const int32_t count = ioCurves.GetCount();
    if (count < 2 || inPoint.GetX() < ioCurves[0].GetStart().GetX()
        || inPoint.GetX() > ioCurves[count - 1].GetEnd().GetX())
        return false;
    int32_t first, last;
    GTable<GPointBase<double>> knots;
    GetCurveSegmentContainingPoint(ioCurves, inPoint, first, last, knots);

    if (first > 0 && SamePoint(inPoint, knots[0])) {
        // The run's first knot: the run before joins this one.
        knots.RemoveAt(0);
        GTable<GPointBase<double>> before;
        int32_t beforeLast;
        GetCurveSegmentContainingPoint(ioCurves, ioCurves[first - 1].GetEnd(), first, beforeLast, before);
        before.Append(knots);
        knots = before;
    } else if (last < count - 1 && SamePoint(inPoint, knots[knots.GetCount() - 1])) {
        // The run's last knot: the run after joins this one.
        knots.RemoveAt(knots.GetCount() - 1);
        GTable<GPointBase<double>> after;
        int32_t afterFirst;
        GetCurveSegmentContainingPoint(ioCurves, ioCurves[last + 1].GetEnd(), afterFirst, last, after);
        knots.Append(after);
    } else {
        const int32_t index = FindKnot(knots, inPoint);
        if (index < 0)
            return false;
        knots.RemoveAt(index);
    }
    // A run needs two knots: a removal that would leave one is refused.
    if (knots.GetCount() < 2)
        return false;

    GTable<GCubicBezierCurve> rebuilt;
    bool accepted;
    if (knots.GetCount() == 2) {
        const GPointBase<double>& k0 = knots[0];
        const GPointBase<double>& k1 = knots[1];
        rebuilt.Append(GCubicBezierCurve(
            k0, k1, GPointBase<double>(2.0 / 3 * k0.GetX() + 1.0 / 3 * k1.GetX(), 2.0 / 3 * k0.GetY() + 1.0 / 3 * k1.GetY()),
            GPointBase<double>(2.0 / 3 * k1.GetX() + 1.0 / 3 * k0.GetX(), 2.0 / 3 * k1.GetY() + 1.0 / 3 * k0.GetY())));
        accepted = true;
    } else {
        accepted = InterpolateWithCubicBezierSpline(knots, rebuilt);
    }
    if (accepted)
        ReplaceRun(ioCurves, first, last, rebuilt);
    return accepted;
}

bool GCurveGenerator::MovePoint(GTable<GCubicBezierCurve>& ioCurves, const GPointBase<double>& inFrom,
                                const GPointBase<double>& inTo)
{
    const int32_t count = ioCurves.GetCount();
    if (count == 0 || inFrom.GetX() < ioCurves[0].GetStart().GetX()
        || inFrom.GetX() > ioCurves[count - 1].GetEnd().GetX())
        return false;
    if (SamePoint(inFrom, inTo))
        return true;
    int32_t first, last;
    GTable<GPointBase<double>> knots;
    GetCurveSegmentContainingPoint(ioCurves, inFrom, first, last, knots);

    if (knots.GetCount() == 2) {
        GCubicBezierCurve segment = ioCurves[first];
        const bool movesStart = SamePoint(inFrom, segment.GetStart());
        if (!movesStart && !SamePoint(inFrom, segment.GetEnd()))
            return false;
        const GPointBase<double> fixed = movesStart ? segment.GetEnd() : segment.GetStart();
        if (SameX(fixed.GetX(), inTo.GetX()))
            return false;
        const double xs[4] = {segment.GetStart().GetX(), segment.GetControl1().GetX(), segment.GetControl2().GetX(),
                              segment.GetEnd().GetX()};
        const double ys[4] = {segment.GetStart().GetY(), segment.GetControl1().GetY(), segment.GetControl2().GetY(),
                              segment.GetEnd().GetY()};
        const bool xInOrder = xs[0] <= std::min(xs[1], xs[2]) && xs[3] >= std::max(xs[1], xs[2]) && xs[0] <= xs[3];
        const bool yInOrder = ys[0] <= std::min(ys[1], ys[2]) && ys[3] >= std::max(ys[1], ys[2]) && ys[0] <= ys[3];
        const bool straight = segment.IsLineSegment();
        if (movesStart)
            segment.SetStart(inTo);
        else
            segment.SetEnd(inTo);
        if (straight) {
            segment.MakeStraight();
        } else {
            // Zero denominators (ends sharing an x or a y) give no scaling
            // and no shift instead of NaN control points.
            const GPointBase<double> from = inFrom;
            GPointBase<double> controls[2] = {segment.GetControl1(), segment.GetControl2()};
            for (GPointBase<double>& control : controls) {
                double x = control.GetX();
                if (xInOrder)
                    x = fixed.GetX() + (x - fixed.GetX()) * Ratio(inTo.GetX() - fixed.GetX(), from.GetX() - fixed.GetX(), 1.0);
                else
                    x += (inTo.GetX() - from.GetX()) * std::fabs(Ratio(control.GetY() - fixed.GetY(), from.GetY() - fixed.GetY(), 0.0));
                double y = control.GetY();
                if (yInOrder)
                    y = fixed.GetY() + (y - fixed.GetY()) * Ratio(inTo.GetY() - fixed.GetY(), from.GetY() - fixed.GetY(), 1.0);
                else
                    y += (inTo.GetY() - from.GetY()) * std::fabs(Ratio(x - fixed.GetX(), from.GetX() - fixed.GetX(), 0.0));
                control.Set(x, y);
            }
            segment.SetControl1(controls[0]);
            segment.SetControl2(controls[1]);
        }
        const bool joinsBefore = first == 0 || SameX(ioCurves[first - 1].GetEnd().GetX(), segment.GetStart().GetX());
        const bool joinsAfter =
            first == count - 1 || SameX(ioCurves[first + 1].GetStart().GetX(), segment.GetEnd().GetX());
        if (!joinsBefore || !joinsAfter)
            return false;
        if (!segment.IsFunction())
            segment.MakeStraight();
        ioCurves[first] = segment;
        return true;
    }

    const int32_t index = FindKnot(knots, inFrom);
    if (index < 0)
        return false;
    // End knots at a break may only move vertically.
    const bool atBreak = (index == 0 && first > 0) || (index == knots.GetCount() - 1 && last < count - 1);
    if (atBreak && !SameX(inFrom.GetX(), inTo.GetX()))
        return false;
    knots[index] = inTo;
    GTable<GCubicBezierCurve> rebuilt;
    if (!InterpolateWithCubicBezierSpline(knots, rebuilt))
        return false;
    for (int32_t i = 0; i < rebuilt.GetCount(); ++i)
        ioCurves[first + i] = rebuilt[i];
    return true;
}
