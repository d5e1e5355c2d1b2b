#include "io/GLockFile.h"

#include <string>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "platform/GFileSystemBase.h"

GLockFile::GLockFile(const GPathName& inLockFile) : fImp(GLockFileImp::Make(inLockFile))
{
}

GLockFile::GLockFile(const GLockFile& inOther) : fImp(GLockFileImp::Make(inOther.GetLockFileSpec()))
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
        throw GSimpleException(GMessageIDs::cLockFileInUse);
    try {
        GFileSystem::RemoveFile(GetLockFileSpec());
    } catch (const GException&) {
        // Another holder keeps the file; it stays for the next user.
    }
}

const GPathName& GLockFile::GetLockFileSpec() const
{
    return fImp->GetLockFileSpec();
}
