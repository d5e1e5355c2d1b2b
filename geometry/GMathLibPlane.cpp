// GMathLib: segment intersection, polygon and polyline tests, cubic Bezier
// evaluation and the small conversions.
#include <cmath>

#include "geometry/GMathLib.h"

namespace GMathLib {

int32_t GetLineSegmentIntersection(double inX1, double inY1, double inX2, double inY2, double inX3, double inY3,
                                   double inX4, double inY4, double& outX, double& outY)
{
    const double dx = inX2 - inX1;
    const double dy = inY2 - inY1;
    const double denominator = (inY4 - inY3) * dx - (inX4 - inX3) * dy;
    const double numeratorA = (inY1 - inY3) * (inX4 - inX3) - (inX1 - inX3) * (inY4 - inY3);
    const double numeratorB = (inY1 - inY3) * dx - (inX1 - inX3) * dy;
    if (denominator == 0.0)
        return (numeratorA != 0.0 || numeratorB != 0.0) ? cSegmentsParallel : cSegmentsCollinear;
    const double ua = numeratorA / denominator;
    const double ub = numeratorB / denominator;
    outX = inX1 + ua * dx;
    outY = inY1 + ua * dy;
    if (ua >= 0.0 && ua <= 1.0 && ub >= 0.0 && ub <= 1.0)
        return cSegmentsIntersect;
    return cLinesIntersect;
}

bool IsPointInPoly(double inX, double inY, const double* inPoints, int32_t inCount)
{
    if (inPoints == nullptr || inCount <= 0)
        return false;
    double prevX = inPoints[2 * (inCount - 1)];
    double prevY = inPoints[2 * (inCount - 1) + 1];
    bool above = inY <= prevY;
    int32_t winding = 0;
    for (int32_t i = 0; i < inCount; ++i) {
        const double x = inPoints[2 * i];
        const double y = inPoints[2 * i + 1];
        const bool belowOrOn = inY <= y;
        if (belowOrOn != above) {
            bool counts;
            if ((inX <= prevX) != (inX <= x))
                counts = inX <= x - (prevX - x) * (y - inY) / (prevY - y);
            else
                counts = inX <= prevX;
            if (counts)
                winding += above ? -1 : 1;
        }
        prevX = x;
        prevY = y;
        above = belowOrOn;
    }
    return winding != 0;
}

namespace {

int32_t OutCode(double inX, double inY, double inMinX, double inMinY, double inMaxX, double inMaxY)
{
    int32_t code = 0;
    if (inX < inMinX)
        code = 1;
    else if (inX > inMaxX)
        code = 2;
    if (inY < inMinY)
        code |= 4;
    else if (inY > inMaxY)
        code |= 8;
    return code;
}

// Clipping an edge moves an end onto one side per step, so a proper
// rectangle needs at most four steps; the bound ends edges that rounding or
// an inverted rectangle would keep bouncing between sides (counted a miss).
const int32_t cMaxClipSteps = 8;

}  // namespace

bool IsRectOnPolyEdge(const double* inPoints, int32_t inCount, double inMinX, double inMinY, double inMaxX,
                      double inMaxY)
{
    if (inPoints == nullptr)
        return false;
    for (int32_t i = 1; i < inCount; ++i) {
        double x0 = inPoints[2 * (i - 1)];
        double y0 = inPoints[2 * (i - 1) + 1];
        const double x1 = inPoints[2 * i];
        const double y1 = inPoints[2 * i + 1];
        int32_t code0 = OutCode(x0, y0, inMinX, inMinY, inMaxX, inMaxY);
        const int32_t code1 = OutCode(x1, y1, inMinX, inMinY, inMaxX, inMaxY);
        for (int32_t step = 0; (code0 & code1) == 0 && step < cMaxClipSteps; ++step) {
            if (code0 == 0 || code1 == 0)
                return true;
            if (code0 & 1) {
                y0 += (y1 - y0) * (inMinX - x0) / (x1 - x0);
                x0 = inMinX;
            } else if (code0 & 2) {
                y0 += (y1 - y0) * (inMaxX - x0) / (x1 - x0);
                x0 = inMaxX;
            } else if (code0 & 8) {
                x0 += (x1 - x0) * (inMaxY - y0) / (y1 - y0);
                y0 = inMaxY;
            } else {
                x0 += (x1 - x0) * (inMinY - y0) / (y1 - y0);
                y0 = inMinY;
            }
            code0 = OutCode(x0, y0, inMinX, inMinY, inMaxX, inMaxY);
        }
    }
    return false;
}

double CalcBezValue(double inT, double inP0, double inP1, double inP2, double inP3)
{
    const double s = 1.0 - inT;
    return s * s * s * inP0 + 3.0 * s * s * inT * inP1 + 3.0 * s * inT * inT * inP2 + inT * inT * inT * inP3;
}

namespace {

// Widens [ioMin, ioMax] by the coordinate's extremes inside the segment.
void WidenByExtremes(double inP0, double inP1, double inP2, double inP3, double& ioMin, double& ioMax)
{
    const double a = 3.0 * (inP1 - inP2) + (inP3 - inP0);
    const double b = 2.0 * (inP0 + inP2 - 2.0 * inP1);
    const double c = inP1 - inP0;
    double roots[2];
    const int32_t count = SolveSecondDegreeFunction(a, b, c, roots[0], roots[1]);
    for (int32_t i = 0; i < count; ++i) {
        if (roots[i] >= 0.0 && roots[i] <= 1.0) {
            const double value = CalcBezValue(roots[i], inP0, inP1, inP2, inP3);
            if (value < ioMin)
                ioMin = value;
            if (value > ioMax)
                ioMax = value;
        }
    }
}

}  // namespace

void CalcBezierBBox(double inX0, double inY0, double inX1, double inY1, double inX2, double inY2, double inX3,
                    double inY3, double& outMinX, double& outMinY, double& outMaxX, double& outMaxY)
{
    outMinX = our_fmin(inX0, inX3);
    outMinY = our_fmin(inY0, inY3);
    outMaxX = our_fmax(inX0, inX3);
    outMaxY = our_fmax(inY0, inY3);
    WidenByExtremes(inX0, inX1, inX2, inX3, outMinX, outMaxX);
    WidenByExtremes(inY0, inY1, inY2, inY3, outMinY, outMaxY);
}

void CalcBezierDeriv(double inT, double inX0, double inY0, double inX1, double inY1, double inX2, double inY2,
                     double inX3, double inY3, double& outDX, double& outDY)
{
    const double s = 1.0 - inT;
    const double w0 = -s * s;
    const double w1 = s * (1.0 - 3.0 * inT);
    const double w2 = 2.0 * inT - 3.0 * inT * inT;
    const double w3 = inT * inT;
    outDX = 3.0 * (w0 * inX0 + w1 * inX1 + w2 * inX2 + w3 * inX3);
    outDY = 3.0 * (w0 * inY0 + w1 * inY1 + w2 * inY2 + w3 * inY3);
}

double radians(double inDegrees)
{
    return inDegrees * 0.017453292519943295;
}

int32_t LoDWord(int64_t inValue)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(inValue)));
}

}  // namespace GMathLib
