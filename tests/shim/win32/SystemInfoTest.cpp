// Windows version, edition, processor, computer name and Windows folders of
// the layer, as its settings make them, and the settings' way to a child.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "SettingsTestSupport.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/ChildProcess.h"

namespace {

// Installs changed settings for one test and restores the previous ones.
TEST(SystemVersion, StructuresHaveTheirWindowsSizes)
{
    // Five DWORDs (20 bytes) and 128 characters give 148 bytes, or 276 with two-byte characters;
    // the extended forms add three WORDs and two BYTEs, 8 bytes more. GetVersionEx tells the forms
    // apart by these sizes, so a wrong layout would break its callers.
    EXPECT_EQ(sizeof(OSVERSIONINFOA), 148u);
    EXPECT_EQ(sizeof(OSVERSIONINFOEXA), 156u);
    EXPECT_EQ(sizeof(OSVERSIONINFOW), 276u);
    EXPECT_EQ(sizeof(OSVERSIONINFOEXW), 284u);
}

TEST(SystemVersion, ReportsTheVersionOfTheSettings)
{
    const struct {
        DWORD Major, Minor, Build;
        BYTE ProductType;
        const char* ServicePack;
    } cases[] = {
        {5, 0, 2195, VER_NT_WORKSTATION, "Service Pack 4"},
        {5, 1, 2600, VER_NT_WORKSTATION, "Service Pack 3"},
        {5, 2, 3790, VER_NT_SERVER, ""},
        {6, 1, 7601, VER_NT_WORKSTATION, "Service Pack 1"},
        {6, 3, 9600, VER_NT_DOMAIN_CONTROLLER, ""},
        {10, 0, 17134, VER_NT_WORKSTATION, ""},
    };
    for (const auto& c : cases) {
        // A scope for each case, so that no case builds on the changes of the one before.
        SettingsTestSupport::SettingsScope settings;
        settings->OsMajorVersion = c.Major;
        settings->OsMinorVersion = c.Minor;
        settings->OsBuildNumber = c.Build;
        settings->OsProductType = c.ProductType;
        settings->OsServicePackText = c.ServicePack;
        // "Service Pack " has 13 characters, so index 13 is the digit: "Service Pack 4" gives 4.
        // This works for one digit only; an empty text gives 0.
        settings->OsServicePackMajor = c.ServicePack[0] ? static_cast<WORD>(c.ServicePack[13] - '0') : 0;
        settings.Apply();

        OSVERSIONINFOA plain;
        // Filled with a non-zero pattern so that fields the call fails to write, including the NUL
        // after the text, show up as wrong. The size has to be set after the fill.
        std::memset(&plain, 0xCC, sizeof(plain));
        plain.dwOSVersionInfoSize = sizeof(plain);
        ASSERT_TRUE(GetVersionExA(&plain));
        EXPECT_EQ(plain.dwMajorVersion, c.Major);
        EXPECT_EQ(plain.dwMinorVersion, c.Minor);
        EXPECT_EQ(plain.dwBuildNumber, c.Build);
        EXPECT_EQ(plain.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
        EXPECT_STREQ(plain.szCSDVersion, c.ServicePack);

        OSVERSIONINFOEXW extended = {};
        extended.dwOSVersionInfoSize = sizeof(extended);
        // The extended form goes through a pointer to the plain one; only the size field tells the
        // callee that the extra members exist.
        ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&extended)));
        EXPECT_EQ(extended.wProductType, c.ProductType);
        EXPECT_EQ(extended.wServicePackMajor, settings->OsServicePackMajor);
        EXPECT_EQ(std::u16string(extended.szCSDVersion), Win32Shim::ToUtf16(c.ServicePack));

