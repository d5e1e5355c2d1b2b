// Files the layer puts in place as the only copy of their data (the
// registry's file, a file moved to another drive): their data are flushed
// to the disk before they take the name, or before the source goes, and
// their folder once the name is there. The order is read from the calls
// the layer makes to the C library, which this program records on their
// way through.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "shim/Win32ShimSystem.h"
#include "tests/shim/win32/FileTestSupport.h"
#include "tests/support/CallTrace.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ShimSettingsScope.h"
#include "tests/support/TestRoot.h"

namespace DurableWritesTests {

using namespace FileTestSupport;
using GTestSupport::CallRecording;

namespace {

// Opens HKEY_CURRENT_USER\Software of the root given and reads the value
// "Written" there when a second argument names it: exit code 0 when the
// registry's file is whole (the key opens, the value reads as written).
G_TEST_CHILD(ReadRegistryOfRoot)
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.RootFolder = inArguments[0];
    settings.Drives = {{'C', inArguments[0] + "/drive_c"}, {'Z', "/"}};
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
    scope->Drives = {{'C', inFolder + "/drive_c"}, {'Z', "/"}};
    scope.Apply();
    std::filesystem::create_directory(inFolder + "/drive_c");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    if (inWrite) {
        const DWORD value = 4711;
        EXPECT_EQ(RegSetValueExW(key, u"Written", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
    return Win32Shim::RegistryHiveFile(true);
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
    const std::string folder = GTestSupport::FreshFolderInRoot(std::string("durable-") + test.Name);
    if (test.Prepare)
        test.Prepare(folder);

    std::vector<std::string> calls;
    std::string target;
    {
        CallRecording recording;
        target = test.Work(folder);
        calls = recording.Calls();
    }
    SCOPED_TRACE(GTestSupport::CallsText(calls));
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
    if (renamed != calls.end()) {
        EXPECT_GT(folderSynced, inPlace) << "the folder is flushed before the file has its name";
    } else {
        EXPECT_LT(folderSynced, inPlace) << "the folder is not flushed before the source goes";
    }
    // A moved file keeps its own name until the target's is on the disk.
    const auto sourceLeft = std::find_if(calls.begin(), calls.end(), [](const std::string& inCall) {
        const bool leaves = inCall.compare(0, 7, "rename ") == 0 || inCall.compare(0, 7, "unlink ") == 0;
        const std::string name = inCall.substr(7, inCall.find(' ', 7) - 7);
        return leaves && name.size() > 10 && name.compare(name.size() - 10, 10, "/moved.txt") == 0;
    });
    if (sourceLeft != calls.end()) {
        EXPECT_GT(sourceLeft - calls.begin(), folderSynced) << "the source left its name before the target's was on the disk";
    }

    // The file is whole once the call has returned.
    test.ExpectWhole(folder);
}

INSTANTIATE_TEST_SUITE_P(Files, Win32ShimDurableWrites, testing::ValuesIn(cDurableCases),
                         [](const testing::TestParamInfo<DurableCase>& inInfo) { return inInfo.param.Name; });

}  // namespace
}  // namespace DurableWritesTests
