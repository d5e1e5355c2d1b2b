/*
 * Checks how the layer loads shared libraries and looks up modules through the Win32 calls. Most
 * tests turn a Linux path into its Windows form, hand it to a module call and compare both the
 * result and the thread's last error. Loads are counted per library, so the tests balance their
 * successful loads with FreeLibrary; a load left over would change what later tests see, since
 * they share one process and one test library. The last test makes the allocations inside the
 * calls fail one after another, using the counters of HostRuntime.
 */
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include <windows.h>

#include "KernelTestSupport.h"
#include "shim/Win32Shim.h"
#include "shim/host/HostRuntime.h"
#include "tests/support/TestRoot.h"

namespace {

// Must match the signature of GTestLibAdd in the test library: the casts below are unchecked, so a
// mismatch would show only at the call.
typedef int (*AddFunction)(int, int);

// The small test library in the layer's Windows path form (on drive Z:).
std::u16string TestLibraryPath()
{
    return Win32Shim::ToWindowsPath(G_TEST_LIBRARY_PATH);
}

// Resolves symbolic links and relative parts first, because the layer reports a loaded library
// under its real path. Without this the comparison would fail wherever the build folder is reached
// through a link. If realpath fails, the path is converted as it was given.
std::u16string RealWindowsPath(const std::string& inLinuxPath)
{
    char buffer[PATH_MAX + 1] = {};
    return Win32Shim::ToWindowsPath(realpath(inLinuxPath.c_str(), buffer) ? buffer : inLinuxPath.c_str());
}

TEST(Win32ShimModules, LoadingWhatIsNotThereFails)
{
    // Covers a missing file on a mapped drive, a bare name, a drive with no mapping and an empty
    // name. All of them end in the same error, whereas a null pointer, checked after the loop,
    // counts as a bad parameter.
    const struct {
        const char16_t* path;
        DWORD error;
    } cases[] = {
        {u"C:\\no\\such\\library.dll", ERROR_MOD_NOT_FOUND},
        {u"libg_no_such_library.so", ERROR_MOD_NOT_FOUND},  // a bare name goes to the loader's search
        {u"Q:\\unmapped\\drive.dll", ERROR_MOD_NOT_FOUND},
        {u"", ERROR_MOD_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Clears the code first, so that one left by an earlier call cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.path), nullptr) << Win32Shim::ToUtf8(c.path);
        EXPECT_EQ(GetLastError(), c.error) << Win32Shim::ToUtf8(c.path);
    }
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Win32ShimModules, AFileThatIsNoLibraryIsABadFormat)
{
    const std::string file = GTestSupport::PrivateRootFolder() + "/drive_c/notalibrary.dll";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the loader opens the file.
    std::ofstream(file) << "plain text\r\n";
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"C:\\notalibrary.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
}

