#include "io/GLockFile.h"

#include <string>

#include <windows.h>

#include "core/GException.h"
#include "platform/win32/PWin32PathNameText.h"

namespace GLockFileLocal {

// Deletes the file; true when it was deleted. Stands in for the file-system
// facade's RemoveFile until that exists: the lock file is a plain file, so
// neither aliases nor attributes need handling here.
bool RemoveFile(const GPathName& inPath)
{
    const std::u16string apiPath = PWin32PathNameText::GetUnits(inPath.GetWin32APIPathString());
    return DeleteFileW(apiPath.c_str()) != FALSE;
}

}  // namespace GLockFileLocal

GLockFile::GLockFile(const GPathName& inLockFile) : fImp(new PWinLockFileImp(inLockFile))
{
}

GLockFile::GLockFile(const GLockFile& inOther) : fImp(new PWinLockFileImp(inOther.GetLockFileSpec()))
{
}

GLockFile::~GLockFile() = default;

bool GLockFile::Lock(LockType inType)
{
    return fImp->Lock(inType);
}

bool GLockFile::UnLock()
{
    return fImp->UnLock();
}

bool GLockFile::IsLocked(LockType inType) const
{
    if (fImp->IsLocked(inType))
        return true;
    return inType == cSharedLock && fImp->IsLocked(cExclusiveLock);
}

void GLockFile::DeleteFile()
{
    if (fImp->IsLocked(cSharedLock) || fImp->IsLocked(cExclusiveLock))
        throw GSimpleException(cLockFileInUseError);
    try {
        GLockFileLocal::RemoveFile(GetLockFileSpec());
    } catch (const GException&) {
        // Another holder keeps the file; it stays for the next user.
    }
}

const GPathName& GLockFile::GetLockFileSpec() const
{
    return fImp->GetLockFileSpec();
}
