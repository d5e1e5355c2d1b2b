// An export on a root whose file system keeps no locks (the layer's test
// seam fails the lock calls on files below the root, as an NFS mount whose
// lock service does not answer), whole or where the printer-processor
// link's objects are: the user reads that the file system of the folder
// keeps no locks, naming the folder, never a broken device or a printer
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
#include "tests/support/ChildProcess.h"

namespace RootWithoutLocksExportTests {

// A printer processor registers the Relvox and listens; then the child's
// root loses its locks (where its Linux paths hold inArguments[0]: empty
// for the whole root), and a host there exports. 0 when the user was told,
// once, that the file system of a folder of the root keeps no locks; 1
// otherwise, what was told on standard error.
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
    Win32Shim::FailCallsFrom("KernelLock", 1, ERROR_LOCK_FAILED, inArguments.empty() ? "" : inArguments[0]);
    const std::string ready = files + ".ready";
    std::vector<ExportTestSupport::ShownError> told;
    const int code = ExportTestSupport::RunHostExport(
        "document \"Flyer.indd\"\n  page 595.276 841.89\nfront \"Flyer.indd\"\n", ready, ready, &told);
    // The system's text, as a file's error gives it, or through the ANSI code
    // page as the framework reads a named object's.
    const std::string expected =
        "Unable to lock a region of a file. The file system of the folder " + Win32Shim::GetSettings().RootFolder + "/";
    if ((code != 2 && code != 3) || told.size() != 1 ||
        (told[0].Text.find(expected) == std::string::npos &&
         told[0].Text.find(GTestSupport::ThroughAnsi(expected)) == std::string::npos)) {
        std::fprintf(stderr, "the export ended with %d after %zu texts told\n", code, told.size());
        for (const ExportTestSupport::ShownError& text : told)
            std::fprintf(stderr, "told: %s\n", text.Text.c_str());
        return 1;
    }
    return 0;
}

TEST(RootWithoutLocksExport, TheUserReadsThatTheFileSystemOfTheRootKeepsNoLocks)
{
    EXPECT_EQ(0, GTestSupport::RunChild("ExportOnARootWithoutLocks", {""})) << "see the child's output";
    EXPECT_EQ(0, GTestSupport::RunChild("ExportOnARootWithoutLocks", {"kernel/objects"}))
        << "only the link's objects without locks: see the child's output";
}

}  // namespace RootWithoutLocksExportTests