        OSVERSIONINFOEXA extendedAnsi = {};
        extendedAnsi.dwOSVersionInfoSize = sizeof(extendedAnsi);
        ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&extendedAnsi)));
        EXPECT_EQ(extendedAnsi.wProductType, c.ProductType);
        EXPECT_EQ(extendedAnsi.wServicePackMajor, settings->OsServicePackMajor);
        // The settings above don't choose a suite mask, so the test can only ask that both
        // variants agree.
        EXPECT_EQ(extendedAnsi.wSuiteMask, extended.wSuiteMask);
        EXPECT_STREQ(extendedAnsi.szCSDVersion, c.ServicePack);

        // The major version is the lowest byte, the minor the next and the build the upper half:
        // 5.1.2600 gives 0x0A280105.
        EXPECT_EQ(GetVersion(), c.Major | (c.Minor << 8) | (c.Build << 16));
    }
}

TEST(SystemVersion, RefusesUnknownStructureSizesAndShowsOtherPlatforms)
{
    OSVERSIONINFOA info = {};
    // Neither the size of the plain structure nor that of the extended one, so the call can't know
    // what to fill.
    info.dwOSVersionInfoSize = 100;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    SettingsTestSupport::SettingsScope settings;
    settings->OsPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    settings->OsServicePackText = std::string(200, 's');
    settings.Apply();
    // The top bit of GetVersion marks a platform other than NT.
    EXPECT_NE(GetVersion() & 0x80000000u, 0u);
    // The size has to be put right first, since the refused call above was given 100.
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS));
    // A service pack text longer than the field keeps 127 characters and the NUL.
    EXPECT_EQ(std::string(info.szCSDVersion), std::string(127, 's'));
    OSVERSIONINFOW wide = {};
    wide.dwOSVersionInfoSize = sizeof(wide);
    ASSERT_TRUE(GetVersionExW(&wide));
    // The limit counts characters, not bytes, so the wide variant keeps as many as the narrow one.
    EXPECT_EQ(std::u16string(wide.szCSDVersion), std::u16string(127, u's'));
}

// VerifyVersionInfoW with the masks the system builds.
bool IsExactly(DWORD inMajor, DWORD inMinor)
{
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = inMajor;
    info.dwMinorVersion = inMinor;
    // The service pack takes part in the comparison, so a system of the right version with any
    // service pack isn't an exact match.
    info.wServicePackMajor = 0;
    // Each call adds the condition of one field to the mask passed in, so the result must be
    // handed on from call to call. The condition mask says how to compare, the type mask in
    // VerifyVersionInfoW which fields to compare; both have to name the same ones.
    ULONGLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_EQUAL);
    return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != FALSE;
}

// The structure holds the wanted minimum, and VER_GREATER_EQUAL asks whether the system's value is
// at least that. The fields aren't judged one by one: the first that differs, from the major
// version down to the service pack, decides.
bool IsAtLeast(DWORD inMajor, DWORD inMinor, WORD inServicePack)
{
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = inMajor;
    info.dwMinorVersion = inMinor;
    info.wServicePackMajor = inServicePack;
    ULONGLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != FALSE;
}

// Looks at the product type alone, so neither the version nor the service pack affects the answer.
bool IsWorkstation()
{
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    info.wProductType = VER_NT_WORKSTATION;
    return VerifyVersionInfoW(&info, VER_PRODUCT_TYPE, VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL)) != FALSE;
}

