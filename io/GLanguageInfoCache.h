// GLanguageInfoCache: what the program knows about the languages of its
// string files: each language's id ("enUS") and its name in Roman and in
// Japanese script. The names come from strings 921032 (Roman script) and
// 921033 (Japanese script) of each language's own table.
//
// One process-wide instance, owned through SetInstance: the framework
// start-up installs one after the string pools, its shut-down installs null.
// No locks: used from the thread that runs the framework.
//
// A cache file (none unless SetCacheFile names one) keeps the records between
// runs: UTF-16 text with a byte-order mark, one dictionary block per record
// with the keys "PathName" (the file's native path), "LanguageID",
// "LanguageNameRomanScript" and "LanguageNameJapaneseScript". It is read by
// SetCacheFile and written by the destructor; a file in use is neither read
// nor written.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "core/GTable.h"
#include "platform/GPathName.h"

// One language as a string file describes it.
class GLanguageInfo {
public:
    GLanguageInfo(const GPathName& inPathName, const GString& inLanguageID, const GString& inLanguageNameRomanScript,
                  const GString& inLanguageNameJapaneseScript);

    const GPathName& GetPathName() const { return fPathName; }
    const GString& GetLanguageID() const { return fLanguageID; }
    const GString& GetLanguageNameRomanScript() const { return fLanguageNameRomanScript; }
    const GString& GetLanguageNameJapaneseScript() const { return fLanguageNameJapaneseScript; }

    static constexpr bool cBitwiseRelocatable = true;

private:
    GPathName fPathName;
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

    // No records, no cache file; the script the system's user interface
    // uses.
    GLanguageInfoCache();
    // Copies take the cache file's path, the records and the script.
    GLanguageInfoCache(const GLanguageInfoCache& inOther) = default;
    GLanguageInfoCache& operator=(const GLanguageInfoCache& inOther) = default;
    // Writes the cache file (WriteCache). A failure writing it is dropped: a
    // destructor does not throw.
    virtual ~GLanguageInfoCache();

    // Deletes the installed cache and keeps the given one (null allowed).
    static void SetInstance(GLanguageInfoCache* inCache);
    // The installed cache, or null.
    static GLanguageInfoCache* GetInstance();

    // Keeps the path and reads the file's records at once (ReadCacheFile).
    void SetCacheFile(const GPathName& inCacheFile);
    const GPathName& GetCacheFile() const { return fCacheFile; }

    // The record of the string file (paths compared as paths); without one,
    // the file is parsed (its language and the texts 921032 and 921033 of
    // that language) and the record appended. The pointer stays valid until
    // the next record is added. Errors reading the file pass to the caller.
    const GLanguageInfo* AddLanguageInfo(const GPathName& inStringFile);

    // Writes every record to the cache file, replacing it: nothing when no
    // cache file is set or when the file is in use.
    void WriteCache() const;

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
    // Appends a record for each block of the cache file that has all four
    // keys; blocks missing one are skipped. Nothing when the file is missing
    // or in use.
    void ReadCacheFile();
    static GLanguageInfo GetLanguageInfoFromFile(const GPathName& inStringFile);
    const GLanguageInfo* GetLanguageInfoFromID(const GString& inLanguageID) const;
    const GLanguageInfo* GetLanguageInfoFromName(const GString& inName) const;
    // The script of the system's user interface: Japanese script when it is
    // a Japanese one.
    static LanguageScript GetSystemLanguageScript();

    GPathName fCacheFile;                  // empty: no cache file
    GTable<GLanguageInfo> fLanguageInfos;  // in the order they were added
    LanguageScript fLanguageScript;

    static GLanguageInfoCache* sInstance;
};