TEST(Win32ShimModules, LoadsALibraryAndFindsItsExportedNames)
{
    const std::u16string path = TestLibraryPath();
    ASSERT_EQ(path.substr(0, 3), u"Z:\\");
    HMODULE library = LoadLibraryW(path.c_str());
    ASSERT_NE(library, nullptr) << Win32Shim::ToUtf8(path);

    // The step through void* is there because FARPROC has another signature than AddFunction.
    auto add = reinterpret_cast<AddFunction>(reinterpret_cast<void*>(GetProcAddress(library, "GTestLibAdd")));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // Exported data is found the same way as a function; here the address is that of an int, to be
    // read and not called.
    auto value = reinterpret_cast<int*>(GetProcAddress(library, "GTestLibValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 4711);

    SetLastError(0);
    EXPECT_EQ(GetProcAddress(library, "GTestLibMissing"), nullptr);
    // 127 is the number of ERROR_PROC_NOT_FOUND, so a missing name and an ordinal report the same
    // error.
    EXPECT_EQ(GetLastError(), DWORD(127));
    SetLastError(0);
    // The pointer carries the number 1 and no text, so the call has to recognise it before reading
    // a name through it.
    EXPECT_EQ(GetProcAddress(library, reinterpret_cast<LPCSTR>(uintptr_t(1))), nullptr);  // an ordinal
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));

    EXPECT_EQ(KernelTestSupport::ModuleFileName(library), RealWindowsPath(G_TEST_LIBRARY_PATH));
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(Win32ShimModules, ALibraryStaysLoadedUntilEveryLoadIsFreed)
{
    const std::u16string path = TestLibraryPath();
    HMODULE first = LoadLibraryW(path.c_str());
    // Another spelling of the same file must not make a second module: the handle is the same and
    // the library now counts two loads.
    HMODULE second = LoadLibraryW((u"\\\\?\\" + path).c_str());  // the long-path form
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetModuleHandleW(path.c_str()), first);

    // Takes the count from two to one. The code must still be mapped, which the call to add proves
    // by running it.
    EXPECT_TRUE(FreeLibrary(first));
    auto add = reinterpret_cast<AddFunction>(reinterpret_cast<void*>(GetProcAddress(first, "GTestLibAdd")));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);

    // Frees the second load through the same handle, as both loads gave the same one; the count
    // reaches zero and the path is no longer found.
    EXPECT_TRUE(FreeLibrary(first));
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    // The handle is gone with the library's last load.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(first, "GTestLibAdd"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Win32ShimModules, HandlesTheLayerDidNotGiveOutFail)
{
    HMODULE bogus = reinterpret_cast<HMODULE>(uintptr_t(0x12345678));
    for (HMODULE module : {HMODULE(nullptr), bogus}) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(module, "GTestLibAdd"), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        SetLastError(0);
        EXPECT_FALSE(FreeLibrary(module));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
    WCHAR buffer[MAX_PATH];
    SetLastError(0);
    // This call reports an unknown module as not found, not as an invalid handle. Null is left out
    // here because it stands for the program itself.
    EXPECT_EQ(GetModuleFileNameW(bogus, buffer, MAX_PATH), DWORD(0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

TEST(Win32ShimModules, TheProgramsFileIsItsWindowsPathOnDriveZ)
{
    char linuxPath[PATH_MAX + 1] = {};
    // readlink writes no terminator. The zeroed array has one byte more than the limit passed, so
    // the text ends in a zero even at full length.
    ASSERT_GT(readlink("/proc/self/exe", linuxPath, PATH_MAX), 0);
    const std::u16string expected = Win32Shim::ToWindowsPath(linuxPath);
    ASSERT_EQ(expected.substr(0, 3), u"Z:\\");

    WCHAR buffer[MAX_PATH * 4];
    SetLastError(0);
    // The returned length leaves out the terminator, which is why buffer[length] must be the zero.
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    EXPECT_EQ(std::u16string(buffer, length), expected);
    EXPECT_EQ(buffer[length], u'\0');

    HMODULE program = GetModuleHandleW(nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(KernelTestSupport::ModuleFileName(program), expected);
    EXPECT_TRUE(FreeLibrary(program));  // holds no load: nothing happens
    EXPECT_EQ(KernelTestSupport::ModuleFileName(program), expected);
}

TEST(Win32ShimModules, ATooSmallBufferGetsATruncatedTerminatedName)
{
    const std::u16string full = KernelTestSupport::ModuleFileName(nullptr);
    ASSERT_GT(full.size(), 5u);
    const DWORD fullLength = static_cast<DWORD>(full.size());
    for (DWORD size : {DWORD(1), DWORD(5), fullLength}) {
        // The filler and the 8 spare characters make a write beyond the given size visible. Size 1
        // leaves room for the terminator alone, size 5 for four characters and the terminator, and
        // fullLength is one short, so only the last character is lost. In each case the call
        // returns the size it was given, not the length needed.
        std::u16string buffer(fullLength + 8, u'#');
        SetLastError(0);
        EXPECT_EQ(GetModuleFileNameW(nullptr, &buffer[0], size), size);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(buffer.substr(0, size - 1), full.substr(0, size - 1)) << size;
        EXPECT_EQ(buffer[size - 1], u'\0') << size;
        EXPECT_EQ(buffer[size], u'#') << size;  // nothing written past the buffer
    }
    // One character more than the name is the smallest size that holds it whole; the result then
    // drops back to the length without terminator.
    std::u16string exact(fullLength + 1, u'#');
    EXPECT_EQ(GetModuleFileNameW(nullptr, &exact[0], fullLength + 1), fullLength);
    EXPECT_EQ(exact, full + u'\0');

    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, nullptr, 0), DWORD(0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace

TEST(Win32ShimModules, AnAddressFindsTheModuleThatHoldsIt)
{
    HMODULE library = LoadLibraryW(TestLibraryPath().c_str());
    ASSERT_NE(nullptr, library);
    FARPROC inside = GetProcAddress(library, "GTestLibAdd");
    ASSERT_NE(nullptr, inside);

    // Without UNCHANGED_REFCOUNT the caller holds a load of its own.
    HMODULE found = nullptr;
    // With FROM_ADDRESS the name argument is not text but an address, hence the cast.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(inside), &found));
    EXPECT_EQ(library, found);
    EXPECT_EQ(KernelTestSupport::ModuleFileName(found), RealWindowsPath(G_TEST_LIBRARY_PATH));
    // Gives back only the load that the lookup added; the library stays loaded for the next
    // lookup.
    EXPECT_TRUE(FreeLibrary(found));

    // Cleared so that the earlier result cannot pass for the new one.
    found = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCWSTR>(inside), &found));
    EXPECT_EQ(library, found);
    // One call is enough here, as the lookup with UNCHANGED_REFCOUNT added no load to the one made
    // at the start.
    EXPECT_TRUE(FreeLibrary(library));

    // An address of the program gives the program's module.
    static const int sInProgram = 0;
    // The variable is static so that its address lies in the program's image; a plain local would
    // be on the stack, which belongs to no module.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCWSTR>(&sInProgram), &found));
    EXPECT_EQ(GetModuleHandleW(nullptr), found);

    // No out pointer, or an address in no module.
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&sInProgram),
                                    nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    // found still holds the program's module from above, so the null check after this shows that a
    // failed lookup resets the out value.
    EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(16), &found));
    EXPECT_EQ(nullptr, found);
}

