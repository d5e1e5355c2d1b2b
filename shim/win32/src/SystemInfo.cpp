// The Windows version and edition, the processor, the computer name, the
// administrator test and the Windows folders, all from the layer's settings.
//
// The emulated program is a 32-bit Windows program: with the setting Wow64 it
// runs on 64-bit Windows (GetSystemInfo shows an x86 machine, while
// GetNativeSystemInfo shows x64), without it on 32-bit Windows.
#include <cstring>
#include <fstream>
#include <string>

#include "HandleTable.h"
#include "SystemHost.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "shim/winbase.h"
#include "shim/winerror.h"
#include "shim/winmem.h"
#include "shim/winnls.h"
#include "shim/winsysinfo.h"

// File-local: the layer's sources are compiled together.
namespace SystemInfoApi {

BOOL Fail(DWORD inError)
{
    SetLastError(inError);
    return FALSE;
}

WORD SuiteMask(const Win32Shim::Settings& inSettings)
{
    return static_cast<WORD>(inSettings.OsProductType == VER_NT_WORKSTATION
                                 ? VER_SUITE_SINGLEUSERTS
                                 : VER_SUITE_SINGLEUSERTS | VER_SUITE_TERMINAL);
}

// Copies a name by the rules of GetComputerName: ioSize in characters with
// the NUL on the way in, the length without it on success; a short buffer
// fails with inShortError and the size needed with the NUL.
BOOL CopyName(const std::u16string& inName, LPWSTR outBuffer, LPDWORD ioSize, DWORD inShortError)
{
    if (!ioSize)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!outBuffer || *ioSize <= inName.size()) {
        *ioSize = static_cast<DWORD>(inName.size() + 1);
        return Fail(inShortError);
    }
    std::memcpy(outBuffer, inName.data(), inName.size() * sizeof(WCHAR));
    outBuffer[inName.size()] = 0;
    *ioSize = static_cast<DWORD>(inName.size());
    return TRUE;
}

std::string ToAnsi(const std::u16string& inText)
{
    if (inText.empty())
        return std::string();
    const int length =
        WideCharToMultiByte(CP_ACP, 0, inText.data(), static_cast<int>(inText.size()), nullptr, 0, nullptr, nullptr);
    std::string result(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, inText.data(), static_cast<int>(inText.size()), &result[0], length, nullptr,
                            nullptr);
    return result;
}

// The Windows folders: the result is the length, or the size needed with the NUL.
UINT CopyFolder(const std::u16string& inFolder, LPWSTR outBuffer, UINT inSize)
{
    if (!outBuffer || inSize <= inFolder.size())
        return static_cast<UINT>(inFolder.size() + 1);
    std::memcpy(outBuffer, inFolder.data(), inFolder.size() * sizeof(WCHAR));
    outBuffer[inFolder.size()] = 0;
    return static_cast<UINT>(inFolder.size());
}

const Win32Shim::SystemHost::Processor& HostProcessor()
{
    static const Win32Shim::SystemHost::Processor processor = Win32Shim::SystemHost::ProcessorInfo();
    return processor;
}

void FillSystemInfo(LPSYSTEM_INFO outInfo, bool inNative)
{
    const Win32Shim::Settings& settings = Win32Shim::GetSettings();
    const bool x64 = inNative && settings.Wow64;
    // A 32-bit process sees at most 32 processors.
    DWORD count = settings.ProcessorCount == 0 ? 1 : settings.ProcessorCount;
    if (!x64 && count > 32)
        count = 32;
    std::memset(outInfo, 0, sizeof(*outInfo));
    outInfo->wProcessorArchitecture = x64 ? PROCESSOR_ARCHITECTURE_AMD64 : PROCESSOR_ARCHITECTURE_INTEL;
    outInfo->dwPageSize = 4096;
    outInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    outInfo->lpMaximumApplicationAddress =
        reinterpret_cast<LPVOID>(x64 ? 0x00007FFFFFFEFFFFull : 0x7FFEFFFFull);
    outInfo->dwActiveProcessorMask = count >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << count) - 1;
    outInfo->dwNumberOfProcessors = count;
    outInfo->dwProcessorType = x64 ? PROCESSOR_AMD_X8664 : PROCESSOR_INTEL_PENTIUM;
    outInfo->dwAllocationGranularity = 65536;
    const Win32Shim::SystemHost::Processor& processor = HostProcessor();
    outInfo->wProcessorLevel = static_cast<WORD>(processor.Family);
    outInfo->wProcessorRevision = static_cast<WORD>((processor.Model << 8) | (processor.Stepping & 0xFF));
}

