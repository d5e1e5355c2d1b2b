#include "io/GPrefFileModule.h"

#include <string>


#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "io/GPrefFileText.h"
#include "platform/GFileSystemBase.h"
#include "platform/win32/PWin32SystemException.h"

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
    GPrefFileText::FinishCutWrites(fPath, &GPrefModule::ReadPrefsDataFromText, GetEncoding(), false);
    GPrefFileText::ReadFile(fPath, &GPrefModule::ReadPrefsDataFromText, GetEncoding(), GetGroups(), fReadIncomplete);
}

void GPrefFileModule::WriteDict()
{
    if (!IsDirty())
        return;
    GExceptionLocation location(fPath);
    GPrefFileText::CheckWritable(fReadIncomplete);
    // The whole text is made before any file is written: a text that cannot
    // be made costs the file nothing.
    GBuffer text;
    GPrefFileText::MakeText(*this, GetEncoding(), text);
    GPrefFileText::WriteText(fPath, &GPrefModule::ReadPrefsDataFromText, GetEncoding(), text, fKeptBeside);
    SetDirty(false);
}
