#include "geometry/GShadingFunctionAdapter.h"

GShadingFunctionAdapter::GShadingFunctionAdapter(GTable<GFunction*>& inFunctions)
    : fFunctions(inFunctions), fRange(nullptr)
{
    if (!fFunctions.IsEmpty())
        fDomain = fFunctions[0]->GetDomain();
    if (fFunctions.GetCount() == 1)
        fRange = fFunctions[0]->GetRange();
}

void GShadingFunctionAdapter::GetOutputValues(const GTable<double>& inInputs, GTable<double>& outOutputs) const
{
    outOutputs.RemoveAll();
    GTable<double> values;
    for (int32_t i = 0; i < fFunctions.GetCount(); ++i) {
        fFunctions[i]->GetOutputValues(inInputs, values);
        outOutputs.Append(values);
    }
}

int32_t GShadingFunctionAdapter::GetNumberOfInputValues() const
{
    return fFunctions.IsEmpty() ? 0 : fFunctions[0]->GetNumberOfInputValues();
}

int32_t GShadingFunctionAdapter::GetNumberOfOutputValues() const
{
    return fFunctions.GetCount() == 1 ? fFunctions[0]->GetNumberOfOutputValues() : fFunctions.GetCount();
}

bool GShadingFunctionAdapter::CanSetNumberOfOutputValues(int32_t inCount)
{
    if (fFunctions.IsEmpty())
        return false;
    return fFunctions[fFunctions.GetCount() - 1]->CanSetNumberOfOutputValues(inCount - fFunctions.GetCount() + 1);
}

bool GShadingFunctionAdapter::SetNumberOfOutputValues(int32_t inCount)
{
    if (!CanSetNumberOfOutputValues(inCount))
        return false;
    return fFunctions[fFunctions.GetCount() - 1]->SetNumberOfOutputValues(inCount - fFunctions.GetCount() + 1);
}
