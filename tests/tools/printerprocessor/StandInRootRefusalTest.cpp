// The stand-in on a root that refuses what it must write: it tells the
// system's reason with the place, as the user must read it, and leaves
// nothing half-written behind. A full root (a small memory file system over
// the root, filled, in a mount namespace of the child's own) is told as a
// full disk with the package's path, and no empty package stays; a root
// whose file system keeps no locks (the layer's test seam) is told as that,
// with its folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/GException.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimFaults.h"
#include "shim/winerror.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OwnMounts.h"
#include "tests/support/TestRoot.h"
#include "tools/printerprocessor/PPStandIn.h"

namespace StandInRootRefusalTests {

namespace {

// The exit code of a child whose machine permits no mount namespace of its
// own; its test is skipped.
const int cNoOwnMounts = 77;

int Fail(const std::string& inWhat)
{
    std::fprintf(stderr, "%s\n", inWhat.c_str());
    return 1;
}

std::string Read(const std::string& inPath)
{
    std::ifstream file(inPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Takes the folder (a fresh one) as the layer's root, for the processes
// the caller starts too.
void UseRoot(const std::string& inRoot)
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.RootFolder = inRoot;
    settings.Drives = {{'C', inRoot + "/drive_c"}, {'Z', "/"}};
    Win32Shim::SetSettings(settings);
    Win32Shim::ExportToEnvironment(settings);
}

// A fresh folder for a case, removed with what it holds at the end of the
// scope.
class CaseFolder {
public:
    CaseFolder() : fPath(GTestSupport::FreshFolderInRoot("refusal")) {}
    ~CaseFolder()
    {
        if (fPath.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
    CaseFolder(const CaseFolder&) = delete;
    CaseFolder& operator=(const CaseFolder&) = delete;
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

}  // namespace

// The root inArguments[0] (an empty folder) as a full memory file system; a
// stand-in registers a Relvox there, its output in inArguments[1]. 0 when
// it ended telling a full disk with the package's path and left no package.
G_TEST_CHILD(StandInOnAFullRoot)
{
    const std::string root = inArguments.at(0), output = inArguments.at(1);
    const std::string whyNot = GTestSupport::EnterOwnMountNamespace();
    if (!whyNot.empty()) {
        std::fprintf(stderr, "%s\n", whyNot.c_str());
        return cNoOwnMounts;
    }
    const std::string mounted = GTestSupport::MountMemoryFileSystem(root, 1 << 20, 1024);
    if (!mounted.empty())
        return Fail(mounted);
    if (!GTestSupport::FillFileSystem(root + "/filler"))
        return Fail("the root could not be filled");
    UseRoot(root);
    const pid_t peer = StandInSupport::StartStandIn({"--relvox", "Full Relvox", "--run-for", "0"}, output);
    const int code = GTestSupport::WaitChild(peer);
    const std::string told = StandInSupport::ReadHost(output);
    if (code != 1 || told.find("error 40073: C:\\Users\\") == std::string::npos ||
        told.find("\\Relvox.zip: There is not enough space on the disk.") == std::string::npos)
        return Fail("the stand-in ended with " + std::to_string(code) + ": " + told);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().filename() == "Relvox.zip")
            return Fail("left behind: " + entry.path().string());
    return 0;
}

TEST(StandInRootRefusal, AFullRootIsToldAsAFullDiskAndLeavesNoPackage)
{
    const CaseFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string root = folder.Path() + "/root";
    ASSERT_TRUE(std::filesystem::create_directory(root));
    const int result = GTestSupport::RunChild("StandInOnAFullRoot", {root, folder.Path() + "/peer.out"});
    if (result == cNoOwnMounts)
        GTEST_SKIP() << "the machine permits no mount namespace of a test's own";
    EXPECT_EQ(0, result) << "see the child's output";
}

// The stand-in runs in this child on the root inArguments[0], whose file
// system keeps no locks; its output goes to inArguments[1]. 0 when it ended
// telling that the file system of a folder of the root keeps no locks.
G_TEST_CHILD(StandInOnARootWithoutLocks)
{
    const std::string root = inArguments.at(0), output = inArguments.at(1);
    UseRoot(root);
    // The stand-in's output and errors go to the file; the child's own
    // errors to its standard error again afterwards.
    const int errors = dup(2);
    const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errors < 0 || file < 0 || dup2(file, 1) < 0 || dup2(file, 2) < 0)
        return Fail("no output file");
    Win32Shim::FailCallsFrom("KernelLock", 1, ERROR_LOCK_FAILED);
    int code = 0;
    try {
        PPStandIn::Layer layer;
        PPStandInOptions options;
        options.fRelvoxes.Append(GString("Demo Relvox"));
        options.fRunMilliseconds = 0;
        code = PPStandIn::Run(options);
    } catch (...) {
        code = PPStandIn::TellFailure();
    }
    std::fflush(nullptr);
    dup2(errors, 2);
    const std::string told = Read(output);
    if (code != 1 || told.find("Unable to lock a region of a file. The file system of the folder " + root + "/") ==
                         std::string::npos)
        return Fail("the stand-in ended with " + std::to_string(code) + ": " + told);
    return 0;
}

TEST(StandInRootRefusal, ARootWithoutLocksIsToldAsThatWithItsFolder)
{
    const CaseFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string output = folder.Path() + "/peer.out";
    EXPECT_EQ(0, GTestSupport::RunChild("StandInOnARootWithoutLocks", {folder.Path() + "/root", output}))
        << Read(output);
}

}  // namespace StandInRootRefusalTests
