// Comparator objects: a relational operator code applied to two values
// (GComparator<T>), the same with an absolute tolerance for doubles
// (GToleranceComparator), and tolerance comparators with one operand bound
// in advance (the closures). The rectangle tests take comparators to choose
// open, closed or margin tests.
#pragma once

#include <cstdint>

#include "geometry/GComparatorBase.h"

template <class T>
class GComparator : public GComparatorBase {
public:
    explicit GComparator(Operator inOperator) : fOperator(inOperator) {}
    GComparator(const GComparator&) = default;
    GComparator& operator=(const GComparator&) = default;
    ~GComparator() override = default;

    // Direct access to the stored operator code.
    operator int32_t&() { return fOperator; }
    operator const int32_t&() const { return fOperator; }
    void SetOperator(int32_t inOperator) { fOperator = inOperator; }
    Operator GetOperator() const { return static_cast<Operator>(fOperator); }

    // lhs <op> rhs with IEEE semantics (a NaN operand makes every code but
    // "not equal" false); an unknown code answers false.
    virtual bool Compare(T inLhs, T inRhs) const { return CompareValues(fOperator, inLhs, inRhs); }

protected:
    static bool CompareValues(int32_t inOperator, T inLhs, T inRhs)
    {
        switch (inOperator) {
        case cLess:
            return inLhs < inRhs;
        case cLessOrEqual:
            return inLhs <= inRhs;
        case cEqual:
            return inLhs == inRhs;
        case cNotEqual:
            return inLhs != inRhs;
        case cGreaterOrEqual:
            return inLhs >= inRhs;
        case cGreater:
            return inLhs > inRhs;
        default:
            return false;
        }
    }

private:
    int32_t fOperator;
};

// The comparison with an absolute tolerance t: "<" means less by more than
// t, "<=" admits values up to t above, "==" means within t, and so on.
class GToleranceComparator : public GComparator<double> {
public:
    GToleranceComparator(Operator inOperator, double inTolerance)
        : GComparator<double>(inOperator), fTolerance(inTolerance)
    {
    }
    GToleranceComparator(const GToleranceComparator&) = default;
    GToleranceComparator& operator=(const GToleranceComparator&) = default;
    ~GToleranceComparator() override = default;

    double GetTolerance() const { return fTolerance; }
    void SetTolerance(double inTolerance) { fTolerance = inTolerance; }

    // Codes 1 and 5 compare lhs with rhs - t, codes 2 and 6 with rhs + t;
    // 3 is |lhs - rhs| <= t and 4 |lhs - rhs| > t (both false for a NaN
    // difference); any other code is false.
    bool Compare(double inLhs, double inRhs) const override;

private:
    double fTolerance;
};

// x <op> bound, within the tolerance.
class GToleranceComparatorFirstClosure : public GComparatorBase {
public:
    GToleranceComparatorFirstClosure(Operator inOperator, double inBound, double inTolerance)
        : fComparator(inOperator, inTolerance), fBound(inBound)
    {
    }
    GToleranceComparatorFirstClosure(const GToleranceComparatorFirstClosure&) = default;
    GToleranceComparatorFirstClosure& operator=(const GToleranceComparatorFirstClosure&) = default;
    ~GToleranceComparatorFirstClosure() override = default;

    bool Compare(double inX) const { return static_cast<const GComparator<double>&>(fComparator).Compare(inX, fBound); }

private:
    GToleranceComparator fComparator;
    double fBound;
};

// bound <op> x, within the tolerance.
class GToleranceComparatorSecondClosure : public GComparatorBase {
public:
    GToleranceComparatorSecondClosure(Operator inOperator, double inBound, double inTolerance)
        : fComparator(inOperator, inTolerance), fBound(inBound)
    {
    }
    GToleranceComparatorSecondClosure(const GToleranceComparatorSecondClosure&) = default;
    GToleranceComparatorSecondClosure& operator=(const GToleranceComparatorSecondClosure&) = default;
    ~GToleranceComparatorSecondClosure() override = default;

    bool Compare(double inX) const { return static_cast<const GComparator<double>&>(fComparator).Compare(fBound, inX); }

private:
    GToleranceComparator fComparator;
    double fBound;
};
