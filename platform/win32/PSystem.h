// PSystem: the Windows system services of the framework, as static members
// only (nothing creates an instance).
//
// - The Windows version as one OS code (the table at GetOSCode), the edition,
//   the processor and the administrator and 64-bit tests.
// - The platform's conventions: platform code, byte order, line ends and the
//   separators of native paths.
// - The hardware addresses of the network adapters, the computer's and the
//   user's names.
// - The paths of the executable and of the module that holds the framework.
// - The user's preferred interface language among the available ones.
//
// No operation throws for a system failure: failures show as false results,
// empty texts or the OS codes 0 and 3000. Texts are strings in the
// framework's Unicode encoding, so the operations that return texts need the
// framework's encodings installed.
#pragma once

#include <atomic>
#include <cstdint>

// Windows' module handle, declared as <windows.h> does, so that includers
// need no Windows header.
typedef struct HINSTANCE__* HINSTANCE;
struct _OSVERSIONINFOA;

#include "core/GBuffer.h"
#include "core/GString.h"
#include "core/GTable.h"

class PSystem {
public:
    // ---- Start-up and shut-down (steps of the framework's own) -------------

    // Does nothing; true.
    static bool Initialize();
    // Does nothing.
    static void Finalize();

    // ---- Conventions of the platform ---------------------------------------

    // 2: Windows.
    static int32_t GetPlatformCode() { return 2; }
    // 0: little-endian.
    static int32_t GetMachineByteOrder() { return 0; }
    // Text lines end with CR LF: both true.
    static void GetLineEndingConventions(bool& outNeedsCR, bool& outNeedsLF)
    {
        outNeedsCR = true;
        outNeedsLF = true;
    }
    static bool GetLineEndingNeedsCR() { return true; }
    static bool GetLineEndingNeedsLF() { return true; }
    // The separators of native paths: '\', ':' and '.'.
    static unsigned short GetPathSeparator() { return '\\'; }
    static unsigned short GetVolumeSeparator() { return ':'; }
    static unsigned short GetExtensionSeparator() { return '.'; }
    // 1 for the volume separator ':', 2 for the path separator '\', 0 for
    // every other character (also for '/').
    static int32_t IsComponentSeparator(unsigned short inChar);

    // ---- Version and machine -------------------------------------------------

    // The Windows version as a code; the server editions add 1:
    //   5.0 3003, 5.1 3005, 5.2 3007, 6.0 3009, 6.1 3011, 6.2 3013, 6.3 3015,
    //   6.4 and 10.0 3017 (also 6.2 and 6.3 when the registry records 10.0),
    //   any other version of the NT platform 3000 (never +1),
    //   not the NT platform, or the version cannot be read: 0.
    // A non-zero code is worked out once and kept for the life of the process.
    static int32_t GetOSCode();
    // Whether the product type is not the workstation type (servers and
    // domain controllers).
    static bool IsWindowsServer();
    // Whether the top bit of GetVersion is clear.
    static bool IsNTOrBetter();
    // On the 5.x codes (3003 to 3008): whether the ANSI code page is 932;
    // true on every other code.
    static bool IsJapaneseUIEnabled();
    // Whether the shell's test answers exactly 1.
    static bool IsUserAnAdmin();
    // Whether the process runs under 64-bit Windows (IsWow64Process, looked
    // up at run time; false without it).
    static bool IsWow64();
    // The processor count the system sees (GetNativeSystemInfo, looked up at
    // run time, or GetSystemInfo without it).
    static int32_t GetNumberOfProcessors();
    // The processor's name as the registry records it; empty when it cannot
    // be read (missing, not a string, longer than 256 bytes).
    static GString GetProcessorName();

    // ---- Sleeping --------------------------------------------------------------

    static void Sleep(int32_t inSeconds);
    static void MilliSleep(int32_t inMilliseconds);

    // ---- Network and user ------------------------------------------------------

    // The 6-byte hardware addresses of the Ethernet (type 6) and wireless
    // (type 71) adapters in the system's order. The list is read once per
    // process; a failed read returns false, leaves the table as it was and
    // is tried again by the next call.
    static bool GetEtherAddress(GTable<GBuffer>& outAddresses);
    // The same addresses as 18-character texts "00:1a:2b:3c:4d:5eN" (the
    // letter M instead of N when the first five bytes are 'D','E','S','T',0).
    // The table is emptied first.
    static bool GetEtherAddress(GTable<GString>& outAddresses);
    // The computer's DNS host name. On failure the text is emptied.
    static bool GetNetworkName(GString& outName);
    // The logon name of the calling thread's user. On failure the text is
    // emptied.
    static bool GetLogonName(GString& outName);
    // The user's display name. On failure the text is left as it was.
    static bool GetDisplayName(GString& outName);

    // ---- Module paths --------------------------------------------------------

    // The module that holds the framework; null (the default) stands for the
    // executable.
    static void SetHInstance(HINSTANCE inInstance) { sHInstance = inInstance; }
    static HINSTANCE GetHInstance() { return sHInstance; }
    // The executable's (or the module's) full path in the ANSI code page, in
    // a block of 32,766 bytes from new[] that the caller frees with delete[].
    // An empty text when the path cannot be read.
    static char* CreateModulePath();
    static char* CreateDLLPath();
    // The same as UTF-16 units (at most 32,766), without a terminator.
    static GBuffer CreateModulePathUnicode();
    static GBuffer CreateDLLPathUnicode();
    // The module's leaf name without its extension (Report.Tool.exe gives
    // Report.Tool), NUL-terminated ANSI from new[]; the caller frees it with
    // delete[].
    static char* CreateAppName();

    // ---- Language ------------------------------------------------------------

    // The four-letter id ("deDE", "jaJA", ...) of the user's language when
    // it is among the available ids; "enUS" otherwise.
    static void GetPreferredLanguage(const GTable<GBuffer>& inAvailable, GBuffer& outLanguage);

    // The module that holds the framework; null until SetHInstance.
    static HINSTANCE sHInstance;

private:
    static char* CreateHInstancePath(HINSTANCE inInstance);
    static GBuffer CreateHInstancePathUnicode(HINSTANCE inInstance);
    // The OS code of a successful version read (steps after GetVersionExA);
    // outCacheable is false when the registry could not be asked.
    static int32_t ComputeOSCode(const _OSVERSIONINFOA& inVersion, bool& outCacheable);
    // Whether the system is exactly the version (major and minor equal).
    static bool IsExactVersion(uint32_t inMajor, uint32_t inMinor);

    // 0 until a code was worked out. Every thread works out the same code,
    // so the cache needs no lock; it is atomic only to make the plain value
    // safe to share.
    static std::atomic<int32_t> sOSCode;
};
