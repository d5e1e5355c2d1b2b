// GDefaultProgressCenter: per-thread stacks of sub-ranges and the abort request.
#include "core/GProgressCenter.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/GException.h"
#include "core/GProgressor.h"

namespace GProgressDefaultCenterLocal {

// The progressor value for a total progress and a maximum, truncated towards
// zero; false when there is none to show (a total that is not a number).
// Weights above 1 can carry the value beyond 32 bits: it stops at the limit.
bool GetProgressorValue(double inTotal, int32_t inMaximum, int32_t& outValue)
{
    const double value = std::trunc(inTotal * inMaximum);
    if (std::isnan(value))
        return false;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        outValue = std::numeric_limits<int32_t>::max();
    else if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        outValue = std::numeric_limits<int32_t>::min();
    else
        outValue = static_cast<int32_t>(value);
    return true;
}

}  // namespace GProgressDefaultCenterLocal

GDefaultProgressCenter::GDefaultProgressCenter() : fAbortRequested(false) {}

GDefaultProgressCenter::~GDefaultProgressCenter() = default;

void GDefaultProgressCenter::Start(double inWeight)
{
    ThrowIfAborted();
    fStacks.GetTable().Append(StackEntry{inWeight, 0.0});
}

void GDefaultProgressCenter::Stop()
{
    if (fStacks.GetCount() == 0)
        return;
    UpdateStackOnStop();
    GProgressor* progressor = GetCurrentProgressor();
    if (progressor == nullptr)
        return;
    int32_t value = 0;
    if (GProgressDefaultCenterLocal::GetProgressorValue(GetTotalProgress(), progressor->GetMaximum(), value))
        progressor->SetValue(value);
}

void GDefaultProgressCenter::Reset()
{
    GProgressCenter::Reset();
}

void GDefaultProgressCenter::ThrowIfAborted()
{
    // One request makes one exception, even when several threads ask at once.
    if (fAbortRequested.exchange(false))
        throw GAbortException();
}

double GDefaultProgressCenter::GetTotalProgress()
{
    const GTable<StackEntry>* stack = fStacks.FindTable();
    if (stack == nullptr || stack->IsEmpty())
        return 1.0;
    double total = 0.0;
    for (int32_t i = stack->GetCount() - 1; i >= 0; --i)
        total = ((*stack)[i].fDone + total) * (*stack)[i].fWeight;
    return total;
}

void GDefaultProgressCenter::RequestAbort()
{
    fAbortRequested.store(true);
}

bool GDefaultProgressCenter::IsAbortRequested() const
{
    return fAbortRequested.load();
}

int32_t GDefaultProgressCenter::GetStackDepth() const
{
    return fStacks.GetCount();
}

void GDefaultProgressCenter::UpdateStackOnStop()
{
    GTable<StackEntry>* stack = fStacks.FindTable();
    if (stack == nullptr || stack->IsEmpty())
        return;
    const int32_t count = stack->GetCount();
    const double weight = (*stack)[count - 1].fWeight;
    stack->RemoveAt(count - 1);
    if (count == 1) {
        fStacks.Release();
        return;
    }
    StackEntry& top = (*stack)[count - 2];
    top.fDone += weight;
    if (top.fDone > 1.0)
        top.fDone = 1.0;
}
