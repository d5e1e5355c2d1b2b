#include "platform/win32/PWinProcessSnapshot.h"

#include <windows.h>
#include <tlhelp32.h>

#include "platform/win32/PWin32SystemException.h"

PWinProcessSnapshot::PWinProcessSnapshot() : fSnapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0))
{
    if (!fSnapshot.IsValid()) {
        const DWORD error = GetLastError();
        PWin32SystemException::ThrowIfOutOfMemory(error);
        throw PWin32SystemException(static_cast<int32_t>(error));
    }
}

PWinProcessSnapshot::~PWinProcessSnapshot() = default;

bool PWinProcessSnapshot::First(PROCESSENTRY32W& outEntry)
{
    outEntry = PROCESSENTRY32W();
    outEntry.dwSize = sizeof(outEntry);
    return Process32FirstW(fSnapshot.Get(), &outEntry) != FALSE;
}

bool PWinProcessSnapshot::Next(PROCESSENTRY32W& outEntry)
{
    outEntry.dwSize = sizeof(outEntry);
    return Process32NextW(fSnapshot.Get(), &outEntry) != FALSE;
}
