// A root on a file system that keeps no locks (as an NFS mount whose lock
// service does not answer): the layer's calls that rest on locks fail with
// ERROR_LOCK_FAILED, whose system text names the folder whose file system
// gave no lock, never a broken device; no file's content is touched, and
// the same calls go once the locks are there again. The test seam makes the
// root one without locks (every lock call on a file below it fails with
// ENOLCK).
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "KernelTestSupport.h"
#include "shim/Win32ShimFaults.h"
#include "tests/support/AnsiText.h"

namespace FileSystemWithoutLocksTests {

namespace {

using namespace KernelTestSupport;

const char cContent[] = "kept whatever the locks";

// A file of the case on drive C: (a Windows path), holding cContent.
std::string CaseFile(const std::string& inName)
{
    const std::string path = "C:\\" + UniqueName(inName) + ".txt";
    const OwnedHandle file(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    DWORD written = 0;
    if (file && file.Get() != INVALID_HANDLE_VALUE)
        WriteFile(file, cContent, sizeof cContent - 1, &written, nullptr);
    return path;
}

// The bytes of a case's file, read past the layer.
std::string Content(const std::string& inFile)
{
    std::ifstream file(Win32Shim::GetSettings().RootFolder + "/drive_c/" + inFile.substr(3), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

DWORD ErrorOf(bool inDone)
{
    return inDone ? ERROR_SUCCESS : GetLastError();
}

std::string RootFolder(const std::string& inBelow)
{
    return Win32Shim::GetSettings().RootFolder + inBelow;
}

struct LockingCall {
    const char* Name;
    // The call on the case's file (or its handle, opened while the locks
    // were there): its error.
    DWORD (*Call)(const std::string& inFile, HANDLE inOpen);
    // The folder whose file system gave no lock.
    std::string (*Folder)();
};

const LockingCall cCalls[] = {
    {"FileReplaced",
     [](const std::string& inFile, HANDLE) {
         const OwnedHandle file(CreateFileW(Wide(inFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, CREATE_ALWAYS, 0, nullptr));
         return ErrorOf(file.Get() != INVALID_HANDLE_VALUE);
     },
     [] { return RootFolder("/drive_c"); }},
    {"ByteRangeLock",
     [](const std::string&, HANDLE inOpen) {
         OVERLAPPED at = {};
         const bool locked = LockFileEx(inOpen, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 4, 0, &at);
         const DWORD error = ErrorOf(locked);
         if (locked)
             UnlockFileEx(inOpen, 0, 4, 0, &at);
         return error;
     },
     [] { return RootFolder("/drive_c"); }},
    {"UsersRegistryKey",
     [](const std::string&, HANDLE) {
         HKEY key = nullptr;
         LONG error = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\NoLocks", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                      &key, nullptr);
         if (error == ERROR_SUCCESS) {
             const DWORD one = 1;
             error = RegSetValueExW(key, u"One", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
             RegCloseKey(key);
         }
         return static_cast<DWORD>(error);
     },
     [] { return RootFolder("/drive_c/Users/" + Win32Shim::GetSettings().UserName); }},
};

class FileSystemWithoutLocks : public testing::TestWithParam<size_t> {
protected:
    void TearDown() override { Win32Shim::EndCallFaults(); }
};

TEST_P(FileSystemWithoutLocks, IsToldAsThatWithItsFolderAndTouchesNoContent)
{
    const LockingCall& call = cCalls[GetParam()];
    const std::string folder = call.Folder();
    const std::string file = CaseFile(call.Name);
    ASSERT_EQ(cContent, Content(file));
    const OwnedHandle open(CreateFileW(Wide(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, open.Get());

    Win32Shim::FailCallsFrom("KernelLock", 1, ERROR_LOCK_FAILED);
    EXPECT_EQ(DWORD(ERROR_LOCK_FAILED), call.Call(file, open));
    char text[4096] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_LOCK_FAILED, 0, text,
                   sizeof text, nullptr);
    // (the text of an "A" function: the folder in the ANSI code page)
    EXPECT_EQ(0u, std::string(text).find(GTestSupport::AnsiOf(
                      Wide("Unable to lock a region of a file. The file system of the folder " + folder +
                           " keeps no locks (No locks available)"))))
        << text;
    EXPECT_EQ(cContent, Content(file));

    Win32Shim::EndCallFaults();
    EXPECT_EQ(DWORD(ERROR_SUCCESS), call.Call(file, open)) << "with locks again";
}

INSTANTIATE_TEST_SUITE_P(Calls, FileSystemWithoutLocks, testing::Range<size_t>(0, std::size(cCalls)),
                         [](const testing::TestParamInfo<size_t>& inInfo) { return cCalls[inInfo.param].Name; });

}  // namespace

}  // namespace FileSystemWithoutLocksTests
