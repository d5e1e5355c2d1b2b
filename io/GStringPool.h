// GStringPool: the numbered strings of every language.
//
// One GStringPoolTable per language id ("enUS", "deDE", ... four letters,
// language then country) plus the language-independent table "Neutral". The
// tables are filled with the compiled-in English tables at start-up
// (GStringPoolSupport::AddStringPoolData) and with a language's string files
// the first time that language is asked for (GStringPoolSupport). Look-up by
// id alone tries "Neutral", then the current language, then "enUS".
//
// Everything is static. Nothing is locked: the pools are filled during
// start-up and read afterwards from the thread that runs the framework.
#pragma once

#include <cstdint>

#include "core/GDict.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "io/GStringPoolTable.h"

class GStringPool {
public:
    // Current language "enUS"; creates the "enUS" table (the English and the
    // current table, listed first in the languages) and the "Neutral" table.
    static void Initialize();
    // Deletes every table and forgets every language, the cached list of
    // available languages, the table pointers and the current language.
    static void Finalize();

    // The id's text from "Neutral", else from the current language, else
    // from "enUS"; GString::cEmptyString when none holds it. The reference
    // stays valid while the tables exist and the id is not set again.
    static const GString& GetString(int32_t inID);
    // The same look-up; false, and the out string cleared, when none holds it.
    static bool GetString(int32_t inID, GString& outString);
    // Only the language's own table (its string files are read on the first
    // request), without fall-back; false and the out string cleared when the
    // language or the id is missing.
    static bool GetString(const GString& inLanguage, int32_t inID, GString& outString);
    static const GString& GetString(const GString& inLanguage, int32_t inID);

    // GetString(id, out) for the first id and each following one, as long as
    // the id has a text; the table is cleared first.
    static void GetStringList(int32_t inFirstID, GTable<GString>& outStrings);
    static GTable<GString> GetStringList(int32_t inFirstID);

    // The language's table, created empty (and the language listed) when
    // missing. No string file is read.
    static GStringPoolTable& GetTable(const GString& inLanguage);

    static void GetLanguage(GString& outLanguage);
    // Makes the language current when it has a table or its string files
    // give it one; otherwise "enUS" becomes current. True when the requested
    // language was found.
    static bool SetLanguage(const GString& inLanguage);

    // The languages with tables, followed by the languages of the recorded
    // string-file folder not yet listed. Made on the first call and kept
    // unchanged until Finalize.
    static const GTable<GString>& GetAvailableLanguages();
    static int32_t GetNumAvailableLanguages();

    // Removes the language and its table. "enUS" and "Neutral" are never
    // removed. The current language falls back to "enUS" first. The language
    // counts as read, so its string files are not read again in this run.
    static void DeleteLanguage(const GString& inLanguage);

    // Makes a language current for the length of a scope.
    class TempLanguageForcer {
    public:
        // Remembers the current language, then SetLanguage(inLanguage).
        explicit TempLanguageForcer(const GString& inLanguage);
        // SetLanguage of the remembered language. A failure reading string
        // files there is dropped: a destructor does not throw.
        ~TempLanguageForcer();
        TempLanguageForcer(const TempLanguageForcer&) = delete;
        TempLanguageForcer& operator=(const TempLanguageForcer&) = delete;

        // True when the current language differs from the remembered one.
        bool WasForced() const;

    private:
        GString fPreviousLanguage;
    };

    static GString sCurrentLanguage;
    static GString cNeutral;  // "Neutral" from Initialize to Finalize
    static GDict<GString, GStringPoolTable*> sStringPoolTables;  // owned tables by language
    static GStringPoolTable* sEnglishTable;
    static GStringPoolTable* sNeutralTable;
    static GStringPoolTable* sCurrentLanguageTable;
    static GTable<GString> sLanguages;       // languages with tables, in order of creation; not "Neutral"
    static GTable<GString> sLanguagesRead;   // languages whose string files were searched on demand
    static GTable<GString> sAvailableLanguages;
    static bool sAvailableLanguagesCached;

private:
    // The language's table; when it has none and its string files were not
    // searched yet, reads them once (GStringPoolSupport::ReadDefaultStringFile)
    // and returns the table they made. Null when there is none.
    static GStringPoolTable* GetStringPoolTable(const GString& inLanguage);
    static GStringPoolTable* FindTable(const GString& inLanguage);
};
