// Settings and test interface of our Windows API subset.
//
// Everything the layer needs to know about "its" Windows comes from one
// Settings value: the Linux folder that holds the layer's state, the drive map,
// the user and computer names, the OS version, the session and the ANSI code
// page. The defaults come from the layer's own configuration (variables named
// WIN32SHIM_...) and from the Linux host; tests install their own values so
// that test processes can run side by side in private roots.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "shim/wintypes.h"

namespace Win32Shim {

struct Drive {
    char Letter;            // upper-case drive letter
    std::string LinuxFolder;  // the Linux folder that is the drive's root
};

// A network adapter as GetAdaptersInfo reports it.
struct NetworkAdapter {
    std::string Name;            // adapter name (ASCII)
    std::string Description;     // (ASCII)
    UINT Type = 6;               // MIB_IF_TYPE_ETHERNET 6, IF_TYPE_IEEE80211 71, ...
    std::vector<BYTE> Address;   // hardware address, at most 8 bytes
    std::string IpAddress = "0.0.0.0";
    std::string IpMask = "0.0.0.0";
    DWORD Index = 0;
};

// A drive letter connected to a network share (WNetGetConnectionW,
// WNetGetUniversalNameW, WNetGetUserW). Drives of the drive map are local.
struct NetworkDrive {
    char Letter;                 // upper-case drive letter
    std::string RemoteName;      // "\\server\share" (UTF-8)
    std::string UserName;        // the user the connection was made for (UTF-8)
};

// Memory figures of GlobalMemoryStatusEx in bytes; 0 stands for the host's
// live figure (the virtual address space: that of a 32-bit process).
struct MemoryStatus {
    ULONGLONG TotalPhys = 0;
    ULONGLONG AvailPhys = 0;
    ULONGLONG TotalPageFile = 0;
    ULONGLONG AvailPageFile = 0;
    ULONGLONG TotalVirtual = 0;
    ULONGLONG AvailVirtual = 0;
};

struct Settings {
    std::string RootFolder;        // Linux folder below which the layer keeps its state
    // The place of the user's root where none is set (WIN32SHIM_ROOT): in the
    // user's home, else /tmp/.win32shim-<uid>, a name another user can take
    // first. A root there (RootFolder naming it, in any spelling) is used
    // only where it is the user's own and no other user can change any step
    // of the way to it; else the calls that need it fail and nothing is
    // written there. Empty: no place is held to that.
    std::string DefaultRootFolder;
    std::vector<Drive> Drives;     // drive letters and their Linux folders
    std::string UserName;          // logon name (UTF-8)
    std::string ComputerName;      // NetBIOS computer name (UTF-8, upper case)
    DWORD OsMajorVersion = 10;
    DWORD OsMinorVersion = 0;
    DWORD OsBuildNumber = 17134;
    // The session (WIN32SHIM_SESSION); by default the Linux user's own,
    // UserSession: two users are in one session only when it is set so.
    DWORD SessionId = 1;
    UINT AnsiCodePage = 1252;
    // The OEM code page (GetOEMCP, CP_OEMCP); 0: that of the system locale
    // (437 for en-US). A code page the layer cannot convert counts as 0.
    UINT OemCodePage = 0;

    // The Windows edition: platform id (VER_PLATFORM_WIN32_NT 2), product
    // type (VER_NT_WORKSTATION 1, VER_NT_DOMAIN_CONTROLLER 2, VER_NT_SERVER 3)
    // and service pack, with its text ("Service Pack 1", UTF-8; empty: none).
    DWORD OsPlatformId = 2;
    BYTE OsProductType = 1;
    WORD OsServicePackMajor = 0;
    WORD OsServicePackMinor = 0;
    std::string OsServicePackText;

    // The machine: a 32-bit process on 64-bit Windows (IsWow64Process,
    // GetNativeSystemInfo), the processor count, the memory figures
    // (GlobalMemoryStatusEx).
    bool Wow64 = true;
    DWORD ProcessorCount = 1;
    MemoryStatus Memory;

