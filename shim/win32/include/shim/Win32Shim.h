// Settings and test interface of our Windows API subset.
//
// Everything the layer needs to know about "its" Windows comes from one
// Settings value: the Linux folder that holds the layer's state, the drive map,
// the user and computer names, the OS version, the session and the ANSI code
// page. The defaults come from the layer's own configuration (variables named
// WIN32SHIM_...) and from the Linux host; tests install their own values so
// that test processes can run side by side in private roots.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shim/wintypes.h"

namespace Win32Shim {

struct Drive {
    char Letter;            // upper-case drive letter
    std::string LinuxFolder;  // the Linux folder that is the drive's root
};

struct Settings {
    std::string RootFolder;        // Linux folder below which the layer keeps its state
    std::vector<Drive> Drives;     // drive letters and their Linux folders
    std::string UserName;          // logon name (UTF-8)
    std::string ComputerName;      // NetBIOS computer name (UTF-8, upper case)
    DWORD OsMajorVersion = 10;
    DWORD OsMinorVersion = 0;
    DWORD OsBuildNumber = 17134;
    DWORD SessionId = 1;
    UINT AnsiCodePage = 1252;
};

// The layer's defaults: WIN32SHIM_ROOT or ~/.win32shim as root, drive C: below
// the root, drive Z: the Linux root folder; user and computer names of the host.
Settings DefaultSettings();

// The settings in force (the defaults until SetSettings is called).
const Settings& GetSettings();

// Test interface: installs other settings for this process. Child processes of
// a test get them through ExportToEnvironment before they are started.
void SetSettings(const Settings& inSettings);
void ExportToEnvironment(const Settings& inSettings);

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
