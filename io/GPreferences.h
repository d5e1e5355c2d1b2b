// GPreferences: the process-wide preference store. Preference modules
// (GPrefModule) are installed under numbered domains and searched from the
// highest domain key down; typed values are kept as text; chosen groups are
// shared through the shared-file domain; path values pass through the
// registered variable substitutions.
//
// Domains: -2 the file shared between applications, -3 the user's file, -4 the
// system-wide file, -5 a memory module; any other key may be installed. With
// these, reading a name of a group that is not shared tries -3, -4, -5 (the
// shared domain is skipped) and the first module that holds the name wins,
// even with an empty value. A group is shared when the group "PrefSharing"
// holds "true" under the group's name (in the modules other than -2); a shared
// group is read from domain -2 alone, and writes to -3 of it go to -2. While
// no module is installed as -2, shared groups are read and written like the
// others.
//
// Operations on one domain need a module installed under its key: reading a
// missing domain gives nothing (false, the empty text, no names), removing
// from it does nothing, and writing to it throws GSimpleException
// GMessageIDs::cInvalidParameter instead of dropping the value.
//
// Started and stopped by the framework's start-up and shut-down (Initialize,
// Finalize). Nothing is locked: the store is used from the thread that runs
// the framework. The store sends no signal: whoever changes a preference that
// others watch sends signal 105 (GBasicSignals::SendPreferencesChanged).
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "core/GBuffer.h"
#include "core/GEncoding.h"
#include "core/GPair.h"
#include "core/GSharedObject.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "io/GVariableSubstitution.h"

class GDateTime;
class GPathName;
class GPrefModule;

class GPreferences {
public:
    // An installed module: its domain key, the module and whether the store
    // owns it (an owned module is deleted when it is replaced or removed and
    // at Finalize).
    struct GPrefsData {
        int32_t fKey;
        GPrefModule* fModule;
        bool fOwned;
    };

    // The domains the framework uses.
    enum : int32_t {
        cSharedDomain = -2,
        cUserDomain = -3,
        cSystemDomain = -4,
        cMemoryDomain = -5
    };

    // The default modules, as bits.
    enum PrefDefaultModule : int32_t {
        cMemoryModule = 1,
        cSystemFileModule = 2,
        cUserFileModule = 4,
        cSharedFileModule = 8
    };

    // ---- Start-up and shut-down ------------------------------------------------

    // The Unicode encoding becomes the store's encoding (the one given to the
    // file modules the store makes).
    static void Initialize();
    // Flushes every module in table order, all of them even when one fails;
    // then deletes the owned modules, empties the table, releases the encoding
    // and deletes the variable substitutions, last first. When a flush threw,
    // the first exception is thrown on after that.
    static void Finalize();

    // ---- Modules -------------------------------------------------------------------

    // Replaces the module of an installed key (deleting the old one when owned)
    // or inserts the module before the first entry with a smaller key. An
    // owned module is deleted when it cannot be installed. A null module
    // removes the key's entry.
    static void SetPrefModule(int32_t inKey, GPrefModule* inModule, bool inOwned);
    // The module of the key, or null.
    static GPrefModule* GetPrefModule(int32_t inKey);
    // Removes the entry (deleting an owned module); nothing when absent.
    static void RemovePrefModule(int32_t inKey);
    // Makes and installs owned modules for the bits of inModules
    // (PrefDefaultModule), in this order: cUserFileModule a file module on
    // special folder 35 (the user's preference folder) / (name + ".uprefs")
    // in the store's encoding as -3; cSharedFileModule a shared-file module
    // on special folder 35 / "Orlavex.uprefs" in UTF-16 as -2;
    // cSystemFileModule a file module on special folder 33 (the preference
    // folder of all users) / (name + ".sprefs") in the store's encoding as
    // -4; cMemoryModule a memory module as -5. Each replaces a module
    // installed under its key. The file modules read their files at once (a
    // missing file gives an empty module); nothing is written before a flush.
    // Errors of the special folders pass through, the modules installed
    // before staying.
    static void SetDefaultModules(const GString& inApplicationName, int32_t inModules);
    // The store's encoding; SetEncoding also gives it to every installed
    // module, from the last entry to the first.
    static GEncoding* GetEncoding();
    static void SetEncoding(GEncoding* inEncoding);
    // Appends a substitution; the store takes it over.
    static void AddVariableSubstitution(GAutoPtr<GVariableSubstitution, GDeletePtr> inSubstitution);

    // FlushPrefs of every module in table order; an exception stops the loop
    // and passes on (the modules keep their changes).
    static void FlushPrefs();
    // Refresh of every module in table order, then CopySharedPreferences.
    static void Refresh();
    static void StartUsingTempModules();
    static void EndUsingTempModules(bool inKeep);
    // True when any module is dirty.
    static bool IsDirty();
    // For each pair whose key is installed: that module's UpdateWith(the
    // pair's module).
    static void UpdatePreferencesWith(const GTable<GPair<int32_t, GPrefModule*>>& inModules);

    // ---- One domain ------------------------------------------------------------------

