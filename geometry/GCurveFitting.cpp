// GCurveGenerator: least-squares fitting of cubic Bezier segments to a run of
// points with fixed end tangents (chord-length parameters, Newton-Raphson
// reparameterisation while the fit is close, recursive splitting at the
// worst point otherwise).
#include <cmath>

#include "core/GAutoPtr.h"
#include "geometry/GCurveGenerator.h"

namespace {

typedef GCurveGenerator::Point2Struct Point;
typedef GAutoPtr<double, GDeleteArrayPtr> ParameterArray;
typedef GAutoPtr<Point, GDeleteArrayPtr> BezierArray;

}  // namespace

// ---- Vectors --------------------------------------------------------------------

GCurveGenerator::Point2Struct* GCurveGenerator::V2Add(Point2Struct* inA, Point2Struct* inB, Point2Struct* outSum)
{
    outSum->x = inA->x + inB->x;
    outSum->y = inA->y + inB->y;
    return outSum;
}

GCurveGenerator::Point2Struct GCurveGenerator::V2AddII(Point2Struct inA, Point2Struct inB)
{
    return Point2Struct{inA.x + inB.x, inA.y + inB.y};
}

GCurveGenerator::Point2Struct GCurveGenerator::V2SubII(Point2Struct inA, Point2Struct inB)
{
    return Point2Struct{inA.x - inB.x, inA.y - inB.y};
}

GCurveGenerator::Point2Struct GCurveGenerator::V2ScaleIII(Point2Struct inV, double inFactor)
{
    return Point2Struct{inV.x * inFactor, inV.y * inFactor};
}

GCurveGenerator::Point2Struct* GCurveGenerator::V2Negate(Point2Struct* ioV)
{
    ioV->x = -ioV->x;
    ioV->y = -ioV->y;
    return ioV;
}

double GCurveGenerator::V2Dot(Point2Struct* inA, Point2Struct* inB)
{
    return inA->x * inB->x + inA->y * inB->y;
}

double GCurveGenerator::V2SquaredLength(Point2Struct* inV)
{
    return inV->x * inV->x + inV->y * inV->y;
}

double GCurveGenerator::V2Length(Point2Struct* inV)
{
    return std::sqrt(V2SquaredLength(inV));
}

double GCurveGenerator::V2DistanceBetween2Points(Point2Struct* inA, Point2Struct* inB)
{
    Point2Struct difference = V2SubII(*inA, *inB);
    return V2Length(&difference);
}

GCurveGenerator::Point2Struct* GCurveGenerator::V2Normalize(Point2Struct* ioV)
{
    const double length = V2Length(ioV);
    if (length != 0.0) {
        ioV->x /= length;
        ioV->y /= length;
    }
    return ioV;
}

GCurveGenerator::Point2Struct* GCurveGenerator::V2Scale(Point2Struct* ioV, double inLength)
{
    const double length = V2Length(ioV);
    if (length != 0.0) {
        ioV->x *= inLength / length;
        ioV->y *= inLength / length;
    }
    return ioV;
}

double GCurveGenerator::GetDistance(const GPointBase<double>& inA, const GPointBase<double>& inB)
{
    return std::hypot(inA.GetX() - inB.GetX(), inA.GetY() - inB.GetY());
}

// ---- Bernstein weights and evaluation -------------------------------------------

double GCurveGenerator::B0(double inU)
{
    const double s = 1.0 - inU;
    return s * s * s;
}

double GCurveGenerator::B1(double inU)
{
    const double s = 1.0 - inU;
    return 3.0 * inU * s * s;
}

double GCurveGenerator::B2(double inU)
{
    return 3.0 * inU * inU * (1.0 - inU);
}

double GCurveGenerator::B3(double inU)
{
    return inU * inU * inU;
}

GCurveGenerator::Point2Struct GCurveGenerator::BezierII(int inDegree, Point2Struct* inControls, double inT)
{
    Point2Struct work[4];
    for (int i = 0; i <= inDegree; ++i)
        work[i] = inControls[i];
    for (int i = 1; i <= inDegree; ++i)
        for (int j = 0; j <= inDegree - i; ++j) {
            work[j].x = (1.0 - inT) * work[j].x + inT * work[j + 1].x;
            work[j].y = (1.0 - inT) * work[j].y + inT * work[j + 1].y;
        }
    return work[0];
}

// ---- Tangents --------------------------------------------------------------------

GCurveGenerator::Point2Struct GCurveGenerator::ComputeLeftTangent(Point2Struct* inPoints, int inEnd)
{
    Point2Struct tangent = V2SubII(inPoints[inEnd + 1], inPoints[inEnd]);
    return *V2Normalize(&tangent);
}