    // The user: display name (GetUserNameExW NameDisplay; empty: the user has
    // none) and whether the user is an administrator (IsUserAnAdmin).
    std::string UserDisplayName;
    bool UserIsAdmin = false;
    // The user's default language (GetUserDefaultLangID, a LANGID such as
    // 0x0407 German); 0: the language of the system locale.
    WORD UserLanguage = 0;

    // The network: adapters in the order GetAdaptersInfo lists them, and the
    // drive letters connected to network shares.
    std::vector<NetworkAdapter> NetworkAdapters;
    std::vector<NetworkDrive> NetworkDrives;

    // The local time zone as a POSIX TZ rule: "UTC0", "EST5EDT",
    // "CET-1CEST,M3.5.0,M10.5.0/3" (daylight-saving rules in the M form).
    std::string TimeZone = "UTC0";
    // The system clock: the host's clock moved by ClockOffset (100-ns units),
    // or, when FixedClock is not 0, that file time (100 ns since 1601) for ever.
    int64_t ClockOffset = 0;
    uint64_t FixedClock = 0;

    // The program of the root's object service (WIN32SHIM_OBJECT_SERVICE),
    // which a program starts for a root only its user reaches where it is
    // not running: by default the one built with the layer.
    std::string ObjectService;

    // How long, in milliseconds, a process waits for a lock that another
    // user's programs may hold (the lock of the named objects, the lock of
    // the machine's registry keys) before the call is told that it is kept
    // (WIN32SHIM_SHARED_LOCK_WAIT). A machine whose users' programs hold
    // these locks longer, or a suite whose planted holders never let go,
    // may set another, from cShortestSharedLockWait to
    // cLongestSharedLockWait: a wait, never none and never one that the
    // user would take for a program that hangs.
    DWORD SharedLockWait = 3000;
};
const DWORD cShortestSharedLockWait = 1;
const DWORD cLongestSharedLockWait = 60000;

// The layer's defaults: WIN32SHIM_ROOT or the user's default root as root
// (DefaultRootFolder: ~/.win32shim; for a uid without an entry in the user
// database $HOME/.win32shim where HOME is a folder of the user's own, else
// /tmp/.win32shim-<uid>), drive C: below the root, drive Z: the Linux root
// folder; user and computer names, display
// name, processors, network adapters and time zone of the host; the session
// of the Linux user (UserSession). A number that its variable sets is a
// whole decimal number within the range of its setting; a variable that
// holds anything else leaves the setting's default and is told once on
// standard error, naming the variable and its value.
Settings DefaultSettings();

// The session of a Linux user when none is set: 1 + the user id (root's is
// 1), so that every user of the machine has a session of its own, as each
// user logged on to Windows has; within 1 to 0x7FFFFFFE (the framework keeps
// session ids in 32-bit signed integers, -1 standing for the global namespace).
// A session that is set (WIN32SHIM_SESSION) lies within 0 to cLastSession.
DWORD UserSession(uid_t inUser);
const DWORD cLastSession = 0x7FFFFFFE;

// The settings in force (the defaults until SetSettings is called).
const Settings& GetSettings();

// Test interface: installs other settings for this process. Child processes of
// a test get them through ExportToEnvironment before they are started.
void SetSettings(const Settings& inSettings);
void ExportToEnvironment(const Settings& inSettings);
// The variables (name, value) that carry the settings to a child process.
std::vector<std::pair<std::string, std::string>> EnvironmentOf(const Settings& inSettings);

// Text conversions at the layer's boundary: Windows text is UTF-16, the
// Linux kernel's is UTF-8. Unpaired surrogates become U+FFFD.
std::string ToUtf8(const WCHAR* inText, size_t inLength);
std::string ToUtf8(const std::u16string& inText);
std::u16string ToUtf16(const std::string& inText);
size_t WideLength(const WCHAR* inText);

// Maps a Windows path ("C:\dir\file", "\\?\C:\dir", "Z:\usr\lib") to the Linux
// path below the drive map. Returns false for a path on no mapped drive.
bool ToLinuxPath(const std::u16string& inWindowsPath, std::string& outLinuxPath);
// Maps an absolute Linux path to its Windows form on the drive that holds it
// (the drive with the longest matching folder).
std::u16string ToWindowsPath(const std::string& inLinuxPath);

}  // namespace Win32Shim
