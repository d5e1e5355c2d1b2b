/*
 * Converts a function to Bezier segments or an outline, and converts such a chain back to a
 * sampled function. Going forward, the graph is sampled into a run of points, the run is cut into
 * parts, each part is fitted into the table fOutput points to, and a clean-up pass closes gaps in
 * x. Going back, an outline is first rewritten as a segment table, which IsFunction checks before
 * it is read off on an even grid. FitPart has to be called while fOutput is set.
 */
#include "geometry/GCurveGenerator.h"

#include <cmath>

#include "geometry/GComparator.h"

namespace {

const double cSamplingTolerance = 1e-4;
const double cJoinTolerance = 1e-10;
const double cVerticalTolerance = 0.001;

bool EqualWithin(double inA, double inB, double inTolerance)
{
    return GToleranceComparator(GComparatorBase::cEqual, inTolerance).Compare(inA, inB);
}

double Distance(const GPointBase<double>& inA, const GPointBase<double>& inB)
{
    return std::hypot(inA.GetX() - inB.GetX(), inA.GetY() - inB.GetY());
}

// Clears the generator's output table however the generation ends.
class OutputScope {
public:
    // Binds to the generator's own pointer, not to a copy of its value, so the destructor resets
    // the member itself and it does not go on pointing at the caller's table.
    OutputScope(GTable<GCubicBezierCurve>*& ioOutput, GTable<GCubicBezierCurve>& inTable) : fOutput(ioOutput)
    {
        fOutput = &inTable;
    }
    ~OutputScope() { fOutput = nullptr; }
    OutputScope(const OutputScope&) = delete;
    OutputScope& operator=(const OutputScope&) = delete;

private:
    GTable<GCubicBezierCurve>*& fOutput;
};

}  // namespace

GCurveGenerator::GCurveGenerator(uint32_t inNumSamples, double inError)
    : fOutput(nullptr), fMaxIterations(4), fNumSamples(inNumSamples), fError(inError)
{
}

GPointBase<double> GCurveGenerator::GetPointAt(const GFunction& inFunction, double inX)
{
    GTable<double> input;
    input.Append(inX);
    GTable<double> output;
    inFunction.GetOutputValues(input, output);
    return GPointBase<double>(inX, output.IsEmpty() ? 0.0 : output[0]);
}

// Searches at each step for the x whose point lies one chord length from the last, so steep
// stretches get more samples. For domain 0 to 10 and 11 samples the step is 1: a flat graph gives
// 11 points, a line of slope 1 gives 16, as each step covers only about 0.707 in x.
void GCurveGenerator::SampleEqually(const GFunction& inFunction, GTable<GPointBase<double>>& ioPoints) const
{
    const GTable<double>& domain = inFunction.GetDomain();
    if (domain.GetCount() < 2)
        return;
    const double d0 = domain[0];
    const double d1 = domain[1];
    // Without finite bounds there is no step to walk by (it comes out NaN or
    // infinite and the walk would never reach the end): nothing is sampled.
    if (!std::isfinite(d0) || !std::isfinite(d1))
        return;
    // Fewer than two samples would make the step endless (0 - 1 wraps) or
    // infinite: they count as two, the ends alone.
    const uint32_t samples = fNumSamples < 2 ? 2u : fNumSamples;
    const double step = std::fabs(d1 - d0) / static_cast<double>(samples - 1u);

    GPointBase<double> p = GetPointAt(inFunction, d0);
    ioPoints.Append(p);
    const GPointBase<double> q = GetPointAt(inFunction, d1);
    for (;;) {
        double x = p.GetX() + step;
        double h = step;
        if (x >= d1 - cSamplingTolerance) {
            // The remaining chord is at most one step; also ends a walk that
            // has reached the end but cannot measure the chord (NaN values).
            if (step >= Distance(p, q) - cSamplingTolerance || !(p.GetX() < d1))
                break;
            // The chord left is longer than a step although a full step in x would reach d1.
            // Starting at d1 with the remaining width as h keeps the search between p and the end
            // of the domain.
            x = d1;
            h = q.GetX() - p.GetX();
        }
        GPointBase<double> r = GetPointAt(inFunction, x);
        // Halves h to close in on the wanted x. With slope 1 and step 1 the offsets from p run 1,
        // 0.5, 0.75, 0.625 and on towards 0.707. Where no x fits, as can happen at a jump, the
        // limit of ten ends the search.
        for (int refinement = 0; refinement < 10; ++refinement) {
            const double chord = Distance(p, r);
            if (std::fabs(chord - step) <= cSamplingTolerance)
                break;
            h /= 2.0;
            x += chord > step + cSamplingTolerance ? -h : h;
            r = GetPointAt(inFunction, x);
        }
        // A step too small to move x at this magnitude would find the same
        // point again and again: the walk ends there.
        if (!(r.GetX() > p.GetX()))
            break;
        ioPoints.Append(r);
        p = r;
    }
    // Skipping an end within 1e-4 of the last sample avoids two samples at nearly the same x. A
    // domain of zero width therefore gives one point.
    if (!(std::fabs(p.GetX() - q.GetX()) <= cSamplingTolerance))
        ioPoints.Append(q);
}

