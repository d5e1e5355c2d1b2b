// The preference store: groups shared through the shared-file domain.
#include "io/GDictText.h"
#include "io/GPrefModule.h"
#include "io/GPreferences.h"

const char* const GPreferences::cPrefSharingGroup = "PrefSharing";

bool GPreferences::IsPrefSharing(const GBuffer& inGroup)
{
    if (inGroup == GBuffer(cPrefSharingGroup))
        return false;
    return IsTrueText(GetNonSharedPref(GBuffer(cPrefSharingGroup), inGroup));
}

GPrefModule* GPreferences::GetSharingModule(const GBuffer& inGroup)
{
    GPrefModule* shared = GetPrefModule(cSharedDomain);
    if (shared == nullptr || !IsPrefSharing(inGroup))
        return nullptr;
    return shared;
}

void GPreferences::SetPrefSharing(int32_t inKey, const GBuffer& inGroup, bool inShared)
{
    Set(inKey, GBuffer(cPrefSharingGroup), inGroup, GString(inShared ? "true" : "false"));
    CopySharedPreferencesGroup(inGroup);
}

void GPreferences::CopySharedPreferencesGroup(const GBuffer& inGroup)
{
    GPrefModule* shared = GetSharingModule(inGroup);
    if (shared == nullptr)
        return;
    GTable<GBuffer> names;
    for (int32_t i = 0; i < sModules.GetCount(); ++i) {
        if (sModules[i].fKey == cSharedDomain)
            continue;
        const GPrefModule* module = sModules[i].fModule;
        names.RemoveAll();
        module->GetGroupPreferences(inGroup, names);
        for (int32_t n = 0; n < names.GetCount(); ++n) {
            if (shared->Has(inGroup, names[n]))
                continue;
            const GString value(module->Get(inGroup, names[n]));
            shared->Set(inGroup, names[n], value);
        }
    }
}

void GPreferences::CopySharedPreferences()
{
    GTable<GBuffer> groups;
    for (int32_t i = 0; i < sModules.GetCount(); ++i) {
        if (sModules[i].fKey != cSharedDomain)
            sModules[i].fModule->GetGroupPreferences(GBuffer(cPrefSharingGroup), groups);
    }
    for (int32_t i = 0; i < groups.GetCount(); ++i)
        CopySharedPreferencesGroup(groups[i]);
}
