#include "io/GPrefFileModule.h"

#include <string>
#include <utility>


#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GExceptionLocation.h"
#include "io/GPrefFileText.h"
#include "platform/GFileSystemBase.h"
#include "platform/win32/PWin32SystemException.h"

GPrefFileModule::GPrefFileModule(const GPathName& inPath, GEncoding* inEncoding)
    : GPrefModule(inEncoding), fPath(inPath), fReadIncomplete(false), fReadFailed(false)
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
    if (inPath != fPath) {
        fReadIncomplete = false;
        fReadFailed = false;
    }
    fPath = inPath;
    SetDirty(true);
    WriteDict();
}

void GPrefFileModule::ReadDict()
{
    SetDirty(false);
    GetGroups().RemoveAll();
    fReadIncomplete = false;
    fReadFailed = false;
    GExceptionLocation location(fPath);
    try {
        if (!GFileSystem::FileExists(fPath))
            return;
        GPrefFileText::FinishCutWrites(fPath, &GPrefModule::ReadPrefsDataFromText, GetEncoding(), false);
        GPrefFileText::ReadFile(fPath, &GPrefModule::ReadPrefsDataFromText, GetEncoding(), GetGroups(),
                                fReadIncomplete);
    } catch (...) {
        // A malformed text keeps the groups before the fault and is never
        // written over (fReadIncomplete); any other failure leaves the file
        // unknown.
        fReadFailed = !fReadIncomplete;
        throw;
    }
}

namespace {

// Puts the values of the module's groups over the same groups and keys of
// the file's, adding the groups and keys the file lacks.
void PutOver(GPrefModule::GroupsDict& ioFile, const GPrefModule::GroupsDict& inModule)
{
    GDictConstIterator<GBuffer, GPrefModule::GroupDict> group(inModule);
    while (group.Next()) {
        GPrefModule::GroupDict* target = ioFile.Find(group.GetKey());
        if (target == nullptr) {
            ioFile.Set(group.GetKey(), group.GetValue());
            continue;
        }
        GDictConstIterator<GBuffer, GString> entry(group.GetValue());
        while (entry.Next())
            target->Set(entry.GetKey(), entry.GetValue());
    }
}

}  // namespace

void GPrefFileModule::TakeUpTheFile()
{
    if (!GFileSystem::FileExists(fPath))
        return;
    GPrefFileText::FinishCutWrites(fPath, &GPrefModule::ReadPrefsDataFromText, GetEncoding(), false);
    GroupsDict file;
    bool incomplete = false;
    GPrefFileText::ReadFile(fPath, &GPrefModule::ReadPrefsDataFromText, GetEncoding(), file, incomplete);
    PutOver(file, GetGroups());
    GetGroups() = std::move(file);
}

void GPrefFileModule::WriteDict()
{
    if (!IsDirty())
        return;
    GExceptionLocation location(fPath);
    GPrefFileText::CheckWritable(fReadIncomplete);
    if (fReadFailed)
        TakeUpTheFile();
    // The whole text is made before any file is written: a text that cannot
    // be made costs the file nothing.
    GBuffer text;
    GPrefFileText::MakeText(*this, GetEncoding(), text);
    GPrefFileText::WriteText(fPath, &GPrefModule::ReadPrefsDataFromText, GetEncoding(), text, fKeptBeside);
    SetDirty(false);
}
