// GLanguageInfoCache: what the program knows about the languages of its
// string files: each language's id ("enUS") and its name in Roman and in
// Japanese script. The names come from strings 921032 (Roman script) and
// 921033 (Japanese script) of each language's own table.
//
// One process-wide instance, owned through SetInstance: the framework
// start-up installs one after the string pools, its shut-down installs null.
// No locks: used from the thread that runs the framework.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "core/GTable.h"

// One language as a string file describes it.
class GLanguageInfo {
public:
    GLanguageInfo(const GString& inLanguageID, const GString& inLanguageNameRomanScript,
                  const GString& inLanguageNameJapaneseScript);

    const GString& GetLanguageID() const { return fLanguageID; }
    const GString& GetLanguageNameRomanScript() const { return fLanguageNameRomanScript; }
    const GString& GetLanguageNameJapaneseScript() const { return fLanguageNameJapaneseScript; }

    static constexpr bool cBitwiseRelocatable = true;

private:
    GString fLanguageID;
    GString fLanguageNameRomanScript;
    GString fLanguageNameJapaneseScript;
};

class GLanguageInfoCache {
public:
    enum LanguageScript : int32_t {
        cRomanScript = 0,
        cJapaneseScript = 1,
    };

    enum : int32_t {
        cLanguageNameRomanScriptID = 921032,
        cLanguageNameJapaneseScriptID = 921033,
    };

    // No records; the script the system's user interface uses.
    GLanguageInfoCache();
    GLanguageInfoCache(const GLanguageInfoCache& inOther) = default;
    GLanguageInfoCache& operator=(const GLanguageInfoCache& inOther) = default;
    virtual ~GLanguageInfoCache();

    // Deletes the installed cache and keeps the given one (null allowed).
    static void SetInstance(GLanguageInfoCache* inCache);
    // The installed cache, or null.
    static GLanguageInfoCache* GetInstance();

    void SetLanguageScript(LanguageScript inScript);
    LanguageScript GetLanguageScript() const { return fLanguageScript; }

    // The language's name in the current script: the first record's, or else
    // the text 921032 (Roman) or 921033 (Japanese) of the language's own
    // table; empty when there is none (and for any other script value).
    void GetLanguageName(const GString& inLanguageID, GString& outName) const;
    // The id of the first record whose name in the current script is the
    // name; without one, "enUS" when the name is the "enUS" table's own name
    // in that script; else empty.
    void GetLanguageID(const GString& inName, GString& outLanguageID) const;
    // The name in that script, from the first record with the id or else
    // from the language's own table; GString::cEmptyString when missing.
    const GString& GetLanguageNameRomanScript(const GString& inLanguageID) const;
    const GString& GetLanguageNameJapaneseScript(const GString& inLanguageID) const;

    int32_t GetNumLanguageInfos() const { return fLanguageInfos.GetCount(); }

private:
    const GLanguageInfo* GetLanguageInfoFromID(const GString& inLanguageID) const;
    const GLanguageInfo* GetLanguageInfoFromName(const GString& inName) const;
    // The script of the system's user interface: Japanese script when it is
    // a Japanese one.
    static LanguageScript GetSystemLanguageScript();

    GTable<GLanguageInfo> fLanguageInfos;  // in the order they were added
    LanguageScript fLanguageScript;

    static GLanguageInfoCache* sInstance;
};
