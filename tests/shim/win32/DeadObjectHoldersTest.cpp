// A user's printer processor made an every-user mapping and ended without
// letting go of it (killed, as a crash ends it), or quit while another
// user's printer processor held its objects: its file stays in that user's
// folder of the object store, and any user may open it and lock it. As on
// Windows, an object lives while any process holds it: whoever holds the
// file (a process of its owner's, of another user's that opened it while it
// lived, or a third user's that locked it after), it is the name's one
// object for every user, the crashed user's restart included, and nobody
// holds a removed file of a name that others open. None is refused.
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

// Who holds the crashed printer processor's file: nobody; a process of its
// owner's or of the other user's that opened it while it lived (through
// the layer); or a third user's process that locked the dead file ("posix",
// "ofd").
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
    // The other user's process keeps it alive: its owner's restart opens it.
    {"TheOtherUsersProcess", "other", "c", "c"},
    // A third user's lock keeps the dead file alive: every program meets on
    // it, none splits from another.
    {"AThirdUsersPosixLock", "posix", "c", "c"},
    {"AThirdUsersOfdLock", "ofd", "c", "c"},
};

class DeadFileTest : public UsersTest, public testing::WithParamInterface<DeadFileHolder> {
protected:
    std::string Root() const { return fMachine->Root(); }
};

TEST_P(DeadFileTest, IsTheNamesOneObjectWhileAnyProcessHoldsIt)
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

// The crashed printer processor's file was dead when the other user's
// program made the name anew; a third user's lock keeps the dead file alive
// after that. Two held files of one name meet: the one made last is the
// name's object for everyone, the crashed user's restart included, so
// nobody splits from the programs that met the new one.
TEST_F(DeadFileTest, ANameMadeAnewStaysTheNamesObjectBesideTheDeadFileKeptAlive)
{
    const std::string name = UniqueName("Global\\Revived");
    ASSERT_EQ(0, GTestSupport::RunChild("UserHoldsTheMapping", {std::to_string(cCrashedUser), Root(), name, "new",
                                                                "c", Signal("up"), Signal("up"), "crash"}));
    const pid_t other =
        Start("UserHoldsTheMapping", cOtherUser, {name, "new", "b", Signal("made"), Signal("end"), "close"});
    ASSERT_TRUE(ReadyOrEnded(Signal("made"), other)) << GTestSupport::WaitChild(other);
    const pid_t locker =
        Start("UsersProcessLocksTheFile", cThirdUser, {ObjectFile(name, cCrashedUser), "ofd", Signal("locked")});
    ASSERT_TRUE(ReadyOrEnded(Signal("locked"), locker)) << GTestSupport::WaitChild(locker);

    for (const uid_t user : {cCrashedUser, cOtherUser, cThirdUser})
        EXPECT_EQ(0, GTestSupport::RunChild("UserHoldsTheMapping", {std::to_string(user), Root(), name, "b", "-", "-"}))
            << user << "'s program: 11: not had, 12: not the object made anew";
    Touch(Signal("end"));
    EXPECT_EQ(0, GTestSupport::WaitChild(other));
}

}  // namespace

// A printer processor (arguments: user, root, name, what it is to get:
// "new" or the mark (a letter) of the object it meets, the mark it writes,
// the file it makes once it holds the name, then a file to wait for before
// it takes the mutex and the file it makes once it owns it, or "-" and "-",
// the file it waits for before it ends, and "crash" or "close") makes the
// every-user mutex and mapping of the name, as the link's objects. 11: not
// had, 12: not the object told, 13: the mutex not taken.
G_TEST_CHILD(UsersPrinterProcessor)
{
    if (!EnterMachine(inArguments))
        return 10;
    Access every("every");
    const std::u16string name = Wide(inArguments.at(2));
    const OwnedHandle mutex(CreateMutexW(every.Get(), FALSE, (name + u"Mutex").c_str()));
    const bool mutexExisted = GetLastError() == ERROR_ALREADY_EXISTS;
    const OwnedHandle mapping(
        CreateFileMappingW(INVALID_HANDLE_VALUE, every.Get(), PAGE_READWRITE, 0, cSize, name.c_str()));
    const bool mappingExisted = GetLastError() == ERROR_ALREADY_EXISTS;
    MappedView view(mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr);
    if (!mutex || !view.fBase)
        return 11;
    const std::string expected = inArguments.at(3);
    const bool isNew = expected == "new";
    if (mutexExisted == isNew || mappingExisted == isNew || view.fBase[1] != (isNew ? 0 : expected.at(0))) {
        std::fprintf(stderr, "got the mutex %s, the mapping %s marked '%c'\n", mutexExisted ? "open" : "new",
                     mappingExisted ? "open" : "new", view.fBase[1]);
        return 12;
    }
    view.fBase[1] = static_cast<unsigned char>(inArguments.at(4).at(0));
    Touch(inArguments.at(5));
    if (inArguments.at(6) != "-") {
        if (!WaitForFile(inArguments.at(6)))
            return 14;
        const DWORD taken = WaitForSingleObject(mutex, 0);
        if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED)
            return 13;
        Touch(inArguments.at(7));
    }
    if (!WaitForFile(inArguments.at(8)))
        return 14;
    if (inArguments.at(9) == "crash")
        _exit(0);
    return 0;
}

