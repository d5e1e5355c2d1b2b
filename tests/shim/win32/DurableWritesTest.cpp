// Files the layer puts in place as the only copy of their data (the
// registry's file, a file moved to another drive): their data are flushed
// to the disk before they take the name, or before the source goes, and
// their folder once the name is there. The order is read from the calls
// the layer makes to the C library, which this program records on their
// way through.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "tests/shim/win32/FileTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ShimSettingsScope.h"
#include "tests/support/TestRoot.h"

namespace DurableWritesTests {

// Whether the calls are being recorded; constant-initialised, as the C
// library's calls come before and after every test (and while other tests
// make allocations fail).
std::atomic<bool> gRecording{false};

// The calls recorded while a recording lives: "sync <path>", "rename <from>
// <to>", "unlink <path>".
struct Recorded {
    std::mutex Lock;
    std::vector<std::string> Calls;
};

Recorded& TheRecord()
{
    static Recorded* record = new Recorded;  // used by the C library's calls until the process ends
    return *record;
}

void Record(const std::string& inCall)
{
    Recorded& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    record.Calls.push_back(inCall);
}

void RecordSync(int inFd)
{
    char path[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(inFd)).c_str(), path, sizeof(path) - 1);
    Record("sync " + std::string(path, length > 0 ? static_cast<size_t>(length) : 0));
}

bool Recording()
{
    return gRecording.load(std::memory_order_relaxed);
}

template <typename Function>
Function Next(const char* inName)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, inName));
}

}  // namespace DurableWritesTests

extern "C" {

int fsync(int inFd)
{
    if (DurableWritesTests::Recording())
        DurableWritesTests::RecordSync(inFd);
    static const auto real = DurableWritesTests::Next<int (*)(int)>("fsync");
    return real(inFd);
}

int fdatasync(int inFd)
{
    if (DurableWritesTests::Recording())
        DurableWritesTests::RecordSync(inFd);
    static const auto real = DurableWritesTests::Next<int (*)(int)>("fdatasync");
    return real(inFd);
}

int rename(const char* inOld, const char* inNew) noexcept
{
    if (DurableWritesTests::Recording())
        DurableWritesTests::Record(std::string("rename ") + inOld + " " + inNew);
    static const auto real = DurableWritesTests::Next<int (*)(const char*, const char*)>("rename");
    return real(inOld, inNew);
}

int renameat2(int inOldFolder, const char* inOld, int inNewFolder, const char* inNew, unsigned int inFlags) noexcept
{
    if (DurableWritesTests::Recording())
        DurableWritesTests::Record(std::string("rename ") + inOld + " " + inNew);
    static const auto real =
        DurableWritesTests::Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return real(inOldFolder, inOld, inNewFolder, inNew, inFlags);
}

int unlink(const char* inPath) noexcept
{
    if (DurableWritesTests::Recording())
        DurableWritesTests::Record(std::string("unlink ") + inPath);
    static const auto real = DurableWritesTests::Next<int (*)(const char*)>("unlink");
    return real(inPath);
}

}  // extern "C"

