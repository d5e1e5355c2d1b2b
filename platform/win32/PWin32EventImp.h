// An unnamed manual-reset event for waits across the threads of one process.
#pragma once

#include <windows.h>

#include "platform/win32/PWinHandle.h"

class PWin32EventImp {
public:
    // Creates the event, not signalled.
    PWin32EventImp();
    ~PWin32EventImp();

    // Not copied: a copy would share the handle and close it under the other.
    PWin32EventImp(const PWin32EventImp&) = delete;
    PWin32EventImp& operator=(const PWin32EventImp&) = delete;

    // Signals the event; it stays signalled, releasing every waiter, until Reset.
    void Set();
    void Reset();

    // Waits until the event is signalled or inSeconds have passed. False when
    // the time ran out, and also when the wait failed: only a signalled event
    // answers true.
    bool Wait(double inSeconds);

    // The wait's time limit in milliseconds: inSeconds * 1000 cut toward zero.
    // A negative product (-1 ms is how callers ask) means no limit (INFINITE);
    // a product past the largest finite limit is held at that limit; a value
    // that is not a number waits not at all.
    static DWORD ToMilliseconds(double inSeconds);

private:
    PWinHandle fEvent;
};
