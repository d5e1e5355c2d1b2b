// The system libraries every process has: "ntdll.dll" and "kernel32.dll" as
// modules of the layer, whose functions programs look up at run time.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "KernelTestSupport.h"
#include "shim/Win32Shim.h"

namespace {

}  // namespace

TEST(Win32ShimSystemModules, SystemLibrariesGiveTheLayersFunctions)
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    ASSERT_NE(ntdll, nullptr);
    typedef NTSTATUS(NTAPI * QueryFunction)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
    // The detour through void (*)() is the usual way to convert between unrelated function types
    // without a cast warning from GCC.
    QueryFunction query = reinterpret_cast<QueryFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtQueryInformationFile")));
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query, &NtQueryInformationFile);
    IO_STATUS_BLOCK status;
    BYTE buffer[64];
    // Calling through the pointer shows that it is usable. The handle isn't an open one, and the
    // native function reports that in its return value, not through the last error.
    EXPECT_EQ(query(reinterpret_cast<HANDLE>(0x7FF0), &status, buffer, sizeof(buffer), FileStreamInformation),
              STATUS_INVALID_HANDLE);

    HMODULE kernel32 = GetModuleHandleW(u"kernel32");
    ASSERT_NE(kernel32, nullptr);
    EXPECT_NE(kernel32, ntdll);
    typedef BOOL(WINAPI * Wow64Function)(HANDLE, PBOOL);
    Wow64Function isWow64 =
        reinterpret_cast<Wow64Function>(reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "IsWow64Process")));
    ASSERT_NE(isWow64, nullptr);
    BOOL wow64 = 2;
    EXPECT_TRUE(isWow64(GetCurrentProcess(), &wow64));
    EXPECT_NE(GetProcAddress(kernel32, "GetNativeSystemInfo"), nullptr);

    SetLastError(0);
    // A name the module doesn't offer yields null and its own error code, so programs can probe
    // for functions.
    EXPECT_EQ(GetProcAddress(kernel32, "RtlCaptureContext"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
}

TEST(Win32ShimSystemModules, SystemLibrariesAreFoundByTheirNamesAndStayLoaded)
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    // Case is ignored, a missing ".dll" is added and either slash will do, but a path has to lead
    // to the system folder and another extension doesn't match.
    const struct {
        const char16_t* Name;
        bool Found;
    } cases[] = {
        {u"NTDLL.DLL", true},
        {u"ntdll", true},
        {u"C:\\Windows\\System32\\ntdll.dll", true},
        {u"C:/windows/system32/NtDll.dll", true},
        {u"D:\\elsewhere\\ntdll.dll", false},
        {u"ntdll.exe", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetModuleHandleW(c.Name) == ntdll, c.Found) << Win32Shim::ToUtf8(c.Name);

    HMODULE loaded = LoadLibraryW(u"ntdll.dll");
    EXPECT_EQ(loaded, ntdll);
    EXPECT_TRUE(FreeLibrary(loaded));
    // One load is followed by two frees, and the second still succeeds without invalidating the
    // handle.
    EXPECT_TRUE(FreeLibrary(loaded));  // never unloaded
    EXPECT_EQ(GetModuleHandleA("NTDLL"), ntdll);
    EXPECT_EQ(LoadLibraryA("kernel32.dll"), GetModuleHandleA("kernel32.dll"));
    WCHAR system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // The returned length leaves out the NUL, so it can serve directly as the length of the
    // string.
    EXPECT_EQ(KernelTestSupport::ModuleFileName(ntdll), std::u16string(system, length) + u"\\ntdll.dll");
    EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleW(nullptr));
}