GCurveGenerator::Point2Struct GCurveGenerator::ComputeRightTangent(Point2Struct* inPoints, int inEnd)
{
    Point2Struct tangent = V2SubII(inPoints[inEnd - 1], inPoints[inEnd]);
    return *V2Normalize(&tangent);
}

GCurveGenerator::Point2Struct GCurveGenerator::ComputeCenterTangent(Point2Struct* inPoints, int inCenter)
{
    const Point2Struct before = V2SubII(inPoints[inCenter - 1], inPoints[inCenter]);
    const Point2Struct after = V2SubII(inPoints[inCenter], inPoints[inCenter + 1]);
    Point2Struct tangent{(before.x + after.x) / 2.0, (before.y + after.y) / 2.0};
    return *V2Normalize(&tangent);
}

// ---- Fitting ---------------------------------------------------------------------

void GCurveGenerator::FitCurve(Point2Struct* inPoints, int inCount, double inError)
{
    if (inCount < 2)
        return;
    const Point2Struct tangent1 = ComputeLeftTangent(inPoints, 0);
    const Point2Struct tangent2 = ComputeRightTangent(inPoints, inCount - 1);
    FitCubic(inPoints, 0, inCount - 1, tangent1, tangent2, inError);
}

void GCurveGenerator::FitCubic(Point2Struct* inPoints, int inFirst, int inLast, Point2Struct inTangent1,
                               Point2Struct inTangent2, double inError)
{
    // The left part of a split recurses; the right part continues here, so
    // segments are appended in point order.
    for (;;) {
        if (inLast - inFirst == 1) {
            const double distance = V2DistanceBetween2Points(&inPoints[inLast], &inPoints[inFirst]) / 3.0;
            Point2Struct bezier[4];
            bezier[0] = inPoints[inFirst];
            bezier[3] = inPoints[inLast];
            Point2Struct control1 = inTangent1;
            Point2Struct control2 = inTangent2;
            V2Add(&bezier[0], V2Scale(&control1, distance), &bezier[1]);
            V2Add(&bezier[3], V2Scale(&control2, distance), &bezier[2]);
            DrawBezierCurve(3, bezier);
            return;
        }

        ParameterArray u(ChordLengthParameterize(inPoints, inFirst, inLast));
        BezierArray bezier(GenerateBezier(inPoints, inFirst, inLast, u.Get(), inTangent1, inTangent2));
        int splitPoint = inFirst + 1;
        double maxError = ComputeMaxError(inPoints, inFirst, inLast, bezier.Get(), u.Get(), &splitPoint);
        if (maxError < inError) {
            DrawBezierCurve(3, bezier.Get());
            return;
        }
        // Only a fit that is already close is improved by reparameterising.
        if (maxError < inError * inError) {
            for (int i = 0; i < fMaxIterations; ++i) {
                ParameterArray uPrime(Reparameterize(inPoints, inFirst, inLast, u.Get(), bezier.Get()));
                bezier.Reset(GenerateBezier(inPoints, inFirst, inLast, uPrime.Get(), inTangent1, inTangent2));
                maxError = ComputeMaxError(inPoints, inFirst, inLast, bezier.Get(), uPrime.Get(), &splitPoint);
                if (maxError < inError) {
                    DrawBezierCurve(3, bezier.Get());
                    return;
                }
                u = uPrime;
            }
        }

        Point2Struct centre = ComputeCenterTangent(inPoints, splitPoint);
        FitCubic(inPoints, inFirst, splitPoint, inTangent1, centre, inError);
        inFirst = splitPoint;
        inTangent1 = *V2Negate(&centre);
    }
}

