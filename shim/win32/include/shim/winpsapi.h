// Process status functions of our Windows API subset (<psapi.h>).
#pragma once

#include "shim/wintypes.h"
#include "shim/winproc.h"

// psapi: the executable's full Windows path for a null module (other modules
// of another process cannot be named: ERROR_INVALID_HANDLE). Needs
// PROCESS_QUERY_INFORMATION and PROCESS_VM_READ. A long name is truncated.
DWORD WINAPI GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
DWORD WINAPI GetModuleBaseNameW(HANDLE hProcess, HMODULE hModule, LPWSTR lpBaseName, DWORD nSize);