void GCurveGenerator::FitPart(Point2Struct* inPoints, int32_t inFirst, int32_t inLast)
{
    // One point makes no segment. This also covers the empty part 0 to -1 that GetCurve passes
    // when there are no samples.
    if (inLast - inFirst + 1 >= 2)
        FitCurve(inPoints + inFirst, inLast - inFirst + 1, fError);
}

void GCurveGenerator::GetCurve(const GFunction& inFunction, GTable<GCubicBezierCurve>& ioCurves)
{
    const bool bounded = inFunction.GetNrRangeElements() == 2 && inFunction.GetRange() != nullptr
                         && inFunction.GetRange()->GetCount() >= 2;
    double low = 0.0, high = 0.0;
    if (bounded) {
        low = (*inFunction.GetRange())[0];
        high = (*inFunction.GetRange())[1];
        if (high < low)
            std::swap(low, high);
    }

    GTable<GPointBase<double>> samples;
    SampleEqually(inFunction, samples);
    const int32_t n = samples.GetCount();
    GTable<Point2Struct> points;
    points.SetCount(n);
    for (int32_t i = 0; i < n; ++i)
        points[i] = Point2Struct{samples[i].GetX(), samples[i].GetY()};
    Point2Struct* p = points.GetData();

    const int32_t firstNew = ioCurves.GetCount();
    {
        OutputScope scope(fOutput, ioCurves);
        int32_t start = 0;
        if (bounded && n > 0) {
            enum State { cInside, cAtLow, cAtHigh };
            auto atLow = [low](double inY) { return EqualWithin(inY, low, cJoinTolerance); };
            auto atHigh = [high](double inY) { return EqualWithin(inY, high, cJoinTolerance); };
            // A first sample on a bound sets that state at once. If the next sample moves off it
            // without a jump, FitPart ignores the part 0 to 0 and the run goes on from the same
            // start.
            State state = atLow(p[0].y) ? cAtLow : atHigh(p[0].y) ? cAtHigh : cInside;
            // With a range of 0 to 1, neighbours 0.2 and 0.9 cut the run, while 0.2 and 0.25 do
            // not.
            const double jump = 0.1 * (high - low);
            for (int32_t l = 1; l < n; ++l) {
                const double previous = p[l - 1].y;
                const double current = p[l].y;
                if (std::fabs(previous - current) > jump) {
                    FitPart(p, start, l - 1);
                    start = l;  // the jump stays open
                    state = atLow(current) ? cAtLow : atHigh(current) ? cAtHigh : cInside;
                } else if (state == cInside) {
                    // Two neighbouring samples on the same bound open a flat part; a single touch
                    // stays in the curve. The parts share the sample at the cut, so they join:
                    // 0.95, 1, 1, 1, 0.97 with a range of 0 to 1 gives samples 0 to 1, 1 to 3 and
                    // 3 to 4.
                    if ((atLow(current) && atLow(previous)) || (atHigh(current) && atHigh(previous))) {
                        FitPart(p, start, l - 1);
                        start = l - 1;
                        state = atLow(current) ? cAtLow : cAtHigh;
                    }
                } else if ((state == cAtLow && !atLow(current)) || (state == cAtHigh && !atHigh(current))) {
                    FitPart(p, start, l - 1);
                    start = l - 1;
                    state = cInside;
                }
            }
        }
        if (start != n - 1)
            FitPart(p, start, n - 1);
    }

    // Near-vertical pieces that are no function are dropped.
    for (int32_t i = firstNew; i < ioCurves.GetCount();) {
        const GCubicBezierCurve& curve = ioCurves[i];
        if (EqualWithin(curve.GetStart().GetX(), curve.GetEnd().GetX(), cVerticalTolerance) && !curve.IsFunction())
            ioCurves.RemoveAt(i);
        else
            ++i;
    }
    // Joins that differ in x meet at the mean x: a jump becomes a vertical
    // step.
    for (int32_t i = firstNew + 1; i < ioCurves.GetCount(); ++i) {
        GCubicBezierCurve& before = ioCurves[i - 1];
        GCubicBezierCurve& after = ioCurves[i];
        const double endX = before.GetEnd().GetX();
        const double startX = after.GetStart().GetX();
        // Each side keeps its y. A segment ending at x 0.50 and the next starting at 0.51 both get
        // 0.505, so this join passes the x test in IsFunction. Gaps left by dropped pieces close
        // the same way.
        if (std::fabs(endX - startX) > cJoinTolerance) {
            const double mean = (endX + startX) / 2.0;
            before.SetEnd(GPointBase<double>(mean, before.GetEnd().GetY()));
            after.SetStart(GPointBase<double>(mean, after.GetStart().GetY()));
        }
    }
}

