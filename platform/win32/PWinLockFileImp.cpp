#include "platform/win32/PWinLockFileImp.h"

#include <string>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/win32/PWin32PathNameText.h"
#include "platform/win32/PWin32SystemException.h"

GLockFileImp::~GLockFileImp() = default;

GLockFileImp* GLockFileImp::Make(const GPathName& inLockFile)
{
    return new PWinLockFileImp(inLockFile);
}

PWinLockFileImp::PWinLockFileImp(const GPathName& inLockFile)
    : fPath(inLockFile), fLockType(cNoLock), fHandle(INVALID_HANDLE_VALUE)
{
}

PWinLockFileImp::~PWinLockFileImp()
{
    UnLock();
}

bool PWinLockFileImp::Lock(int32_t inType)
{
    const std::u16string apiPath = PWin32PathNameText::GetUnits(fPath.GetWin32APIPathString());
    if (fLockType == cSharedLock || fLockType == cExclusiveLock)
        return false;
    if (inType != cSharedLock && inType != cExclusiveLock) {
        fLockType = cNoLock;
        return true;
    }
    const bool shared = inType == cSharedLock;
    const HANDLE handle = CreateFileW(apiPath.c_str(), shared ? GENERIC_READ : GENERIC_WRITE,
                                      shared ? FILE_SHARE_READ : 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        JudgeOpenError(GetLastError());
        fLockType = cNoLock;
        return false;
    }
    fHandle = handle;
    fLockType = inType;
    return true;
}

void PWinLockFileImp::JudgeOpenError(DWORD inError) const
{
    switch (inError) {
    case ERROR_SUCCESS:
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_UNIT:
    case ERROR_SHARING_VIOLATION:
        return;  // busy: the caller may try again
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
        throw GSimpleException(GMessageIDs::cCouldNotLock);
    default: {
        // The lock file and why the system refused it (a profile on a disk
        // that is full or write-protected).
        GString text = fPath.GetNativePathString();
        text += GString(": ");
        text += PWin32SystemException::GetSystemText(static_cast<int32_t>(inError)).GetReadableString();
        throw GCustomException(GMessageIDs::cCouldNotLock, text);
    }
    }
}

bool PWinLockFileImp::UnLock()
{
    if (fLockType != cSharedLock && fLockType != cExclusiveLock)
        return false;
    const bool closed = CloseHandle(fHandle) != FALSE;
    if (closed)
        fHandle = INVALID_HANDLE_VALUE;
    fLockType = cNoLock;
    return closed;
}

bool PWinLockFileImp::IsLocked(int32_t inType) const
{
    return fLockType == inType;
}

const GPathName& PWinLockFileImp::GetLockFileSpec() const
{
    return fPath;
}
