// GMatrixBase<T>: a 2-D affine transformation in the PDF convention, six
// numbers a, b, c, d, tx, ty mapping (x, y) to (a*x + c*y + tx,
// b*x + d*y + ty). The double instance is the framework's matrix; the
// integer instances exist as the argument of the integer geometry's
// transformations, which compute in the instance's wrapping arithmetic.
//
// This header also defines the Transform members of GPointBase, GSizeBase
// and GRectBase.
#pragma once

#include <cmath>

#include "core/GString.h"
#include "geometry/GCoordinate.h"
#include "geometry/GGeometryTextSupport.h"
#include "geometry/GMathLib.h"
#include "geometry/GPointBase.h"
#include "geometry/GRectBase.h"
#include "geometry/GSizeBase.h"

template <class T>
class GMatrixBase {
public:
    typedef GCoordinate<T> Coordinate;

    // Kind codes of the kind constructors and Set overloads; any other kind
    // gives the identity.
    enum Kind : int {
        cTranslation = 1,
        cScaling = 2,
        cRotation = 3
    };

    // The identity.
    GMatrixBase() : fA(1), fB(0), fC(0), fD(1), fTX(0), fTY(0) {}
    GMatrixBase(T inA, T inB, T inC, T inD, T inTX, T inTY) : fA(inA), fB(inB), fC(inC), fD(inD), fTX(inTX), fTY(inTY) {}
    // The text of six numbers a b c d tx ty; the empty text, and numbers the
    // text does not supply, keep the identity's values.
    explicit GMatrixBase(const GString& inText) : GMatrixBase()
    {
        double values[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
        GGeometryTextSupport::ScanReals(inText, values, 6);
        Set(Coordinate::FromReal(values[0]), Coordinate::FromReal(values[1]), Coordinate::FromReal(values[2]),
            Coordinate::FromReal(values[3]), Coordinate::FromReal(values[4]), Coordinate::FromReal(values[5]));
    }
    // Kind 1: translation by the value on both axes; 2: uniform scaling;
    // 3: rotation by the value in degrees, with the quarter turns 0, +-90,
    // +-180, 270 and -270 exact (other angles through cos and sin, not
    // reduced).
    GMatrixBase(int inKind, double inValue) : GMatrixBase()
    {
        if (inKind == cRotation) {
            if (inValue == 0.0)
                return;
            if (inValue == 90.0 || inValue == -270.0) {
                Set(0, 1, -1, 0, 0, 0);
                return;
            }
            if (inValue == 180.0 || inValue == -180.0) {
                Set(-1, 0, 0, -1, 0, 0);
                return;
            }
            if (inValue == 270.0 || inValue == -90.0) {
                Set(0, -1, 1, 0, 0, 0);
                return;
            }
        }
        Set(inKind, inValue);
    }
    // Kind 1: translation (first, second); 2: scaling (first, second); any
    // other kind, rotation included: the identity.
    GMatrixBase(int inKind, double inFirst, double inSecond) : GMatrixBase() { Set(inKind, inFirst, inSecond); }

    void Set(const GMatrixBase& inOther) { *this = inOther; }
    void Set(T inA, T inB, T inC, T inD, T inTX, T inTY)
    {
        fA = inA;
        fB = inB;
        fC = inC;
        fD = inD;
        fTX = inTX;
        fTY = inTY;
    }
    // As the kind constructor, except that a rotation always goes through
    // cos and sin (90 degrees gives a = d = 6.1e-17, not 0).
    void Set(int inKind, double inValue)
    {
        *this = GMatrixBase();
        switch (inKind) {
        case cTranslation:
            fTX = fTY = Coordinate::FromReal(inValue);
            break;
        case cScaling:
            fA = fD = Coordinate::FromReal(inValue);
            break;
        case cRotation: {
            const double angle = GMathLib::radians(inValue);
            fA = fD = Coordinate::FromReal(std::cos(angle));
            fB = Coordinate::FromReal(std::sin(angle));
            fC = Coordinate::FromReal(-std::sin(angle));
            break;
        }
        default:
            break;
        }
    }
    void Set(int inKind, double inFirst, double inSecond)
    {
        *this = GMatrixBase();
        if (inKind == cTranslation) {
            fTX = Coordinate::FromReal(inFirst);
            fTY = Coordinate::FromReal(inSecond);
        } else if (inKind == cScaling) {
            fA = Coordinate::FromReal(inFirst);
            fD = Coordinate::FromReal(inSecond);
        }
    }

    T GetA() const { return fA; }
    T GetB() const { return fB; }
    T GetC() const { return fC; }
    T GetD() const { return fD; }
    T GetTX() const { return fTX; }
    T GetTY() const { return fTY; }
    void SetA(T inValue) { fA = inValue; }
    void SetB(T inValue) { fB = inValue; }
    void SetC(T inValue) { fC = inValue; }
    void SetD(T inValue) { fD = inValue; }
    void SetTX(T inValue) { fTX = inValue; }
    void SetTY(T inValue) { fTY = inValue; }

    // a, b, c, d, tx, ty in this order, each by the single-pair rule.
    bool operator==(const GMatrixBase& inOther) const
    {
        return Coordinate::AreEqual(fA, inOther.fA) && Coordinate::AreEqual(fB, inOther.fB)
               && Coordinate::AreEqual(fC, inOther.fC) && Coordinate::AreEqual(fD, inOther.fD)
               && Coordinate::AreEqual(fTX, inOther.fTX) && Coordinate::AreEqual(fTY, inOther.fTY);
    }
    bool operator!=(const GMatrixBase& inOther) const { return !(*this == inOther); }

    // |c*b - d*a| > 1e-30. Not quite Invert's test for matrices without
    // rotation or shear, which looks at a and d separately.
    bool CanInvert() const { return std::fabs(double(fC) * fB - double(fD) * fA) > cSingularity; }
    // The inverse; a singular matrix becomes the identity (nothing is
    // reported).
    void Invert()
    {
        if (fB != 0 || fC != 0) {
            const double det = double(fC) * fB - double(fA) * fD;  // the negated determinant
            if (std::fabs(det) < cSingularity) {
                *this = GMatrixBase();
                return;
            }
            const double a = fA, b = fB, c = fC, d = fD, tx = fTX, ty = fTY;
            fA = Coordinate::FromReal(-d / det);
            fB = Coordinate::FromReal(b / det);
            fC = Coordinate::FromReal(c / det);
            fD = Coordinate::FromReal(-a / det);
            fTX = Coordinate::FromReal((tx * d - c * ty) / det);
            fTY = Coordinate::FromReal((ty * a - b * tx) / det);
            return;
        }
        if (std::fabs(double(fA)) < cSingularity || std::fabs(double(fD)) < cSingularity) {
            *this = GMatrixBase();
            return;
        }
        const double a = fA, d = fD, tx = fTX, ty = fTY;
        fA = Coordinate::FromReal(1.0 / a);
        fD = Coordinate::FromReal(1.0 / d);
        fTX = Coordinate::FromReal(-tx / a);
        fTY = Coordinate::FromReal(-ty / d);
    }
    GMatrixBase GetInverse() const
    {
        GMatrixBase inverse(*this);
        inverse.Invert();
        return inverse;
    }

    // The receiver followed by m.
    void PostConcat(const GMatrixBase& inM)
    {
        typedef GCoordinate<T> C;
        const GMatrixBase old(*this);
        fA = C::Add(C::Multiply(old.fA, inM.fA), C::Multiply(old.fB, inM.fC));
        fB = C::Add(C::Multiply(old.fA, inM.fB), C::Multiply(old.fB, inM.fD));
        fC = C::Add(C::Multiply(old.fC, inM.fA), C::Multiply(old.fD, inM.fC));
        fD = C::Add(C::Multiply(old.fC, inM.fB), C::Multiply(old.fD, inM.fD));
        fTX = C::Add(C::Add(C::Multiply(old.fTX, inM.fA), C::Multiply(old.fTY, inM.fC)), inM.fTX);
        fTY = C::Add(C::Add(C::Multiply(old.fTX, inM.fB), C::Multiply(old.fTY, inM.fD)), inM.fTY);
    }
    // m followed by the receiver.
    void PreConcat(const GMatrixBase& inM)
    {
        GMatrixBase result(inM);
        result.PostConcat(*this);
        *this = result;
    }

    // The six numbers with "%.15g", single blanks between.
    void ToString(GString& outText) const
    {
        const double values[6] = {double(fA), double(fB), double(fC), double(fD), double(fTX), double(fTY)};
        GGeometryTextSupport::FormatReals(values, 6, outText);
    }

private:
    static constexpr double cSingularity = 1e-30;

    T fA;
    T fB;
    T fC;
    T fD;
    T fTX;
    T fTY;
};

// ---- Transformation of the geometry values ----------------------------------

template <class T>
GPointBase<T>& GPointBase<T>::Transform(const GMatrixBase<T>& inMatrix)
{
    typedef GCoordinate<T> C;
    const T x = fX;
    const T y = fY;
    fX = C::Add(C::Add(C::Multiply(inMatrix.GetA(), x), C::Multiply(inMatrix.GetC(), y)), inMatrix.GetTX());
    fY = C::Add(C::Add(C::Multiply(inMatrix.GetB(), x), C::Multiply(inMatrix.GetD(), y)), inMatrix.GetTY());
    return *this;
}

namespace GInfiniteArithmetic {

// u * v where an infinite operand gives the infinite value with the product
// of the signs, or 0 when the other operand is 0.
template <class T>
T Multiply(T inU, T inV)
{
    typedef GCoordinate<T> C;
    if (C::IsInfinite(inU) || C::IsInfinite(inV)) {
        const T infinite = C::IsInfinite(inU) ? inU : inV;
        const T other = C::IsInfinite(inU) ? inV : inU;
        if (other == 0)
            return 0;
        const bool positive = (infinite > 0) == (other > 0);
        return positive ? C::PositiveInfinite() : C::NegativeInfinite();
    }
    return C::Multiply(inU, inV);
}

// u + v where an infinite operand wins; false for opposite infinities.
template <class T>
bool Add(T inU, T inV, T& outSum)
{
    typedef GCoordinate<T> C;
    if (inU == C::PositiveInfinite()) {
        outSum = inU;
        return inV != C::NegativeInfinite();
    }
    if (inU == C::NegativeInfinite()) {
        outSum = inU;
        return inV != C::PositiveInfinite();
    }
    if (C::IsInfinite(inV)) {
        outSum = inV;
        return true;
    }
    outSum = C::Add(inU, inV);
    return true;
}

// One coordinate: u*m1 + v*m2 + t, or false when an addition fails.
template <class T>
bool Combine(T inU, T inM1, T inV, T inM2, T inT, T& outValue)
{
    T sum;
    if (!Add(Multiply(inU, inM1), Multiply(inV, inM2), sum))
        return false;
    return Add(sum, inT, outValue);
}

}  // namespace GInfiniteArithmetic

template <class T>
GPointBase<T>& GPointBase<T>::TransformInfinitePoint(const GMatrixBase<T>& inMatrix)
{
    const T x = fX;
    const T y = fY;
    T value;
    if (GInfiniteArithmetic::Combine(x, inMatrix.GetA(), y, inMatrix.GetC(), inMatrix.GetTX(), value))
        fX = value;
    if (GInfiniteArithmetic::Combine(x, inMatrix.GetB(), y, inMatrix.GetD(), inMatrix.GetTY(), value))
        fY = value;
    return *this;
}

template <class T>
GSizeBase<T>& GSizeBase<T>::Transform(const GMatrixBase<T>& inMatrix)
{
    typedef GCoordinate<T> C;
    const T w = fWidth;
    const T h = fHeight;
    fWidth = C::Add(C::Multiply(inMatrix.GetA(), w), C::Multiply(inMatrix.GetC(), h));
    fHeight = C::Add(C::Multiply(inMatrix.GetB(), w), C::Multiply(inMatrix.GetD(), h));
    return *this;
}

template <class T>
GRectBase<T>& GRectBase<T>::Transform(const GMatrixBase<T>& inMatrix)
{
    GPointBase<T> corners[4] = {GPointBase<T>(fMinX, fMinY), GPointBase<T>(fMaxX, fMaxY),
                                GPointBase<T>(fMaxX, fMinY), GPointBase<T>(fMinX, fMaxY)};
    const bool infinite = IsInfinite();
    for (GPointBase<T>& corner : corners) {
        if (infinite)
            corner.TransformInfinitePoint(inMatrix);
        else
            corner.Transform(inMatrix);
    }
    // A rectangle with its minimum corner at the origin starts from the
    // image of its maximum corner, so a linear map does not seed a null box.
    const bool originSeed = fMinX == 0 && fMinY == 0;
    const GPointBase<T>& first = originSeed ? corners[1] : corners[0];
    const GPointBase<T>& second = originSeed ? corners[0] : corners[1];
    Set(first);
    Add(second);
    Add(corners[2]);
    Add(corners[3]);
    return *this;
}