namespace DurableWritesTests {

using namespace FileTestSupport;

namespace {

// Records the calls of its life.
class CallRecording {
public:
    CallRecording()
    {
        std::lock_guard<std::mutex> guard(TheRecord().Lock);
        TheRecord().Calls.clear();
        gRecording = true;
    }
    ~CallRecording() { gRecording = false; }
    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> guard(TheRecord().Lock);
        return TheRecord().Calls;
    }
};

// Opens HKEY_CURRENT_USER\Software of the root given and reads the value
// "Written" there when a second argument names it: exit code 0 when the
// registry's file is whole (the key opens, the value reads as written).
G_TEST_CHILD(ReadRegistryOfRoot)
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.RootFolder = inArguments[0];
    Win32Shim::SetSettings(settings);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 1;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const bool read =
        inArguments.size() < 2 ||
        (RegQueryValueExW(key, u"Written", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
         value == std::stoul(inArguments[1]));
    RegCloseKey(key);
    return read ? 0 : 2;
}

struct DurableCase {
    const char* Name;
    // Makes what the work finds in the folder given (a Linux folder of its
    // own, on drive Z:); none when null.
    void (*Prepare)(const std::string& inFolder);
    // Does the work there; returns the Linux path of the file that is the
    // only copy of its data afterwards.
    std::string (*Work)(const std::string& inFolder);
    // Checks, once the work has returned, that the file is whole.
    void (*ExpectWhole)(const std::string& inFolder);
};

void PrintTo(const DurableCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.Name;
}

std::string Registry(const std::string& inFolder, bool inWrite)
{
    GTestSupport::ShimSettingsScope scope;
    scope->RootFolder = inFolder;
    scope.Apply();
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    if (inWrite) {
        const DWORD value = 4711;
        EXPECT_EQ(RegSetValueExW(key, u"Written", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
    return inFolder + "/registry/hive.txt";
}

// Moves a file of drive C: to the folder given (drive Z:), onto a file
// there when inOntoAFile.
std::string MoveToAnotherDrive(const std::string& inFolder, bool inOntoAFile)
{
    const std::u16string source = TestFolder() + u"\\moved.txt";
    WriteLinuxFile(Linux(source), "payload");
    const std::string target = inFolder + "/target.txt";
    if (inOntoAFile)
        WriteLinuxFile(target, "old");
    EXPECT_TRUE(MoveFileExW(source.c_str(), Win32Shim::ToWindowsPath(target).c_str(),
                            MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING))
        << GetLastError();
    return target;
}

const DurableCase cDurableCases[] = {
    {"RegistryOfANewRootAtItsFirstRead", nullptr, [](const std::string& f) { return Registry(f, false); },
     [](const std::string& f) { EXPECT_EQ(GTestSupport::RunChild("ReadRegistryOfRoot", {f}), 0); }},
    {"RegistryChanged", [](const std::string& f) { Registry(f, false); },
     [](const std::string& f) { return Registry(f, true); },
     [](const std::string& f) {
         EXPECT_EQ(GTestSupport::RunChild("ReadRegistryOfRoot", {f, "4711"}), 0);
     }},
    {"FileMovedToAnotherDrive", nullptr, [](const std::string& f) { return MoveToAnotherDrive(f, false); },
     [](const std::string& f) { EXPECT_EQ(ReadLinuxFile(f + "/target.txt"), "payload"); }},
    {"FileMovedToAnotherDriveOverAFile", nullptr, [](const std::string& f) { return MoveToAnotherDrive(f, true); },
     [](const std::string& f) { EXPECT_EQ(ReadLinuxFile(f + "/target.txt"), "payload"); }},
};

class Win32ShimDurableWrites : public testing::TestWithParam<DurableCase> {};

TEST_P(Win32ShimDurableWrites, TheDataAreOnTheDiskBeforeTheyAreTheOnlyCopy)
{
    const DurableCase& test = GetParam();
    // A new folder for each run: a root is new to the registry only once.
    std::string pattern = GTestSupport::PrivateRootFolder() + "/durable-" + test.Name + "-XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    const std::string folder = pattern;
    if (test.Prepare)
        test.Prepare(folder);

    std::vector<std::string> calls;
    std::string target;
    {
        CallRecording recording;
        target = test.Work(folder);
        calls = recording.Calls();
    }
    std::string text;
    for (const std::string& call : calls)
        text += call + "\n";
    SCOPED_TRACE(text);
    auto position = [&](const std::string& inCall) {
        return std::find(calls.begin(), calls.end(), inCall) - calls.begin();
    };
    const std::ptrdiff_t missing = calls.end() - calls.begin();
    // The file is written beside and renamed into place, or made in place;
    // either way its data are flushed before it is the only copy: before
    // the rename, or before the source goes.
    const auto renamed = std::find_if(calls.begin(), calls.end(), [&](const std::string& inCall) {
        return inCall.compare(0, 7, "rename ") == 0 && inCall.size() > target.size() &&
               inCall.compare(inCall.size() - target.size() - 1, std::string::npos, " " + target) == 0;
    });
    std::ptrdiff_t inPlace = missing;
    std::string written = target;
    if (renamed != calls.end()) {
        inPlace = renamed - calls.begin();
        written = renamed->substr(7, renamed->size() - 7 - target.size() - 1);
    } else {
        const auto removed = std::find_if(calls.begin(), calls.end(), [&](const std::string& inCall) {
            return inCall.compare(0, 7, "unlink ") == 0 && inCall.find("moved.txt") != std::string::npos;
        });
        inPlace = removed - calls.begin();
    }
    ASSERT_LT(inPlace, missing) << "the file never took its place";
    EXPECT_LT(position("sync " + written), inPlace) << "the file's data are not flushed before they are the only copy";
    const std::ptrdiff_t folderSynced = position("sync " + std::filesystem::path(target).parent_path().string());
    EXPECT_LT(folderSynced, missing) << "the folder is not flushed";
    if (renamed != calls.end())
        EXPECT_GT(folderSynced, inPlace) << "the folder is flushed before the file has its name";
    else
        EXPECT_LT(folderSynced, inPlace) << "the folder is not flushed before the source goes";

    // The file is whole once the call has returned.
    test.ExpectWhole(folder);
}

INSTANTIATE_TEST_SUITE_P(Files, Win32ShimDurableWrites, testing::ValuesIn(cDurableCases),
                         [](const testing::TestParamInfo<DurableCase>& inInfo) { return inInfo.param.Name; });

}  // namespace
}  // namespace DurableWritesTests
