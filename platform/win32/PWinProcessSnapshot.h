// A system snapshot of the running processes (tool-help functions) walked
// entry by entry, closed when the object goes.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include "platform/win32/PWinHandle.h"

class PWinProcessSnapshot {
public:
    // Takes the snapshot; raises the system error (PWin32SystemException,
    // 40073) with the system's code when it cannot be taken, GMemoryException
    // when no memory was left for it.
    PWinProcessSnapshot();
    ~PWinProcessSnapshot();

    PWinProcessSnapshot(const PWinProcessSnapshot&) = delete;
    PWinProcessSnapshot& operator=(const PWinProcessSnapshot&) = delete;

    // The first and the next process; false at the end of the list.
    bool First(PROCESSENTRY32W& outEntry);
    bool Next(PROCESSENTRY32W& outEntry);

private:
    PWinHandle fSnapshot;
};