// Each allocation of a module call fails in turn (the record of a handle, the
// paths): the call fails with ERROR_NOT_ENOUGH_MEMORY, lets no exception out
// (a library calls them from its static initialisation, which the loader
// cannot unwind) and leaves no load behind; without the failure it does its
// work.
TEST(Win32ShimModules, AFailedAllocationFailsTheCallWithoutAnException)
{
    const std::u16string path = TestLibraryPath();
    // Both paths exist before a failure is armed, and the lambdas use only them and stack buffers,
    // so the allocations counted are those of the module calls.
    const std::string ansiPath = Win32Shim::ToUtf8(path);
    HMODULE loaded = LoadLibraryW(path.c_str());
    ASSERT_NE(nullptr, loaded);
    const struct {
        const char* Name;
        bool OfTheLoaded;           // the library is loaded for the call
        std::function<bool()> Run;  // true when the call did its work
    } calls[] = {
        {"LoadLibraryW", false,
         [&] {
             HMODULE library = LoadLibraryW(path.c_str());
             return library != nullptr && FreeLibrary(library);
         }},
        {"GetModuleHandleA", true, [&] { return GetModuleHandleA(ansiPath.c_str()) == loaded; }},
        {"GetModuleFileNameW", true,
         [&] {
             WCHAR name[MAX_PATH + 1] = {};
             return GetModuleFileNameW(loaded, name, MAX_PATH + 1) != 0;
         }},
        {"GetModuleFileNameA", true,
         [&] {
             char name[MAX_PATH + 1] = {};
             return GetModuleFileNameA(loaded, name, MAX_PATH + 1) != 0;
         }},
    };
    FreeLibrary(loaded);  // a load of the sweep's own makes the handle's record anew each time
    for (const auto& call : calls) {
        uint64_t failed = 0;
        // Fails the first allocation, then the second, and so on. If a call makes three attempts,
        // rounds 1 to 3 hit one of them; in round 4 only three attempts are seen, 3 >= 4 is false,
        // the call must succeed and the sweep ends. The limit of 1000 only stops a sweep that
        // would not end.
        for (uint64_t nth = 1; nth < 1000; ++nth) {
            // Loaded before the failure is armed, so that this load's own allocations are neither
            // counted nor failed.
            loaded = call.OfTheLoaded ? LoadLibraryW(path.c_str()) : nullptr;
            bool done = false;
            bool escaped = false;
            SetLastError(ERROR_SUCCESS);
            HostRuntime::FailAllocationAt(nth, HostRuntime::Attempts::All);
            try {
                done = call.Run();
            } catch (...) {
                escaped = true;
            }
            // The error and the attempt count are read before the failure is disarmed and the
            // library freed, as those steps could change them. Disarming comes before the checks,
            // which may allocate themselves.
            const DWORD error = GetLastError();
            const bool reached = HostRuntime::GetAttemptsSince(HostRuntime::Attempts::All) >= nth;
            HostRuntime::FailAllocationAt(0);
            if (loaded)
                FreeLibrary(loaded);
            EXPECT_FALSE(escaped) << call.Name << ", allocation " << nth;
            // A failed call keeps no load: with the sweep's own freed, the
            // library is gone, as it was before the call.
            EXPECT_EQ(nullptr, GetModuleHandleW(path.c_str())) << call.Name << ", allocation " << nth;
            if (!reached) {
                EXPECT_TRUE(done) << call.Name << " without a failure: " << error << " " << nth;
                break;
            }
            // A call may get over a failed allocation and still do its work; such a round is
            // accepted and not counted as failed.
            if (!done && !escaped) {
                ++failed;
                EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), error) << call.Name << ", allocation " << nth;
            }
        }
        // Without at least one failed round the sweep would have passed without testing the error
        // path at all.
        EXPECT_NE(0u, failed) << "no allocation inside " << call.Name << " failed it";
    }
}
