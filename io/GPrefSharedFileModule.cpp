#include "io/GPrefSharedFileModule.h"

#include <string>

#include <windows.h>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GString.h"
#include "io/GFileInStream.h"
#include "io/GFileOutStream.h"
#include "io/GLockByFile.h"
#include "io/GMemoryOutStream.h"
#include "platform/GFileSystemBase.h"
#include "platform/win32/PWin32SystemException.h"

namespace GPrefSharedFileModuleLocal {

// "Invalid path": a shared file needs an absolute path.
const int32_t cInvalidPathError = 40068;

}  // namespace GPrefSharedFileModuleLocal

GPrefSharedFileModule::GPrefSharedFileModule(const GPathName& inPath, GEncoding* inEncoding)
    : GPrefModule(inEncoding), fPath(inPath), fReadIncomplete(false)
{
    try {
        ReadDict();
    } catch (const GException&) {
        // A module that cannot read its file starts empty; Refresh tells why.
    }
}

GPrefSharedFileModule::~GPrefSharedFileModule() = default;

void GPrefSharedFileModule::GetLockPathName(GPathName& outPath) const
{
    GString extension = fPath.GetExtension();
    extension += GString("lock");
    outPath = fPath;
    outPath.ReplaceExtension(extension);
}

void GPrefSharedFileModule::ReadDict()
{
    SetDirty(false);
    GetGroups().RemoveAll();
    fReadIncomplete = false;
    if (!GFileSystem::TryFileExists(fPath))
        return;
    GPathName lockPath;
    GetLockPathName(lockPath);
    GExceptionLocation location(fPath);
    GLockByFile lock(lockPath, GLockFile::cSharedLock, true);
    // A writer may have removed the file while this reader waited.
    if (!GFileSystem::FileExists(fPath))
        return;
    GFileInStream stream(fPath);
    try {
        // The file's own first bytes decide its encoding: other processes
        // may write it in theirs.
        ReadPrefsDataFromStream(stream, nullptr, GetGroups());
    } catch (const GException& exception) {
        if (exception.GetExceptionID() == cMalformedPrefsError)
            fReadIncomplete = true;  // the groups before the fault stay readable
        else
            GetGroups().RemoveAll();
        throw;
    }
}

void GPrefSharedFileModule::WriteDict()
{
    if (!IsDirty())
        return;
    GExceptionLocation location(fPath);
    if (fReadIncomplete)
        throw GSimpleException(cMalformedPrefsError);
    // The text is made before the lock is taken, so the lock is held only
    // for the write, and a text that cannot be made costs the file nothing.
    GBuffer text;
    {
        GMemoryOutStream memory(text);
        GetPrefsDataToStream(memory, GetEncoding());
    }
    GPathName lockPath;
    GetLockPathName(lockPath);
    GLockByFile lock(lockPath, GLockFile::cExclusiveLock, true);
    {
        GFileOutStream file(fPath, true);
        file.Write(text);
    }
    SetDirty(false);
}