TEST(SystemVersion, VerifiesVersionsAsOneNumberMostSignificantFirst)
{
    SettingsTestSupport::SettingsScope settings;
    settings->OsMajorVersion = 6;
    settings->OsMinorVersion = 3;
    settings->OsServicePackMajor = 0;
    settings.Apply();
    SetLastError(0);
    EXPECT_FALSE(IsExactly(6, 2));
    // This code is the ordinary "no" of a comparison; a malformed question gets
    // ERROR_INVALID_PARAMETER, as checked at the end.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OLD_WIN_VERSION));
    EXPECT_TRUE(IsExactly(6, 3));
    EXPECT_TRUE(IsAtLeast(6, 1, 1));   // a higher minor decides before the service pack
    EXPECT_TRUE(IsAtLeast(5, 9, 0));   // a higher major decides before the minor
    EXPECT_FALSE(IsAtLeast(6, 3, 1));  // equal version: the service pack decides
    EXPECT_FALSE(IsAtLeast(10, 0, 0));

    settings->OsServicePackMajor = 1;
    settings.Apply();
    // The version still matches, but IsExactly insists on service pack 0.
    EXPECT_FALSE(IsExactly(6, 3));
    EXPECT_TRUE(IsAtLeast(6, 3, 1));

    // The product type hasn't been set yet, so this relies on the scope starting out as a
    // workstation.
    EXPECT_TRUE(IsWorkstation());
    settings->OsProductType = VER_NT_SERVER;
    settings.Apply();
    EXPECT_FALSE(IsWorkstation());
    settings->OsProductType = VER_NT_DOMAIN_CONTROLLER;
    settings.Apply();
    EXPECT_FALSE(IsWorkstation());

    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    SetLastError(0);
    // An empty type mask names no field to compare and counts as a bad argument, not as a match.
    EXPECT_FALSE(VerifyVersionInfoW(&info, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(VerifyVersionInfoW(&info, VER_MAJORVERSION, 0));  // no condition for a named field
}

TEST(SystemVersion, ConditionMaskHoldsThreeBitsPerField)
{
    // The field's bit number times three is the shift: the minor version is bit 0, the major bit 1
    // (shift 3) and the product type bit 7 (shift 21). The condition codes are 1 for equal, 3 for
    // greater or equal and 4 for less.
    EXPECT_EQ(VerSetConditionMask(0, VER_MINORVERSION, VER_EQUAL), 1ull);
    EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), 3ull << 3);
    EXPECT_EQ(VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_LESS), 4ull << 21);
    // A zero field or a zero condition returns the mask as it was.
    EXPECT_EQ(VerSetConditionMask(5, 0, VER_EQUAL), 5ull);
    EXPECT_EQ(VerSetConditionMask(5, VER_MAJORVERSION, 0), 5ull);
}

