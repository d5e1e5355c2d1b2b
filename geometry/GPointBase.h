// GPointBase<T>: a position in the plane, for T = int16_t, int32_t (the
// framework's short and long instances) and double. The double instance
// compares coordinates tolerantly under the current precision; the integer
// instances exactly, and their arithmetic wraps at 32 bits.
//
// Transform and TransformInfinitePoint are defined with GMatrixBase
// (include "geometry/GMatrixBase.h" to call them).
#pragma once

#include "core/GString.h"
#include "geometry/GCoordinate.h"
#include "geometry/GGeometryTextSupport.h"

template <class T>
class GMatrixBase;

template <class T>
class GPointBase {
public:
    GPointBase() : fX(0), fY(0) {}
    GPointBase(T inX, T inY) : fX(inX), fY(inY) {}
    // The text of two numbers ("%lf %lf"); an empty text or missing numbers
    // give 0.
    explicit GPointBase(const GString& inText) : fX(0), fY(0)
    {
        double values[2] = {0.0, 0.0};
        GGeometryTextSupport::ScanReals(inText, values, 2);
        fX = GCoordinate<T>::FromReal(values[0]);
        fY = GCoordinate<T>::FromReal(values[1]);
    }

    bool operator==(const GPointBase& inOther) const
    {
        return GCoordinate<T>::AreEqual(fX, inOther.fX) && GCoordinate<T>::AreEqual(fY, inOther.fY);
    }
    bool operator!=(const GPointBase& inOther) const { return !(*this == inOther); }

    void Clear() { fX = fY = 0; }
    T GetX() const { return fX; }
    T GetY() const { return fY; }
    void SetX(T inX) { fX = inX; }
    void SetY(T inY) { fY = inY; }
    void Set(T inX, T inY)
    {
        fX = inX;
        fY = inY;
    }
    // Both coordinates 0 (tolerantly for double).
    bool IsNull() const { return GCoordinate<T>::AreEqual(fX, 0) && GCoordinate<T>::AreEqual(fY, 0); }
    GPointBase& Translate(T inDX, T inDY)
    {
        fX = GCoordinate<T>::Add(fX, inDX);
        fY = GCoordinate<T>::Add(fY, inDY);
        return *this;
    }
    // The two coordinates in high precision, one blank between.
    void ToString(GString& outText) const { GGeometryTextSupport::FormatPair(fX, fY, outText); }

    // x' = a*x + c*y + tx, y' = b*x + d*y + ty.
    GPointBase& Transform(const GMatrixBase<T>& inMatrix);
    // The same, with infinite coordinates kept infinite: infinity times 0 is
    // 0, and a sum of opposite infinities leaves the coordinate unchanged.
    GPointBase& TransformInfinitePoint(const GMatrixBase<T>& inMatrix);

private:
    T fX;
    T fY;
};

