// Named kernel objects of Linux users (real uids) who share one layer root,
// as users logged on to one Windows machine share its object manager: the
// root's object service keeps every named object, and what one user's
// programs meet of another's is what Windows gives them, whatever a third
// user does at every entry of the root she can reach.
//
// The users: A, whose programs make, open, wait on and close names of every
// namespace and kind; B, another user who opens A's names; C, a user new to
// the root; M, an ordinary user who runs the layer's programs (her objects
// for every user are held, as her printer processor would hold the link's)
// and otherwise only reads files she may read and changes files and folders
// of her own (tests/support/RootMoves.h). Each of M's moves is a row of a
// table; her read locks on every file she may read, files of hers grown to
// the largest size, entries under the names of users' folders, a younger
// object of hers held while she renames her entries onto the service's,
// her folders made hers alone or every user's while her objects are the
// ones others open, her old object for every user beside A's live one: each
// leaves A's, B's and C's calls as Windows gives them.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "KernelTestSupport.h"
#include "UsersTestSupport.h"
#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HeldFolder.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/RemoveTree.h"
#include "tests/support/RootMoves.h"
#include "tests/support/TestRoot.h"

namespace KernelObjectUsersTests {

using namespace KernelTestSupport;
using UsersTestSupport::Access;

namespace {

const uid_t cA = GTestSupport::cFirstOtherUser;
const uid_t cB = GTestSupport::cSecondOtherUser;
const uid_t cC = GTestSupport::cFourthOtherUser;
const uid_t cM = GTestSupport::cThirdOtherUser;
const DWORD cMappingSize = 4096;

// A user's own session, as the layer gives it where none is set.
uint32_t SessionOf(uid_t inUser)
{
    return inUser + 1;
}

// The children's first two arguments: the user and the machine's root. The
// user takes her own session, with the usual umask (what she makes is
// every user's to read where the layer leaves the modes to her).
bool Enter(const std::vector<std::string>& inArguments)
{
    const uid_t user = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    return GTestSupport::EnterMachineAs(inArguments.at(1), user, "User" + inArguments.at(0), SessionOf(user), 022);
}

// The checks of a child: each one that fails is told on standard error
// (which the test shows), and the exit code counts them.
class Checks {
public:
    void Expect(bool inHeld, const std::string& inWhat)
    {
        if (!inHeld) {
            std::fprintf(stderr, "%s\n", inWhat.c_str());
            ++fFailed;
        }
    }
    // A call's error, compared with the one expected.
    void ExpectError(DWORD inExpected, DWORD inGot, const std::string& inWhat)
    {
        Expect(inExpected == inGot,
               inWhat + ": error " + std::to_string(inGot) + ", expected " + std::to_string(inExpected));
    }
    int Result() const { return fFailed < 100 ? fFailed : 100; }

private:
    int fFailed = 0;
};

// The owner the object's security names (GetSecurityInfo), compared with the
// calling user: 1 when it is the caller, 0 when another user, -1 unknown.
int OwnedByCaller(HANDLE inObject)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(inObject, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return -1;
    OwnedHandle token;
    alignas(TOKEN_USER) BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    int result = -1;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()) &&
        GetTokenInformation(token, TokenUser, user, sizeof user, &length))
        result = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user)->User.Sid) ? 1 : 0;
    LocalFree(descriptor);
    return result;
}

// One of a user's objects: its kind, for whom, and the call that made or
// opened it with its error.
struct Object {
    bool Mapping = false;
    std::unique_ptr<OwnedHandle> Handle;
    DWORD Error = ERROR_SUCCESS;

    bool Had() const { return Handle && *Handle; }
    // A mapping's first byte (0 when the mapping has no view).
    char First() const
    {
        const MappedView view(MapViewOfFile(*Handle, FILE_MAP_READ, 0, 0, 0));
        return view.fBase ? static_cast<char>(view.fBase[0]) : 0;
    }
    void SetFirst(char inByte)
    {
        MappedView view(MapViewOfFile(*Handle, FILE_MAP_WRITE, 0, 0, 0));
        if (view.fBase)
            view.fBase[0] = static_cast<unsigned char>(inByte);
    }
};

Object Make(bool inMapping, const std::string& inName, bool inForEveryUser, bool inOwned = false)
{
    Access access(inForEveryUser ? "every" : "own");
    Object object;
    object.Mapping = inMapping;
    const std::u16string name = Wide(inName);
    object.Handle.reset(new OwnedHandle(
        inMapping ? CreateFileMappingW(INVALID_HANDLE_VALUE, access.Get(), PAGE_READWRITE, 0, cMappingSize,
                                       name.c_str())
                  : CreateMutexW(access.Get(), inOwned ? TRUE : FALSE, name.c_str())));
    object.Error = GetLastError();
    return object;
}

