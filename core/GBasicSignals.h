// The framework's well-known signals. Each function sends one GEmptyMessage on
// the GSignal<GEmptyMessage> of its id.
#pragma once

#include <cstdint>

class GBasicSignals {
public:
    enum : int32_t {
        cIdleTimeSignal = 100,            // idle time, from the idle pump
        cRepeaterSignal = 101,            // repeater ticks, from the repeater pump
        cLowMemorySignal = 102,           // sent by the allocator when the heap is exhausted
        cPreferencesChangedSignal = 105,  // the default unit (or another preference) changed
    };

    static void DevoteTimeToIdlers();      // 100
    static void DevoteTimeToRepeaters();   // 101
    static void SendPreferencesChanged();  // 105
};
