// GetModuleFileNameA: the module's file name of GetModuleFileNameW in the
// ANSI code page, inside the layer's call boundary.
#include <cstring>
#include <string>
#include <vector>

#include "CallBoundary.h"
#include "shim/winbase.h"
#include "shim/winerror.h"
#include "shim/winnls.h"

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    return Win32Shim::WithoutExceptions<DWORD>(0, [&]() -> DWORD {
        // The longest Windows path and its NUL.
        std::vector<WCHAR> wide(32768);
        const DWORD length = GetModuleFileNameW(hModule, wide.data(), static_cast<DWORD>(wide.size()));
        if (length == 0)
            return 0;  // GetModuleFileNameW set the error
        if (!lpFilename && nSize != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (nSize == 0) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        const int bytes =
            WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        if (bytes == 0)
            return 0;  // WideCharToMultiByte set the error
        std::string ansi(static_cast<size_t>(bytes), '\0');
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(length), &ansi[0], bytes, nullptr, nullptr);
        // As the wide form: a too small buffer gets the name cut to nSize - 1
        // bytes and a NUL, and the result is nSize.
        if (ansi.size() >= nSize) {
            std::memcpy(lpFilename, ansi.data(), nSize - 1);
            lpFilename[nSize - 1] = 0;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return nSize;
        }
        std::memcpy(lpFilename, ansi.data(), ansi.size());
        lpFilename[ansi.size()] = 0;
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(ansi.size());
    });
}