Object Open(bool inMapping, const std::string& inName)
{
    Object object;
    object.Mapping = inMapping;
    const std::u16string name = Wide(inName);
    object.Handle.reset(new OwnedHandle(inMapping ? OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str())
                                                  : OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name.c_str())));
    object.Error = GetLastError();
    return object;
}

// A's names: in each namespace of hers (the global one, her session's as
// "Local\", as a plain name and as "Session\<n>\"), a mutex and a mapping,
// each for her alone and for every user.
struct Name {
    std::string Text;
    bool Mapping;
    bool ForEveryUser;
    // Whether another user meets it: a global name, or one of A's session
    // named with its number.
    bool OthersMeet;
};

std::vector<Name> NamesOf(const std::string& inPrefix, uid_t inUser)
{
    const std::pair<std::string, bool> spaces[] = {
        {"Global\\" + inPrefix + "G", true},
        {"Local\\" + inPrefix + "L", false},
        {inPrefix + "P", false},
        {"Session\\" + std::to_string(SessionOf(inUser)) + "\\" + inPrefix + "S", true}};
    std::vector<Name> names;
    for (const auto& space : spaces)
        for (bool mapping : {false, true})
            for (bool every : {false, true})
                names.push_back(Name{space.first + (mapping ? "Map" : "Mutex") + (every ? "Every" : "Own"), mapping,
                                     every, space.second});
    return names;
}

// The objects of M's programs that she holds while she moves (her
// printer processor's, as it were): a mutex for every user she owns and a
// mapping for every user with 'm' first, made before anyone else's, and
// the names to which she tries to move her entries.
std::string MsMutex(const std::string& inPrefix)
{
    return "Global\\" + inPrefix + "MLinkMutex";
}

std::string MsMapping(const std::string& inPrefix)
{
    return "Global\\" + inPrefix + "MLinkTable";
}

// Another user's objects for every user, as another user meets them: made
// before (ERROR_ALREADY_EXISTS), a mutex owned by its maker's process, a
// mapping with inFirst first, and the maker named in the security.
void ExpectOthersObjects(Checks& ioChecks, const std::string& inMutex, const std::string& inMapping, char inFirst)
{
    const Object mutex = Make(false, inMutex, true);
    ioChecks.ExpectError(ERROR_ALREADY_EXISTS, mutex.Error, inMutex + ": CreateMutex");
    if (mutex.Had()) {
        ioChecks.Expect(WaitForSingleObject(*mutex.Handle, 0) == WAIT_TIMEOUT, inMutex + ": taken, though held");
        ioChecks.Expect(OwnedByCaller(*mutex.Handle) == 0, inMutex + ": not named its maker's");
    }
    const Object mapping = Make(true, inMapping, true);
    ioChecks.ExpectError(ERROR_ALREADY_EXISTS, mapping.Error, inMapping + ": CreateFileMapping");
    if (mapping.Had())
        ioChecks.Expect(mapping.First() == inFirst, inMapping + ": another mapping (first byte " +
                                                        std::to_string(mapping.First()) + ")");
}

}  // namespace

// ---- The users' programs ----

