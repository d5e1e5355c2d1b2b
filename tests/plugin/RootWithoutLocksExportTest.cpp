// An export on a root whose file system keeps no locks (the layer's test
// seam fails the lock calls on files below the root, as an NFS mount whose
// lock service does not answer), or where only the root's kernel folder,
// where the object service started on demand takes its lock, keeps none
// (the call-watch library fails the service's lock there): the user reads
// that the file system of the folder keeps no locks, naming the folder,
// never a broken device, a service that is not running or a printer
// processor that could not be launched.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shim/Win32Shim.h"
#include "shim/Win32ShimFaults.h"
#include "shim/winerror.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/support/AnsiText.h"
#include "tests/support/CallWatch.h"
#include "tests/support/ChildProcess.h"

namespace RootWithoutLocksExportTests {

namespace {

// Whether the user was told, once, that the file system of the folder (a
// Linux path) keeps no locks: the system's text, as a file's error gives it,
// or through the ANSI code page as the framework reads a named object's.
// What was told goes to standard error when not.
bool ToldWithoutLocks(int inCode, const std::vector<ExportTestSupport::ShownError>& inTold, const std::string& inFolder)
{
    const std::string expected = "Unable to lock a region of a file. The file system of the folder " + inFolder;
    if ((inCode == 2 || inCode == 3) && inTold.size() == 1 &&
        (inTold[0].Text.find(expected) != std::string::npos ||
         inTold[0].Text.find(GTestSupport::ThroughAnsi(expected)) != std::string::npos))
        return true;
    std::fprintf(stderr, "the export ended with %d after %zu texts told\n", inCode, inTold.size());
    for (const ExportTestSupport::ShownError& text : inTold)
        std::fprintf(stderr, "told: %s\n", text.Text.c_str());
    return false;
}

const char* const cDocument = "document \"Flyer.indd\"\n  page 595.276 841.89\nfront \"Flyer.indd\"\n";

}  // namespace

// A printer processor registers the Relvox and listens; then the child's
// root loses its locks, and a host there exports. 0 when the user was told
// so (ToldWithoutLocks); 1 otherwise.
G_TEST_CHILD(ExportOnARootWithoutLocks)
{
    const std::string files = Win32Shim::GetSettings().RootFolder + "/no-locks";
    std::string whyNot;
    const pid_t peer = ExportTestSupport::StartListeningRelvox(files + ".jobs", files + ".peer", 1, whyNot);
    const GTestSupport::ChildScope peerScope({peer});
    if (!whyNot.empty()) {
        std::fprintf(stderr, "%s\n", whyNot.c_str());
        return 1;
    }
    Win32Shim::FailCallsFrom("KernelLock", 1, ERROR_LOCK_FAILED);
    const std::string ready = files + ".ready";
    std::vector<ExportTestSupport::ShownError> told;
    const int code = ExportTestSupport::RunHostExport(cDocument, ready, ready, &told);
    return ToldWithoutLocks(code, told, Win32Shim::GetSettings().RootFolder + "/") ? 0 : 1;
}

// A root of the child's own, where a printer processor registered the
// Relvox and ended and no object service runs any more, whose kernel
// folder's file system keeps no locks: the host's first named object starts
// the service on demand, which cannot take its lock. 0 when the user
// was told that the kernel folder's file system keeps no locks
// (ToldWithoutLocks); 1 otherwise.
G_TEST_CHILD(ExportWhereTheObjectServiceTakesNoLock)
{
    const ExportTestSupport::CaseRoot own("no-service-lock");
    const std::string& root = own.Get();
    // A printer processor registered the Relvox there and ended; the service
    // it started ends once idle.
    const std::string whyNot = own.RegisterTheRelvoxAndLetTheServiceEnd(root + "/no-locks");
    if (!whyNot.empty()) {
        std::fprintf(stderr, "%s\n", whyNot.c_str());
        return 1;
    }
    const GTestSupport::CallWatchScope withoutLocks(0, root + "/kernel/");
    const std::string ready = root + "/no-locks.ready";
    std::vector<ExportTestSupport::ShownError> told;
    const int code = ExportTestSupport::RunHostExport(cDocument, ready, ready, &told);
    return ToldWithoutLocks(code, told, root + "/kernel") ? 0 : 1;
}

TEST(RootWithoutLocksExport, TheUserReadsThatTheFileSystemOfTheRootKeepsNoLocks)
{
    EXPECT_EQ(0, GTestSupport::RunChild("ExportOnARootWithoutLocks")) << "see the child's output";
    EXPECT_EQ(0, GTestSupport::RunChild("ExportWhereTheObjectServiceTakesNoLock"))
        << "only the object service's lock without locks: see the child's output";
}

}  // namespace RootWithoutLocksExportTests
