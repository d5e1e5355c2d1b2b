// The Relvox support functions: how the plug-in reaches the Relvoxes of the
// printer processor's registry (GPPRegistry) and their packages.
//
// A Relvox is named as the registry's name list gives it. Every function
// that takes a name returns false at once for an empty one; each opens the
// registry for its call only. A registry file that is there but cannot be
// read throws the failure (the framework's exception) instead of reading as
// a registry without the Relvox asked for: its lock kept by another program
// through the one wait for it is told as the file in use (the plug-in's
// message 30060106 under the registry's path).
//
// A Relvox package is a zip archive whose entries are encrypted with the
// package password: an entry whose name contains "PrinterFiles/" is the
// PDF-settings (job options) file, extracted to disk; "Project/Project.prefs"
// holds the Relvox's project preferences, read into memory. Entries are
// written only below a new unique folder in the temporary folder: a name that
// is absolute or climbs out with ".." (a backslash counting as a folder
// separator) is refused. Each folder is claimed by the extraction-folder
// recorder before it is made, so that the plug-in can remove them.
//
// A package is read within bounds, checked before memory or disk is spent
// on it: an entry the plug-in reads may unpack to cRelvoxEntryLimit bytes,
// and all the package's entries together to cRelvoxPackageLimit. A package
// past either is refused with a GLngException that names it; a package that
// cannot be read at all gives false, as a missing entry does.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "core/GTable.h"

class GPathName;
class GPrefModule;
class GUniqueNameClaim;

// A job-options file is a few KB, the project preferences less.
const int64_t cRelvoxEntryLimit = int64_t(8) << 20;
const int64_t cRelvoxPackageLimit = int64_t(32) << 20;

// The names of the actors whose "IsPlugin" is true, in the registry's order;
// true when there is any.
bool ListRelvoxes(GTable<GString>& outNames);

// A Relvox of the list with what GetRelvoxDisplayName and GetRelvoxCacheID
// give for it.
struct GRelvoxListEntry {
    GRelvoxListEntry() : fHasDisplayName(false), fHasCacheID(false) {}
    static constexpr bool cBitwiseRelocatable = true;

    GString fName;
    bool fHasDisplayName;
    GString fDisplayName;
    bool fHasCacheID;
    GString fCacheID;
};
// ListRelvoxes with each Relvox's display name and cache id, from one read
// of the registry however long the list.
bool ListRelvoxEntries(GTable<GRelvoxListEntry>& outEntries);
// The actor's "PDFSettings", or the name when that is empty.
bool GetRelvoxDisplayName(const GString& inName, GString& outDisplayName);
// The cache id of the actor's package path.
bool GetRelvoxCacheID(const GString& inName, GString& outCacheID);
// Rewrites the actor with "IsPlugin" false: it stays in the registry but is
// no longer listed.
bool RemoveRelvox(const GString& inName);
// The temporary folder joined with the logon name.
void GetOutputBaseFolder(GPathName& outPath);
// The output base folder joined with the Relvox name made one safe folder
// name (GetSafeFileName).
void GetRelvoxOutputFolder(const GString& inName, GPathName& outPath);
// Extracts the PDF-settings file of the Relvox's package.
bool CheckRelvoxPDFSettings(const GString& inName, GPathName& outPath);
// Reads the Relvox's package: its PDF-settings file and project preferences
// (into ioSettings); the cache number of its application path.
bool LoadRelvoxPackage(const GString& inName, GPathName& outJobOptionsPath, GPrefModule& ioSettings,
                       int32_t& outCacheNumber);
// Extracts the first "PrinterFiles/" entry that extracts; its path.
bool ExtractPDFSettingsFile(const GPathName& inPackage, GPathName& outPath);
// Extracts a "PrinterFiles/" entry and reads "Project/Project.prefs" into
// ioSettings; true only when both were found.
bool ExtractRelvoxPackage(const GPathName& inPackage, GPathName& outJobOptionsPath, GPrefModule& ioSettings);

// A name from outside (a Relvox, a logon, a document or a book name) as one
// file or folder name that stays inside the folder it is joined to:
// separators, drive colons and the other characters no file name may hold
// become "_", leading and trailing spaces and full stops go, and an empty
// result, "." or "..", or a reserved device name ("CON", "PRN", "AUX", "NUL",
// "COM1" to "COM9", "LPT1" to "LPT9", with any extension) is made harmless
// with a leading "_".
GString GetSafeFileName(const GString& inName);

// The package password in clear text: the stored setting, restored from its
// scrambled form; the build's default while none is stored.
GString GetRelvoxPackagePassword();
// Stores the setting in scrambled form (GStringSupport::Scramble); the
// empty text restores the build's default.
void SetRelvoxPackagePasswordSetting(const GString& inScrambled);

// Claims every extraction folder before it is made (so that the plug-in
// records it first, and a crash leaves no folder it does not know of); null:
// nobody records them.
void SetRelvoxExtractionRecorder(GUniqueNameClaim* inRecorder);