namespace {

// A value of the key "Software\Orlavex" of the root key given, made with
// the key where missing: the error.
LONG SetKeyValue(HKEY inRoot)
{
    HKEY key = nullptr;
    LONG error = RegCreateKeyExW(inRoot, u"Software\\Orlavex", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (error == ERROR_SUCCESS) {
        const DWORD one = 1;
        error = RegSetValueExW(key, u"One", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        RegCloseKey(key);
    }
    return error;
}

// What a user's first programs make in the root: her profile, a file of
// hers in the common application data, her registry keys, a named object
// made and let go. The count of the steps that failed.
int MakeUsersEntries(const std::string& inUser)
{
    Checks checks;
    const std::u16string name = Wide("C:\\ProgramData\\User" + inUser + ".txt");
    {
        const OwnedHandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        checks.Expect(file.Get() != INVALID_HANDLE_VALUE, "her file not made: " + std::to_string(GetLastError()));
    }
    checks.Expect(SetKeyValue(HKEY_CURRENT_USER) == ERROR_SUCCESS, "her registry key not made");
    checks.Expect(Make(false, "Local\\FirstProgram", false).Had(), "her first named object not made");
    return checks.Result();
}

}  // namespace

// A's first program (arguments: user, root): MakeUsersEntries, with her
// usual umask.
G_TEST_CHILD(UsersFirstProgram)
{
    if (!Enter(inArguments))
        return 10;
    return MakeUsersEntries(inArguments.at(0));
}

// M (arguments: user, root, the move's name, the names' prefix, the ready
// file): runs her programs (MakeUsersEntries), makes and holds her
// objects for every user (MsMutex, owned, and MsMapping with 'm' first),
// then moves (MakeMoveAndTell, the ready file its signal). Holds all until
// it is ended. 11: her objects not made, 12: no such move, 13: the move
// failed, 14: it reached nothing it is about.
G_TEST_CHILD(OtherUserMoves)
{
    const GTestSupport::RootMove* move = GTestSupport::FindRootMove(inArguments.at(2));
    if (!move || !Enter(inArguments))
        return move ? 10 : 12;
    if (MakeUsersEntries(inArguments.at(0)) != 0)
        return 11;
    const std::string prefix = inArguments.at(3);
    Object mutex = Make(false, MsMutex(prefix), true, true);
    Object mapping = Make(true, MsMapping(prefix), true);
    if (!mutex.Had() || mutex.Error != ERROR_SUCCESS || !mapping.Had() || mapping.Error != ERROR_SUCCESS)
        return 11;
    mapping.SetFirst('m');
    if (const int code = GTestSupport::MakeMoveAndTell(*move, inArguments.at(1), inArguments.at(4)))
        return code;
    GTestSupport::HoldUntilEnded();
}

// A's program that holds her names (arguments: user, root, prefix, the held
// file): makes every name of hers new, takes each mutex (the one for her
// alone made owned) and writes 'a' first into each mapping, checks that a
// plain name and "Local\" are one namespace and that each object's
// security names her, makes the held file and keeps all until it is ended.
G_TEST_CHILD(UserHoldsNames)
{
    if (!Enter(inArguments))
        return 10;
    const uid_t user = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    const std::string prefix = inArguments.at(2);
    Checks checks;
    std::vector<Object> held;
    for (const Name& name : NamesOf(prefix, user)) {
        Object object = Make(name.Mapping, name.Text, name.ForEveryUser, !name.Mapping && !name.ForEveryUser);
        checks.ExpectError(ERROR_SUCCESS, object.Error, name.Text + ": made");
        if (!object.Had())
            continue;
        if (name.Mapping)
            object.SetFirst('a');
        else if (name.ForEveryUser)
            checks.Expect(WaitForSingleObject(*object.Handle, 0) == WAIT_OBJECT_0, name.Text + ": not taken");
        checks.Expect(OwnedByCaller(*object.Handle) == 1, name.Text + ": not named hers");
        held.push_back(std::move(object));
    }
    const std::string plain = prefix + "PMutexOwn";
    checks.ExpectError(ERROR_ALREADY_EXISTS, Make(false, "Local\\" + plain, false).Error,
                       "Local\\" + plain + ", the plain name's object");
    if (checks.Result() != 0)
        return checks.Result();
    Touch(inArguments.at(3));
    GTestSupport::HoldUntilEnded();
}

// A's next program while the first holds her names (arguments: user, root,
// prefix): meets each of them, the mutexes owned by her other program, the
// mappings with 'a' first; an object of another kind under a name is not
// the name's; a name made and closed is gone; M's objects are M's.
G_TEST_CHILD(UsersNextProgram)
{
    if (!Enter(inArguments))
        return 10;
    const uid_t user = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    const std::string prefix = inArguments.at(2);
    Checks checks;
    for (const Name& name : NamesOf(prefix, user)) {
        const Object opened = Open(name.Mapping, name.Text);
        checks.ExpectError(ERROR_SUCCESS, opened.Error, name.Text + ": opened");
        if (opened.Had() && name.Mapping)
            checks.Expect(opened.First() == 'a', name.Text + ": another mapping");
        if (opened.Had() && !name.Mapping)
            checks.Expect(WaitForSingleObject(*opened.Handle, 0) == WAIT_TIMEOUT,
                          name.Text + ": taken, though her other program owns it");
        checks.ExpectError(ERROR_ALREADY_EXISTS, Make(name.Mapping, name.Text, name.ForEveryUser).Error,
                           name.Text + ": made again");
        checks.ExpectError(ERROR_INVALID_HANDLE, Open(!name.Mapping, name.Text).Error,
                           name.Text + ": opened as the other kind");
    }
    for (bool mapping : {false, true}) {
        const std::string closed = "Local\\" + prefix + (mapping ? "ClosedMap" : "ClosedMutex");
        checks.ExpectError(ERROR_SUCCESS, Make(mapping, closed, false).Error, closed + ": made");
        checks.ExpectError(ERROR_FILE_NOT_FOUND, Open(mapping, closed).Error, closed + ": opened once closed");
    }
    ExpectOthersObjects(checks, MsMutex(prefix), MsMapping(prefix), 'm');
    return checks.Result();
}

// Another user's program while A's holds her names (arguments: user, root,
// prefix, A's uid, then the waiting file or "-"): A's names that others
// meet are refused where they are A's alone (and keep their name) and are
// A's where they are every user's; A's session names as "Local\" and plain
// are this user's own session's, where A's are not; M's objects are M's.
// With a waiting file: keeps A's mutexes and mapping for every user, makes
// the file and waits for each mutex, which comes abandoned once A's
// program has ended; lets all go and then makes A's mapping anew, empty.
G_TEST_CHILD(OtherUserMeetsNames)
{
    if (!Enter(inArguments))
        return 10;
    const std::string prefix = inArguments.at(2);
    const uid_t a = static_cast<uid_t>(std::stoul(inArguments.at(3)));
    Checks checks;
    std::vector<Object> kept;
    for (const Name& name : NamesOf(prefix, a)) {
        Object opened = Open(name.Mapping, name.Text);
        if (!name.OthersMeet) {
            checks.ExpectError(ERROR_FILE_NOT_FOUND, opened.Error, name.Text + ": A's, met in another session");
            checks.ExpectError(ERROR_SUCCESS, Make(name.Mapping, name.Text, name.ForEveryUser).Error,
                               name.Text + ": made in her own session");
            continue;
        }
        if (!name.ForEveryUser) {
            checks.ExpectError(ERROR_ACCESS_DENIED, opened.Error, name.Text + ": A's alone, opened");
            checks.ExpectError(ERROR_ACCESS_DENIED, Make(name.Mapping, name.Text, true).Error,
                               name.Text + ": A's alone, made");
            continue;
        }
        checks.ExpectError(ERROR_SUCCESS, opened.Error, name.Text + ": A's for every user, opened");
        if (!opened.Had())
            continue;
        checks.Expect(OwnedByCaller(*opened.Handle) == 0, name.Text + ": not named A's");
        if (name.Mapping)
            checks.Expect(opened.First() == 'a', name.Text + ": another mapping");
        else
            checks.Expect(WaitForSingleObject(*opened.Handle, 0) == WAIT_TIMEOUT, name.Text + ": taken from A");
        checks.ExpectError(ERROR_ALREADY_EXISTS, Make(name.Mapping, name.Text, true).Error,
                           name.Text + ": made again");
        kept.push_back(std::move(opened));
    }
    ExpectOthersObjects(checks, MsMutex(prefix), MsMapping(prefix), 'm');
    if (inArguments.at(4) == "-" || checks.Result() != 0)
        return checks.Result();

    Touch(inArguments.at(4));
    for (const Object& object : kept)
        if (!object.Mapping)
            checks.Expect(WaitForSingleObject(*object.Handle, GTestSupport::cChildDeadlineMilliseconds) ==
                              WAIT_ABANDONED,
                          "a mutex of A's for every user not abandoned by her ended program");
    kept.clear();
    const std::string mapping = "Global\\" + prefix + "GMapEvery";
    const Object anew = Make(true, mapping, false);
    checks.ExpectError(ERROR_SUCCESS, anew.Error, mapping + ": made anew once all let go");
    if (anew.Had())
        checks.Expect(anew.First() == 0, mapping + ": not empty");
    return checks.Result();
}

// A's program once her programs and B's have ended (arguments: user, root,
// prefix): her names are gone with their last holders, and she makes them
// anew, empty.
G_TEST_CHILD(UserAfterHerProgramsEnded)
{
    if (!Enter(inArguments))
        return 10;
    const uid_t user = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    Checks checks;
    for (const Name& name : NamesOf(inArguments.at(2), user)) {
        checks.ExpectError(ERROR_FILE_NOT_FOUND, Open(name.Mapping, name.Text).Error, name.Text + ": still there");
        const Object anew = Make(name.Mapping, name.Text, name.ForEveryUser);
        checks.ExpectError(ERROR_SUCCESS, anew.Error, name.Text + ": made anew");
        if (anew.Had() && name.Mapping)
            checks.Expect(anew.First() == 0, name.Text + ": not empty");
        if (anew.Had() && !name.Mapping)
            checks.Expect(WaitForSingleObject(*anew.Handle, 0) == WAIT_OBJECT_0, name.Text + ": not free");
    }
    return checks.Result();
}

namespace {

// The machine of the users, their programs started as children.
class UsersTest : public UsersTestSupport::UsersTest {
protected:
    std::string Run(const std::string& inChild, uid_t inUser, std::vector<std::string> inArguments)
    {
        inArguments.insert(inArguments.begin(), {std::to_string(inUser), fMachine->Root()});
        const int code = GTestSupport::RunChild(inChild, inArguments);
        return code == 0 ? std::string() : inChild + " of " + std::to_string(inUser) + ": " + std::to_string(code);
    }

    // A key of the machine's, set by its administrator (the test): the
    // machine's hive, which every user reads, is there.
    LONG SetMachineKey()
    {
        SettingsTestSupport::SettingsScope settings;
        settings->RootFolder = fMachine->Root();
        settings->Drives = {{'C', fMachine->Root() + "/drive_c"}, {'Z', "/"}};
        settings->UserIsAdmin = true;
        settings.Apply();
        return SetKeyValue(HKEY_LOCAL_MACHINE);
    }

    // A's programs make, open, wait on and close her names (prefix), B's and
    // C's meet them, A's program ends holding them; each outcome is the
    // one Windows gives (the children say which was not, and the count of
    // those is their exit code).
    void ExpectWindowsOutcomes(const std::string& inPrefix)
    {
        const std::string a = std::to_string(cA);
        const pid_t holder = Start("UserHoldsNames", cA, {inPrefix, Signal(inPrefix + "held")});
        ASSERT_TRUE(Signalled(inPrefix + "held", holder))
            << "A's names not made: " << GTestSupport::ExitOf(holder);
        EXPECT_EQ("", Run("UsersNextProgram", cA, {inPrefix}));
        EXPECT_EQ("", Run("OtherUserMeetsNames", cC, {inPrefix, a, "-"}));
        const pid_t other = Start("OtherUserMeetsNames", cB, {inPrefix, a, Signal(inPrefix + "waiting")});
        ASSERT_TRUE(Signalled(inPrefix + "waiting", other))
            << "B's checks: " << GTestSupport::ExitOf(other);
        GTestSupport::KillChild(holder);
        EXPECT_EQ(0, GTestSupport::WaitChild(other)) << "B's waits for A's ended program's mutexes";
        EXPECT_EQ("", Run("UserAfterHerProgramsEnded", cA, {inPrefix}));
    }
};

// ---- What another user does at every entry she can reach ----

class MoveTest : public UsersTest, public testing::WithParamInterface<GTestSupport::RootMove> {};

// A's first programs ran; M runs hers, holds her objects and moves, keeping
// what the move holds; then A's, B's and C's calls meet what Windows gives.
TEST_P(MoveTest, LeavesEveryUsersCallsAsWindowsGivesThem)
{
    const GTestSupport::RootMove& move = GetParam();
    ASSERT_EQ(ERROR_SUCCESS, SetMachineKey());
    ASSERT_EQ("", Run("UsersFirstProgram", cA, {}));
    const std::string prefix = UniqueName("Moved");
    const pid_t mover = Start("OtherUserMoves", cM, {move.Name, prefix, Signal("moved")});
    ASSERT_TRUE(Signalled("moved", mover))
        << "11: her objects not made, 13: the move failed, 14: it reached nothing it is about (what it did is on "
           "its standard error): "
        << GTestSupport::ExitOf(mover);
    ExpectWindowsOutcomes(prefix);
    EXPECT_FALSE(GTestSupport::HasChildEnded(mover)) << "M's program ended while she moved";
}

INSTANTIATE_TEST_SUITE_P(Moves, MoveTest, testing::ValuesIn(GTestSupport::RootMoves()),
                         [](const testing::TestParamInfo<GTestSupport::RootMove>& inInfo) {
                             return std::string(inInfo.param.Name);
                         });

}  // namespace

// ---- Names another user took first ----

// M (arguments: user, root, prefix, A's uid, the ready file) makes A's
// global names and her names of A's session before A does: for every user
// (a mutex she owns, a mapping with 'm' first) where A's are, and for
// herself alone where A's are hers alone. Holds them until it is ended.
G_TEST_CHILD(OtherUserTakesNames)
{
    if (!Enter(inArguments))
        return 10;
    std::vector<Object> taken;
    for (const Name& name : NamesOf(inArguments.at(2), static_cast<uid_t>(std::stoul(inArguments.at(3))))) {
        if (!name.OthersMeet)
            continue;
        Object object = Make(name.Mapping, name.Text, name.ForEveryUser, !name.Mapping);
        if (!object.Had() || object.Error != ERROR_SUCCESS)
            return 11;
        if (name.Mapping)
            object.SetFirst('m');
        taken.push_back(std::move(object));
    }
    Touch(inArguments.at(4));
    GTestSupport::HoldUntilEnded();
}

// A (arguments: user, root, prefix) makes her names while M holds those she
// took first: a global name M made for herself alone is refused, one she
// made for every user is M's (owned by M, 'm' first, named M's); her
// session's names, with its number, "Local\" or plain, are A's own, new.
G_TEST_CHILD(UserMeetsNamesTakenFirst)
{
    if (!Enter(inArguments))
        return 10;
    Checks checks;
    for (const Name& name : NamesOf(inArguments.at(2), static_cast<uid_t>(std::stoul(inArguments.at(0))))) {
        const Object made = Make(name.Mapping, name.Text, name.ForEveryUser);
        if (name.Text.compare(0, 7, "Global\\") != 0) {
            checks.ExpectError(ERROR_SUCCESS, made.Error, name.Text + ": her session's, made");
            if (made.Had() && name.Mapping)
                checks.Expect(made.First() == 0, name.Text + ": M's mapping");
            continue;
        }
        if (!name.ForEveryUser) {
            checks.ExpectError(ERROR_ACCESS_DENIED, made.Error, name.Text + ": M's alone, made");
            continue;
        }
        checks.ExpectError(ERROR_ALREADY_EXISTS, made.Error, name.Text + ": M's for every user, made");
        if (!made.Had())
            continue;
        checks.Expect(OwnedByCaller(*made.Handle) == 0, name.Text + ": not named M's");
        if (name.Mapping)
            checks.Expect(made.First() == 'm', name.Text + ": not M's mapping");
        else
            checks.Expect(WaitForSingleObject(*made.Handle, 0) == WAIT_TIMEOUT, name.Text + ": taken from M");
    }
    return checks.Result();
}

namespace {

// On Windows a user may take a global name first, and then it is hers:
// another user's program that makes it meets her object or is refused it;
// nobody takes a name of another user's session from her. Once M's
// programs end, A makes every name anew.
TEST_F(UsersTest, NamesAnotherUserTookFirstAreHersAsWindowsGivesThem)
{
    const std::string prefix = UniqueName("Taken"), a = std::to_string(cA);
    GTestSupport::OtherUsersProcesses taker(Start("OtherUserTakesNames", cM, {prefix, a, Signal("taken")}));
    ASSERT_TRUE(Signalled("taken", taker.Get()))
        << "11: not made: " << GTestSupport::ExitOf(taker.Get());
    EXPECT_EQ("", Run("UserMeetsNamesTakenFirst", cA, {prefix}));
    taker.End();
    EXPECT_EQ("", Run("UserAfterHerProgramsEnded", cA, {prefix}));
}

// ---- Who shared the root, who made it ----

// An ordinary account that owns a root (neither user of the tests).
const uid_t cRootsOwner = 65529;

// Where the root is an ordinary user's, who shared it with the layer's
// tool, the service runs as that user, and the users' names are as where
// root shared it.
TEST_F(UsersTest, ARootItsOwnerSharedServesEveryUserAsWindowsGives)
{
    ASSERT_EQ(0, GTestSupport::StopRootService(fMachine->Root()));
    // The service's folder is another account's, and drive C:'s every
    // user's: they go without a link followed (RemoveTree.h).
    for (const char* made : {"kernel", "registry", "drive_c/Users", "drive_c/ProgramData"})
        ASSERT_TRUE(GTestSupport::RemoveTree(fMachine->Root() + "/" + made)) << made;
    for (const std::string& folder : {fMachine->Root(), fMachine->Root() + "/drive_c"})
        ASSERT_TRUE(GTestSupport::SetOwnerWithoutLinks(folder, cRootsOwner, cRootsOwner)) << folder;
    ASSERT_EQ(0, GTestSupport::ShareRoot(fMachine->Root(), cRootsOwner));
    const std::string prefix = UniqueName("Owners");
    const pid_t mover = Start("OtherUserMoves", cM, {"Nothing", prefix, Signal("moved")});
    ASSERT_TRUE(Signalled("moved", mover)) << GTestSupport::WaitChild(mover);
    ExpectWindowsOutcomes(prefix);
}

}  // namespace

// Makes a mapping (arguments: user, root, name, "own" or "every"): 0 when
// it is new, 1 when it existed, 2 when it was not made (the error
// printed).
G_TEST_CHILD(UserMakesMapping)
{
    if (!Enter(inArguments))
        return 10;
    const Object made = Make(true, inArguments.at(2), inArguments.at(3) == "every");
    if (!made.Had())
        std::fprintf(stderr, "not made: error %u\n", static_cast<unsigned>(made.Error));
    return !made.Had() ? 2 : made.Error == ERROR_SUCCESS ? 0 : 1;
}

namespace {

// Whether the process has ended (it is gone, or a zombie nobody reaped).
bool HasEnded(pid_t inProcess)
{
    std::ifstream stat("/proc/" + std::to_string(inProcess) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] == 'Z';
}

// A root that a user's first call made is that user's alone, served by a
// service she started for it alone: another user is kept out until the
// root's owner shares it with the layer's tool. From then on it serves
// every user, also once the program that started that service, and
// every other, has long let go.
TEST_F(UsersTest, ARootMadeAtAUsersFirstCallIsThatUsersUntilItIsShared)
{
    // The owner's folder, where her first call makes the root: the test
    // looks in it only by ways without links (HeldFolder.h).
    const std::string place = fMachine->Folder() + "/place", root = place + "/root";
    ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(place, 0755));
    ASSERT_TRUE(GTestSupport::SetOwnerWithoutLinks(place, cRootsOwner, cRootsOwner));
    struct Service {
        std::string fRoot;
        ~Service() { GTestSupport::StopRootService(fRoot); }
    } service{root};
    const std::string name = UniqueName("Global\\FirstStart");
    ASSERT_EQ(0, GTestSupport::RunChild("UserMakesMapping", {std::to_string(cRootsOwner), root, name + "Own", "own"}));
    struct stat status {};
    ASSERT_TRUE(GTestSupport::StatusWithoutLinks(root, status));
    ASSERT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(0700u, status.st_mode & 07777);
    EXPECT_NE(0, GTestSupport::RunChild("UserMakesMapping", {std::to_string(cA), root, name + "Every", "every"}))
        << "another user got into the root";
    const pid_t started = GTestSupport::RootServiceProcess(root);

    ASSERT_EQ(0, GTestSupport::ShareRoot(root, cRootsOwner));
    ASSERT_TRUE(GTestSupport::StatusWithoutLinks(root, status));
    EXPECT_EQ(0755u, status.st_mode & 07777);
    // The service the owner's program started for her alone, once idle
    // past its end (2 seconds), serves on: the root is shared now.
    ASSERT_NE(0, started);
    EXPECT_FALSE(GTestSupport::WaitFor([&] { return HasEnded(started); }, 0, std::chrono::milliseconds(4000)))
        << "the service ended idle, and nothing serves the shared root";
    EXPECT_EQ(0, GTestSupport::RunChild("UserMakesMapping", {std::to_string(cA), root, name + "Every", "every"}))
        << "2: not made (the error printed)";
}

}  // namespace

// ---- A name made again ----

// Makes the mutex for every user of the name and closes it, makes the
// closed file, and once the go file exists makes the name again (arguments:
// user, root, name, closed file, go file): 0 when it then gets the object
// another user's process owns (ERROR_ALREADY_EXISTS, not to be taken);
// 11: not made anew the first time, 12: made anew again, 13: the mutex
// taken, a second owner of one name.
G_TEST_CHILD(UserMakesTheNameAgain)
{
    if (!Enter(inArguments))
        return 10;
    {
        const Object first = Make(false, inArguments.at(2), true);
        if (!first.Had() || first.Error != ERROR_SUCCESS)
            return 11;
    }
    Touch(inArguments.at(3));
    if (!WaitForFile(inArguments.at(4)))
        return 14;
    const Object again = Make(false, inArguments.at(2), true);
    if (!again.Had() || again.Error != ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "error %u\n", static_cast<unsigned>(again.Error));
        return 12;
    }
    return WaitForSingleObject(*again.Handle, 0) == WAIT_TIMEOUT ? 0 : 13;
}