// A program of the user's meets the link's objects of the name (arguments:
// user, root, name, the mark its mapping is to hold) while a printer
// processor owns the mutex: 0 when it finds that mark and the mutex owned;
// 11: not had, 12: another mapping, 13: the mutex free to it, a second
// owner of one name.
G_TEST_CHILD(UsersProgramMeetsTheOwnedMutex)
{
    if (!EnterMachine(inArguments))
        return 10;
    const std::u16string name = Wide(inArguments.at(2));
    const OwnedHandle mutex(OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, (name + u"Mutex").c_str()));
    const OwnedHandle mapping(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()));
    MappedView view(mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr);
    if (!mutex || !view.fBase)
        return 11;
    if (view.fBase[1] != inArguments.at(3).at(0))
        return 12;
    return WaitForSingleObject(mutex, 0) == WAIT_TIMEOUT ? 0 : 13;
}

namespace {

class RestartTest : public UsersTest, public testing::WithParamInterface<const char*> {
protected:
    std::string Root() const { return fMachine->Root(); }
};

// A user's printer processor made the link's objects, another user's
// printer processor opened them, and the first quits (or crashes) and
// starts again while the other one holds them: its restart opens the
// objects the other user's printer processor holds, so that the other
// user's programs meet one mutex (the second waits while the first owns
// it) and one mapping, and so do the restarted printer processor's.
TEST_P(RestartTest, OpensTheObjectsAnotherUsersPrinterProcessorHolds)
{
    const std::string name = UniqueName("Global\\Restarted"), end = GetParam();
    const std::string crashed = std::to_string(cCrashedUser), other = std::to_string(cOtherUser);
    const pid_t first = Start("UsersPrinterProcessor", cCrashedUser,
                              {name, "new", "a", Signal("first"), "-", "-", Signal("quit"), end});
    ASSERT_TRUE(ReadyOrEnded(Signal("first"), first)) << GTestSupport::WaitChild(first);
    const pid_t others = Start("UsersPrinterProcessor", cOtherUser,
                               {name, "a", "b", Signal("other"), Signal("take"), Signal("taken"), Signal("end"),
                                "close"});
    ASSERT_TRUE(ReadyOrEnded(Signal("other"), others)) << GTestSupport::WaitChild(others);
    Touch(Signal("quit"));
    ASSERT_EQ(0, GTestSupport::WaitChild(first));

    const pid_t restart = Start("UsersPrinterProcessor", cCrashedUser,
                                {name, "b", "r", Signal("restarted"), "-", "-", Signal("end"), "close"});
    ASSERT_TRUE(ReadyOrEnded(Signal("restarted"), restart))
        << "the restart: 11: not had, 12: not the objects the other user's printer processor holds: "
        << GTestSupport::WaitChild(restart);
    Touch(Signal("take"));
    ASSERT_TRUE(ReadyOrEnded(Signal("taken"), others)) << "13: the mutex not taken: " << GTestSupport::WaitChild(others);
    for (const std::string& user : {other, crashed})
        EXPECT_EQ(0, GTestSupport::RunChild("UsersProgramMeetsTheOwnedMutex", {user, Root(), name, "r"}))
            << user << "'s program: 11: not had, 12: another mapping, 13: a second owner of the mutex";
    Touch(Signal("end"));
    EXPECT_EQ(0, GTestSupport::WaitChild(others));
    EXPECT_EQ(0, GTestSupport::WaitChild(restart));
}

INSTANTIATE_TEST_SUITE_P(Users, RestartTest, testing::Values("close", "crash"),
                         [](const testing::TestParamInfo<const char*>& inInfo) {
                             return std::string(inInfo.param) == "close" ? "Quits" : "Crashes";
                         });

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
