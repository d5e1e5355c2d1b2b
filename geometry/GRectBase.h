// GRectBase<T>: an axis-aligned rectangle by its minimum and maximum corners,
// for T = int16_t, int32_t and double. The corners are kept as given (only
// the constructor from two points sorts them).
//
// A null rectangle has all four coordinates exactly zero: it stands for no
// area yet, so adding a point or rectangle to it replaces it, and adding it
// to another changes nothing. A bound holding the instance's infinite value
// (GCoordinate<T>) stands for an unbounded side.
//
// Transform is defined with GMatrixBase ("geometry/GMatrixBase.h").
#pragma once

#include "core/GString.h"
#include "geometry/GComparator.h"
#include "geometry/GCoordinate.h"
#include "geometry/GGeometryTextSupport.h"
#include "geometry/GPointBase.h"
#include "geometry/GSizeBase.h"

template <class T>
class GRectBase {
public:
    typedef GCoordinate<T> Coordinate;

    GRectBase() : fMinX(0), fMinY(0), fMaxX(0), fMaxY(0) {}
    GRectBase(T inMinX, T inMinY, T inMaxX, T inMaxY) : fMinX(inMinX), fMinY(inMinY), fMaxX(inMaxX), fMaxY(inMaxY) {}
    // Sorted per axis so that min <= max.
    GRectBase(const GPointBase<T>& inFirst, const GPointBase<T>& inSecond)
        : fMinX(inFirst.GetX() < inSecond.GetX() ? inFirst.GetX() : inSecond.GetX()),
          fMinY(inFirst.GetY() < inSecond.GetY() ? inFirst.GetY() : inSecond.GetY()),
          fMaxX(inFirst.GetX() < inSecond.GetX() ? inSecond.GetX() : inFirst.GetX()),
          fMaxY(inFirst.GetY() < inSecond.GetY() ? inSecond.GetY() : inFirst.GetY())
    {
    }
    // min = origin, max = origin + size, not sorted.
    GRectBase(const GPointBase<T>& inOrigin, const GSizeBase<T>& inSize) { Set(inOrigin, inSize); }
    // The text of four numbers or the words "NegInf" (first two) and "PosInf"
    // (last two); any other number of blank-separated pieces gives all zero.
    explicit GRectBase(const GString& inText) : fMinX(0), fMinY(0), fMaxX(0), fMaxY(0)
    {
        double values[4];
        bool infinite[4];
        if (!GGeometryTextSupport::ScanRect(inText, values, infinite))
            return;
        T* const bounds[4] = {&fMinX, &fMinY, &fMaxX, &fMaxY};
        for (int i = 0; i < 4; ++i) {
            if (infinite[i])
                *bounds[i] = i < 2 ? Coordinate::NegativeInfinite() : Coordinate::PositiveInfinite();
            else
                *bounds[i] = Coordinate::FromReal(values[i]);
        }
    }

    void Set(T inMinX, T inMinY, T inMaxX, T inMaxY)
    {
        fMinX = inMinX;
        fMinY = inMinY;
        fMaxX = inMaxX;
        fMaxY = inMaxY;
    }
    void Set(const GPointBase<T>& inOrigin, const GSizeBase<T>& inSize)
    {
        fMinX = inOrigin.GetX();
        fMinY = inOrigin.GetY();
        fMaxX = Coordinate::Add(inOrigin.GetX(), inSize.GetWidth());
        fMaxY = Coordinate::Add(inOrigin.GetY(), inSize.GetHeight());
    }
    // The degenerate rectangle min = max = the point.
    void Set(const GPointBase<T>& inPoint) { Set(inPoint.GetX(), inPoint.GetY()); }
    void Set(T inX, T inY) { Set(inX, inY, inX, inY); }
    void SetMinX(T inValue) { fMinX = inValue; }
    void SetMinY(T inValue) { fMinY = inValue; }
    void SetMaxX(T inValue) { fMaxX = inValue; }
    void SetMaxY(T inValue) { fMaxY = inValue; }
    void SetInfinite()
    {
        fMinX = fMinY = Coordinate::NegativeInfinite();
        fMaxX = fMaxY = Coordinate::PositiveInfinite();
    }
    void Clear() { fMinX = fMinY = fMaxX = fMaxY = 0; }