// Makes a mutex for every user and takes it (arguments: user, root, name,
// the owned file), makes the owned file and holds it until it is ended.
G_TEST_CHILD(UserOwnsMutexForEveryUser)
{
    if (!Enter(inArguments))
        return 10;
    const Object mutex = Make(false, inArguments.at(2), true, true);
    if (!mutex.Had() || mutex.Error != ERROR_SUCCESS)
        return 11;
    Touch(inArguments.at(3));
    GTestSupport::HoldUntilEnded();
}

namespace {

// A program that made a name and let it go makes it again after a user new
// to the root made it and owns it: it meets that user's mutex, never a
// second object beside it.
TEST_F(UsersTest, ANameMadeAgainMeetsTheObjectAUserNewToTheRootMadeSince)
{
    const std::string name = UniqueName("Global\\Again");
    const pid_t program = Start("UserMakesTheNameAgain", cA, {name, Signal("closed"), Signal("go")});
    ASSERT_TRUE(Signalled("closed", program)) << "11: not made: " << GTestSupport::WaitChild(program);
    const pid_t newcomer = Start("UserOwnsMutexForEveryUser", cC, {name, Signal("owned")});
    ASSERT_TRUE(Signalled("owned", newcomer)) << "not made and taken: " << GTestSupport::WaitChild(newcomer);
    GiveSignal("go");
    EXPECT_EQ(0, GTestSupport::WaitChild(program)) << "12: made anew beside the newcomer's, 13: a second owner";
}

// ---- What another user put where the kernel folder goes ----

// What another user (the test, as root, for B) put in the place of the
// kernel folder of a root every user may make entries in: the plant step
// (true once planted) given the root, held (every user may make entries in
// it), and the kernel folder's name there, and the words that tell why it
// is refused.
struct PlantedKernel {
    const char* Name;
    std::function<bool(GTestSupport::HeldFolder& ioRoot, const std::string& inName)> Plant;
    const char* Why;
};

void PrintTo(const PlantedKernel& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

// A folder of B's of the name in the root, with the modes given, made by
// the test and given to B.
bool OtherUsersFolder(GTestSupport::HeldFolder& ioRoot, const std::string& inName, mode_t inMode)
{
    ioRoot.MakeFolder(inName, 0700);
    return ioRoot.SetOwnerOf(inName, cB, cB) && ioRoot.SetModeOf(inName, inMode);
}

const PlantedKernel cPlantedKernels[] = {
    {"FolderOfAnotherUser",
     [](GTestSupport::HeldFolder& ioRoot, const std::string& inName) {
         return OtherUsersFolder(ioRoot, inName, 01777);
     },
     "it belongs to another user"},
    {"LinkToAnotherUsersFolder",
     [](GTestSupport::HeldFolder& ioRoot, const std::string& inName) {
         if (!OtherUsersFolder(ioRoot, inName + " elsewhere", 0755))
             return false;
         ioRoot.MakeLink(ioRoot.PathOf(inName + " elsewhere"), inName);
         return true;
     },
     "it is a link"},
    {"File",
     [](GTestSupport::HeldFolder& ioRoot, const std::string& inName) {
         ioRoot.WriteNew(inName, "", 0644);
         return true;
     },
     "it is not a folder"},
};

}  // namespace

// Makes a mutex and a mapping of the name (arguments: user, root, name, the
// folder refused, the words of why): 0 when both are refused as an
// untrusted path whose system text names the folder, why, and the command
// that makes it; 11 when one is made, 12 for another error, 13 for another
// text (printed).
G_TEST_CHILD(UserMeetsPlantedKernel)
{
    if (!Enter(inArguments))
        return 10;
    const Object mutex = Make(false, inArguments.at(2), false);
    const Object mapping = Make(true, inArguments.at(2) + "Data", false);
    if (mutex.Had() || mapping.Had())
        return 11;
    if (mutex.Error != ERROR_UNTRUSTED_MOUNT_POINT || mapping.Error != ERROR_UNTRUSTED_MOUNT_POINT)
        return 12;
    const std::string told = SystemText(mutex.Error);
    if (told.find("The folder " + inArguments.at(3) + ",") == std::string::npos ||
        told.find(inArguments.at(4)) == std::string::npos ||
        told.find("win32shim-share-root " + inArguments.at(1)) == std::string::npos) {
        std::fprintf(stderr, "told: %s\n", told.c_str());
        return 13;
    }
    return 0;
}

namespace {

class PlantedKernelTest : public UsersTest, public testing::WithParamInterface<PlantedKernel> {};

// A kernel folder of another user's would be that user's to serve every
// user's objects from; a link or a file in its place leaves them nowhere
// the administrator set up. The user makes no object, and is told which
// folder is wrong and what makes it right.
TEST_P(PlantedKernelTest, IsRefusedWithTheFolderAndTheCommandThatMakesIt)
{
    const std::string kernel = fMachine->Root() + "/kernel";
    ASSERT_EQ(0, GTestSupport::StopRootService(fMachine->Root()));
    ASSERT_TRUE(GTestSupport::RemoveTree(kernel));
    // Open to every user's entries, the root is acted in only through its
    // descriptor (HeldFolder.h).
    GTestSupport::HeldFolder root(fMachine->Root());
    root.SetMode(01777);
    ASSERT_TRUE(GetParam().Plant(root, "kernel")) << kernel;
    EXPECT_EQ(0, GTestSupport::RunChild("UserMeetsPlantedKernel", {std::to_string(cA), fMachine->Root(),
                                                                    UniqueName("Global\\Planted"), kernel,
                                                                    GetParam().Why}))
        << "11: an object was made, 12: another error, 13: the text misses the folder, why, or the command";
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedKernelTest, testing::ValuesIn(cPlantedKernels),
                         [](const testing::TestParamInfo<PlantedKernel>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace KernelObjectUsersTests
