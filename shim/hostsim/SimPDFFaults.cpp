/*
 * Carries a requested allocation failure from SimFailNextPDFAllocation into the next scope, which
 * counts the beginnings of the chosen step and arms the runtime at the requested one.
 */
#include "shim/hostsim/SimPDFFaults.h"

#include "shim/host/HostRuntime.h"

namespace {

// The failure set for the next export command.
struct NextFailure {
    bool Set = false;
    SimPDFStep Step = SimPDFStep::Command;
    int Occurrence = 0;
    bool MemoryGone = false;
};

NextFailure sNext;
SimPDFFaultScope* sCurrent = nullptr;

}  // namespace

void SimFailNextPDFAllocation(SimPDFStep inStep, int inOccurrence, bool inMemoryGone)
{
    sNext.Set = true;
    sNext.Step = inStep;
    sNext.Occurrence = inOccurrence;
    sNext.MemoryGone = inMemoryGone;
}

SimPDFFaultScope::SimPDFFaultScope()
    : fSet(sNext.Set), fStep(sNext.Step), fOccurrence(sNext.Occurrence), fMemoryGone(sNext.MemoryGone),
      fOuter(sCurrent)
{
    // The request is taken once: a nested or later scope finds nothing set.
    sNext = NextFailure();
    sCurrent = this;
    Begin(SimPDFStep::Command);
}

SimPDFFaultScope::~SimPDFFaultScope()
{
    if (fArmed)
        HostRuntime::FailAllocationAt(0);
    sCurrent = fOuter;
}

void SimPDFFaultScope::Step(SimPDFStep inStep)
{
    if (sCurrent)
        sCurrent->Begin(inStep);
}

void SimPDFFaultScope::Begin(SimPDFStep inStep)
{
    // The order of the tests matters: fSeen grows only for the chosen step. With fOccurrence 2 the
    // first Sheet gives 1 and returns, the second arms.
    if (!fSet || inStep != fStep || ++fSeen != fOccurrence)
        return;
    fArmed = true;
    if (fMemoryGone)
        HostRuntime::FailAllocationsFrom(1, HostRuntime::Attempts::All);
    else
        HostRuntime::FailAllocationAt(1, HostRuntime::Attempts::All);
}
