// Named objects of an earlier version of the layer (kept in the object store
// itself; played by children under the layer's setting EarlierObjectLayout)
// between users who share one root. An every-user name is one object whoever
// made it: a user whose earlier program holds it keeps reaching it from
// programs of this version, and no other user's program of this version
// makes a second one beside it; it uses it where it sees that its owner's
// program holds it (the administrator sees that), and is otherwise refused,
// told what holds the name. A user's earlier file that only another user's
// process holds (a lock of either kind, taken through the file every user may
// open) is dead: it is neither used, nor told as the user's program, nor
// moves the user's new objects where the earlier version keeps them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "KernelTestSupport.h"
#include "UsersTestSupport.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OtherUsers.h"

namespace EarlierObjectUsersTests {

using namespace KernelTestSupport;
using namespace UsersTestSupport;
using GTestSupport::cFirstOtherUser;
using GTestSupport::cSecondOtherUser;

namespace {

const DWORD cSize = 4096;
const char cEarlierByte = 'e', cTodaysByte = 'a';

// The object's file where the earlier version keeps it (the layer's root
// set): its name's file in the store itself.
std::string EarlierFile(const std::string& inName)
{
    const std::string own = Win32Shim::KernelObjectFile(Wide(inName));
    return Win32Shim::KernelObjectStore() + own.substr(own.rfind('/'));
}

// The system's texts of the refusals that tell what holds a name.
std::string RefusalTexts()
{
    std::string texts;
    for (const DWORD error : {ERROR_BUSY, ERROR_EXCL_SEM_ALREADY_OWNED}) {
        char text[4096] = {};
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                       nullptr);
        texts += std::string(text) + "\n";
    }
    return texts;
}

// A mapping for every user of the name, made or opened, and its view.
struct EveryUsersMapping {
    explicit EveryUsersMapping(const std::string& inName)
        : fHandle(
              CreateFileMappingW(INVALID_HANDLE_VALUE, fAccess.Get(), PAGE_READWRITE, 0, cSize, Wide(inName).c_str())),
          fError(GetLastError()), fView(fHandle ? MapViewOfFile(fHandle, FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr)
    {}
    char First() const { return fView.fBase ? static_cast<char>(fView.fBase[0]) : '-'; }

    Access fAccess{"every"};
    const OwnedHandle fHandle;
    const DWORD fError;
    MappedView fView;
};

// A program of the earlier version ("earlier", played) or of this one
// ("today") (arguments: user, root, which, name, then the files it makes
// once it holds the name and waits for before it ends, or "-" for an end at
// once without letting go, as a killed program ends) makes the mapping of
// the name for every user, its first byte cEarlierByte or cTodaysByte. 11:
// not made anew, 12: no end file.
G_TEST_CHILD(UsersProgramMakesTheName)
{
    if (!EnterMachine(inArguments))
        return 10;
    const bool earlier = inArguments.at(2) == "earlier";
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.EarlierObjectLayout = earlier;
    Win32Shim::SetSettings(settings);
    EveryUsersMapping mapping(inArguments.at(3));
    if (!mapping.fView.fBase || mapping.fError != ERROR_SUCCESS)
        return 11;
    mapping.fView.fBase[0] = earlier ? cEarlierByte : cTodaysByte;
    if (inArguments.at(4) == "-")
        _exit(0);
    Touch(inArguments.at(4));
    return WaitForFile(inArguments.at(5)) ? 0 : 12;
}

// Holds a file (arguments: user, root, file, "posix" or "ofd", held file)
// with a read lock of that kind on its first byte, as a holder of an object
// holds it, until it is ended. 11: not locked.
G_TEST_CHILD(UsersProcessLocksTheFile)
{
    if (!GTestSupport::BecomeUser(static_cast<uid_t>(std::stoul(inArguments.at(0))), 077))
        return 10;
    const int file = open(inArguments.at(2).c_str(), O_RDONLY | O_CLOEXEC);
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_len = 1;
    if (file < 0 || fcntl(file, inArguments.at(3) == "posix" ? F_SETLK : F_OFD_SETLK, &range) != 0)
        return 11;
    Touch(inArguments.at(4));
    for (;;)
        pause();
}

// What a program of this version gets for the name.
enum class Meets {
    Made,     // a new object
    Today,    // the object of this version that holds cTodaysByte
    Earlier,  // the earlier program's object (cEarlierByte)
    Told,     // refused with ERROR_BUSY: another user made the earlier file, which a program holds unseen
    Yours     // refused with ERROR_EXCL_SEM_ALREADY_OWNED: a program of the user's holds the earlier file
};

const char* const cMeets[] = {"made", "today", "earlier", "told", "yours"};

Meets MeetsOf(const std::string& inText)
{
    for (size_t i = 0; i < sizeof cMeets / sizeof cMeets[0]; ++i)
        if (inText == cMeets[i])
            return static_cast<Meets>(i);
    return Meets::Made;
}

// The exit code of a program of this version that met the name and got
// inMapping (UsersTodaysProgramMeetsTheName, below).
int MeetTheName(const std::vector<std::string>& inArguments, const EveryUsersMapping& inMapping)
{
    const std::string name = inArguments.at(2), earlier = inArguments.at(4), holder = inArguments.at(5);
    const Meets meets = MeetsOf(inArguments.at(3));
    const std::string texts = RefusalTexts();
    std::fprintf(stderr, "error %u, first byte %d, texts: %s", static_cast<unsigned>(inMapping.fError),
                 inMapping.First(), texts.c_str());
    if (inArguments.at(6) != "own" && texts.find("A program of yours") != std::string::npos)
        return 13;
    if (meets == Meets::Told || meets == Meets::Yours) {
        const std::string told = meets == Meets::Told
                                     ? "Another user of this computer made " + earlier + ","
                                     : "A program of yours, " + std::filesystem::path(SelfPath()).filename().string() +
                                           " (process " + holder + "), holds " + earlier + ",";
        const DWORD error = meets == Meets::Told ? ERROR_BUSY : ERROR_EXCL_SEM_ALREADY_OWNED;
        // Told: no second object made in the user's folder either.
        return !inMapping.fHandle.Get() && inMapping.fError == error && texts.find(told) != std::string::npos &&
                       (meets == Meets::Yours || !Exists(Win32Shim::KernelObjectFile(Wide(name))))
                   ? 0
                   : 12;
    }
    const char first[] = {0, cTodaysByte, cEarlierByte};
    if (!inMapping.fView.fBase || (inMapping.fError == ERROR_ALREADY_EXISTS) != (meets != Meets::Made) ||
        inMapping.First() != first[static_cast<int>(meets)])
        return 11;
    if (meets == Meets::Earlier && Exists(Win32Shim::KernelObjectFile(Wide(name))))
        return 11;  // a second object in the user's folder
    const std::string next = inArguments.at(7);
    if (next != "-") {
        const OwnedHandle made(CreatePagingMapping(next, cSize));
        const bool moved = !Exists(Win32Shim::KernelObjectFile(Wide(next))) && Exists(EarlierFile(next));
        if (!made || moved != (inArguments.at(8) == "moved"))
            return 14;
    }
    return 0;
}

// A program of this version (arguments: user, root, name, what it is to
// get, the earlier file, the process that holds that file or "0", whether
// that process is the user's ("own") or not, a name nobody holds or "-",
// whether the object of that name is to go where the earlier version keeps
// objects, "moved" or "kept", and maybe the files it makes once it met the
// name and waits for before it ends, holding what it got) makes the mapping
// of the name for every user; where it had it, it makes a mapping of the
// second name. 0 when all went as told; 11: not the object told, 12: not
// refused with the text told, 13: another user's holder told as the user's
// program, 14: the second object not where told; what it got is printed.
G_TEST_CHILD(UsersTodaysProgramMeetsTheName)
{
    if (!EnterMachine(inArguments))
        return 10;
    const EveryUsersMapping mapping(inArguments.at(2));
    const int result = MeetTheName(inArguments, mapping);
    if (inArguments.size() > 10) {
        Touch(inArguments.at(9));
        if (!WaitForFile(inArguments.at(10)))
            return 15;
    }
    return result;
}

class EarlierObjectUsersTest : public UsersTest {
protected:
    std::string EarlierFileOfTheMachine(const std::string& inName) const
    {
        SettingsTestSupport::SettingsScope settings;
        settings->RootFolder = fMachine->Root();
        settings.Apply();
        return EarlierFile(inName);
    }