// One comparison of VerifyVersionInfo.
bool Compare(DWORD inSystem, DWORD inWanted, int inCondition)
{
    switch (inCondition) {
    case VER_EQUAL:
        return inSystem == inWanted;
    case VER_GREATER:
        return inSystem > inWanted;
    case VER_GREATER_EQUAL:
        return inSystem >= inWanted;
    case VER_LESS:
        return inSystem < inWanted;
    case VER_LESS_EQUAL:
        return inSystem <= inWanted;
    default:
        return false;
    }
}

int ConditionOf(DWORDLONG inConditionMask, DWORD inTypeBit)
{
    int index = 0;
    while (index < 8 && !(inTypeBit & (1u << index)))
        ++index;
    return static_cast<int>((inConditionMask >> (index * 3)) & 7);
}

struct Wanted {
    DWORD Major, Minor, Build, PlatformId;
    WORD ServicePackMajor, ServicePackMinor, SuiteMask;
    BYTE ProductType;
};

BOOL Verify(const Wanted& inWanted, DWORD inTypeMask, DWORDLONG inConditionMask)
{
    const DWORD cKnown = VER_MINORVERSION | VER_MAJORVERSION | VER_BUILDNUMBER | VER_PLATFORMID |
        VER_SERVICEPACKMINOR | VER_SERVICEPACKMAJOR | VER_SUITENAME | VER_PRODUCT_TYPE;
    if (inTypeMask == 0 || (inTypeMask & ~cKnown))
        return Fail(ERROR_INVALID_PARAMETER);
    for (DWORD bit = 1; bit <= VER_PRODUCT_TYPE; bit <<= 1)
        if ((inTypeMask & bit) && ConditionOf(inConditionMask, bit) == 0)
            return Fail(ERROR_INVALID_PARAMETER);
    const Win32Shim::Settings& settings = Win32Shim::GetSettings();
    bool passed = true;

    // Major, minor and service-pack numbers are one version, most significant
    // first: a later part counts only while the parts before it are equal.
    const struct {
        DWORD Bit;
        DWORD System;
        DWORD Wanted;
    } cParts[] = {
        {VER_MAJORVERSION, settings.OsMajorVersion, inWanted.Major},
        {VER_MINORVERSION, settings.OsMinorVersion, inWanted.Minor},
        {VER_SERVICEPACKMAJOR, settings.OsServicePackMajor, inWanted.ServicePackMajor},
        {VER_SERVICEPACKMINOR, settings.OsServicePackMinor, inWanted.ServicePackMinor},
    };
    int lastCondition = 0;
    bool decided = false;
    for (const auto& part : cParts) {
        if (!(inTypeMask & part.Bit))
            continue;
        lastCondition = ConditionOf(inConditionMask, part.Bit);
        if (part.System != part.Wanted) {
            passed = Compare(part.System, part.Wanted, lastCondition);
            decided = true;
            break;
        }
    }
    if (!decided && lastCondition != 0)
        passed = Compare(0, 0, lastCondition);

    if (passed && (inTypeMask & VER_BUILDNUMBER))
        passed = Compare(settings.OsBuildNumber, inWanted.Build, ConditionOf(inConditionMask, VER_BUILDNUMBER));
    if (passed && (inTypeMask & VER_PLATFORMID))
        passed = Compare(settings.OsPlatformId, inWanted.PlatformId, ConditionOf(inConditionMask, VER_PLATFORMID));
    if (passed && (inTypeMask & VER_PRODUCT_TYPE))
        passed = Compare(settings.OsProductType, inWanted.ProductType, ConditionOf(inConditionMask, VER_PRODUCT_TYPE));
    if (passed && (inTypeMask & VER_SUITENAME)) {
        const WORD system = SuiteMask(settings);
        const int condition = ConditionOf(inConditionMask, VER_SUITENAME);
        passed = condition == VER_OR ? (system & inWanted.SuiteMask) != 0
                                     : (system & inWanted.SuiteMask) == inWanted.SuiteMask;
    }
    if (!passed)
        return Fail(ERROR_OLD_WIN_VERSION);
    return TRUE;
}

// A figure of /proc/meminfo or /proc/self/status in bytes ("Name: 123 kB").
ULONGLONG ProcFigure(const char* inFile, const std::string& inName)
{
    std::ifstream file(inFile);
    std::string line;
    while (std::getline(file, line))
        if (line.compare(0, inName.size() + 1, inName + ":") == 0)
            return std::strtoull(line.c_str() + inName.size() + 1, nullptr, 10) * 1024;
    return 0;
}

// The service pack text in a version structure's own width, at most 127
// characters (and in ANSI at most 127 bytes) before the NUL.
void PutServicePack(const std::u16string& inText, WCHAR (&outText)[128])
{
    std::memcpy(outText, inText.data(), inText.size() * sizeof(WCHAR));
}

void PutServicePack(const std::u16string& inText, CHAR (&outText)[128])
{
    const std::string text = ToAnsi(inText).substr(0, 127);
    std::memcpy(outText, text.data(), text.size());
}