bool GCurveGenerator::GetCurve(const GFunction& inFunction, GOutline& ioOutline)
{
    GTable<GCubicBezierCurve> curves;
    GetCurve(inFunction, curves);
    if (!curves.IsEmpty())
        ioOutline.AppendMoveTo(curves[0].GetStart());
    for (int32_t i = 0; i < curves.GetCount(); ++i) {
        const GCubicBezierCurve& curve = curves[i];
        if (i > 0) {
            const GPointBase<double>& previousEnd = curves[i - 1].GetEnd();
            // Unlike IsFunction, this compares y as well: a vertical step has equal x but
            // different y, and needs a move to start the next segment at its own height.
            if (!EqualWithin(curve.GetStart().GetX(), previousEnd.GetX(), cJoinTolerance)
                || !EqualWithin(curve.GetStart().GetY(), previousEnd.GetY(), cJoinTolerance))
                ioOutline.AppendMoveTo(curve.GetStart());
        }
        if (curve.IsLineSegment())
            ioOutline.AppendLineTo(curve.GetEnd());
        else
            ioOutline.AppendBezier(curve.GetControl1(), curve.GetControl2(), curve.GetEnd());
    }
    return IsFunction(curves);
}

bool GCurveGenerator::IsFunction(const GTable<GCubicBezierCurve>& inCurves)
{
    for (int32_t i = 0; i < inCurves.GetCount(); ++i) {
        if (!inCurves[i].IsFunction())
            return false;
        if (i > 0 && !EqualWithin(inCurves[i].GetStart().GetX(), inCurves[i - 1].GetEnd().GetX(), cJoinTolerance))
            return false;
    }
    return true;
}

