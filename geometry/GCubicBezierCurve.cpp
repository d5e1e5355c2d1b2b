#include "geometry/GCubicBezierCurve.h"

#include <algorithm>
#include <cmath>

#include "geometry/GComparator.h"
#include "geometry/GMathLib.h"

namespace {

const double cTolerance = 1e-10;
// Newton steps that polish a root: from a root the solver found to a few
// digits, each step about doubles the digits.
const int32_t cPolishSteps = 4;

bool LessOrEqual(double inA, double inB)
{
    return GToleranceComparator(GComparatorBase::cLessOrEqual, cTolerance).Compare(inA, inB);
}

bool GreaterOrEqual(double inA, double inB)
{
    return GToleranceComparator(GComparatorBase::cGreaterOrEqual, cTolerance).Compare(inA, inB);
}

bool Equal(double inA, double inB)
{
    return GToleranceComparator(GComparatorBase::cEqual, cTolerance).Compare(inA, inB);
}

// More than the tolerance inside (0, 1) (never NaN).
bool StrictlyInside(double inT)
{
    return GToleranceComparator(GComparatorBase::cGreater, cTolerance).Compare(inT, 0.0)
           && GToleranceComparator(GComparatorBase::cLess, cTolerance).Compare(inT, 1.0);
}

// A coefficient no larger than the rounding it carries (never NaN).
bool WithinRounding(double inCoefficient, double inRounding)
{
    return GToleranceComparator(GComparatorBase::cEqual, inRounding).Compare(inCoefficient, 0.0);
}

}  // namespace

bool GCubicBezierCurve::operator==(const GCubicBezierCurve& inOther) const
{
    return GMathLib::AreEqual(fStart.GetX(), inOther.fStart.GetX())
           && GMathLib::AreEqual(fStart.GetY(), inOther.fStart.GetY())
           && GMathLib::AreEqual(fControl1.GetX(), inOther.fControl1.GetX())
           && GMathLib::AreEqual(fControl1.GetY(), inOther.fControl1.GetY())
           && GMathLib::AreEqual(fControl2.GetX(), inOther.fControl2.GetX())
           && GMathLib::AreEqual(fControl2.GetY(), inOther.fControl2.GetY()) && fEnd == inOther.fEnd;
}

void GCubicBezierCurve::MakeStraight()
{
    const GPointBase<double> middle((fStart.GetX() + fEnd.GetX()) * 0.5, (fStart.GetY() + fEnd.GetY()) * 0.5);
    fControl1 = middle;
    fControl2 = middle;
}

double GCubicBezierCurve::GetValueForT(double inA, double inB, double inC, double inD, double inT)
{
    const double s = 1.0 - inT;
    return s * s * s * inA + 3.0 * inT * s * s * inB + 3.0 * inT * inT * s * inC + inT * inT * inT * inD;
}

GPointBase<double> GCubicBezierCurve::GetPointForT(double inT) const
{
    return GPointBase<double>(GetValueForT(fStart.GetX(), fControl1.GetX(), fControl2.GetX(), fEnd.GetX(), inT),
                              GetValueForT(fStart.GetY(), fControl1.GetY(), fControl2.GetY(), fEnd.GetY(), inT));
}

double GCubicBezierCurve::PolishRoot(double inA, double inB, double inC, double inD, double inValue, double inT)
{
    // Newton steps on the curve itself, each taken only while it brings the
    // curve closer to the value.
    double t = inT;
    double miss = GetValueForT(inA, inB, inC, inD, t) - inValue;
    for (int32_t step = 0; step < cPolishSteps && miss != 0.0; ++step) {
        const double s = 1.0 - t;
        const double slope = 3.0 * (s * s * (inB - inA) + 2.0 * s * t * (inC - inB) + t * t * (inD - inC));
        const double next = t - miss / slope;
        const double nextMiss = GetValueForT(inA, inB, inC, inD, next) - inValue;
        if (!(std::fabs(nextMiss) < std::fabs(miss)))
            break;
        t = next;
        miss = nextMiss;
    }
    return t;
}

GTable<double> GCubicBezierCurve::GetRoots(double inA, double inB, double inC, double inD, double inValue)
{
    double cubic = -inA + 3.0 * inB - 3.0 * inC + inD;
    double quadratic = 3.0 * inA - 6.0 * inB + 3.0 * inC;
    // A straight segment with its controls at the thirds has neither a cubic
    // nor a quadratic term, but from rounded control values they come out as
    // rounding noise, on which the solvers lose every digit. Leading
    // coefficients within the rounding of the control values count as zero.
    const double rounding =
        GMathLib::RoundingOf(std::max({std::fabs(inA), std::fabs(inB), std::fabs(inC), std::fabs(inD)}));
    if (WithinRounding(cubic, rounding)) {
        cubic = 0.0;
        if (WithinRounding(quadratic, rounding))
            quadratic = 0.0;
    }
    GTable<double> roots;
    double x[3];
    const int32_t count =
        GMathLib::SolveThirdDegreeFunction(cubic, quadratic, 3.0 * inB - 3.0 * inA, inA - inValue, x[0], x[1], x[2]);
    for (int32_t i = 0; i < count; ++i)
        roots.Append(PolishRoot(inA, inB, inC, inD, inValue, x[i]));
    for (int32_t i = roots.GetCount() - 1; i >= 0; --i)
        if (!(GreaterOrEqual(roots[i], 0.0) && LessOrEqual(roots[i], 1.0)))
            roots.RemoveAt(i);
    if (roots.GetCount() >= 2 && Equal(roots[0], roots[1]))
        roots.RemoveAt(0);
    if (roots.GetCount() == 2 && Equal(roots[0], roots[1]))
        roots.RemoveAt(1);
    return roots;
}

