// GShadingFunctionAdapter: a list of functions presented as one GFunction
// whose outputs are the outputs of all listed functions one after another
// (as a PDF shading takes one function per colour component). The functions
// are borrowed; the domain is copied from the first at construction, and the
// range is the first function's only when the list holds exactly one.
// An adapter of an empty list has an empty domain and no inputs or outputs.
#pragma once

#include "geometry/GFunction.h"

class GShadingFunctionAdapter : public GFunction {
public:
    explicit GShadingFunctionAdapter(GTable<GFunction*>& inFunctions);
    GShadingFunctionAdapter(const GShadingFunctionAdapter&) = default;
    GShadingFunctionAdapter& operator=(const GShadingFunctionAdapter&) = default;

    // Open to changes; the copied domain and the range pointer do not follow
    // them.
    GTable<GFunction*>& GetFunctions() { return fFunctions; }

    void GetOutputValues(const GTable<double>& inInputs, GTable<double>& outOutputs) const override;
    int32_t GetNumberOfInputValues() const override;
    // With one function its output count; otherwise one output per function.
    int32_t GetNumberOfOutputValues() const override;
    int32_t GetNrDomainElements() const override { return 2 * GetNumberOfInputValues(); }
    int32_t GetNrRangeElements() const override { return 2 * GetNumberOfOutputValues(); }
    const GTable<double>& GetDomain() const override { return fDomain; }
    const GTable<double>* GetRange() const override { return fRange; }
    // The last function takes every output beyond one per other function: it
    // is asked for n - count + 1.
    bool CanSetNumberOfOutputValues(int32_t inCount) override;
    bool SetNumberOfOutputValues(int32_t inCount) override;

private:
    GTable<GFunction*> fFunctions;
    GTable<double> fDomain;
    const GTable<double>* fRange;
};