    // A program of this version of the user meets the name (the remaining
    // arguments of UsersTodaysProgramMeetsTheName): its exit code.
    int Meet(uid_t inUser, const std::string& inName, const char* inMeets, const std::string& inEarlierFile,
             const std::vector<std::string>& inRest = {"0", "none", "-", "kept"}) const
    {
        std::vector<std::string> arguments = {std::to_string(inUser), fMachine->Root(), inName, inMeets, inEarlierFile};
        arguments.insert(arguments.end(), inRest.begin(), inRest.end());
        return GTestSupport::RunChild("UsersTodaysProgramMeetsTheName", arguments);
    }
};

// A user's earlier program holds an every-user name; another user's program
// of this version meets it.
struct TwoLayouts {
    const char* Name;
    uid_t EarlierUser;
    uid_t OtherUser;
    const char* OtherMeets;  // "earlier": uses that object; "told": refused, told why
};

void PrintTo(const TwoLayouts& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

const TwoLayouts cTwoLayouts[] = {
    // An ordinary user does not see which processes hold another user's
    // file, which any user may lock.
    {"FirstUsersEarlierProgramSecondUsersToday", cFirstOtherUser, cSecondOtherUser, "told"},
    {"SecondUsersEarlierProgramFirstUsersToday", cSecondOtherUser, cFirstOtherUser, "told"},
    // The administrator sees that the first user's program holds it.
    {"FirstUsersEarlierProgramTheAdministratorsToday", cFirstOtherUser, 0, "earlier"},
};

class TwoLayoutsTest : public EarlierObjectUsersTest, public testing::WithParamInterface<TwoLayouts> {};

// The user whose earlier program holds the name reaches it from programs of
// this version before and after the other user's program met it; that one
// uses it or is told, and makes no second object; once the earlier program
// ended, the name is made anew.
TEST_P(TwoLayoutsTest, AnEveryUserNameIsOneObject)
{
    const TwoLayouts& row = GetParam();
    const std::string name = UniqueName("Global\\Layouts");
    const std::string earlier = EarlierFileOfTheMachine(name);
    const pid_t program =
        Start("UsersProgramMakesTheName", row.EarlierUser, {"earlier", name, Signal("held"), Signal("end")});
    ASSERT_TRUE(ReadyOrEnded(Signal("held"), program)) << GTestSupport::WaitChild(program);
    ASSERT_TRUE(Exists(earlier));

    EXPECT_EQ(0, Meet(row.EarlierUser, name, "earlier", earlier)) << "the earlier program's user";
    // The other user's program holds what it got meanwhile.
    const pid_t other = Start("UsersTodaysProgramMeetsTheName", row.OtherUser,
                              {name, row.OtherMeets, earlier, "0", "none", "-", "kept", Signal("met"), Signal("go")});
    ASSERT_TRUE(ReadyOrEnded(Signal("met"), other)) << "the other user: " << GTestSupport::WaitChild(other);
    EXPECT_FALSE(Exists(ObjectFile(name, row.OtherUser))) << "a second object in the other user's folder";
    EXPECT_EQ(0, Meet(row.EarlierUser, name, "earlier", earlier)) << "the earlier program's user, meanwhile";
    Touch(Signal("go"));
    EXPECT_EQ(0, GTestSupport::WaitChild(other)) << "the other user";

    Touch(Signal("end"));
    EXPECT_EQ(0, GTestSupport::WaitChild(program));
    EXPECT_EQ(0, Meet(row.OtherUser, name, "made", earlier)) << "once the earlier program ended";
}

INSTANTIATE_TEST_SUITE_P(Users, TwoLayoutsTest, testing::ValuesIn(cTwoLayouts),
                         [](const testing::TestParamInfo<TwoLayouts>& inInfo) { return inInfo.param.Name; });

// The user's earlier program made an every-user name and ended without
// letting go; a process holds its file, or none does; maybe a program of
// this version of the user's holds an object of the name in the user's
// folder. What the user's next program of this version gets.
struct DeadEarlierFile {
    const char* Name;
    const char* Holder;  // "none", "own" (a process of the user's), "posix", "ofd" (another user's, that lock)
    bool TodaysFirst;
    const char* Meets;
    bool Moved;  // its new objects go where the earlier version keeps them
};

void PrintTo(const DeadEarlierFile& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

const DeadEarlierFile cDeadEarlierFiles[] = {
    {"NobodyHoldsIt", "none", false, "made", false},
    // A process of the user's holds it as a program of the earlier version
    // does: the user's programs use it and make their objects beside it.
    {"TheUsersProcessHoldsIt", "own", false, "earlier", true},
    {"AnotherUsersPosixLockHoldsIt", "posix", false, "made", false},
    {"AnotherUsersOfdLockHoldsIt", "ofd", false, "made", false},
    {"NobodyHoldsItBesideTodays", "none", true, "today", false},
    {"TheUsersProcessHoldsItBesideTodays", "own", true, "yours", false},
    {"AnotherUsersPosixLockHoldsItBesideTodays", "posix", true, "today", false},
    {"AnotherUsersOfdLockHoldsItBesideTodays", "ofd", true, "today", false},
};

class DeadEarlierFileTest : public EarlierObjectUsersTest, public testing::WithParamInterface<DeadEarlierFile> {};

// Only a process of the user's makes the file live: another user's lock
// neither gives the user that object, nor keeps the user from the name, nor
// is told as the user's program, nor moves the user's new objects.
TEST_P(DeadEarlierFileTest, IsLiveOnlyWhileAProcessOfTheUsersHoldsIt)
{
    const DeadEarlierFile& row = GetParam();
    const std::string name = UniqueName("Global\\Dead"), next = UniqueName("Local\\Next");
    const std::string earlier = EarlierFileOfTheMachine(name), user = std::to_string(cFirstOtherUser);
    pid_t today = 0;
    if (row.TodaysFirst) {
        today = Start("UsersProgramMakesTheName", cFirstOtherUser, {"today", name, Signal("today"), Signal("end")});
        ASSERT_TRUE(ReadyOrEnded(Signal("today"), today)) << GTestSupport::WaitChild(today);
    }
    ASSERT_EQ(0, GTestSupport::RunChild("UsersProgramMakesTheName", {user, fMachine->Root(), "earlier", name, "-"}));
    ASSERT_TRUE(Exists(earlier));
    pid_t holder = 0;
    const std::string kind = row.Holder;
    if (kind != "none") {
        holder = Start("UsersProcessLocksTheFile", kind == "own" ? cFirstOtherUser : cSecondOtherUser,
                       {earlier, kind == "posix" ? "posix" : "ofd", Signal("locked")});
        ASSERT_TRUE(ReadyOrEnded(Signal("locked"), holder)) << GTestSupport::WaitChild(holder);
    }

    EXPECT_EQ(0, Meet(cFirstOtherUser, name, row.Meets, earlier,
                      {std::to_string(holder), kind == "own" ? "own" : "other", next, row.Moved ? "moved" : "kept"}))
        << "11: not the object told, 12: not told so, 13: another user's lock told as the user's program, 14: "
           "its next object not where told";
    if (today) {
        Touch(Signal("end"));
        EXPECT_EQ(0, GTestSupport::WaitChild(today));
    }
}

INSTANTIATE_TEST_SUITE_P(Users, DeadEarlierFileTest, testing::ValuesIn(cDeadEarlierFiles),
                         [](const testing::TestParamInfo<DeadEarlierFile>& inInfo) { return inInfo.param.Name; });

}  // namespace

}  // namespace EarlierObjectUsersTests