    T GetMinX() const { return fMinX; }
    T GetMinY() const { return fMinY; }
    T GetMaxX() const { return fMaxX; }
    T GetMaxY() const { return fMaxY; }
    // (min + max) * 0.5; for the integers the 32-bit sum halved toward zero.
    T GetMidX() const { return Coordinate::Middle(fMinX, fMaxX); }
    T GetMidY() const { return Coordinate::Middle(fMinY, fMaxY); }
    // max - min; the positive infinite value when any bound is infinite.
    T GetWidth() const { return IsInfinite() ? Coordinate::PositiveInfinite() : Coordinate::Subtract(fMaxX, fMinX); }
    T GetHeight() const { return IsInfinite() ? Coordinate::PositiveInfinite() : Coordinate::Subtract(fMaxY, fMinY); }

    // Each bound equal by the single-pair rule (tolerant for double).
    bool operator==(const GRectBase& inOther) const
    {
        return Coordinate::AreEqual(fMinX, inOther.fMinX) && Coordinate::AreEqual(fMaxX, inOther.fMaxX)
               && Coordinate::AreEqual(fMinY, inOther.fMinY) && Coordinate::AreEqual(fMaxY, inOther.fMaxY);
    }
    bool operator!=(const GRectBase& inOther) const { return !(*this == inOther); }
    // All four exactly zero (a NaN is not zero).
    bool IsNull() const { return fMinX == 0 && fMinY == 0 && fMaxX == 0 && fMaxY == 0; }
    // Equal to the all-zero rectangle (tolerant for double): not a test of
    // zero area.
    bool IsEmpty() const { return *this == GRectBase(); }
    bool IsInfinite() const
    {
        return fMinX == Coordinate::NegativeInfinite() || fMaxX == Coordinate::PositiveInfinite()
               || fMinY == Coordinate::NegativeInfinite() || fMaxY == Coordinate::PositiveInfinite();
    }

    // The union; a null rectangle on either side does not count.
    void Add(const GRectBase& inOther)
    {
        if (inOther.IsNull())
            return;
        if (IsNull()) {
            *this = inOther;
            return;
        }
        if (inOther.fMinX < fMinX)
            fMinX = inOther.fMinX;
        if (inOther.fMinY < fMinY)
            fMinY = inOther.fMinY;
        if (inOther.fMaxX > fMaxX)
            fMaxX = inOther.fMaxX;
        if (inOther.fMaxY > fMaxY)
            fMaxY = inOther.fMaxY;
    }
    // Widens the rectangle to hold the point. A null rectangle becomes the
    // point; the point (0, 0) makes a null double rectangle the tiny box
    // +-1.6e-8 around the origin (so it is no longer null), and leaves a null
    // integer rectangle null (a later point replaces it).
    void Add(T inX, T inY)
    {
        if (!IsNull()) {
            if (inX < fMinX)
                fMinX = inX;
            if (inX > fMaxX)
                fMaxX = inX;
            if (inY < fMinY)
                fMinY = inY;
            if (inY > fMaxY)
                fMaxY = inY;
        } else if (inX != 0 || inY != 0) {
            Set(inX, inY);
        } else if constexpr (Coordinate::cIsReal) {
            const double margin = 1.6e-05 / 1000.0;
            Set(-margin, -margin, margin, margin);
        }
    }
    void Add(const GPointBase<T>& inPoint) { Add(inPoint.GetX(), inPoint.GetY()); }

    // The common part; rectangles that do not meet give the null rectangle,
    // ones that only touch a degenerate one.
    void Intersect(const GRectBase& inOther)
    {
        if (inOther.fMinX > fMinX)
            fMinX = inOther.fMinX;
        if (inOther.fMinY > fMinY)
            fMinY = inOther.fMinY;
        if (inOther.fMaxX < fMaxX)
            fMaxX = inOther.fMaxX;
        if (inOther.fMaxY < fMaxY)
            fMaxY = inOther.fMaxY;
        if (fMinX > fMaxX || fMinY > fMaxY)
            Clear();
    }
    GRectBase& Enlarge(T inDX, T inDY)
    {
        fMinX = Coordinate::Subtract(fMinX, inDX);
        fMinY = Coordinate::Subtract(fMinY, inDY);
        fMaxX = Coordinate::Add(fMaxX, inDX);
        fMaxY = Coordinate::Add(fMaxY, inDY);
        return *this;
    }
    GRectBase& Enlarge(T inDelta) { return Enlarge(inDelta, inDelta); }
    GRectBase& Enlarge(const GSizeBase<T>& inSize) { return Enlarge(inSize.GetWidth(), inSize.GetHeight()); }
    GRectBase& Translate(T inDX, T inDY)
    {
        fMinX = Coordinate::Add(fMinX, inDX);
        fMaxX = Coordinate::Add(fMaxX, inDX);
        fMinY = Coordinate::Add(fMinY, inDY);
        fMaxY = Coordinate::Add(fMaxY, inDY);
        return *this;
    }

