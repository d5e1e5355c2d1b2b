// GFunction: a mapping of n input values to m output values with a domain (a
// minimum and a maximum per input) and an optional range (the same per
// output), after the function objects of PDF. Tables of bounds hold the pairs
// one after another: minimum and maximum of input 0, then of input 1, ...
//
// GFunctionPair applies one function after another; GDomainStepper walks an
// evenly spaced grid over a domain; GFunctionComposer evaluates two functions
// one after the other over such a grid. Functions that combine others borrow
// them: the caller keeps them alive.
#pragma once

#include <cstdint>

#include "core/GTable.h"

class GFunction {
public:
    GFunction() = default;
    GFunction(const GFunction&) = default;
    GFunction& operator=(const GFunction&) = default;
    virtual ~GFunction() = default;

    // The output values for the input values.
    virtual void GetOutputValues(const GTable<double>& inInputs, GTable<double>& outOutputs) const = 0;
    virtual int32_t GetNumberOfInputValues() const = 0;
    virtual int32_t GetNumberOfOutputValues() const = 0;
    // The lengths of the domain and range tables (two per input or output).
    virtual int32_t GetNrDomainElements() const = 0;
    virtual int32_t GetNrRangeElements() const = 0;
    virtual const GTable<double>& GetDomain() const = 0;
    // Null when the function has no range.
    virtual const GTable<double>* GetRange() const = 0;
    // Functions that can change their number of outputs say so; the base
    // cannot.
    virtual bool CanSetNumberOfOutputValues(int32_t inCount);
    virtual bool SetNumberOfOutputValues(int32_t inCount);
};

// The first function, then the second on its outputs. Domain and inputs come
// from the first, range and outputs from the second; the output count of the
// first is not checked against the input count of the second.
class GFunctionPair : public GFunction {
public:
    GFunctionPair(const GFunction* inFirst, const GFunction* inSecond) : fFirst(inFirst), fSecond(inSecond) {}
    GFunctionPair(const GFunctionPair&) = default;
    GFunctionPair& operator=(const GFunctionPair&) = default;

    const GFunction* GetFunction1() const { return fFirst; }
    const GFunction* GetFunction2() const { return fSecond; }

    void GetOutputValues(const GTable<double>& inInputs, GTable<double>& outOutputs) const override;
    int32_t GetNumberOfInputValues() const override { return fFirst->GetNumberOfInputValues(); }
    int32_t GetNumberOfOutputValues() const override { return fSecond->GetNumberOfOutputValues(); }
    int32_t GetNrDomainElements() const override { return fFirst->GetNrDomainElements(); }
    int32_t GetNrRangeElements() const override { return fSecond->GetNrRangeElements(); }
    const GTable<double>& GetDomain() const override { return fFirst->GetDomain(); }
    const GTable<double>* GetRange() const override { return fSecond->GetRange(); }

private:
    const GFunction* fFirst;
    const GFunction* fSecond;
};

// One pass over the points of an evenly spaced grid, the first dimension
// varying fastest. The last value of each dimension is exactly its maximum;
// a dimension of one point yields only its maximum. A domain without
// dimensions yields one empty point.
class GDomainStepper {
public:
    // Every dimension gets inCount points.
    GDomainStepper(const GTable<double>& inDomain, uint32_t inCount);
    // One count per dimension.
    GDomainStepper(const GTable<double>& inDomain, const GTable<uint32_t>& inCounts);

    // The next grid point into outPoint; false (the point untouched) when the
    // pass is over.
    bool GetNextValue(GTable<double>& outPoint);

private:
    void CommonConstructor(const GTable<double>& inDomain, const GTable<uint32_t>& inCounts);

    int32_t fDimensions;
    GTable<uint32_t> fCounts;
    GTable<double> fMinima;
    GTable<double> fMaxima;
    GTable<double> fSteps;
    GTable<int32_t> fCounters;  // empty until the first point
    bool fStarted = false;      // the first point was given
};

// The second function applied to the first's outputs at every point of a
// grid over the first's domain.
class GFunctionComposer {
public:
    // Unused by the composer itself; part of its interface.
    static const uint32_t cPrecision = 15;

    GFunctionComposer(const GFunction* inFirst, const GFunction* inSecond, uint32_t inCount)
        : fFirst(inFirst), fSecond(inSecond), fCount(inCount)
    {
    }

    // One table of output values per grid point, in grid order.
    void GetInterpollatedValues(GTable<GTable<double>>& outValues) const;

private:
    const GFunction* fFirst;
    const GFunction* fSecond;
    uint32_t fCount;
};
