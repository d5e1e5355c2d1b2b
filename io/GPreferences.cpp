// The preference store: start-up and shut-down, the module table and the
// operations on one domain.
#include "io/GPreferences.h"

#include <exception>

#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "io/GPrefFileModule.h"
#include "io/GPrefMemoryModule.h"
#include "io/GPrefModule.h"
#include "io/GPrefSharedFileModule.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"

GTable<GPreferences::GPrefsData> GPreferences::sModules;
GSharedObject<GEncoding> GPreferences::sEncoding;
GTable<GVariableSubstitution*> GPreferences::sVariableSubstitutors;

// ---- Start-up and shut-down -----------------------------------------------------

void GPreferences::Initialize()
{
    sEncoding = GUnicodeEncoding::GetInstance();
}

void GPreferences::Finalize()
{
    // Every module gets its chance to save: a module that cannot be written
    // must not cost the others their changes. The first failure is reported
    // once everything is torn down.
    std::exception_ptr firstFailure;
    for (int32_t i = 0; i < sModules.GetCount(); ++i) {
        try {
            sModules[i].fModule->FlushPrefs();
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    while (!sModules.IsEmpty()) {
        const GPrefsData data = sModules[sModules.GetCount() - 1];
        sModules.RemoveAt(sModules.GetCount() - 1);
        if (data.fOwned)
            delete data.fModule;
    }
    sEncoding.Reset();
    while (!sVariableSubstitutors.IsEmpty()) {
        GVariableSubstitution* substitution = sVariableSubstitutors[sVariableSubstitutors.GetCount() - 1];
        sVariableSubstitutors.RemoveAt(sVariableSubstitutors.GetCount() - 1);
        delete substitution;
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

// ---- Modules ----------------------------------------------------------------------

int32_t GPreferences::FindModule(int32_t inKey)
{
    for (int32_t i = 0; i < sModules.GetCount(); ++i) {
        if (sModules[i].fKey == inKey)
            return i;
    }
    return -1;
}

GPrefModule* GPreferences::GetPrefModule(int32_t inKey)
{
    const int32_t index = FindModule(inKey);
    return index >= 0 ? sModules[index].fModule : nullptr;
}

GPrefModule& GPreferences::RequireModule(int32_t inKey)
{
    GPrefModule* module = GetPrefModule(inKey);
    if (module == nullptr)
        throw GSimpleException(GMessageIDs::cInvalidParameter);
    return *module;
}

void GPreferences::SetPrefModule(int32_t inKey, GPrefModule* inModule, bool inOwned)
{
    if (inModule == nullptr) {
        RemovePrefModule(inKey);
        return;
    }
    const GPrefsData data = {inKey, inModule, inOwned};
    int32_t index = 0;
    while (index < sModules.GetCount() && sModules[index].fKey > inKey)
        ++index;
    if (index < sModules.GetCount() && sModules[index].fKey == inKey) {
        const GPrefsData old = sModules[index];
        sModules[index] = data;
        if (old.fOwned && old.fModule != inModule)
            delete old.fModule;
        return;
    }
    try {
        sModules.Insert(index, data);
    } catch (...) {
        if (data.fOwned)
            delete inModule;
        throw;
    }
}

void GPreferences::SetDefaultModules(const GString& inApplicationName, int32_t inModules)
{
    typedef GFileSystemBase<PWin32FileSystemImp> FileSystem;
    // The special folders of the user's and of all users' preferences.
    const int32_t cUserPrefsFolder = 35;
    const int32_t cCommonPrefsFolder = 33;
    static const char* const cSharedFileName = "Orlavex.uprefs";

    if ((inModules & cUserFileModule) != 0) {
        const GPathName path =
            FileSystem::GetSpecialPath(cUserPrefsFolder) / GPathName(inApplicationName + GString(".uprefs"));
        SetPrefModule(cUserDomain, new GPrefFileModule(path, sEncoding.Get()), true);
    }
    if ((inModules & cSharedFileModule) != 0) {
        const GPathName path = FileSystem::GetSpecialPath(cUserPrefsFolder) / GPathName(cSharedFileName);
        SetPrefModule(cSharedDomain, new GPrefSharedFileModule(path, GUnicodeEncoding::GetInstance()), true);
    }
    if ((inModules & cSystemFileModule) != 0) {
        const GPathName path =
            FileSystem::GetSpecialPath(cCommonPrefsFolder) / GPathName(inApplicationName + GString(".sprefs"));
        SetPrefModule(cSystemDomain, new GPrefFileModule(path, sEncoding.Get()), true);
    }
    if ((inModules & cMemoryModule) != 0)
        SetPrefModule(cMemoryDomain, new GPrefMemoryModule, true);
}

void GPreferences::RemovePrefModule(int32_t inKey)
{
    const int32_t index = FindModule(inKey);
    if (index < 0)
        return;
    const GPrefsData data = sModules[index];
    sModules.RemoveAt(index);
    if (data.fOwned)
        delete data.fModule;
}

GEncoding* GPreferences::GetEncoding()
{
    return sEncoding.Get();
}

void GPreferences::SetEncoding(GEncoding* inEncoding)
{
    sEncoding = inEncoding;
    for (int32_t i = sModules.GetCount() - 1; i >= 0; --i)
        sModules[i].fModule->SetEncoding(inEncoding);
}

void GPreferences::AddVariableSubstitution(GAutoPtr<GVariableSubstitution, GDeletePtr> inSubstitution)
{
    if (inSubstitution.IsNull())
        return;
    sVariableSubstitutors.Append(inSubstitution.Get());
    inSubstitution.Release();
}

void GPreferences::FlushPrefs()
{
    for (int32_t i = 0; i < sModules.GetCount(); ++i)
        sModules[i].fModule->FlushPrefs();
}

void GPreferences::Refresh()
{
    for (int32_t i = 0; i < sModules.GetCount(); ++i)
        sModules[i].fModule->Refresh();
    CopySharedPreferences();
}

void GPreferences::StartUsingTempModules()
{
    for (int32_t i = 0; i < sModules.GetCount(); ++i)
        sModules[i].fModule->StartUsingTempModule();
}

void GPreferences::EndUsingTempModules(bool inKeep)
{
    for (int32_t i = 0; i < sModules.GetCount(); ++i)
        sModules[i].fModule->EndUsingTempModule(inKeep);
}

bool GPreferences::IsDirty()
{
    for (int32_t i = 0; i < sModules.GetCount(); ++i) {
        if (sModules[i].fModule->IsDirty())
            return true;
    }
    return false;
}

void GPreferences::UpdatePreferencesWith(const GTable<GPair<int32_t, GPrefModule*>>& inModules)
{
    for (int32_t i = 0; i < inModules.GetCount(); ++i) {
        GPrefModule* module = GetPrefModule(inModules[i].fFirst);
        if (module != nullptr && inModules[i].fSecond != nullptr)
            module->UpdateWith(*inModules[i].fSecond);
    }
}

// ---- One domain ---------------------------------------------------------------------

int32_t GPreferences::GetWriteDomain(int32_t inKey, const GBuffer& inGroup)
{
    if (inKey == cUserDomain && GetSharingModule(inGroup) != nullptr)
        return cSharedDomain;
    return inKey;
}

bool GPreferences::Has(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName)
{
    const GPrefModule* module = GetPrefModule(inKey);
    return module != nullptr && module->Has(inGroup, inName);
}

const GString& GPreferences::Get(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName)
{
    const GPrefModule* module = GetPrefModule(inKey);
    return module != nullptr ? module->Get(inGroup, inName) : GString::cEmptyString;
}

void GPreferences::Set(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, const GString& inValue)
{
    RequireModule(GetWriteDomain(inKey, inGroup)).Set(inGroup, inName, inValue);
}

void GPreferences::SetIgnoreTemp(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName,
                                 const GString& inValue)
{
    RequireModule(GetWriteDomain(inKey, inGroup)).SetIgnoreTemp(inGroup, inName, inValue);
}

void GPreferences::Remove(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName)
{
    GPrefModule* module = GetPrefModule(inKey);
    if (module != nullptr)
        module->Remove(inGroup, inName);
}

void GPreferences::Remove(int32_t inKey, const GBuffer& inGroup)
{
    GPrefModule* module = GetPrefModule(inKey);
    if (module != nullptr)
        module->RemoveGroup(inGroup);
}

void GPreferences::GetGroupNames(int32_t inKey, GTable<GBuffer>& ioNames)
{
    const GPrefModule* module = GetPrefModule(inKey);
    if (module != nullptr)
        module->GetGroupNames(ioNames);
}

void GPreferences::SetDefault(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, const GString& inValue)
{
    if (!RequireModule(inKey).Has(inGroup, inName))
        Set(inKey, inGroup, inName, inValue);
}
