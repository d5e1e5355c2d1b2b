// Small GFunction implementations for the tests: a function of one or more
// inputs computed by a callable, with a fixed domain and optional range.
#pragma once

#include <functional>
#include <vector>

#include "geometry/GFunction.h"

namespace GGeometryTest {

// Adapts a callable to the GFunction interface, so that a test can supply any computation with a
// chosen domain. Domain and range are flat lists of pairs, two numbers per input or output, from
// which the counts are derived. Evaluations and requests for an output count are recorded in
// public fields that a test can inspect afterwards.
class LambdaFunction : public GFunction {
public:
    typedef std::function<void(const GTable<double>&, GTable<double>&)> Body;

    LambdaFunction(const std::vector<double>& inDomain, const std::vector<double>& inRange, Body inBody,
                   bool inHasRange = true)
        : fBody(inBody), fHasRange(inHasRange), fOutputs(static_cast<int32_t>(inRange.size() / 2))
    {
        for (double v : inDomain)
            fDomain.Append(v);
        for (double v : inRange)
            fRange.Append(v);
    }

    void GetOutputValues(const GTable<double>& inInputs, GTable<double>& outOutputs) const override
    {
        // Counted inside a const method, hence the mutable field.
        ++fCalls;
        fBody(inInputs, outOutputs);
    }
    int32_t GetNumberOfInputValues() const override { return fDomain.GetCount() / 2; }
    int32_t GetNumberOfOutputValues() const override { return fOutputs; }
    int32_t GetNrDomainElements() const override { return fDomain.GetCount(); }
    // Must agree with GetRange: no range means a count of 0 here and a null pointer there.
    int32_t GetNrRangeElements() const override { return fHasRange ? fRange.GetCount() : 0; }
    const GTable<double>& GetDomain() const override { return fDomain; }
    const GTable<double>* GetRange() const override { return fHasRange ? &fRange : nullptr; }
    bool CanSetNumberOfOutputValues(int32_t inCount) override
    {
        // Only records the request; SetNumberOfOutputValues makes the change.
        fAskedOutputs = inCount;
        return inCount > 0;
    }
    bool SetNumberOfOutputValues(int32_t inCount) override
    {
        fOutputs = inCount;
        return true;
    }

    mutable int32_t fCalls = 0;
    // Stays -1 until CanSetNumberOfOutputValues is called.
    int32_t fAskedOutputs = -1;

private:
    GTable<double> fDomain;
    GTable<double> fRange;
    Body fBody;
    bool fHasRange;
    int32_t fOutputs;
};

// y = f(x) over [inMin, inMax] with the range [inLow, inHigh].
inline LambdaFunction MakeCurve(double inMin, double inMax, double inLow, double inHigh,
                                std::function<double(double)> inF)
{
    // inF is captured by copy because the function object outlives this call.
    return LambdaFunction({inMin, inMax}, {inLow, inHigh}, [inF](const GTable<double>& in, GTable<double>& out) {
        out.SetCount(1);
        out[0] = inF(in[0]);
    });
}

}  // namespace GGeometryTest