// GetVersionEx of either width: the size the caller set in the structure
// says whether it has room for the extended fields.
template <class Info, class InfoEx>
BOOL PutVersion(Info* ioInfo)
{
    if (!ioInfo)
        return Fail(ERROR_INVALID_PARAMETER);
    const DWORD size = ioInfo->dwOSVersionInfoSize;
    if (size != sizeof(Info) && size != sizeof(InfoEx))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    const Win32Shim::Settings& settings = Win32Shim::GetSettings();
    std::memset(ioInfo, 0, size);
    ioInfo->dwOSVersionInfoSize = size;
    ioInfo->dwMajorVersion = settings.OsMajorVersion;
    ioInfo->dwMinorVersion = settings.OsMinorVersion;
    ioInfo->dwBuildNumber = settings.OsBuildNumber;
    ioInfo->dwPlatformId = settings.OsPlatformId;
    PutServicePack(Win32Shim::ToUtf16(settings.OsServicePackText).substr(0, 127), ioInfo->szCSDVersion);
    if (size == sizeof(InfoEx)) {
        auto* ex = reinterpret_cast<InfoEx*>(ioInfo);
        ex->wServicePackMajor = settings.OsServicePackMajor;
        ex->wServicePackMinor = settings.OsServicePackMinor;
        ex->wSuiteMask = SuiteMask(settings);
        ex->wProductType = settings.OsProductType;
    }
    return TRUE;
}

}  // namespace SystemInfoApi

namespace Win32Shim {

MemoryStatus CurrentMemoryStatus()
{
    const MemoryStatus& wanted = GetSettings().Memory;
    MemoryStatus result;
    const ULONGLONG swapTotal = SystemInfoApi::ProcFigure("/proc/meminfo", "SwapTotal");
    const ULONGLONG swapFree = SystemInfoApi::ProcFigure("/proc/meminfo", "SwapFree");
    result.TotalPhys = wanted.TotalPhys ? wanted.TotalPhys : SystemInfoApi::ProcFigure("/proc/meminfo", "MemTotal");
    result.AvailPhys =
        wanted.AvailPhys ? wanted.AvailPhys : SystemInfoApi::ProcFigure("/proc/meminfo", "MemAvailable");
    result.TotalPageFile = wanted.TotalPageFile ? wanted.TotalPageFile : result.TotalPhys + swapTotal;
    result.AvailPageFile = wanted.AvailPageFile ? wanted.AvailPageFile : result.AvailPhys + swapFree;
    result.TotalVirtual = wanted.TotalVirtual ? wanted.TotalVirtual : 0x7FFE0000ull;
    if (wanted.AvailVirtual) {
        result.AvailVirtual = wanted.AvailVirtual;
    } else {
        // What the process holds counts against its 32-bit address space.
        const ULONGLONG used = SystemInfoApi::ProcFigure("/proc/self/status", "VmRSS");
        result.AvailVirtual = used < result.TotalVirtual ? result.TotalVirtual - used : 0;
    }
    return result;
}

DWORD MemoryLoad(const MemoryStatus& inStatus)
{
    if (inStatus.TotalPhys == 0 || inStatus.AvailPhys >= inStatus.TotalPhys)
        return 0;
    return static_cast<DWORD>((inStatus.TotalPhys - inStatus.AvailPhys) * 100 / inStatus.TotalPhys);
}

}  // namespace Win32Shim

DWORD WINAPI GetVersion()
{
    const Win32Shim::Settings& settings = Win32Shim::GetSettings();
    DWORD result = (settings.OsMajorVersion & 0xFF) | ((settings.OsMinorVersion & 0xFF) << 8) |
        ((settings.OsBuildNumber & 0x7FFF) << 16);
    if (settings.OsPlatformId != VER_PLATFORM_WIN32_NT)
        result |= 0x80000000u;
    return result;
}

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation)
{
    return SystemInfoApi::PutVersion<OSVERSIONINFOW, OSVERSIONINFOEXW>(lpVersionInformation);
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation)
{
    return SystemInfoApi::PutVersion<OSVERSIONINFOA, OSVERSIONINFOEXA>(lpVersionInformation);
}

BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask,
                               DWORDLONG dwlConditionMask)
{
    if (!lpVersionInformation)
        return SystemInfoApi::Fail(ERROR_INVALID_PARAMETER);
    const OSVERSIONINFOEXW& info = *lpVersionInformation;
    return SystemInfoApi::Verify({info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber, info.dwPlatformId,
                                  info.wServicePackMajor, info.wServicePackMinor, info.wSuiteMask, info.wProductType},
                                 dwTypeMask, dwlConditionMask);
}

