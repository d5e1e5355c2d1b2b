// GSizeBase<T>: an extent (width, height), for T = int16_t, int32_t and
// double, laid out like a point. GetX/SetX and GetY/SetY are second names of
// the width and height accessors.
//
// Transform is defined with GMatrixBase ("geometry/GMatrixBase.h").
#pragma once

#include <cmath>

#include "core/GString.h"
#include "geometry/GCoordinate.h"
#include "geometry/GGeometryTextSupport.h"

template <class T>
class GMatrixBase;

template <class T>
class GSizeBase {
public:
    GSizeBase() : fWidth(0), fHeight(0) {}
    GSizeBase(T inWidth, T inHeight) : fWidth(inWidth), fHeight(inHeight) {}
    // The text of two numbers, as for points.
    explicit GSizeBase(const GString& inText) : fWidth(0), fHeight(0)
    {
        double values[2] = {0.0, 0.0};
        GGeometryTextSupport::ScanReals(inText, values, 2);
        fWidth = GCoordinate<T>::FromReal(values[0]);
        fHeight = GCoordinate<T>::FromReal(values[1]);
    }

    bool operator==(const GSizeBase& inOther) const
    {
        return GCoordinate<T>::AreEqual(fWidth, inOther.fWidth) && GCoordinate<T>::AreEqual(fHeight, inOther.fHeight);
    }
    bool operator!=(const GSizeBase& inOther) const { return !(*this == inOther); }

    // Both fields by the scalar; integer division truncates toward zero and
    // the divisor must not be zero.
    GSizeBase& operator*=(T inFactor)
    {
        fWidth = GCoordinate<T>::Multiply(fWidth, inFactor);
        fHeight = GCoordinate<T>::Multiply(fHeight, inFactor);
        return *this;
    }
    GSizeBase& operator/=(T inDivisor)
    {
        fWidth = GCoordinate<T>::Divide(fWidth, inDivisor);
        fHeight = GCoordinate<T>::Divide(fHeight, inDivisor);
        return *this;
    }
    GSizeBase& operator+=(const GSizeBase& inOther) { return Enlarge(inOther.fWidth, inOther.fHeight); }

    void Clear() { fWidth = fHeight = 0; }
    T GetWidth() const { return fWidth; }
    T GetHeight() const { return fHeight; }
    T GetX() const { return fWidth; }
    T GetY() const { return fHeight; }
    void SetWidth(T inWidth) { fWidth = inWidth; }
    void SetHeight(T inHeight) { fHeight = inHeight; }
    void SetX(T inWidth) { fWidth = inWidth; }
    void SetY(T inHeight) { fHeight = inHeight; }
    void Set(T inWidth, T inHeight)
    {
        fWidth = inWidth;
        fHeight = inHeight;
    }
    bool IsNull() const { return GCoordinate<T>::AreEqual(fWidth, 0) && GCoordinate<T>::AreEqual(fHeight, 0); }
    GSizeBase& Enlarge(T inDWidth, T inDHeight)
    {
        fWidth = GCoordinate<T>::Add(fWidth, inDWidth);
        fHeight = GCoordinate<T>::Add(fHeight, inDHeight);
        return *this;
    }
    // The diagonal, sqrt(width^2 + height^2) (the integer instances form the
    // sum of squares in 32 bits).
    double GetHypoLength() const { return GetHypoLength(fWidth, fHeight); }
    static double GetHypoLength(T inWidth, T inHeight) { return std::sqrt(GCoordinate<T>::SumOfSquares(inWidth, inHeight)); }

    void ToString(GString& outText) const { GGeometryTextSupport::FormatPair(fWidth, fHeight, outText); }

    // width' = a*w + c*h, height' = b*w + d*h (no translation).
    GSizeBase& Transform(const GMatrixBase<T>& inMatrix);

private:
    T fWidth;
    T fHeight;
};

