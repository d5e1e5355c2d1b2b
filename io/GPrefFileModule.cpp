#include "io/GPrefFileModule.h"

#include <string>

#include <windows.h>

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "io/GFileInStream.h"
#include "io/GFileOutStream.h"
#include "io/GMemoryOutStream.h"
#include "platform/GFileSystemBase.h"
#include "platform/win32/PWin32SystemException.h"

namespace GPrefFileModuleLocal {

// "Invalid path": a preference file needs an absolute path.
const int32_t cInvalidPathError = 40068;

}  // namespace GPrefFileModuleLocal

GPrefFileModule::GPrefFileModule(const GPathName& inPath, GEncoding* inEncoding)
    : GPrefModule(inEncoding), fPath(inPath), fReadIncomplete(false)
{
    try {
        ReadDict();
    } catch (const GException&) {
        // A module that cannot read its file starts empty; Refresh tells why.
    }
}

GPrefFileModule::~GPrefFileModule() = default;

void GPrefFileModule::SaveAs(const GPathName& inPath)
{
    // Another file loses nothing that this module failed to read.
    if (inPath != fPath)
        fReadIncomplete = false;
    fPath = inPath;
    SetDirty(true);
    WriteDict();
}

void GPrefFileModule::ReadDict()
{
    SetDirty(false);
    GetGroups().RemoveAll();
    fReadIncomplete = false;
    GExceptionLocation location(fPath);
    if (!GFileSystem::FileExists(fPath))
        return;
    GFileInStream stream(fPath);
    try {
        ReadPrefsDataFromStream(stream, GetEncoding(), GetGroups());
    } catch (const GException& exception) {
        if (exception.GetExceptionID() == cMalformedPrefsError)
            fReadIncomplete = true;  // the groups before the fault stay readable
        else
            GetGroups().RemoveAll();
        throw;
    }
}

void GPrefFileModule::WriteDict()
{
    if (!IsDirty())
        return;
    GExceptionLocation location(fPath);
    if (fReadIncomplete)
        throw GSimpleException(cMalformedPrefsError);
    // The whole text is made before the file is opened: the file is emptied
    // when it opens, and a text that cannot be made must not cost it.
    GBuffer text;
    {
        GMemoryOutStream memory(text);
        GetPrefsDataToStream(memory, GetEncoding());
    }
    {
        GFileOutStream file(fPath, true);
        file.Write(text);
    }
    SetDirty(false);
}