TEST(SystemMachine, ShowsA32BitProgramOnTheSettingsWindows)
{
    SettingsTestSupport::SettingsScope settings;
    settings->ProcessorCount = 6;
    settings->Wow64 = true;
    settings.Apply();
    SYSTEM_INFO seen, native;
    GetSystemInfo(&seen);
    GetNativeSystemInfo(&native);
    // A 32-bit program on 64-bit Windows is shown an Intel processor by GetSystemInfo; only the
    // native call reveals the 64-bit one.
    EXPECT_EQ(seen.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
    EXPECT_EQ(native.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(seen.dwNumberOfProcessors, 6u);
    EXPECT_EQ(native.dwNumberOfProcessors, 6u);
    // One bit per processor: six give (1 << 6) - 1 = 0x3F.
    EXPECT_EQ(seen.dwActiveProcessorMask, 0x3Fu);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(seen.lpMaximumApplicationAddress), 0x7FFEFFFFu);
    EXPECT_EQ(seen.dwPageSize, 4096u);
    EXPECT_EQ(seen.dwAllocationGranularity, 65536u);
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_TRUE(wow64);

    settings->Wow64 = false;
    settings->ProcessorCount = 40;
    settings.Apply();
    GetNativeSystemInfo(&native);
    // Without Wow64 the system itself is 32-bit, so the native call has no other processor to
    // report.
    EXPECT_EQ(native.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
    EXPECT_EQ(native.dwNumberOfProcessors, 32u);  // as many as a 32-bit mask holds
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_FALSE(wow64);
    SetLastError(0);
    EXPECT_FALSE(IsWow64Process(reinterpret_cast<HANDLE>(0x7FFF0000), &wow64));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(SystemNames, ComputerNameSizeProtocols)
{
    SettingsTestSupport::SettingsScope settings;
    settings->ComputerName = "PC1";
    settings->UserIsAdmin = true;
    settings.Apply();

    // GetComputerNameW: a size query, then a buffer of that size.
    DWORD size = 0;
    SetLastError(0);
    EXPECT_FALSE(GetComputerNameW(nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    // After a failure the size includes the NUL, "PC1" plus one; after a success it is the length
    // without it, 3.
    EXPECT_EQ(size, 4u);
    char16_t name[16];
    ASSERT_TRUE(GetComputerNameW(name, &size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::u16string(name), u"PC1");
    char narrow[4];
    // In and out at once: it still holds a length from the call before, so it has to be set to the
    // buffer's size again. Four characters are just enough here.
    size = sizeof(narrow);
    ASSERT_TRUE(GetComputerNameA(narrow, &size));
    EXPECT_STREQ(narrow, "PC1");

    // One short of the four needed. The Ex variant reports this as ERROR_MORE_DATA, where
    // GetComputerNameW uses ERROR_BUFFER_OVERFLOW.
    size = 3;
    EXPECT_FALSE(GetComputerNameExW(ComputerNameDnsHostname, name, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 4u);
    size = 16;
    ASSERT_TRUE(GetComputerNameExW(ComputerNameDnsHostname, name, &size));
    EXPECT_EQ(std::u16string(name), u"PC1");
    size = 16;
    ASSERT_TRUE(GetComputerNameExW(ComputerNameDnsDomain, name, &size));
    // Having no domain is a success with an empty name, not an error.
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(GetComputerNameExW(static_cast<COMPUTER_NAME_FORMAT>(99), name, &size));

    EXPECT_TRUE(IsUserAnAdmin());
    settings->UserIsAdmin = false;
    settings.Apply();
    EXPECT_FALSE(IsUserAnAdmin());
}

TEST(SystemMemory, SettingsOverrideTheHostFigures)
{
    // Read before the overrides are applied, because the expectation for the page file below needs
    // the host's own figures.
    const Win32Shim::MemoryStatus host = Win32Shim::CurrentMemoryStatus();
    EXPECT_GT(host.TotalPhys, 0u);
    EXPECT_LE(host.AvailPhys, host.TotalPhys);
    // The page file total counts physical memory plus swap, so it can't be the smaller one.
    EXPECT_GE(host.TotalPageFile, host.TotalPhys);
    EXPECT_EQ(host.TotalVirtual, 0x7FFE0000u);  // a 32-bit process
    EXPECT_LT(host.AvailVirtual, host.TotalVirtual);

    SettingsTestSupport::SettingsScope settings;
    settings->Memory.TotalPhys = 4ull << 30;
    // 3 << 29 bytes are 1.5 GiB, an amount that makes the load below a fraction.
    settings->Memory.AvailPhys = 3ull << 29;
    settings.Apply();
    const Win32Shim::MemoryStatus status = Win32Shim::CurrentMemoryStatus();
    EXPECT_EQ(status.TotalPhys >> 20, 4096u);
    EXPECT_EQ(status.AvailPhys, 3ull << 29);
    EXPECT_EQ(status.TotalPageFile, host.TotalPageFile - host.TotalPhys + (4ull << 30));  // swap stays the host's
    // 2.5 of 4 GiB are in use, 62.5 percent, cut down to 62.
    EXPECT_EQ(Win32Shim::MemoryLoad(status), 62u);
}

TEST(SystemFolders, WindowsAndSystemFolders)
{
    char16_t folder[64];
    // A call that succeeds returns the length without the NUL: 10 for the Windows folder, 19 for
    // the system one.
    EXPECT_EQ(GetWindowsDirectoryW(folder, 64), 10u);
    EXPECT_EQ(std::u16string(folder), u"C:\\Windows");
    EXPECT_EQ(GetSystemDirectoryW(folder, 64), 19u);
    EXPECT_EQ(std::u16string(folder), u"C:\\Windows\\system32");
    // A short buffer gets the size needed, with the NUL.
    EXPECT_EQ(GetWindowsDirectoryW(folder, 10), 11u);
    // With no buffer at all the answer is again the size needed: 19 characters and the NUL.
    EXPECT_EQ(GetSystemDirectoryW(nullptr, 0), 20u);
}

// The settings reach a child process through the environment.
G_TEST_CHILD(SystemSettingsCheck)
{
    const Win32Shim::Settings& settings = Win32Shim::GetSettings();
    int failures = 0;
    failures += settings.OsMajorVersion != 5 || settings.OsMinorVersion != 1;
    failures += settings.OsProductType != VER_NT_SERVER || settings.OsServicePackMajor != 3;
    failures += settings.OsServicePackText != "Service Pack 3";
    failures += settings.Wow64 || settings.ProcessorCount != 3 || settings.UserIsAdmin;
    // Set to empty on purpose by the parent: an empty text has to arrive as empty and not be taken
    // for a missing one.
    failures += settings.UserDisplayName != "";
    // 4294967296 is 2 to the 32nd, one more than 32 bits hold, so a figure cut short on the way
    // would arrive as 0.
    failures += settings.Memory.TotalPhys != 4294967296ull || settings.Memory.AvailVirtual != 7;
    failures += settings.NetworkAdapters.size() != 2;
    // Guards the index below; a wrong number of adapters has already been counted above.
    if (settings.NetworkAdapters.size() == 2) {
        const Win32Shim::NetworkAdapter& second = settings.NetworkAdapters[1];
        // The name contains a comma, a semicolon and a percent sign, which a text form of the list
        // could mistake for its own punctuation.
        failures += second.Name != "we,ird;%name" || second.Type != 71 || second.Address.size() != 6 ||
            second.Address[5] != 0x5E || second.IpAddress != "10.0.0.2" || second.Index != 9;
    }
    // The size is tested first, so an empty list is never indexed.
    failures += settings.NetworkDrives.size() != 1 || settings.NetworkDrives[0].RemoteName != "\\\\srv\\share";
    failures += settings.TimeZone != "CET-1CEST,M3.5.0,M10.5.0/3";
    failures += settings.ClockOffset != -5 || settings.FixedClock != 123;
    return failures;
}

TEST(SystemSettings, ReachChildProcesses)
{
    // A copy, not a reference, taken before the scope changes anything; it is what the environment
    // is put back to at the end.
    const Win32Shim::Settings original = Win32Shim::GetSettings();
    SettingsTestSupport::SettingsScope settings;
    settings->OsMajorVersion = 5;
    settings->OsMinorVersion = 1;
    settings->OsProductType = VER_NT_SERVER;
    settings->OsServicePackMajor = 3;
    settings->OsServicePackText = "Service Pack 3";
    settings->Wow64 = false;
    settings->ProcessorCount = 3;
    settings->UserIsAdmin = false;
    settings->UserDisplayName = "";
    settings->Memory.TotalPhys = 4294967296ull;
    settings->Memory.AvailVirtual = 7;
    settings->NetworkAdapters = {
        {"eth0", "first", 6, {0, 1, 2, 3, 4, 5}, "10.0.0.1", "255.0.0.0", 2},
        {"we,ird;%name", "second", 71, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "10.0.0.2", "255.0.0.0", 9},
    };
    settings->NetworkDrives = {{'Q', "\\\\srv\\share", "someone"}};
    settings->TimeZone = "CET-1CEST,M3.5.0,M10.5.0/3";
    settings->ClockOffset = -5;
    settings->FixedClock = 123;
    settings.Apply();
    // Applying the settings comes first, then the export, and both must precede the start of the
    // child, which reads them from its environment.
    Win32Shim::ExportToEnvironment(*settings);
    const int failures = GTestSupport::RunChild("SystemSettingsCheck");
    // Put back before the result is checked, so that children started later don't get this test's
    // values.
    Win32Shim::ExportToEnvironment(original);
    EXPECT_EQ(failures, 0);
}

}  // namespace
