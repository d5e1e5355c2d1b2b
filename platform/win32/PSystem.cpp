// PSystem: start-up, conventions, the Windows version and the machine.
#include "platform/win32/PSystem.h"

#include <cstring>

#include "core/GPause.h"
#include "io/GUnicodeEncoding.h"
#include "platform/win32/PRegistryKey.h"

HINSTANCE PSystem::sHInstance = nullptr;
std::atomic<int32_t> PSystem::sOSCode(0);

namespace {
namespace PSystemVersionLocal {

// The OS code of a server edition is one above the workstation's.
const int32_t cOtherNTVersion = 3000;

// The registry's record of the Windows 10 version numbers, which a program
// without a manifest for Windows 10 does not get from GetVersionExA (it is
// told 6.2).
const char* const cCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Whether the registry records version 10.0. outAsked is false when the
// registry could not be asked at all (the framework's texts are not ready).
bool RegistryRecordsWindows10(bool& outAsked)
{
    outAsked = true;
    try {
        PRegistryKey key(HKEY_LOCAL_MACHINE, GString(cCurrentVersionKey));
        int32_t major = 0;
        int32_t minor = 0;
        return key.Exists() && key.QueryInt32(GString("CurrentMajorVersionNumber"), major) &&
            key.QueryInt32(GString("CurrentMinorVersionNumber"), minor) && major == 10 && minor == 0;
    } catch (...) {
        outAsked = false;
        return false;
    }
}

}  // namespace PSystemVersionLocal
}  // namespace

bool PSystem::Initialize()
{
    return true;
}

void PSystem::Finalize()
{
}

int32_t PSystem::IsComponentSeparator(unsigned short inChar)
{
    if (inChar == ':')
        return 1;
    if (inChar == '\\')
        return 2;
    return 0;
}

// ---------------------------------------------------------------------------
// Version

int32_t PSystem::GetOSCode()
{
    const int32_t cached = sOSCode.load(std::memory_order_relaxed);
    if (cached != 0)
        return cached;
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(version);  // 148 bytes
    if (!GetVersionExA(&version))
        return 0;
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return 0;  // 0 is what the empty cache holds already
    bool cacheable = true;
    const int32_t code = ComputeOSCode(version, cacheable);
    if (cacheable)
        sOSCode.store(code, std::memory_order_relaxed);
    return code;
}

int32_t PSystem::ComputeOSCode(const OSVERSIONINFOA& inVersion, bool& outCacheable)
{
    using PSystemVersionLocal::cOtherNTVersion;
    outCacheable = true;
    const int32_t server = IsWindowsServer() ? 1 : 0;
    const DWORD major = inVersion.dwMajorVersion;
    const DWORD minor = inVersion.dwMinorVersion;
    int32_t code = cOtherNTVersion;
    if (major == 5) {
        static const int32_t cCodes[] = {3003, 3005, 3007};
        if (minor <= 2)
            code = cCodes[minor];
    } else if (major == 6) {
        if (minor == 0) {
            code = 3009;
        } else if (minor == 1) {
            code = 3011;
        } else if (minor == 2 || minor == 3) {
            bool asked = true;
            if (PSystemVersionLocal::RegistryRecordsWindows10(asked))
                code = 3017;
            else if (IsExactVersion(6, 2))
                code = 3013;
            else if (IsExactVersion(6, 3))
                code = 3015;
            // A code worked out without the registry may be wrong on Windows
            // 10: keep it out of the cache so a later call asks again.
            outCacheable = asked;
        } else if (minor == 4) {
            code = 3017;
        }
    } else if (major == 10) {
        if (minor == 0)
            code = 3017;
    }
    if (code != cOtherNTVersion)
        code += server;
    return code;
}

bool PSystem::IsExactVersion(DWORD inMajor, DWORD inMinor)
{
    OSVERSIONINFOEXW wanted;
    std::memset(&wanted, 0, sizeof(wanted));
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.dwMajorVersion = inMajor;
    wanted.dwMinorVersion = inMinor;
    wanted.wServicePackMajor = 0;
    DWORDLONG conditions = 0;
    conditions = VerSetConditionMask(conditions, VER_MAJORVERSION, VER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_MINORVERSION, VER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, conditions) !=
        FALSE;
}

bool PSystem::IsWindowsServer()
{
    OSVERSIONINFOEXW workstation;
    std::memset(&workstation, 0, sizeof(workstation));
    workstation.dwOSVersionInfoSize = sizeof(workstation);
    workstation.wProductType = VER_NT_WORKSTATION;
    const DWORDLONG conditions = VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL);
    return VerifyVersionInfoW(&workstation, VER_PRODUCT_TYPE, conditions) == FALSE;
}

bool PSystem::IsNTOrBetter()
{
    return (GetVersion() & 0x80000000u) == 0;
}

bool PSystem::IsJapaneseUIEnabled()
{
    const int32_t code = GetOSCode();
    if (code >= 3003 && code <= 3008)
        return GetACP() == 932;
    return true;
}

// ---------------------------------------------------------------------------
// Machine

bool PSystem::IsUserAnAdmin()
{
    return ::IsUserAnAdmin() == 1;
}

bool PSystem::IsWow64()
{
    typedef BOOL(WINAPI * IsWow64ProcessFunction)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleW(u"kernel32");
    if (!kernel)
        return false;
    const auto isWow64Process =
        reinterpret_cast<IsWow64ProcessFunction>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, "IsWow64Process")));
    if (!isWow64Process)
        return false;
    BOOL wow64 = FALSE;
    return isWow64Process(GetCurrentProcess(), &wow64) && wow64 == 1;
}

int32_t PSystem::GetNumberOfProcessors()
{
    typedef void(WINAPI * GetNativeSystemInfoFunction)(LPSYSTEM_INFO);
    SYSTEM_INFO info;
    std::memset(&info, 0, sizeof(info));
    GetNativeSystemInfoFunction getNativeSystemInfo = nullptr;
    if (HMODULE kernel = GetModuleHandleW(u"kernel32.dll"))
        getNativeSystemInfo = reinterpret_cast<GetNativeSystemInfoFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetNativeSystemInfo")));
    if (getNativeSystemInfo)
        getNativeSystemInfo(&info);
    else
        GetSystemInfo(&info);
    return static_cast<int32_t>(info.dwNumberOfProcessors);
}

GString PSystem::GetProcessorName()
{
    // 256 bytes: 127 characters and the NUL.
    WCHAR name[128];
    DWORD size = sizeof(name);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                     u"ProcessorNameString", RRF_RT_REG_SZ, nullptr, name, &size) != ERROR_SUCCESS)
        return GString();
    int32_t units = static_cast<int32_t>(size / sizeof(WCHAR));
    if (units > 0 && name[units - 1] == 0)
        --units;
    return GString(reinterpret_cast<const unsigned char*>(name), units * 2, GUnicodeEncoding::GetInstance(), false);
}

// ---------------------------------------------------------------------------
// Sleeping

// A negative time does not sleep: passed on as a DWORD it would become a
// wait of weeks, or for ever (-1 is INFINITE). A pause taken over
// (GPause) does not sleep either.

void PSystem::Sleep(int32_t inSeconds)
{
    if (inSeconds > 0 && !GPause::TakenOver(inSeconds * 1000))
        ::Sleep(static_cast<DWORD>(inSeconds) * 1000);
}

void PSystem::MilliSleep(int32_t inMilliseconds)
{
    if (inMilliseconds > 0 && !GPause::TakenOver(inMilliseconds))
        ::Sleep(static_cast<DWORD>(inMilliseconds));
}