BOOL WINAPI VerifyVersionInfoA(LPOSVERSIONINFOEXA lpVersionInformation, DWORD dwTypeMask,
                               DWORDLONG dwlConditionMask)
{
    if (!lpVersionInformation)
        return SystemInfoApi::Fail(ERROR_INVALID_PARAMETER);
    const OSVERSIONINFOEXA& info = *lpVersionInformation;
    return SystemInfoApi::Verify({info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber, info.dwPlatformId,
                                  info.wServicePackMajor, info.wServicePackMinor, info.wSuiteMask, info.wProductType},
                                 dwTypeMask, dwlConditionMask);
}

ULONGLONG WINAPI VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition)
{
    if (TypeMask == 0 || (Condition & 7) == 0)
        return ConditionMask;
    for (int index = 0; index < 8; ++index)
        if (TypeMask & (1u << index))
            ConditionMask |= static_cast<ULONGLONG>(Condition & 7) << (index * 3);
    return ConditionMask;
}

void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo)
{
    if (lpSystemInfo)
        SystemInfoApi::FillSystemInfo(lpSystemInfo, false);
}

void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo)
{
    if (lpSystemInfo)
        SystemInfoApi::FillSystemInfo(lpSystemInfo, true);
}

// Every process of the layer is a program of the same kind, so any process
// handle answers as the current process does.
BOOL WINAPI IsWow64Process(HANDLE hProcess, PBOOL Wow64Process)
{
    if (!Wow64Process)
        return SystemInfoApi::Fail(ERROR_INVALID_PARAMETER);
    if (hProcess != GetCurrentProcess() && !Win32Shim::FindHandle(hProcess))
        return SystemInfoApi::Fail(ERROR_INVALID_HANDLE);
    *Wow64Process = Win32Shim::GetSettings().Wow64 ? TRUE : FALSE;
    return TRUE;
}

BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize)
{
    return SystemInfoApi::CopyName(Win32Shim::ToUtf16(Win32Shim::GetSettings().ComputerName), lpBuffer, nSize,
                                   ERROR_BUFFER_OVERFLOW);
}

BOOL WINAPI GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize)
{
    const std::string name = SystemInfoApi::ToAnsi(Win32Shim::ToUtf16(Win32Shim::GetSettings().ComputerName));
    if (!nSize)
        return SystemInfoApi::Fail(ERROR_INVALID_PARAMETER);
    if (!lpBuffer || *nSize <= name.size()) {
        *nSize = static_cast<DWORD>(name.size() + 1);
        return SystemInfoApi::Fail(ERROR_BUFFER_OVERFLOW);
    }
    std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
    *nSize = static_cast<DWORD>(name.size());
    return TRUE;
}

BOOL WINAPI GetComputerNameExW(COMPUTER_NAME_FORMAT NameType, LPWSTR lpBuffer, LPDWORD nSize)
{
    std::u16string name;
    switch (NameType) {
    case ComputerNameNetBIOS:
    case ComputerNamePhysicalNetBIOS:
    case ComputerNameDnsHostname:
    case ComputerNamePhysicalDnsHostname:
    case ComputerNameDnsFullyQualified:
    case ComputerNamePhysicalDnsFullyQualified:
        name = Win32Shim::ToUtf16(Win32Shim::GetSettings().ComputerName);
        break;
    case ComputerNameDnsDomain:
    case ComputerNamePhysicalDnsDomain:
        break;  // no DNS domain
    default:
        return SystemInfoApi::Fail(ERROR_INVALID_PARAMETER);
    }
    return SystemInfoApi::CopyName(name, lpBuffer, nSize, ERROR_MORE_DATA);
}

BOOL WINAPI IsUserAnAdmin()
{
    return Win32Shim::GetSettings().UserIsAdmin ? TRUE : FALSE;
}

UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize)
{
    return SystemInfoApi::CopyFolder(u"C:\\Windows", lpBuffer, uSize);
}

UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize)
{
    return SystemInfoApi::CopyFolder(u"C:\\Windows", lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize)
{
    return SystemInfoApi::CopyFolder(u"C:\\Windows\\system32", lpBuffer, uSize);
}

BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer)
{
    if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Win32Shim::MemoryStatus status = Win32Shim::CurrentMemoryStatus();
    lpBuffer->dwMemoryLoad = Win32Shim::MemoryLoad(status);
    lpBuffer->ullTotalPhys = status.TotalPhys;
    lpBuffer->ullAvailPhys = status.AvailPhys;
    lpBuffer->ullTotalPageFile = status.TotalPageFile;
    lpBuffer->ullAvailPageFile = status.AvailPageFile;
    lpBuffer->ullTotalVirtual = status.TotalVirtual;
    lpBuffer->ullAvailVirtual = status.AvailVirtual;
    lpBuffer->ullAvailExtendedVirtual = 0;
    return TRUE;
}
