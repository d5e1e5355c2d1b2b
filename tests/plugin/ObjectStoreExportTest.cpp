// An export while the store of the machine's kernel objects (a folder below
// the layer's root) cannot take the printer-processor link's objects: full,
// or read-only. The printer processor listens, started while the store was
// sound; the host exports once the store broke. The host lives, and the user reads the
// system's reason, not another user's hold on the link. An export in a root
// whose store the system does not trust (a link in its place) tells the
// folder and what to do.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/GException.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/plugin/printerlink/standin/BrokenObjectStores.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/support/AnsiText.h"
#include "tests/support/AsOrdinaryUser.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/OwnObjectStore.h"
#include "tests/support/ShimSettingsScope.h"
#include "tests/support/TestRoot.h"

namespace ObjectStoreExportTests {

namespace {

int Fail(const std::string& inWhat)
{
    std::fprintf(stderr, "%s\n", inWhat.c_str());
    return 1;
}

}  // namespace

// A machine with an object store of its own (the broken store
// inArguments[0], its index): a printer processor listens, then the store
// breaks and the host exports. 0 when the host's one error box starts with
// the store's reason and the export ended normally; 1 otherwise (what went
// wrong on standard error).
G_TEST_CHILD(ExportInABrokenObjectStore)
{
    const StandInSupport::BrokenObjectStore& row = StandInSupport::cBrokenObjectStores[std::stoul(inArguments.at(0))];
    GTestSupport::OwnObjectStore store(4 << 20, 1024);
    if (!store.WhyNot().empty()) {
        std::fprintf(stderr, "%s\n", store.WhyNot().c_str());
        return GTestSupport::cNoOwnObjectStore;
    }
    const std::string files = StandInSupport::HostFile(std::string("store-") + row.Name);
    std::remove((files + ".jobs").c_str());
    std::string whyNot;
    const pid_t peer = ExportTestSupport::StartListeningRelvox(files + ".jobs", files + ".peer", 1, whyNot);
    const GTestSupport::ChildScope peerScope({peer});
    if (!whyNot.empty())
        return Fail(whyNot);

    if (!StandInSupport::Break(store, row))
        return Fail("the store could not be broken");
    std::ofstream(files + ".go") << "go";  // the host exports at once
    std::vector<ExportTestSupport::ShownError> errors;
    const int code =
        ExportTestSupport::RunHostExport("document \"Flyer.indd\"\n  page 595.276 841.89\nfront \"Flyer.indd\"\n",
                                         files + ".ready", files + ".go", &errors);
    if (code != 3 || errors.size() != 1)
        return Fail("the export ended with " + std::to_string(code) + " after " + std::to_string(errors.size()) +
                    " error boxes");
    if (errors[0].Text.compare(0, std::string(row.Reason).size(), row.Reason) != 0)
        return Fail("the user read: " + errors[0].Text);
    return 0;
}

class ObjectStoreExport : public testing::TestWithParam<size_t> {};

TEST_P(ObjectStoreExport, TheHostLivesAndTheUserReadsTheReason)
{
    const int result = GTestSupport::RunChild("ExportInABrokenObjectStore", {std::to_string(GetParam())});
    if (result == GTestSupport::cNoOwnObjectStore)
        GTEST_SKIP() << "the machine permits no mount namespace with an object store of a test's own";
    EXPECT_EQ(0, result) << "1: a wrong result (see the child's output); 135: the host died of SIGBUS";
}

INSTANTIATE_TEST_SUITE_P(Stores, ObjectStoreExport,
                         testing::Range<size_t>(0, std::size(StandInSupport::cBrokenObjectStores)),
                         [](const testing::TestParamInfo<size_t>& inInfo) {
                             return std::string(StandInSupport::cBrokenObjectStores[inInfo.param].Name);
                         });

// A root of the child's own in which a printer processor registered the
// Relvox and ended; then its object store becomes a link to a folder that
// every user writes (as another user could leave it), and the host exports
// (no printer processor can start there). 0 when the host's one error box
// names the store, why it is refused and the command that makes it; 1
// otherwise.
G_TEST_CHILD(ExportWithALinkForTheObjectStore)
{
    const std::string root = GTestSupport::FreshFolderInRoot("untrusted");
    if (mkdir((root + "/drive_c").c_str(), 0755) != 0)
        return Fail("no root");
    struct RootScope {
        std::string fRoot;
        ~RootScope()
        {
            std::error_code ignored;
            std::filesystem::remove_all(fRoot, ignored);
        }
    } rootScope{root};
    GTestSupport::ShimSettingsScope settings;
    settings->RootFolder = root;
    settings->Drives = {{'C', root + "/drive_c"}, {'Z', "/"}};
    settings.Apply();
    Win32Shim::ExportToEnvironment(*settings);
    const std::string files = StandInSupport::HostFile("untrusted-store");
    std::string whyNot;
    const pid_t peer = ExportTestSupport::StartListeningRelvox(files + ".jobs", files + ".peer", 1, whyNot);
    GTestSupport::KillChild(peer);
    if (!whyNot.empty())
        return Fail(whyNot);

    const std::string store = root + "/kernel/objects", elsewhere = root + "/elsewhere";
    std::error_code error;
    std::filesystem::remove_all(store, error);
    if (error || mkdir(elsewhere.c_str(), 0755) != 0 || chmod(elsewhere.c_str(), 0777) != 0 ||
        symlink(elsewhere.c_str(), store.c_str()) != 0)
        return Fail("the store could not be planted");
    std::vector<ExportTestSupport::ShownError> errors;
    const int code =
        ExportTestSupport::RunHostExport("document \"Flyer.indd\"\n  page 595.276 841.89\nfront \"Flyer.indd\"\n",
                                         files + ".ready", files + ".ready", &errors);
    if (code != 3 || errors.size() != 1)
        return Fail("the export ended with " + std::to_string(code) + " after " + std::to_string(errors.size()) +
                    " error boxes" + (errors.empty() ? std::string() : ": " + errors[0].Text));
    const std::string& told = errors[0].Text;
    // The system's text, through the ANSI code page as the framework reads it.
    if (told.find(GTestSupport::ThroughAnsi("The folder " + store + ",")) == std::string::npos ||
        told.find("it is a link") == std::string::npos ||
        told.find(GTestSupport::ThroughAnsi("win32shim-share-root " + root)) == std::string::npos)
        return Fail("the user read: " + told);
    return 0;
}

TEST(ObjectStoreExport, AStoreTheSystemDoesNotTrustIsToldWithTheFolderAndWhatToDo)
{
    EXPECT_EQ(0, GTestSupport::RunChild("ExportWithALinkForTheObjectStore"))
        << "1: a wrong result (see the child's output)";
}

// Where the program runs as root, the rows run again as an ordinary user,
// whose children may write only where their parent's root lies.
TEST(ObjectStoreExportAsOrdinaryUser, TheRowsPassAsAUserWhomPermissionsBind)
{
    GTestSupport::ExpectTestsPassAsOrdinaryUser("*ObjectStoreExport.*", {G_PRINTER_PROCESSOR_PATH});
}

}  // namespace ObjectStoreExportTests