bool GCurveGenerator::GetFunction(const GTable<GCubicBezierCurve>& inCurves, GSampledFunction& outFunction) const
{
    // Fewer than two samples are refused because the grid below divides by n - 1.
    if (inCurves.IsEmpty() || fNumSamples < 2 || !IsFunction(inCurves))
        return false;
    const GCubicBezierCurve& first = inCurves[0];
    const GCubicBezierCurve& last = inCurves[inCurves.GetCount() - 1];
    const double d0 = first.GetStart().GetX();
    const double d1 = last.GetEnd().GetX();
    double low = std::min(first.GetStart().GetY(), last.GetEnd().GetY());
    double high = std::max(first.GetStart().GetY(), last.GetEnd().GetY());
    // The range covers the chain's two ends and the sampled values, not peaks between grid points.
    // A NaN sample fails both comparisons and leaves the bounds alone.
    auto widen = [&low, &high](double inValue) {
        if (inValue < low)
            low = inValue;
        if (inValue > high)
            high = inValue;
    };

    GTable<double> samples;
    int32_t order;
    if (inCurves.GetCount() == 1 && first.IsLineSegment()) {
        order = 1;
        samples.Append(first.GetStart().GetY());
        samples.Append(first.GetEnd().GetY());
    } else {
        order = 3;
        const uint32_t n = fNumSamples;
        int32_t segment = 0;
        for (uint32_t k = 0; k < n; ++k) {
            double y;
            if (k == 0) {
                y = first.GetStart().GetY();
            } else if (k == n - 1) {
                y = last.GetEnd().GetY();
            } else {
                const double x = d0 + k * (d1 - d0) / static_cast<double>(n - 1u);
                // The grid runs in one direction, so segment only moves forward. An x exactly at a
                // join stays with the earlier segment, so a vertical step takes the value from its
                // left side.
                while (segment < inCurves.GetCount() - 1 && x > inCurves[segment].GetEnd().GetX())
                    ++segment;
                const GCubicBezierCurve& curve = inCurves[segment];
                if (EqualWithin(x, curve.GetStart().GetX(), cJoinTolerance))
                    y = curve.GetStart().GetY();
                else if (EqualWithin(x, curve.GetEnd().GetX(), cJoinTolerance))
                    y = curve.GetEnd().GetY();
                else if (!curve.GetYForX(x, y))
                    return false;
            }
            widen(y);
            samples.Append(y);
        }
    }

    GTable<double> domain;
    domain.Append(d0);
    domain.Append(d1);
    GTable<double> range;
    range.Append(low);
    range.Append(high);
    GTable<int32_t> size;
    size.Append(samples.GetCount());
    // The target is written only after the last possible failure, which keeps it untouched when
    // the result is false.
    outFunction = GSampledFunction();
    outFunction.SetDomain(domain);
    outFunction.SetRange(range);
    outFunction.SetSamples(samples, size, range);
    outFunction.SetOrder(order);
    return true;
}

bool GCurveGenerator::GetFunction(const GOutline& inOutline, GSampledFunction& outFunction) const
{
    if (inOutline.IsClosed())
        return false;
    GOutlineIterator it(inOutline);
    if (!it.Next() || it.GetOperator() != GOutline::cMoveTo)
        return false;
    GPointBase<double> current = it.GetPoint();
    GTable<GCubicBezierCurve> curves;
    while (it.Next()) {
        GPointBase<double> p0, p1, p2;
        it.GetPoints(p0, p1, p2);
        switch (it.GetOperator()) {
        case GOutline::cMoveTo:
            // The move is not checked here: a change of x is noticed when the next segment is
            // appended and compared with the one before. A move at the end of the outline has no
            // effect.
            current = p0;
            break;
        case GOutline::cLineTo: {
            GCubicBezierCurve line(current, p0, current, current);
            line.MakeStraight();
            curves.Append(line);
            current = p0;
            break;
        }
        case GOutline::cCurveTo:
            // The constructor takes start, end, then both controls, while the operator lists its
            // end point last. In the V form the start doubles as the first control; in the Y form
            // the end doubles as the second.
            curves.Append(GCubicBezierCurve(current, p2, p0, p1));
            current = p2;
            break;
        case GOutline::cVCurveTo:
            curves.Append(GCubicBezierCurve(current, p1, current, p0));
            current = p1;
            break;
        case GOutline::cYCurveTo:
            curves.Append(GCubicBezierCurve(current, p1, p0, p1));
            current = p1;
            break;
        case GOutline::cNone:
            break;
        default:
            return false;
        }
        if (!curves.IsEmpty()) {
            const GCubicBezierCurve& added = curves[curves.GetCount() - 1];
            if (added.GetEnd().GetX() < added.GetStart().GetX())
                return false;
            if (curves.GetCount() >= 2
                && !EqualWithin(added.GetStart().GetX(), curves[curves.GetCount() - 2].GetEnd().GetX(), cJoinTolerance))
                return false;
        }
    }
    return GetFunction(curves, outFunction);
}
