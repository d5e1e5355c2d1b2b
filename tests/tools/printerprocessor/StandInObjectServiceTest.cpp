// The stand-in started by a user of a root that several users share whose
// object service does not serve her (stopped, or she is past her quota): it
// ends normally and says why, instead of dying at its start.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/plugin/printerlink/standin/StandInPeer.h"
#include "tests/plugin/printerlink/standin/StandInProcess.h"
#include "tests/plugin/printerlink/standin/UnservedRoots.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"

namespace StandInObjectServiceTests {

// The user (arguments: uid, the machine's root, her folder, the stand-in
// every user may run, the row's index) starts a stand-in. 0 when it ended
// with its failure (exit code 1) and the row's reason in its output; 1
// otherwise (printed), 10: not the user.
G_TEST_CHILD(StandInOnAnUnservedRoot)
{
    const uid_t user = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    const StandInSupport::UnservedRoot& row = StandInSupport::cUnservedRoots[std::stoul(inArguments.at(4))];
    StandInSupport::SetStandInProgram(inArguments.at(3));
    if (!GTestSupport::EnterMachineAs(inArguments.at(1), user, "Ada", user + 1))
        return 10;
    const std::string output = inArguments.at(2) + "/stand-in.out";
    const int code = GTestSupport::WaitChild(StandInSupport::StartStandIn({"--jobs", "1"}, output));
    const std::string text = StandInSupport::ReadHost(output);
    if (code == 1 && text.find(StandInSupport::UnservedText(row, inArguments.at(1))) != std::string::npos)
        return 0;
    std::fprintf(stderr, "the stand-in ended with %d: %s\n", code, text.c_str());
    return 1;
}

namespace {

using StandInObjectService = StandInSupport::UnservedRootTest;

TEST_P(StandInObjectService, TheStandInEndsAndSaysWhy)
{
    ASSERT_TRUE(UnserveTheUser());
    EXPECT_EQ(0, GTestSupport::RunChild("StandInOnAnUnservedRoot",
                                        {std::to_string(fUser), fMachine->Root(), fMachine->HomeOf(fUser), fStandIn,
                                         std::to_string(GetParam())}))
        << "see the child's output";
}

INSTANTIATE_TEST_SUITE_P(Roots, StandInObjectService,
                         testing::Range<size_t>(0, std::size(StandInSupport::cUnservedRoots)),
                         &StandInSupport::UnservedRootName);

}  // namespace

}  // namespace StandInObjectServiceTests
