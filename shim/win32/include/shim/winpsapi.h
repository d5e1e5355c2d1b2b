// Process status functions of our Windows API subset (<psapi.h>).
#pragma once

#include "shim/wintypes.h"
#include "shim/winproc.h"

// psapi: the executable's full Windows path for a null module (other modules
// of another process cannot be named: ERROR_INVALID_HANDLE). Needs
// PROCESS_QUERY_INFORMATION and PROCESS_VM_READ. A long name is truncated.
DWORD WINAPI GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
DWORD WINAPI GetModuleBaseNameW(HANDLE hProcess, HMODULE hModule, LPWSTR lpBaseName, DWORD nSize);

// psapi: the memory figures of a process (needs PROCESS_QUERY_INFORMATION and
// PROCESS_VM_READ). The working set is the resident size and the page-file
// usage the private data and stack size, in bytes (/proc/<pid>/statm); the
// peaks repeat the current values and the pool figures and fault count are 0.
typedef struct _PROCESS_MEMORY_COUNTERS {
    DWORD cb;
    DWORD PageFaultCount;
    SIZE_T PeakWorkingSetSize;
    SIZE_T WorkingSetSize;
    SIZE_T QuotaPeakPagedPoolUsage;
    SIZE_T QuotaPagedPoolUsage;
    SIZE_T QuotaPeakNonPagedPoolUsage;
    SIZE_T QuotaNonPagedPoolUsage;
    SIZE_T PagefileUsage;
    SIZE_T PeakPagefileUsage;
} PROCESS_MEMORY_COUNTERS, *PPROCESS_MEMORY_COUNTERS;
BOOL WINAPI K32GetProcessMemoryInfo(HANDLE Process, PPROCESS_MEMORY_COUNTERS ppsmemCounters, DWORD cb);