    static bool Has(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName);
    static const GString& Get(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName);
    // Set and SetIgnoreTemp (and the typed writers below) send a write to -3
    // of a shared group to -2.
    static void Set(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, const GString& inValue);
    static void SetIgnoreTemp(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, const GString& inValue);
    static void Remove(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName);
    // Removes the whole group.
    static void Remove(int32_t inKey, const GBuffer& inGroup);
    // Appends the group names of the domain.
    static void GetGroupNames(int32_t inKey, GTable<GBuffer>& ioNames);

    // Typed writers: the value as text, then Set.
    static void Set(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, int32_t inValue);   // decimal
    static void Set(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, bool inValue);      // "true"/"false"
    static void Set(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, double inValue);    // SetWithHighPrecision
    static void Set(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, const char* inValue);  // ASCII
    // The cross-platform text, after the substitutions of path values.
    static void Set(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, const GPathName& inValue);
    // The PDF date text (GDateTime::GetAsPDFDateTime) in the platform encoding.
    static void Set(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, const GDateTime& inValue);
    // The scrambled text (GStringSupport::Scramble); a number as its decimal
    // text first.
    static void SetScramble(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, const GString& inValue);
    static void SetScramble(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, int32_t inValue);
    // Set, unless the domain's module already holds the name (even empty).
    static void SetDefault(int32_t inKey, const GBuffer& inGroup, const GBuffer& inName, const GString& inValue);

    // ---- Across domains ------------------------------------------------------------------

    // True when any module, the shared one included, holds the name.
    static bool Has(const GBuffer& inGroup, const GBuffer& inName);
    // A shared group's value from domain -2; otherwise GetNonSharedPref. The
    // reference is valid until the module changes.
    static const GString& Get(const GBuffer& inGroup, const GBuffer& inName);
    // The value of the first module in table order, domain -2 skipped, that
    // holds the name; GString::cEmptyString when none does.
    static const GString& GetNonSharedPref(const GBuffer& inGroup, const GBuffer& inName);
    static int32_t GetInt32(const GBuffer& inGroup, const GBuffer& inName);     // GString::GetInt32
    static double GetReal(const GBuffer& inGroup, const GBuffer& inName);       // GString::GetReal
    static bool GetBool(const GBuffer& inGroup, const GBuffer& inName);         // exactly "true"
    // The text as a cross-platform path, after the substitutions of path values.
    static GPathName GetPathName(const GBuffer& inGroup, const GBuffer& inName);
    // The current UTC time, then set from the text as a PDF date; a missing
    // name or a text that does not parse keeps the current time.
    static GDateTime GetDateTime(const GBuffer& inGroup, const GBuffer& inName);
    static GString GetUnscramble(const GBuffer& inGroup, const GBuffer& inName);
    static int32_t GetUnscrambleInt32(const GBuffer& inGroup, const GBuffer& inName);
    static void Get(const GBuffer& inGroup, const GBuffer& inName, GString& outValue);
    static void Get(const GBuffer& inGroup, const GBuffer& inName, int32_t& outValue);
    static void Get(const GBuffer& inGroup, const GBuffer& inName, bool& outValue);
    static void Get(const GBuffer& inGroup, const GBuffer& inName, double& outValue);
    static void Get(const GBuffer& inGroup, const GBuffer& inName, GPathName& outValue);
    // GetDateTime into the out value; true when the text parsed as a date.
    static bool Get(const GBuffer& inGroup, const GBuffer& inName, GDateTime& outValue);

    // ---- Sharing -----------------------------------------------------------------------------

    // False for "PrefSharing" itself; otherwise whether
    // GetNonSharedPref("PrefSharing", group) is "true".
    static bool IsPrefSharing(const GBuffer& inGroup);
    // Set(key, "PrefSharing", group, "true"/"false"), then
    // CopySharedPreferencesGroup(group).
    static void SetPrefSharing(int32_t inKey, const GBuffer& inGroup, bool inShared);
    // For a shared group: every name that domain -2 lacks is copied into it
    // from the other modules, in table order (the higher key first; a copied
    // value is never overwritten).
    static void CopySharedPreferencesGroup(const GBuffer& inGroup);
    // CopySharedPreferencesGroup for every group named in "PrefSharing" of
    // the modules other than -2.
    static void CopySharedPreferences();

    static const char* const cPrefSharingGroup;  // "PrefSharing"

private:
    GPreferences() = delete;

    // The table index of the key, or -1.
    static int32_t FindModule(int32_t inKey);
    // The module of the key; throws GMessageIDs::cInvalidParameter when there is none.
    static GPrefModule& RequireModule(int32_t inKey);
    // The domain a write to the key goes to: -2 for -3 and a shared group
    // while -2 is installed.
    static int32_t GetWriteDomain(int32_t inKey, const GBuffer& inGroup);
    // The shared module when the group is shared and -2 is installed, else null.
    static GPrefModule* GetSharingModule(const GBuffer& inGroup);

    static bool WillSubstituteVariablesInPrefType(GVariableSubstitution::StringType inType);
    static void SubstituteToVariables(GVariableSubstitution::StringType inType, GString& ioText);
    static void SubstituteFromVariables(GVariableSubstitution::StringType inType, GString& ioText);

    static GTable<GPrefsData> sModules;  // descending domain keys
    static GSharedObject<GEncoding> sEncoding;
    static GTable<GVariableSubstitution*> sVariableSubstitutors;  // owned, in the order added
};
