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

namespace PWinLockFileImpLocal {

// What stands at a lock file's name after an open of it was refused with
// ERROR_ACCESS_DENIED, as its attributes tell.
enum class NameState {
    cFree,     // nothing: the refusal was of making the file there
    cReached,  // a file or folder whose attributes can be read: the
               // refusal was of the rights, the read-only attribute or the
               // kind, none of which another try mends
    cHeldBack  // not even the attributes can be read, as of a file marked
               // for deletion that goes when its last handle closes
};

NameState LookAtName(const std::u16string& inApiPath)
{
    if (GetFileAttributesW(inApiPath.c_str()) != INVALID_FILE_ATTRIBUTES)
        return NameState::cReached;
    // Any other answer (the folder gone meanwhile) is judged by the next
    // try's own error.
    return GetLastError() == ERROR_FILE_NOT_FOUND ? NameState::cFree : NameState::cHeldBack;
}

// Opens the lock file for the lock of the type, made when missing.
HANDLE OpenLockFile(const std::u16string& inApiPath, bool inShared)
{
    return CreateFileW(inApiPath.c_str(), inShared ? GENERIC_READ : GENERIC_WRITE, inShared ? FILE_SHARE_READ : 0,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace PWinLockFileImpLocal

bool PWinLockFileImp::Lock(int32_t inType)
{
    const std::u16string apiPath = PWin32PathNameText::GetUnits(fPath.GetWin32APIPathString());
    if (fLockType == cSharedLock || fLockType == cExclusiveLock)
        return false;
    if (inType != cSharedLock && inType != cExclusiveLock) {
        fLockType = cNoLock;
        return true;
    }
    const HANDLE handle = Open(apiPath, inType == cSharedLock);
    if (handle == INVALID_HANDLE_VALUE) {
        fLockType = cNoLock;
        return false;
    }
    fHandle = handle;
    fLockType = inType;
    return true;
}

HANDLE PWinLockFileImp::Open(const std::u16string& inApiPath, bool inShared) const
{
    using namespace PWinLockFileImpLocal;
    HANDLE handle = OpenLockFile(inApiPath, inShared);
    if (handle != INVALID_HANDLE_VALUE)
        return handle;
    DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED) {
        JudgeOpenError(error);
        return INVALID_HANDLE_VALUE;
    }
    // Denied access passes only for a lock file marked for deletion; a
    // read-only lock file, one this user may not open so, a folder in its
    // place or a folder that takes no new file stay as they are.
    NameState name = LookAtName(inApiPath);
    if (name == NameState::cFree) {
        // A file marked for deletion may have gone since the refusal: one
        // more open makes the lock file, unless its folder refuses it.
        handle = OpenLockFile(inApiPath, inShared);
        if (handle != INVALID_HANDLE_VALUE)
            return handle;
        error = GetLastError();
        if (error != ERROR_ACCESS_DENIED) {
            JudgeOpenError(error);
            return INVALID_HANDLE_VALUE;
        }
        name = LookAtName(inApiPath);
    }
    if (name == NameState::cHeldBack)
        return INVALID_HANDLE_VALUE;  // busy: the file goes with its last handle
    ThrowRefusal(error);
}

void PWinLockFileImp::JudgeOpenError(DWORD inError) const
{
    switch (inError) {
    case ERROR_SUCCESS:
    case ERROR_BAD_UNIT:
    case ERROR_SHARING_VIOLATION:
        return;  // busy: the caller may try again
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
        throw GSimpleException(GMessageIDs::cCouldNotLock);
    default:
        ThrowRefusal(inError);
    }
}

void PWinLockFileImp::ThrowRefusal(DWORD inError) const
{
    // The lock file and why the system refused it (access denied, a profile
    // on a disk that is full or write-protected).
    GString text = fPath.GetNativePathString();
    text += GString(": ");
    text += PWin32SystemException::GetSystemText(static_cast<int32_t>(inError)).GetReadableString();
    throw GCustomException(GMessageIDs::cCouldNotLock, text);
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
