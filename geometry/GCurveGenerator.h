// GCurveGenerator: converts between the two forms of a one-input function
// that a curve editor works with: a GFunction, and a chain of cubic Bezier
// segments ordered by x (a table, or the same chain as a GOutline). From a
// function it samples points at equal chord distances along the graph, cuts
// the run at jumps and where the graph runs along a bound of its range, and
// fits each part with Bezier segments (least squares with recursive
// splitting). From a chain that is the graph of a function it builds a
// GSampledFunction. It also edits a chain through its knots (RemovePoint,
// MovePoint), keeping it a smooth spline and a function of x.
//
// Only the first output of a function is used. Tolerances are absolute:
// 1e-4 in sampling, 1e-10 for range bounds and joins, 0.001 for the clean-up
// of near-vertical segments. A generator is used on one thread at a time.
#pragma once

#include <cstdint>

#include "core/GPair.h"
#include "core/GTable.h"
#include "geometry/GCubicBezierCurve.h"
#include "geometry/GFunction.h"
#include "geometry/GOutline.h"
#include "geometry/GSampledFunction.h"

class GCurveGenerator {
public:
    // The number of samples (points along a curve, and the grid size of
    // generated functions) and the fitting error, compared with squared
    // distances (0.0001: points within 0.01 of the fitted curve).
    explicit GCurveGenerator(uint32_t inNumSamples = 1000, double inError = 0.0001);
    GCurveGenerator(const GCurveGenerator&) = default;
    GCurveGenerator& operator=(const GCurveGenerator&) = default;

    // Appends points of the function's graph one chord step apart (the step
    // is the domain width over samples - 1; fewer than two samples count as
    // two). A domain with a NaN or infinite bound gives no points; the walk
    // ends where a step no longer moves x (bounds so large that the step is
    // below their rounding).
    void SampleEqually(const GFunction& inFunction, GTable<GPointBase<double>>& ioPoints) const;
    // Appends the segments of the function's graph behind the table's
    // existing ones (which are left alone and not joined to the new ones);
    // none for a domain without finite bounds.
    void GetCurve(const GFunction& inFunction, GTable<GCubicBezierCurve>& ioCurves);
    // Appends the graph to the outline (lines for straight segments, moves at
    // breaks); true when the segments form a function.
    bool GetCurve(const GFunction& inFunction, GOutline& ioOutline);
    // Every segment is a function and each starts at the x where the one
    // before ends (within 1e-10); true for an empty table.
    static bool IsFunction(const GTable<GCubicBezierCurve>& inCurves);
    // A sampled function from a chain that is a function: order 1 with two
    // samples for one straight segment, else order 3 with the number of
    // samples. False (the target untouched) otherwise.
    bool GetFunction(const GTable<GCubicBezierCurve>& inCurves, GSampledFunction& outFunction) const;
    // The same from an open outline of a move followed by lines and curves
    // running left to right (a move may change y, not x).
    bool GetFunction(const GOutline& inOutline, GSampledFunction& outFunction) const;

    // Removes the knot at the point and rebuilds its run as a spline; false
    // (the chain unchanged) when the point is no knot, outside the chain, or
    // the result would not be a function.
    static bool RemovePoint(GTable<GCubicBezierCurve>& ioCurves, const GPointBase<double>& inPoint);
    // Moves the knot at inFrom to inTo and rebuilds its run; false (the chain
    // unchanged) when refused. A knot moved onto itself is accepted at once.
    static bool MovePoint(GTable<GCubicBezierCurve>& ioCurves, const GPointBase<double>& inFrom,
                          const GPointBase<double>& inTo);

    // The fitter's point: a plain pair of doubles.
    struct Point2Struct {
        double x;
        double y;
    };

private:
    // ---- Fitting ----------------------------------------------------------
    void FitCurve(Point2Struct* inPoints, int inCount, double inError);
    void FitCubic(Point2Struct* inPoints, int inFirst, int inLast, Point2Struct inTangent1, Point2Struct inTangent2,
                  double inError);
    // A new four-point Bezier (the caller deletes it with delete[]).
    Point2Struct* GenerateBezier(Point2Struct* inPoints, int inFirst, int inLast, double* inU,
                                 Point2Struct inTangent1, Point2Struct inTangent2);
    // New arrays of last - first + 1 parameters (delete[] by the caller).
    static double* ChordLengthParameterize(Point2Struct* inPoints, int inFirst, int inLast);
    static double* Reparameterize(Point2Struct* inPoints, int inFirst, int inLast, double* inU,
                                  Point2Struct* inBezier);
    static double NewtonRaphsonRootFind(Point2Struct* inBezier, Point2Struct inPoint, double inU);
    static double ComputeMaxError(Point2Struct* inPoints, int inFirst, int inLast, Point2Struct* inBezier,
                                  double* inU, int* outSplitPoint);
    static Point2Struct BezierII(int inDegree, Point2Struct* inControls, double inT);
    static double B0(double inU);
    static double B1(double inU);
    static double B2(double inU);
    static double B3(double inU);
    static Point2Struct ComputeLeftTangent(Point2Struct* inPoints, int inEnd);
    static Point2Struct ComputeRightTangent(Point2Struct* inPoints, int inEnd);
    static Point2Struct ComputeCenterTangent(Point2Struct* inPoints, int inCenter);
    void DrawBezierCurve(int inDegree, Point2Struct* inBezier);
    static double GetDistance(const GPointBase<double>& inA, const GPointBase<double>& inB);

    static Point2Struct* V2Add(Point2Struct* inA, Point2Struct* inB, Point2Struct* outSum);
    static Point2Struct V2AddII(Point2Struct inA, Point2Struct inB);
    static Point2Struct V2SubII(Point2Struct inA, Point2Struct inB);
    static Point2Struct V2ScaleIII(Point2Struct inV, double inFactor);
    static Point2Struct* V2Negate(Point2Struct* ioV);
    static double V2Dot(Point2Struct* inA, Point2Struct* inB);
    static double V2Length(Point2Struct* inV);
    static double V2SquaredLength(Point2Struct* inV);
    static double V2DistanceBetween2Points(Point2Struct* inA, Point2Struct* inB);
    static Point2Struct* V2Normalize(Point2Struct* ioV);
    static Point2Struct* V2Scale(Point2Struct* ioV, double inLength);

    // ---- Curve generation -----------------------------------------------------
    // The graph's point at x (first output).
    static GPointBase<double> GetPointAt(const GFunction& inFunction, double inX);
    // Fits the points first..last of the run into the current output table.
    void FitPart(Point2Struct* inPoints, int32_t inFirst, int32_t inLast);

    // ---- Spline editing ---------------------------------------------------------
    static void GetCurveSegmentContainingPoint(const GTable<GCubicBezierCurve>& inCurves, GPointBase<double> inPoint,
                                               int32_t& outFirst, int32_t& outLast,
                                               GTable<GPointBase<double>>& ioKnots);
    static void InterpolateWithCubicBezierSpline(const GTable<GPointBase<double>>& inKnots,
                                                 GTable<GCubicBezierCurve>& outCurves,
                                                 const GTable<int32_t>& inStraight);
    static bool InterpolateWithCubicBezierSpline(const GTable<GPointBase<double>>& inKnots,
                                                 GTable<GCubicBezierCurve>& outCurves);
    static void ComputeControlPoints(const GTable<double>& inKnots, GTable<GPair<double, double>>& outControls,
                                     const GTable<int32_t>& inStraight);

    GTable<GCubicBezierCurve>* fOutput;  // the fit's target while a curve is generated
    int fMaxIterations;
    uint32_t fNumSamples;
    double fError;
};
