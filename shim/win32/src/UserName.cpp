// GetUserNameW: the logon name of the layer's user (Settings::UserName).
#include <cstring>
#include <string>

#include "shim/Win32Shim.h"
#include "shim/winbase.h"
#include "shim/winerror.h"

BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer)
{
    if (!pcbBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string name = Win32Shim::ToUtf16(Win32Shim::GetSettings().UserName);
    // Unlike most name functions, the size reported counts the NUL, also on
    // success.
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!lpBuffer || *pcbBuffer < needed) {
        *pcbBuffer = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpBuffer, name.c_str(), needed * sizeof(WCHAR));
    *pcbBuffer = needed;
    return TRUE;
}
