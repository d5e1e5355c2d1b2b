#include "io/GPrefSharedFileModule.h"

#include <string>


#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "core/GString.h"
#include "io/GLockByFile.h"
#include "io/GPrefFileText.h"
#include "platform/GFileSystemBase.h"
#include "platform/win32/PWin32SystemException.h"

GPrefSharedFileModule::GPrefSharedFileModule(const GPathName& inPath, GEncoding* inEncoding)
    : GPrefModule(inEncoding), fPath(inPath), fReadIncomplete(false), fFirstReadFailed(false)
{
    try {
        ReadDict();
    } catch (const GException&) {
        // A module that cannot read its file starts empty; Refresh tells why.
        fFirstReadFailed = true;
    }
}

GPrefSharedFileModule::GPrefSharedFileModule(const GPathName& inPath, GEncoding* inEncoding, NotReadYet)
    : GPrefModule(inEncoding), fPath(inPath), fReadIncomplete(false), fFirstReadFailed(false)
{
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
    // A file whose query fails is not a missing one: read as empty, a write
    // would then put an empty file in its place.
    if (!GFileSystem::FileExists(fPath))
        return;
    GPathName lockPath;
    GetLockPathName(lockPath);
    GExceptionLocation location(fPath);
    GAutoPtr<GLockByFile> lock;
    if (!HoldsExclusiveLock())
        lock.Reset(new GLockByFile(lockPath, GLockFile::cSharedLock, true));
    // A writer may have removed the file while this reader waited.
    if (!GFileSystem::FileExists(fPath))
        return;
    GPrefFileText::ReadFile(fPath, &ReadText, GetEncoding(), GetGroups(), fReadIncomplete);
}

namespace {

// Whether the text begins with a byte-order mark of UTF-16 (either order) or
// of UTF-8.
bool HasByteOrderMark(const GBuffer& inText)
{
    const int32_t length = inText.GetLength();
    const unsigned char* bytes = inText.GetRawData();
    if (length >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        return true;
    return length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

}  // namespace

void GPrefSharedFileModule::ReadText(const GBuffer& inText, GEncoding* inEncoding, GroupsDict& outGroups,
                                     bool* outCut)
{
    // A mark names the encoding another process wrote the file in; without
    // one the file is in the module's own (no encoding: the text reader
    // takes the platform's).
    ReadPrefsDataFromText(inText, HasByteOrderMark(inText) ? nullptr : inEncoding, outGroups, outCut);
}

void GPrefSharedFileModule::WriteDict()
{
    if (!IsDirty())
        return;
    GExceptionLocation location(fPath);
    GPrefFileText::CheckWritable(fReadIncomplete);
    // The text is made before the lock is taken, so the lock is held only
    // for the write, and a text that cannot be made costs the file nothing.
    GBuffer text;
    GPrefFileText::MakeText(*this, GetEncoding(), text);
    GPathName lockPath;
    GetLockPathName(lockPath);
    GAutoPtr<GLockByFile> lock;
    if (!HoldsExclusiveLock())
        lock.Reset(new GLockByFile(lockPath, GLockFile::cExclusiveLock, true));
    GPrefFileText::WriteText(fPath, text, fKeptBeside);
    SetDirty(false);
}

GPrefSharedFileUpdate::GPrefSharedFileUpdate(GPrefSharedFileModule& ioModule, int32_t inMaxWaitMilliseconds)
    : fModule(&ioModule)
{
    GPathName lockPath;
    ioModule.GetLockPathName(lockPath);
    {
        GExceptionLocation location(ioModule.fPath);
        ioModule.fHeldLock.Reset(new GLockByFile(lockPath, GLockFile::cExclusiveLock, true, inMaxWaitMilliseconds));
    }
    try {
        ioModule.Refresh();
    } catch (...) {
        ioModule.fHeldLock.Reset();
        throw;
    }
}

GPrefSharedFileUpdate::~GPrefSharedFileUpdate()
{
    fModule->fHeldLock.Reset();
}