    // Closed-interval tests (touching counts).
    bool Intersects(const GRectBase& inOther) const
    {
        return fMaxX >= inOther.fMinX && inOther.fMaxX >= fMinX && fMaxY >= inOther.fMinY && inOther.fMaxY >= fMinY;
    }
    bool Contains(const GRectBase& inOther) const
    {
        return inOther.fMinX >= fMinX && inOther.fMaxX <= fMaxX && inOther.fMinY >= fMinY && inOther.fMaxY <= fMaxY;
    }
    bool Contains(T inX, T inY) const { return fMinX <= inX && inX <= fMaxX && fMinY <= inY && inY <= fMaxY; }
    bool Contains(const GPointBase<T>& inPoint) const { return Contains(inPoint.GetX(), inPoint.GetY()); }
    bool Intersects(T inX, T inY) const { return Contains(inX, inY); }
    bool Intersects(const GPointBase<T>& inPoint) const { return Contains(inPoint); }

    // The same tests with the caller's relations: inMax is applied against
    // the maximum sides and inMin against the minimum sides, the tested value
    // always on the left, in this order and stopping at the first false.
    bool Contains(const GRectBase& inOther, const GComparator<T>& inMax, const GComparator<T>& inMin) const
    {
        return inMin.Compare(inOther.fMinX, fMinX) && inMax.Compare(inOther.fMaxX, fMaxX)
               && inMin.Compare(inOther.fMinY, fMinY) && inMax.Compare(inOther.fMaxY, fMaxY);
    }
    bool Intersects(const GRectBase& inOther, const GComparator<T>& inMax, const GComparator<T>& inMin) const
    {
        return inMax.Compare(inOther.fMinX, fMaxX) && inMin.Compare(inOther.fMaxX, fMinX)
               && inMax.Compare(inOther.fMinY, fMaxY) && inMin.Compare(inOther.fMaxY, fMinY);
    }
    bool Contains(T inX, T inY, const GComparator<T>& inMax, const GComparator<T>& inMin) const
    {
        return inMin.Compare(inX, fMinX) && inMax.Compare(inX, fMaxX) && inMin.Compare(inY, fMinY)
               && inMax.Compare(inY, fMaxY);
    }
    bool Contains(const GPointBase<T>& inPoint, const GComparator<T>& inMax, const GComparator<T>& inMin) const
    {
        return Contains(inPoint.GetX(), inPoint.GetY(), inMax, inMin);
    }
    bool Intersects(T inX, T inY, const GComparator<T>& inMax, const GComparator<T>& inMin) const
    {
        return Contains(inX, inY, inMax, inMin);
    }

    // The four bounds with single blanks; infinite bounds as "NegInf" and
    // "PosInf", the others with "%.15g".
    void ToString(GString& outText) const
    {
        const double values[4] = {static_cast<double>(fMinX), static_cast<double>(fMinY), static_cast<double>(fMaxX),
                                  static_cast<double>(fMaxY)};
        const bool infinite[4] = {fMinX == Coordinate::NegativeInfinite(), fMinY == Coordinate::NegativeInfinite(),
                                  fMaxX == Coordinate::PositiveInfinite(), fMaxY == Coordinate::PositiveInfinite()};
        GGeometryTextSupport::FormatRect(values, infinite, outText);
    }

    // The bounding box of the four transformed corners.
    GRectBase& Transform(const GMatrixBase<T>& inMatrix);

private:
    T fMinX;
    T fMinY;
    T fMaxX;
    T fMaxY;
};