GCurveGenerator::Point2Struct* GCurveGenerator::GenerateBezier(Point2Struct* inPoints, int inFirst, int inLast,
                                                               double* inU, Point2Struct inTangent1,
                                                               Point2Struct inTangent2)
{
    const int count = inLast - inFirst + 1;
    const Point2Struct p0 = inPoints[inFirst];
    const Point2Struct p3 = inPoints[inLast];
    double c00 = 0.0, c01 = 0.0, c11 = 0.0, x0 = 0.0, x1 = 0.0;
    for (int i = 0; i < count; ++i) {
        Point2Struct a1 = inTangent1;
        Point2Struct a2 = inTangent2;
        V2Scale(&a1, B1(inU[i]));
        V2Scale(&a2, B2(inU[i]));
        c00 += V2Dot(&a1, &a1);
        c01 += V2Dot(&a1, &a2);
        c11 += V2Dot(&a2, &a2);
        Point2Struct tmp = V2SubII(inPoints[inFirst + i],
                                   V2AddII(V2ScaleIII(p0, B0(inU[i]) + B1(inU[i])),
                                           V2ScaleIII(p3, B2(inU[i]) + B3(inU[i]))));
        x0 += V2Dot(&a1, &tmp);
        x1 += V2Dot(&a2, &tmp);
    }
    double det = c00 * c11 - c01 * c01;
    if (det == 0.0)
        det = c00 * c11 * 1e-11;
    double alphaLeft = (x0 * c11 - x1 * c01) / det;
    double alphaRight = (c00 * x1 - c01 * x0) / det;
    if (alphaLeft < 0.0 || alphaRight < 0.0) {
        Point2Struct chord = V2SubII(p3, p0);
        alphaLeft = alphaRight = V2Length(&chord) / 3.0;
    }
    Point2Struct* bezier = new Point2Struct[4];
    bezier[0] = p0;
    bezier[3] = p3;
    Point2Struct control1 = inTangent1;
    Point2Struct control2 = inTangent2;
    V2Add(&bezier[0], V2Scale(&control1, alphaLeft), &bezier[1]);
    V2Add(&bezier[3], V2Scale(&control2, alphaRight), &bezier[2]);
    return bezier;
}

double* GCurveGenerator::ChordLengthParameterize(Point2Struct* inPoints, int inFirst, int inLast)
{
    const int count = inLast - inFirst + 1;
    double* u = new double[count];
    u[0] = 0.0;
    for (int i = 1; i < count; ++i)
        u[i] = u[i - 1] + V2DistanceBetween2Points(&inPoints[inFirst + i], &inPoints[inFirst + i - 1]);
    const double total = u[count - 1];
    for (int i = 1; i < count; ++i)
        u[i] /= total;
    return u;
}

double* GCurveGenerator::Reparameterize(Point2Struct* inPoints, int inFirst, int inLast, double* inU,
                                        Point2Struct* inBezier)
{
    const int count = inLast - inFirst + 1;
    double* uPrime = new double[count];
    for (int i = 0; i < count; ++i)
        uPrime[i] = NewtonRaphsonRootFind(inBezier, inPoints[inFirst + i], inU[i]);
    return uPrime;
}

double GCurveGenerator::NewtonRaphsonRootFind(Point2Struct* inBezier, Point2Struct inPoint, double inU)
{
    const Point2Struct q = BezierII(3, inBezier, inU);
    Point2Struct q1[3];
    Point2Struct q2[2];
    for (int i = 0; i < 3; ++i)
        q1[i] = V2ScaleIII(V2SubII(inBezier[i + 1], inBezier[i]), 3.0);
    for (int i = 0; i < 2; ++i)
        q2[i] = V2ScaleIII(V2SubII(q1[i + 1], q1[i]), 2.0);
    Point2Struct q1u = BezierII(2, q1, inU);
    Point2Struct q2u = BezierII(1, q2, inU);
    Point2Struct difference = V2SubII(q, inPoint);
    const double numerator = V2Dot(&difference, &q1u);
    const double denominator = V2Dot(&q1u, &q1u) + V2Dot(&difference, &q2u);
    // A flat spot gives no Newton step: the parameter stays.
    if (denominator == 0.0)
        return inU;
    return inU - numerator / denominator;
}

double GCurveGenerator::ComputeMaxError(Point2Struct* inPoints, int inFirst, int inLast, Point2Struct* inBezier,
                                        double* inU, int* outSplitPoint)
{
    double maxDistance = 0.0;
    for (int i = inFirst + 1; i < inLast; ++i) {
        Point2Struct difference = V2SubII(BezierII(3, inBezier, inU[i - inFirst]), inPoints[i]);
        const double distance = V2SquaredLength(&difference);
        if (distance >= maxDistance) {  // the later point wins ties
            maxDistance = distance;
            *outSplitPoint = i;
        }
    }
    return maxDistance;
}

void GCurveGenerator::DrawBezierCurve(int, Point2Struct* inBezier)
{
    if (fOutput == nullptr)
        return;
    fOutput->Append(GCubicBezierCurve(GPointBase<double>(inBezier[0].x, inBezier[0].y),
                                      GPointBase<double>(inBezier[3].x, inBezier[3].y),
                                      GPointBase<double>(inBezier[1].x, inBezier[1].y),
                                      GPointBase<double>(inBezier[2].x, inBezier[2].y)));
}
