/*
 * Keeps the last error in a variable of each thread and the error mode in one atomic shared by all
 * threads.
 */
#include "shim/winerror.h"

#include <atomic>

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
std::atomic<UINT> sErrorMode(0);
}

DWORD WINAPI GetLastError()
{
    return tLastError;
}

void WINAPI SetLastError(DWORD dwErrCode)
{
    tLastError = dwErrCode;
}

UINT WINAPI SetErrorMode(UINT uMode)
{
    return sErrorMode.exchange(uMode);
}

UINT WINAPI GetErrorMode()
{
    return sErrorMode.load();
}
