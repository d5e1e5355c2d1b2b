// GFileSystemSpecialPaths<Imp>: the numbered special folders of the file
// system, and the folder getters of the platform's implementation Imp.
//
// A process-wide table maps a folder's number to its path. An id without an
// entry gets its default the first time it is asked for; any module may set
// or replace an entry (AddSpecialPath). The defaults:
//
//   -1 the Windows folder            -5 the executable's file
//   -2 the temporary folder          -6 the registered module's file (the
//   -3 common application data          executable's while none is registered)
//   -4 the user's application data   -7 the Windows system folder
//   -8 the user's application data
//   11 "Resources" beside the module of -6
//    7 "CMap", 21 "FontMetrics", 22 "Lng", 23 "ICC", 52 "xml", 54 "Artwork",
//      each in the folder of id 11
//   33 "Orlavex Prefs Folder" in common application data (the getter of -3)
//   35 "Orlavex Prefs Folder" in the user's application data (the getter of -4)
//   53 "Orlavex" in the folder of id -8
//   any other id (36 among them): an empty path.
// "The folder of id n" is the table's own entry for n (so it follows an entry
// set for n); the other defaults ask the getters and ignore the table. The
// table makes no folder itself (the shell getters make theirs).
//
// The file-system facade GFileSystemBase<Imp> takes all of this over by
// deriving from this class. The table is emptied at framework shut-down
// (RemoveAllSpecialPaths) and destroyed when the program ends.
//
// No lock: the table is filled lazily and used from the host's thread only.
#pragma once

#include <cstdint>

#include "core/GDict.h"
#include "core/GTable.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32FileSystemImp.h"

template <class Imp>
class GFileSystemSpecialPaths {
public:
    GFileSystemSpecialPaths() = delete;

    // ---- The special-path table -------------------------------------------------

    // A copy of the id's path; an id without entry first gets its default
    // (SetSpecialPathToDefault). Exceptions of the getters pass through.
    static GPathName GetSpecialPath(int32_t inID);
    // Computes the id's default and stores it, replacing an entry. When a
    // getter throws, nothing is stored.
    static void SetSpecialPathToDefault(int32_t inID);
    // Stores a copy of the path under the id, replacing an entry.
    static void AddSpecialPath(int32_t inID, const GPathName& inPath);
    // Removes the id's entry, if any: the next GetSpecialPath computes the
    // default again.
    static void RemoveSpecialPath(int32_t inID);
    // Removes every entry; the table keeps its capacity.
    static void RemoveAllSpecialPaths();

    // ---- Folder getters: the implementation's, without absolute-path checks --

    static void GetCurrentFolder(GPathName& outPath) { Imp::GetCurrentFolder(outPath); }
    static void GetGlobalTempFolder(GPathName& outPath) { Imp::GetGlobalTempFolder(outPath); }
    static void GetDebugFolder(GPathName& outPath) { Imp::GetDebugFolder(outPath); }
    static void GetApplicationPath(GPathName& outPath) { Imp::GetApplicationPath(outPath); }
    static void GetDllPath(GPathName& outPath) { Imp::GetDllPath(outPath); }
    static void GetResourceFolder(GPathName& outPath) { Imp::GetResourceFolder(outPath); }
    static void GetUserHomeFolder(GPathName& outPath) { Imp::GetUserHomeFolder(outPath); }
    static void GetUserDocumentsFolder(GPathName& outPath) { Imp::GetUserDocumentsFolder(outPath); }
    static void GetApplicationsFolder(GPathName& outPath) { Imp::GetApplicationsFolder(outPath); }
    static void Get32BitApplicationsFolder(GPathName& outPath) { Imp::GetApplicationsFolder32(outPath); }
    static void GetDesktopFolder(GPathName& outPath) { Imp::GetDesktopFolder(outPath); }
    static void GetCommonAppDataFolder(GPathName& outPath) { Imp::GetCommonAppDataFolder(outPath); }
    static void GetGlobalPreferenceFolder(GPathName& outPath) { Imp::GetGlobalPreferenceFolder(outPath); }
    static void GetSystemFolder(GPathName& outPath) { Imp::GetSystemFolder(outPath); }
    static void GetGlobalSystemFolder(GPathName& outPath) { Imp::GetGlobalSystemFolder(outPath); }

protected:
    // The table: id to path, values owned by the table. Made when the
    // library is loaded, with room for 7 entries before it grows.
    static GDict<int32_t, GPathName> sSpecialPaths;

private:
    // The user's preference folder is reached through id -4 or 35 only.
    static void GetUserPreferenceFolder(GPathName& outPath) { Imp::GetUserPreferenceFolder(outPath); }
    // The default of the id, as the table above gives it.
    static void ComputeDefault(int32_t inID, GPathName& outPath);
};

// The Windows table and its members are made once, in GFileSystemSpecialPaths.cpp.
extern template class GFileSystemSpecialPaths<PWin32FileSystemImp>;
