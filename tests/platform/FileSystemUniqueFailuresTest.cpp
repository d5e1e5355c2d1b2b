// GFileSystemBase's unique names when the system refuses a name: the search
// goes on only while the name is taken, and ends at the first other failure
// with the system's error, told in the folder the name was sought in. The
// failures come from the Windows layer's fault points.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/GAllocator.h"
#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GMessageIDs.h"
#include "platform/GFileSystemBase.h"
#include "platform/GPathName.h"
#include "platform/GUniqueNameClaim.h"
#include "shim/Win32ShimFaults.h"
#include "shim/host/HostRuntime.h"
#include "tests/platform/FileSystemTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace FileSystemUniqueFailuresTestLocal {

using namespace FileSystemTestSupport;

// A claim that lists what it is told.
class ListingClaim final : public GUniqueNameClaim {
public:
    void Claim(const GPathName& inPath) override { fClaimed.push_back(inPath); }
    void Release(const GPathName& inPath) override { fReleased.push_back(inPath); }

    std::vector<GPathName> fClaimed;
    std::vector<GPathName> fReleased;
};

// The system's failure and the text the user reads for it.
struct Failure {
    const char* fName;
    DWORD fError;
    const char* fText;
};

const Failure cFailures[] = {
    {"WriteProtect", ERROR_WRITE_PROTECT, "The media is write protected."},
    {"DiskFull", ERROR_DISK_FULL, "There is not enough space on the disk."},
    {"AccessDenied", ERROR_ACCESS_DENIED, "Access is denied."},
    {"PathNotFound", ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
};

void PrintTo(const Failure& inFailure, std::ostream* outStream)
{
    *outStream << inFailure.fName;
}

class UniqueNameFailures : public FileSystemTestBase {
protected:
    void TearDown() override
    {
        Win32Shim::EndCallFaults();
        FileSystemTestBase::TearDown();
    }

    // Makes a unique file ("f_XXX.txt") or folder ("XXX") in the test's
    // folder; inClaim may be null.
    void MakeUnique(bool inFile, GPathName& outPath, GUniqueNameClaim* inClaim)
    {
        if (inFile)
            GFileSystem::CreateUniqueFile(At("f_XXX.txt"), outPath, nullptr, false, inClaim);
        else
            GFileSystem::CreateUniqueFolder(At("XXX"), outPath, inClaim);
    }
    std::string RootText() const { return GTestSupport::AsciiOf(fRoot.GetNativePathString()); }
};

// (a file or a folder, the failure, with a claim)
using FailureCase = std::tuple<bool, Failure, bool>;

class UniqueNameFailure : public UniqueNameFailures, public testing::WithParamInterface<FailureCase> {};

// The first creation fails: the search ends there with the system's error in
// the folder's context; nothing is made, and a claimed name is released.
TEST_P(UniqueNameFailure, EndsTheSearchAtOnceWithTheSystemsError)
{
    const bool file = std::get<0>(GetParam());
    const Failure& failure = std::get<1>(GetParam());
    ListingClaim claim;
    GUniqueNameClaim* used = std::get<2>(GetParam()) ? &claim : nullptr;
    const char* const function = file ? "CreateFileW" : "CreateDirectoryW";
    Win32Shim::FailCall(function, 1, failure.fError);

    GPathName made;
    EXPECT_EQ(static_cast<int32_t>(failure.fError), SystemErrorOf([&] { MakeUnique(file, made, used); }));
    EXPECT_EQ(1u, Win32Shim::GetCallCount(function));
    EXPECT_EQ(std::set<std::string>(), GTestSupport::NamesIn(fRoot));
    EXPECT_EQ(fRoot, made.GetBranch());  // the name tried

    Win32Shim::FailCall(function, 1, failure.fError);
    EXPECT_EQ(RootText() + ": " + failure.fText, FullDescriptionOf([&] { MakeUnique(file, made, used); }));
    if (used) {
        ASSERT_EQ(2u, claim.fClaimed.size());
        EXPECT_EQ(claim.fClaimed, claim.fReleased);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UniqueNameFailure,
    testing::Combine(testing::Bool(), testing::ValuesIn(cFailures), testing::Bool()),
    [](const testing::TestParamInfo<FailureCase>& inInfo) {
        return std::string(std::get<0>(inInfo.param) ? "File" : "Folder") + std::get<1>(inInfo.param).fName +
               (std::get<2>(inInfo.param) ? "Claimed" : "");
    });

// A name the system says is taken, or at which something is found after
// another failure, sends the search on to the next number.
TEST_F(UniqueNameFailures, ATakenNameSendsTheSearchOn)
{
    Win32Shim::FailCall("CreateDirectoryW", 1, ERROR_ALREADY_EXISTS);
    GPathName folder;
    MakeUnique(false, folder, nullptr);
    EXPECT_EQ(2u, Win32Shim::GetCallCount("CreateDirectoryW"));
    EXPECT_TRUE(GFileSystem::FolderExists(folder));

    Win32Shim::FailCall("CreateFileW", 1, ERROR_FILE_EXISTS);
    GPathName file;
    MakeUnique(true, file, nullptr);
    EXPECT_EQ(2u, Win32Shim::GetCallCount("CreateFileW"));
    EXPECT_TRUE(GFileSystem::FileExists(file));

    // A folder under the next file's name, which the system refuses with
    // "Access is denied" as Windows does.
    char leaf[16];
    const int number = std::stoi(GTestSupport::AsciiOf(file.GetLeaf()).substr(2, 3));
    std::snprintf(leaf, sizeof(leaf), "f_%03d.txt", (number + 1) % 1000);
    MakeFolder(At(leaf));
    Win32Shim::FailCall("CreateFileW", 1, ERROR_ACCESS_DENIED);
    GPathName after;
    MakeUnique(true, after, nullptr);
    EXPECT_EQ(2u, Win32Shim::GetCallCount("CreateFileW"));
    EXPECT_TRUE(GFileSystem::FileExists(after));
    EXPECT_TRUE(GFileSystem::FolderExists(At(leaf)));
}

// A claimed search looks at each name before claiming it: a name that
// cannot be looked at ends the search unclaimed, with the reason.
TEST_F(UniqueNameFailures, ANameThatCannotBeLookedAtEndsAClaimedSearch)
{
    ListingClaim claim;
    // The first look is at the template's folder, the second at the name.
    Win32Shim::FailCall("GetFileAttributesW", 2, ERROR_ACCESS_DENIED);
    GPathName made;
    EXPECT_EQ(RootText() + ": Access is denied.", FullDescriptionOf([&] { MakeUnique(false, made, &claim); }));
    EXPECT_TRUE(Win32Shim::HasFailedCall());
    EXPECT_TRUE(claim.fClaimed.empty());
    EXPECT_EQ(std::set<std::string>(), GTestSupport::NamesIn(fRoot));
}

// Makes a unique file and a unique folder in the folder (the argument) with
// each allocation of this program failing in turn, until a search runs
// without reaching the failure. After every search, made or failed, the
// folder holds nothing but the name the search gave back: a failure that is
// not the system's (out of memory, also once the system has made the name)
// ends the search with the name tried. Exit 0 when nothing else was left, 1
// otherwise (what was left is printed).
G_TEST_CHILD(UniqueNameUnderFailingAllocations)
{
    using HostRuntime::Attempts;
    using HostRuntime::Callers;
    GBasicFrameworkCoreLayer core;
    const GPathName folder = GTestSupport::PathOf(inArguments.at(0));
    const std::string linuxFolder = GTestSupport::LinuxOf(inArguments.at(0));
    int wrong = 0;
    for (const bool file : {true, false}) {
        for (uint64_t nth = 1; nth < 100000; ++nth) {
            GPathName made;
            // The framework's allocator takes its blocks from the heap again.
            GAllocator::GetInstance().ReleaseFreeLists(-1);
            HostRuntime::FailAllocationAt(nth, Attempts::All, Callers::ThisModule);
            try {
                if (file)
                    GFileSystem::CreateUniqueFile(folder / GPathName("f_XXX.txt"), made, nullptr, false);
                else
                    GFileSystem::CreateUniqueFolder(folder / GPathName("XXX"), made);
            } catch (...) {
            }
            const bool reached = HostRuntime::GetAttemptsSince(Attempts::All) >= nth;
            HostRuntime::FailAllocationAt(0);
            const std::string given = GTestSupport::AsciiOf(made.GetLeaf());
            for (const std::string& name : GTestSupport::NamesIn(folder)) {
                if (name != given) {
                    ++wrong;
                    std::fprintf(stderr, "allocation %llu left %s (gave %s)\n", static_cast<unsigned long long>(nth),
                                 name.c_str(), given.c_str());
                }
                std::filesystem::remove_all(linuxFolder + "/" + name);
            }
            if (!reached)
                break;
        }
    }
    return wrong == 0 ? 0 : 1;
}

TEST_F(UniqueNameFailures, AnAllocationThatFailsLeavesNothingButTheNameTried)
{
    EXPECT_EQ(0, GTestSupport::RunChild("UniqueNameUnderFailingAllocations", {GTestSupport::TextOf(fRoot)}));
}

}  // namespace FileSystemUniqueFailuresTestLocal
}  // namespace
