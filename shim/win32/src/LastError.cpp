#include "shim/winerror.h"

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError()
{
    return tLastError;
}

void WINAPI SetLastError(DWORD dwErrCode)
{
    tLastError = dwErrCode;
}
