#include "platform/win32/PWinHandle.h"

#include <windows.h>

bool PWinHandleCloser::Close(void* inHandle)
{
    return CloseHandle(inHandle) != FALSE;
}

bool PWinFindHandleCloser::Close(void* inHandle)
{
    return FindClose(inHandle) != FALSE;
}
