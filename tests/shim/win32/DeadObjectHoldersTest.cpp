// A user's printer processor made an every-user mapping and ended without
// letting go of it (killed, as a crash ends it): its file stays in that
// user's folder of the object store, and any user may open it and lock it.
// Who holds it then decides whether it is the name's object: a process of its
// owner's, or of the user who asks and opened it while it lived; a lock that
// a third user's process took on the dead file, of either kind, does not.
// Whoever holds it, the crashed user's restart and every other user's
// program get an object of the name, none is refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "KernelTestSupport.h"
#include "UsersTestSupport.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"

namespace DeadObjectHoldersTests {

using namespace KernelTestSupport;
using namespace UsersTestSupport;

namespace {

// The crashed user: a uid of this test's own, so that no process of that
// user's runs but those the test starts (another test's children of another
// user, running meanwhile, could hold that user's files).
const uid_t cCrashedUser = 65531;
const uid_t cOtherUser = GTestSupport::cFirstOtherUser;
const uid_t cThirdUser = GTestSupport::cSecondOtherUser;
const DWORD cSize = 4096;

}  // namespace

// Makes or opens the every-user mapping of the name and checks what it got
// (arguments: user, root, name, then what it is to get: "new", or the mark
// (a letter) that is to be there; then the mark it writes, or "-"; then the files it makes once it holds the name and waits for before
// it ends, or "-" for an end at once; and "crash" to end without letting go,
// or "close"). 11: not had (the error printed), 12: not the object told.
G_TEST_CHILD(UserHoldsTheMapping)
{
    if (!EnterMachine(inArguments))
        return 10;
    Access every("every");
    const OwnedHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, every.Get(), PAGE_READWRITE, 0, cSize,
                                                 Wide(inArguments.at(2)).c_str()));
    const DWORD error = GetLastError();
    MappedView view(mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr);
    if (!view.fBase) {
        std::fprintf(stderr, "not had: error %u\n", static_cast<unsigned>(error));
        return 11;
    }
    const std::string expected = inArguments.at(3);
    const bool isNew = error != ERROR_ALREADY_EXISTS;
    if (expected == "new" ? !isNew || view.fBase[1] != 0 : isNew || view.fBase[1] != expected.at(0)) {
        std::fprintf(stderr, "got %s marked '%c'\n", isNew ? "a new object" : "an object", view.fBase[1]);
        return 12;
    }
    if (inArguments.at(4) != "-")
        view.fBase[1] = static_cast<unsigned char>(inArguments.at(4).at(0));
    if (inArguments.at(5) == "-")
        return 0;
    Touch(inArguments.at(5));
    if (!WaitForFile(inArguments.at(6)))
        return 13;
    if (inArguments.at(7) == "crash")
        _exit(0);
    return 0;
}

namespace {

// Who holds the dead file: nobody; a process of its owner's or of the other
// user's that opened it while it lived (through the layer); or a third
// user's process that locked the dead file ("posix", "ofd").
struct DeadFileHolder {
    const char* Name;
    const char* Holder;        // "none", "owner", "other", "posix", "ofd"
    const char* OtherGets;     // what the other user's program gets: "new" or the crashed user's mark 'c'
    const char* RestartGets;   // what the crashed user's restarted program gets
};

void PrintTo(const DeadFileHolder& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

const DeadFileHolder cHolders[] = {
    {"Nobody", "none", "new", "new"},
    {"ItsOwnersProcess", "owner", "c", "c"},
    // The other user's process keeps it for that user; its owner, whose
    // processes all ended, makes the name anew.
    {"TheOtherUsersProcess", "other", "c", "new"},
    {"AThirdUsersPosixLock", "posix", "new", "new"},
    {"AThirdUsersOfdLock", "ofd", "new", "new"},
};

class DeadFileTest : public UsersTest, public testing::WithParamInterface<DeadFileHolder> {
protected:
    std::string Root() const { return fMachine->Root(); }
};

TEST_P(DeadFileTest, OnlyItsOwnersOrTheCallersProcessKeepsIt)
{
    const DeadFileHolder& row = GetParam();
    const std::string name = UniqueName("Global\\Crashed");
    const std::string holder = row.Holder;
    const pid_t processor =
        Start("UserHoldsTheMapping", cCrashedUser, {name, "new", "c", Signal("up"), Signal("crash"), "crash"});
    ASSERT_TRUE(ReadyOrEnded(Signal("up"), processor)) << GTestSupport::WaitChild(processor);
    if (holder == "owner" || holder == "other") {
        const pid_t opener = Start("UserHoldsTheMapping", holder == "owner" ? cCrashedUser : cOtherUser,
                                   {name, "c", "-", Signal("held"), Signal("end"), "close"});
        ASSERT_TRUE(ReadyOrEnded(Signal("held"), opener)) << GTestSupport::WaitChild(opener);
    }
    Touch(Signal("crash"));
    ASSERT_EQ(0, GTestSupport::WaitChild(processor));
    const std::string file = ObjectFile(name, cCrashedUser);
    ASSERT_TRUE(Exists(file)) << "the crashed printer processor's file is gone";
    if (holder == "posix" || holder == "ofd") {
        const pid_t locker = Start("UsersProcessLocksTheFile", cThirdUser, {file, holder, Signal("locked")});
        ASSERT_TRUE(ReadyOrEnded(Signal("locked"), locker)) << GTestSupport::WaitChild(locker);
    }

    EXPECT_EQ(0, GTestSupport::RunChild("UserHoldsTheMapping", {std::to_string(cOtherUser), Root(), name,
                                                                row.OtherGets, "-", "-"}))
        << "the other user's program: 11: not had, 12: not the object told";
    const pid_t restart =
        Start("UserHoldsTheMapping", cCrashedUser, {name, row.RestartGets, "r", Signal("restarted"), Signal("end"),
                                                    "close"});
    ASSERT_TRUE(ReadyOrEnded(Signal("restarted"), restart))
        << "the crashed user's restart: 11: not had, 12: not the object told: " << GTestSupport::WaitChild(restart);
    // The other user's next program gets what the restarted printer
    // processor holds.
    EXPECT_EQ(0, GTestSupport::RunChild("UserMeetsRestartedObject", {std::to_string(cOtherUser), Root(), name}))
        << "the other user's next program: 11: not had, 12: not the restarted printer processor's object";
    Touch(Signal("end"));
    EXPECT_EQ(0, GTestSupport::WaitChild(restart));
}

INSTANTIATE_TEST_SUITE_P(Users, DeadFileTest, testing::ValuesIn(cHolders),
                         [](const testing::TestParamInfo<DeadFileHolder>& inInfo) { return inInfo.param.Name; });

}  // namespace

// Opens the every-user mapping of the name (arguments: user, root, name):
// 0 when it holds the restarted printer processor's mark 'r'; 11: not had,
// 12: another object.
G_TEST_CHILD(UserMeetsRestartedObject)
{
    if (!EnterMachine(inArguments))
        return 10;
    const OwnedHandle mapping(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, Wide(inArguments.at(2)).c_str()));
    MappedView view(mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr);
    if (!view.fBase)
        return 11;
    return view.fBase[1] == 'r' ? 0 : 12;
}

}  // namespace DeadObjectHoldersTests
