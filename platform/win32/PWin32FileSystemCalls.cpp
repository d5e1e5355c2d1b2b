// Helpers of the Windows file-system implementation: path texts, error
// rules and neighbouring services.
#include "platform/win32/PWin32FileSystemCalls.h"

#include <vector>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "platform/GPathName.h"
#include "platform/win32/PSystem.h"
#include "platform/win32/PWin32PathNameText.h"
#include "platform/win32/PWin32SystemException.h"

namespace PWin32FileSystemCalls {

namespace PWin32FileSystemCallsLocal {

// The first Windows 7 code of PSystem::GetOSCode.
const int32_t cWindows7 = 3011;
// The room GetCurrentDirectoryW is given, in characters.
const DWORD cCurrentFolderBuffer = 32766;

}  // namespace PWin32FileSystemCallsLocal

std::u16string GetAPIText(const GPathName& inPath)
{
    return PWin32PathNameText::GetUnits(inPath.GetWin32APIPathString());
}

std::u16string GetNativeText(const GPathName& inPath)
{
    return PWin32PathNameText::GetUnits(inPath.GetNativePathString());
}

void ThrowSystemError(DWORD inError)
{
    throw PWin32SystemException(static_cast<int32_t>(inError));
}

void CheckHResult(HRESULT inResult)
{
    // Success codes other than 0 are raised too: S_FALSE (1) has facility 0 and ends in the last
    // throw.
    if (inResult == 0)
        return;
    // 0x80070005 has facility 7, FACILITY_WIN32, and is thrown whole, not reduced to 5.
    if (HRESULT_FACILITY(inResult) == FACILITY_WIN32)
        throw PWin32SystemException(static_cast<int32_t>(inResult));
    throw GSimpleException(GMessageIDs::cWin32HResultError);
}

void MilliSleep(int32_t inMilliseconds)
{
    PSystem::MilliSleep(inMilliseconds);
}

bool SearchesUseLargeFetch()
{
    // Relies on later systems having larger codes.
    return PSystem::GetOSCode() >= PWin32FileSystemCallsLocal::cWindows7;
}

GPathName GetCurrentFolder()
{
    std::vector<WCHAR> buffer(PWin32FileSystemCallsLocal::cCurrentFolderBuffer, 0);
    // Cleared so that a result of 0 without an error code can be told from a stale code left by an
    // earlier call; that case gives an empty path below.
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) {
        const DWORD error = GetLastError();
        if (error != ERROR_SUCCESS)
            ThrowSystemError(error);
        return GPathName();
    }
    // On success the length leaves out the closing NUL, so it is at most 32765. When the room is
    // too small, the call returns the size it needs, NUL included, which is at least the buffer's
    // size.
    if (length >= buffer.size())
        ThrowSystemError(ERROR_FILENAME_EXCED_RANGE);
    GPathName folder;
    folder.SetNativePathString(PWin32PathNameText::MakeUnicodeString(std::u16string(buffer.data(), length)));
    return folder;
}

}  // namespace PWin32FileSystemCalls
