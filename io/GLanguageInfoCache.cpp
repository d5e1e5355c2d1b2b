#include "io/GLanguageInfoCache.h"

#include "core/GDict.h"
#include "core/GException.h"
#include "io/GBin2TextStream.h"
#include "io/GBufferedInStreamDecorator.h"
#include "io/GFileInStream.h"
#include "io/GFileOutStream.h"
#include "io/GStringFileReader.h"
#include "io/GStringPool.h"
#include "io/GText2BinStream.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"

namespace GLanguageInfoCacheLocal {

const char* const cPathNameKey = "PathName";
const char* const cLanguageIDKey = "LanguageID";
const char* const cRomanScriptKey = "LanguageNameRomanScript";
const char* const cJapaneseScriptKey = "LanguageNameJapaneseScript";

// The cache file is read in small blocks: it holds a few lines per language.
constexpr int32_t cCacheReadBufferSize = 1024;

}  // namespace GLanguageInfoCacheLocal

GLanguageInfoCache* GLanguageInfoCache::sInstance = nullptr;

GLanguageInfo::GLanguageInfo(const GPathName& inPathName, const GString& inLanguageID,
                             const GString& inLanguageNameRomanScript, const GString& inLanguageNameJapaneseScript)
    : fPathName(inPathName),
      fLanguageID(inLanguageID),
      fLanguageNameRomanScript(inLanguageNameRomanScript),
      fLanguageNameJapaneseScript(inLanguageNameJapaneseScript)
{
}

GLanguageInfoCache::GLanguageInfoCache() : fLanguageScript(GetSystemLanguageScript())
{
}

GLanguageInfoCache::~GLanguageInfoCache()
{
    try {
        WriteCache();
    } catch (const GException&) {
        // The cache is only a shortcut: the string files are parsed again.
    }
}

void GLanguageInfoCache::SetCacheFile(const GPathName& inCacheFile)
{
    fCacheFile = inCacheFile;
    ReadCacheFile();
}

void GLanguageInfoCache::ReadCacheFile()
{
    namespace L = GLanguageInfoCacheLocal;
    if (fCacheFile.IsEmpty() || !GFileSystem::FileExists(fCacheFile) || GFileSystem::FileInUse(fCacheFile))
        return;
    GFileInStream file(fCacheFile);
    GBufferedInStreamDecorator buffered(file, L::cCacheReadBufferSize);
    GBin2TextStream reader(buffered, nullptr);
    GDict<GBuffer, GString> block;
    while (block.ReadText(reader)) {
        const GString* const path = block.Find(GBuffer(L::cPathNameKey));
        const GString* const id = block.Find(GBuffer(L::cLanguageIDKey));
        const GString* const roman = block.Find(GBuffer(L::cRomanScriptKey));
        const GString* const japanese = block.Find(GBuffer(L::cJapaneseScriptKey));
        if (path == nullptr || id == nullptr || roman == nullptr || japanese == nullptr)
            continue;
        GPathName pathName;
        pathName.SetNativePathString(*path);
        fLanguageInfos.Append(GLanguageInfo(pathName, *id, *roman, *japanese));
    }
}

void GLanguageInfoCache::WriteCache() const
{
    namespace L = GLanguageInfoCacheLocal;
    if (fCacheFile.IsEmpty() || (GFileSystem::FileExists(fCacheFile) && GFileSystem::FileInUse(fCacheFile)))
        return;
    GFileOutStream file(fCacheFile, true);
    GText2BinStream writer(file, GUnicodeEncoding::GetInstance());
    for (int32_t i = 0; i < fLanguageInfos.GetCount(); ++i) {
        const GLanguageInfo& info = fLanguageInfos[i];
        GDict<GBuffer, GString> block;
        block.Set(GBuffer(L::cPathNameKey), info.GetPathName().GetNativePathString());
        block.Set(GBuffer(L::cLanguageIDKey), info.GetLanguageID());
        block.Set(GBuffer(L::cRomanScriptKey), info.GetLanguageNameRomanScript());
        block.Set(GBuffer(L::cJapaneseScriptKey), info.GetLanguageNameJapaneseScript());
        block.WriteText(writer);
    }
    file.Flush();
}

const GLanguageInfo* GLanguageInfoCache::AddLanguageInfo(const GPathName& inStringFile)
{
    for (int32_t i = 0; i < fLanguageInfos.GetCount(); ++i) {
        if (fLanguageInfos[i].GetPathName() == inStringFile)
            return &fLanguageInfos[i];
    }
    fLanguageInfos.Append(GetLanguageInfoFromFile(inStringFile));
    return &fLanguageInfos[fLanguageInfos.GetCount() - 1];
}

GLanguageInfo GLanguageInfoCache::GetLanguageInfoFromFile(const GPathName& inStringFile)
{
    GStringFileReader reader(inStringFile);
    reader.ParseStringFile();
    const GString& language = reader.GetLanguageID();
    GString roman;
    GString japanese;
    GStringPool::GetString(language, cLanguageNameRomanScriptID, roman);
    GStringPool::GetString(language, cLanguageNameJapaneseScriptID, japanese);
    return GLanguageInfo(inStringFile, language, roman, japanese);
}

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

// Names are shown in Roman script: the platform's test for a Japanese user
// interface (PSystem::IsJapaneseUIEnabled) answers true on every system from
// OS code 3009 on, whatever its language, so it cannot choose the script.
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
