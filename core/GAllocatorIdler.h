// GAllocatorIdler: gives the allocator's free blocks back to the heap in idle
// time. It receives the idle signal 100 and runs GAllocator::DoIdleTime, which
// releases at most 1000 medium blocks per tick, the largest first. The
// framework start-up installs one; its shut-down installs none.
#pragma once

#include <cstdint>

#include "core/GEmptyMessage.h"
#include "core/GReceiver.h"

class GAllocatorIdler : public GReceiver<GEmptyMessage> {
public:
    // Subscribes to the idle signal 100.
    GAllocatorIdler();
    ~GAllocatorIdler() override;

    // Deletes the installed idler (which leaves signal 100) and installs the
    // given one, which may be null. Installing the installed idler again
    // changes nothing.
    static void SetInstance(GAllocatorIdler* inIdler);

    static GAllocatorIdler* sIdler;  // the installed idler, owned

private:
    void Receive(int32_t inSignalID, const GEmptyMessage& inMessage) override;
};
