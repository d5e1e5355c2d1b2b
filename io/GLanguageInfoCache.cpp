#include "io/GLanguageInfoCache.h"

#include "io/GStringPool.h"

GLanguageInfoCache* GLanguageInfoCache::sInstance = nullptr;

GLanguageInfo::GLanguageInfo(const GString& inLanguageID, const GString& inLanguageNameRomanScript,
                             const GString& inLanguageNameJapaneseScript)
    : fLanguageID(inLanguageID),
      fLanguageNameRomanScript(inLanguageNameRomanScript),
      fLanguageNameJapaneseScript(inLanguageNameJapaneseScript)
{
}

GLanguageInfoCache::GLanguageInfoCache() : fLanguageScript(GetSystemLanguageScript())
{
}

GLanguageInfoCache::~GLanguageInfoCache() = default;

void GLanguageInfoCache::SetInstance(GLanguageInfoCache* inCache)
{
    if (inCache == sInstance)
        return;
    GLanguageInfoCache* const old = sInstance;
    sInstance = inCache;
    delete old;
}

GLanguageInfoCache* GLanguageInfoCache::GetInstance()
{
    return sInstance;
}

// The system information (whether the user interface is a Japanese one) is
// not part of the framework yet; until it is, names are shown in Roman
// script.
GLanguageInfoCache::LanguageScript GLanguageInfoCache::GetSystemLanguageScript()
{
    return cRomanScript;
}

void GLanguageInfoCache::SetLanguageScript(LanguageScript inScript)
{
    fLanguageScript = inScript;
}

void GLanguageInfoCache::GetLanguageName(const GString& inLanguageID, GString& outName) const
{
    outName.Clear();
    if (fLanguageScript == cRomanScript)
        outName = GetLanguageNameRomanScript(inLanguageID);
    else if (fLanguageScript == cJapaneseScript)
        outName = GetLanguageNameJapaneseScript(inLanguageID);
}

void GLanguageInfoCache::GetLanguageID(const GString& inName, GString& outLanguageID) const
{
    outLanguageID.Clear();
    if (const GLanguageInfo* info = GetLanguageInfoFromName(inName)) {
        outLanguageID = info->GetLanguageID();
        return;
    }
    int32_t nameID;
    if (fLanguageScript == cRomanScript)
        nameID = cLanguageNameRomanScriptID;
    else if (fLanguageScript == cJapaneseScript)
        nameID = cLanguageNameJapaneseScriptID;
    else
        return;
    const GString english("enUS");
    GString englishName;
    if (GStringPool::GetString(english, nameID, englishName) && inName == englishName)
        outLanguageID = english;
}

const GString& GLanguageInfoCache::GetLanguageNameRomanScript(const GString& inLanguageID) const
{
    if (const GLanguageInfo* info = GetLanguageInfoFromID(inLanguageID))
        return info->GetLanguageNameRomanScript();
    return GStringPool::GetString(inLanguageID, cLanguageNameRomanScriptID);
}

const GString& GLanguageInfoCache::GetLanguageNameJapaneseScript(const GString& inLanguageID) const
{
    if (const GLanguageInfo* info = GetLanguageInfoFromID(inLanguageID))
        return info->GetLanguageNameJapaneseScript();
    return GStringPool::GetString(inLanguageID, cLanguageNameJapaneseScriptID);
}

const GLanguageInfo* GLanguageInfoCache::GetLanguageInfoFromID(const GString& inLanguageID) const
{
    for (int32_t i = 0; i < fLanguageInfos.GetCount(); ++i) {
        if (fLanguageInfos[i].GetLanguageID() == inLanguageID)
            return &fLanguageInfos[i];
    }
    return nullptr;
}

const GLanguageInfo* GLanguageInfoCache::GetLanguageInfoFromName(const GString& inName) const
{
    for (int32_t i = 0; i < fLanguageInfos.GetCount(); ++i) {
        const GLanguageInfo& info = fLanguageInfos[i];
        if ((fLanguageScript == cRomanScript && info.GetLanguageNameRomanScript() == inName)
            || (fLanguageScript == cJapaneseScript && info.GetLanguageNameJapaneseScript() == inName))
            return &info;
    }
    return nullptr;
}
