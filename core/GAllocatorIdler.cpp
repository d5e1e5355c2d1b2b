#include "core/GAllocatorIdler.h"

#include "core/GAllocator.h"
#include "core/GBasicSignals.h"

GAllocatorIdler* GAllocatorIdler::sIdler = nullptr;

GAllocatorIdler::GAllocatorIdler()
{
    Subscribe(GBasicSignals::cIdleTimeSignal);
}

// The receiver base leaves signal 100; it does so without making anything,
// so deleting the idler cannot fail.
GAllocatorIdler::~GAllocatorIdler() = default;

void GAllocatorIdler::SetInstance(GAllocatorIdler* inIdler)
{
    if (inIdler == sIdler)
        return;
    GAllocatorIdler* previous = sIdler;
    sIdler = inIdler;
    delete previous;
}

void GAllocatorIdler::Receive(int32_t inSignalID, const GEmptyMessage& inMessage)
{
    (void)inSignalID;
    (void)inMessage;
    GAllocator::GetInstance().DoIdleTime();
}
