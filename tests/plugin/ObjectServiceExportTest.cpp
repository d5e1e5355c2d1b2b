// An export on a root that several users share, once its object service no
// longer serves the user: the service was stopped, or another program of
// hers holds her quota. Her printer processor listens, started while the
// service served her; her host exports once it no longer does. The host
// lives, and she reads why: the service that is not running, with the
// command that starts it, or her quota.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/plugin/printerlink/standin/UnservedRoots.h"
#include "tests/support/AnsiText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"

namespace ObjectServiceExportTests {

// The user (arguments: uid, the machine's root, her folder, the printer
// processor every user may run, the row's index, the listening file, the
// unserved file): her printer processor listens, she makes the listening
// file; once the unserved file exists her host exports. 0 when the host's
// one error box tells the row's reason and the export ended normally; 1
// otherwise (what went wrong on standard error), 10: not the user.
G_TEST_CHILD(UserExportsOnAnUnservedRoot)
{
    const uid_t user = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    const std::string root = inArguments.at(1), home = inArguments.at(2);
    const StandInSupport::UnservedRoot& row = StandInSupport::cUnservedRoots[std::stoul(inArguments.at(4))];
    StandInSupport::SetStandInProgram(inArguments.at(3));
    if (!GTestSupport::EnterMachineAs(root, user, "Ada", user + 1))
        return 10;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    std::string whyNot;
    const pid_t peer = ExportTestSupport::StartListeningRelvox(home + "/jobs.log", home + "/peer.out", 1, whyNot);
    const GTestSupport::ChildScope peerScope({peer});
    if (!whyNot.empty()) {
        std::fprintf(stderr, "%s\n", whyNot.c_str());
        return 1;
    }
    std::ofstream(inArguments.at(5)) << "listening";
    if (!PrinterLinkTestSupport::WaitFor([&] { return std::ifstream(inArguments.at(6)).good(); }))
        return 1;
    std::vector<ExportTestSupport::ShownError> errors;
    const int code = ExportTestSupport::RunHostExport(
        "document \"Flyer.indd\"\n  page 595.276 841.89\nfront \"Flyer.indd\"\n", home + "/ready", home + "/ready",
        &errors);
    const std::string expected = GTestSupport::ThroughAnsi(StandInSupport::UnservedText(row, root));
    if (code == 3 && errors.size() == 1 && errors[0].Text.find(expected) != std::string::npos)
        return 0;
    std::fprintf(stderr, "the export ended with %d after %zu error boxes\n", code, errors.size());
    for (const ExportTestSupport::ShownError& error : errors)
        std::fprintf(stderr, "told: %s\n", error.Text.c_str());
    return 1;
}

namespace {

using ObjectServiceExport = StandInSupport::UnservedRootTest;

TEST_P(ObjectServiceExport, TheHostLivesAndTheUserReadsWhy)
{
    const std::string listening = fMachine->Signals() + "/listening", unserved = fMachine->Signals() + "/unserved";
    const pid_t exporter = GTestSupport::StartChild(
        "UserExportsOnAnUnservedRoot", {std::to_string(fUser), fMachine->Root(), fMachine->HomeOf(fUser), fStandIn,
                                        std::to_string(GetParam()), listening, unserved});
    fChildren.Add(exporter);
    ASSERT_TRUE(fMachine->WaitForSignal("listening", exporter))
        << "her printer processor did not listen: " << GTestSupport::ExitOf(exporter);
    ASSERT_TRUE(UnserveTheUser());
    fMachine->GiveSignal("unserved");
    EXPECT_EQ(0, GTestSupport::WaitChild(exporter)) << "1: a wrong result (see the child's output); 135: SIGBUS";
}

INSTANTIATE_TEST_SUITE_P(Roots, ObjectServiceExport,
                         testing::Range<size_t>(0, std::size(StandInSupport::cUnservedRoots)),
                         &StandInSupport::UnservedRootName);

}  // namespace

}  // namespace ObjectServiceExportTests
