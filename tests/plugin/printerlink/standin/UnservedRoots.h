// The ways the tests keep a user's programs on a root that several users
// share (GTestSupport::SharedMachine) from its object service, which keeps
// the named objects the printer-processor link is made of: the service is
// not running (its administrator stopped it), or the user is past her quota
// (another program of hers holds every connection the service lets one user
// have). And the system's text the user reads for each.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/OtherUsers.h"
#include "tests/support/RootMoves.h"

namespace StandInSupport {

struct UnservedRoot {
    const char* Name;
    bool Stopped;  // else past her quota
};

inline const UnservedRoot cUnservedRoots[] = {
    {"ServiceNotRunning", true},
    {"PastTheUsersQuota", false},
};

// The words of the system's text that the user reads for the row, on the
// root inRoot.
inline std::string UnservedText(const UnservedRoot& inRow, const std::string& inRoot)
{
    return inRow.Stopped ? "is not running. It is started with the command win32shim-share-root --start " + inRoot
                         : std::string("Not enough quota is available to process this command.");
}

// Keeps the user inUser from the machine's service as the row says: true
// once done. Her program that holds her quota is added to ioChildren.
inline bool Unserve(const GTestSupport::SharedMachine& inMachine, uid_t inUser, const UnservedRoot& inRow,
                    GTestSupport::UserChildren& ioChildren)
{
    if (inRow.Stopped)
        return GTestSupport::StopRootService(inMachine.Root()) == 0;
    const std::string held = inMachine.Signals() + "/quota held";
    const pid_t holder = GTestSupport::StartRootMove(inMachine.Root(), inUser, "ConnectToTheServiceToHerQuota", held);
    ioChildren.Add(holder);
    return inMachine.WaitForSignal("quota held", holder) && !GTestSupport::HasChildEnded(holder);
}

// The tests of the rows (their index in cUnservedRoots): a machine of the
// first other user, with the printer processor every user may run;
// skipped where children cannot become other users.
class UnservedRootTest : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override
    {
        const std::string whyNot = GTestSupport::WhyNoOtherUsers();
        if (!whyNot.empty())
            GTEST_SKIP() << "a root that users share needs their uids: " << whyNot;
        fMachine.reset(new GTestSupport::SharedMachine({fUser}));
        ASSERT_FALSE(fMachine->Folder().empty());
        fStandIn = fMachine->ProgramForEveryUser(G_PRINTER_PROCESSOR_PATH);
        ASSERT_FALSE(fStandIn.empty());
    }

    const UnservedRoot& Row() const { return cUnservedRoots[GetParam()]; }
    // Keeps the user from the service as the row says (Unserve).
    bool UnserveTheUser() { return Unserve(*fMachine, fUser, Row(), fChildren); }

    const uid_t fUser = GTestSupport::cFirstOtherUser;
    std::unique_ptr<GTestSupport::SharedMachine> fMachine;
    std::string fStandIn;
    GTestSupport::UserChildren fChildren;  // ended before the machine goes
};

inline std::string UnservedRootName(const testing::TestParamInfo<size_t>& inInfo)
{
    return cUnservedRoots[inInfo.param].Name;
}

}  // namespace StandInSupport