bool GCubicBezierCurve::GetTAndYForX(double inX, double& outT, double& outY) const
{
    if (inX < fStart.GetX() || inX > fEnd.GetX())
        return false;
    const GTable<double> roots = GetRoots(fStart.GetX(), fControl1.GetX(), fControl2.GetX(), fEnd.GetX(), inX);
    if (roots.GetCount() != 1)
        return false;
    outT = roots[0];
    outY = GetValueForT(fStart.GetY(), fControl1.GetY(), fControl2.GetY(), fEnd.GetY(), outT);
    return true;
}

bool GCubicBezierCurve::GetYForX(double inX, double& outY) const
{
    double t;
    return GetTAndYForX(inX, t, outY);
}

GTable<double> GCubicBezierCurve::GetXsForY(double inY) const
{
    GTable<double> xs;
    const GTable<double> roots = GetRoots(fStart.GetY(), fControl1.GetY(), fControl2.GetY(), fEnd.GetY(), inY);
    for (int32_t i = 0; i < roots.GetCount(); ++i)
        xs.Append(GetValueForT(fStart.GetX(), fControl1.GetX(), fControl2.GetX(), fEnd.GetX(), roots[i]));
    return xs;
}

bool GCubicBezierCurve::SplitBezier(double inX, GTable<GCubicBezierCurve>& outHalves) const
{
    if (LessOrEqual(inX, fStart.GetX()) || LessOrEqual(fEnd.GetX(), inX))
        return false;
    double t, y;
    if (!GetTAndYForX(inX, t, y))
        return false;
    const double s = 1.0 - t;
    const GPointBase<double>& p0 = fStart;
    const GPointBase<double>& p1 = fControl1;
    const GPointBase<double>& p2 = fControl2;
    const GPointBase<double>& p3 = fEnd;
    auto mix2 = [s, t](const GPointBase<double>& a, const GPointBase<double>& b) {
        return GPointBase<double>(s * a.GetX() + t * b.GetX(), s * a.GetY() + t * b.GetY());
    };
    auto mix3 = [s, t](const GPointBase<double>& a, const GPointBase<double>& b, const GPointBase<double>& c) {
        return GPointBase<double>(s * s * a.GetX() + 2.0 * t * s * b.GetX() + t * t * c.GetX(),
                                  s * s * a.GetY() + 2.0 * t * s * b.GetY() + t * t * c.GetY());
    };
    const GPointBase<double> joint(inX, y);
    outHalves.RemoveAll();
    outHalves.Append(GCubicBezierCurve(p0, joint, mix2(p0, p1), mix3(p0, p1, p2)));
    outHalves.Append(GCubicBezierCurve(joint, p3, mix3(p1, p2, p3), mix2(p2, p3)));
    return true;
}

bool GCubicBezierCurve::IsLineSegment() const
{
    const double sx = fStart.GetX(), sy = fStart.GetY();
    const double ex = fEnd.GetX(), ey = fEnd.GetY();
    const double c1x = fControl1.GetX(), c1y = fControl1.GetY();
    const double c2x = fControl2.GetX(), c2y = fControl2.GetY();
    bool ordered;
    if (LessOrEqual(sx, ex)) {
        ordered = LessOrEqual(sx, c1x) && LessOrEqual(sx, c2x) && LessOrEqual(c1x, ex) && LessOrEqual(c2x, ex);
    } else {
        ordered = GreaterOrEqual(sx, c1x) && GreaterOrEqual(sx, c2x) && GreaterOrEqual(c1x, ex)
                  && GreaterOrEqual(c2x, ex);
        if (ordered) {
            bool (*relation)(double, double) = LessOrEqual(sy, ey) ? LessOrEqual : GreaterOrEqual;
            ordered = relation(sy, c1y) && relation(sy, c2y) && relation(c1y, ey) && relation(c2y, ey);
        }
    }
    if (!ordered)
        return false;
    if (Equal(sx, ex))
        return Equal(c1x, sx) && Equal(c2x, sx);
    const double m = (ey - sy) / (ex - sx);
    const double b = sy - sx * m;
    return Equal(c1y, c1x * m + b) && Equal(c2y, c2x * m + b);
}

bool GCubicBezierCurve::IsFunction() const
{
    const double s = fStart.GetX(), c1 = fControl1.GetX(), c2 = fControl2.GetX(), e = fEnd.GetX();
    if (Equal(s, e))
        return false;
    if (IsLineSegment())
        return true;
    if (!(LessOrEqual(s, c1) && LessOrEqual(c2, e)))
        return false;
    double roots[2];
    const int32_t count = GMathLib::SolveSecondDegreeFunction(3.0 * (3.0 * c1 - s - 3.0 * c2 + e),
                                                             6.0 * (s - 2.0 * c1 + c2), 3.0 * (c1 - s), roots[0],
                                                             roots[1]);
    // A turning point within the tolerance of an end is the end itself (the
    // root 1 of a segment whose second control lies on its end comes out as
    // 0.9999999999999997), not a turning point inside.
    for (int32_t i = 0; i < count; ++i)
        if (StrictlyInside(roots[i]))
            return false;
    return true;
}
