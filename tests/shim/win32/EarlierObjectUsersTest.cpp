// Named objects of an earlier version of the layer (kept in the object store
// itself; played by children under the layer's setting EarlierObjectLayout,
// which open whatever file of a name any process holds there, another
// user's too, as that version does) between users who share one root. A
// user meets that layout only through her own programs: her programs of this
// version reach the object her earlier program holds, whoever made its file,
// and another user's file there that no process of hers holds is passed
// over, so that each user's programs meet her own printer processor, of
// whichever version, started in whichever order. As every object, one
// there lives while any process holds it: a user's earlier file that only
// another user's process holds (a lock of either kind, taken through the
// file every user may open) is used where no object of this version's
// layout is held, yet never told as the user's program, and the user's
// objects of this version are used beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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
using GTestSupport::cThirdOtherUser;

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
    for (const DWORD error : {ERROR_BUSY, ERROR_EXCL_SEM_ALREADY_OWNED})
        texts += SystemText(error) + "\n";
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
// holds it, or ("whole") with an open-file-description read lock on every
// byte it has or may have, until it is ended. 11: not locked.
G_TEST_CHILD(UsersProcessLocksTheFile)
{
    if (!GTestSupport::BecomeUser(static_cast<uid_t>(std::stoul(inArguments.at(0))), 077))
        return 10;
    const int file = open(inArguments.at(2).c_str(), O_RDONLY | O_CLOEXEC);
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_len = inArguments.at(3) == "whole" ? 0 : 1;
    if (file < 0 || fcntl(file, inArguments.at(3) == "posix" ? F_SETLK : F_OFD_SETLK, &range) != 0)
        return 11;
    Touch(inArguments.at(4));
    GTestSupport::HoldUntilEnded();
}

// What a program of this version gets for the name.
enum class Meets {
    Made,     // a new object
    Today,    // the object of this version that holds cTodaysByte
    Earlier,  // the earlier program's object (cEarlierByte)
    Yours     // refused with ERROR_EXCL_SEM_ALREADY_OWNED: a program of the user's holds the earlier file
};

const char* const cMeets[] = {"made", "today", "earlier", "yours"};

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
    if (meets == Meets::Yours) {
        const std::string told = "A program of yours, " + std::filesystem::path(SelfPath()).filename().string() +
                                 " (process " + holder + "), holds " + earlier + ",";
        return !inMapping.fHandle.Get() && inMapping.fError == ERROR_EXCL_SEM_ALREADY_OWNED &&
                       texts.find(told) != std::string::npos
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

// A user's printer processor of a version ("earlier" or "today") holds the
// every-user mapping of the name (made, or opened as its version finds it),
// with its mark (a letter) at its place (arguments: user, root, version,
// name, place, mark, then the files it makes once it holds the name and
// waits for before it ends). 11: not had, 12: no end file.
G_TEST_CHILD(UsersPrinterProcessorHoldsTheName)
{
    if (!EnterMachine(inArguments))
        return 10;
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.EarlierObjectLayout = inArguments.at(2) == "earlier";
    Win32Shim::SetSettings(settings);
    EveryUsersMapping mapping(inArguments.at(3));
    if (!mapping.fView.fBase) {
        std::fprintf(stderr, "not had: error %u, texts: %s", static_cast<unsigned>(mapping.fError),
                     RefusalTexts().c_str());
        return 11;
    }
    mapping.fView.fBase[std::stoul(inArguments.at(4))] = static_cast<unsigned char>(inArguments.at(5).at(0));
    Touch(inArguments.at(6));
    return WaitForFile(inArguments.at(7)) ? 0 : 12;
}

// A user's program of this version meets the every-user name as a host's
// plug-in meets its user's printer processor (arguments: user, root, name,
// place, mark): 0 when what it gets carries the user's printer processor's
// mark at its place; 11: not had, 12: another object (what it got printed).
G_TEST_CHILD(UsersProgramMeetsItsOwn)
{
    if (!EnterMachine(inArguments))
        return 10;
    const EveryUsersMapping mapping(inArguments.at(2));
    if (!mapping.fView.fBase) {
        std::fprintf(stderr, "not had: error %u, texts: %s", static_cast<unsigned>(mapping.fError),
                     RefusalTexts().c_str());
        return 11;
    }
    const size_t place = std::stoul(inArguments.at(3));
    if (mapping.fView.fBase[place] == static_cast<unsigned char>(inArguments.at(4).at(0)))
        return 0;
    std::fprintf(stderr, "another object: '%c' at %zu\n", mapping.fView.fBase[place], place);
    return 12;
}

// Another user's program of this version (arguments: user, root, name, then
// the file it makes once it holds the copy) copies a file of its own, an
// every-user mapping it made, to the name's place where an earlier version
// keeps objects, and keeps a read lock on the copy until it is ended. 11:
// not copied or not locked.
G_TEST_CHILD(UsersCopyHeldAtTheEarlierName)
{
    if (!EnterMachine(inArguments))
        return 10;
    const std::string name = inArguments.at(2);
    const std::string copy = EarlierFile(name);
    const std::string source = Win32Shim::KernelObjectFile(Wide(name + "Source"));
    int file = -1;
    {
        const EveryUsersMapping made(name + "Source");
        std::ifstream in(source, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(copy, std::ios::binary) << bytes;
        file = open(copy.c_str(), O_RDONLY | O_CLOEXEC);
        if (!made.fView.fBase || bytes.empty() || file < 0)
            return 11;
    }
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_len = 1;
    if (fcntl(file, F_OFD_SETLK, &range) != 0)
        return 11;
    Touch(inArguments.at(3));
    GTestSupport::HoldUntilEnded();
}

// A user's printer processor of a version, in the order the row starts them.
struct Processor {
    uid_t User;
    const char* Version;  // "earlier" or "today"
};

// The users' printer processors hold an every-user name, each started once
// the one before holds it; maybe another user planted a file of its own at
// the name where the earlier version keeps objects first, or the first
// printer processor ends before the others' programs meet the name.
struct Processors {
    const char* Name;
    std::vector<Processor> Started;
    bool FirstEnds;
    bool Planted;  // by the second other user, before any printer processor starts
};

void PrintTo(const Processors& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

const Processors cProcessors[] = {
    // The second user's earlier printer processor opens the first user's
    // file, as that version does: the second user's programs of this version
    // reach it, after the first user's printer processor ended too.
    {"EarlierThenEarlier", {{cFirstOtherUser, "earlier"}, {cSecondOtherUser, "earlier"}}, false, false},
    {"EarlierThenEarlierTheFirstEnded", {{cFirstOtherUser, "earlier"}, {cSecondOtherUser, "earlier"}}, true, false},
    // Another user's earlier program blocks nobody: the user uses this
    // version's objects.
    {"EarlierThenToday", {{cFirstOtherUser, "earlier"}, {cSecondOtherUser, "today"}}, false, false},
    {"TodayThenEarlier", {{cFirstOtherUser, "today"}, {cSecondOtherUser, "earlier"}}, false, false},
    {"TodayThenToday", {{cFirstOtherUser, "today"}, {cSecondOtherUser, "today"}}, false, false},
    // The administrator, who sees which process holds the first user's file.
    {"EarlierThenTheAdministratorsToday", {{cFirstOtherUser, "earlier"}, {0, "today"}}, false, false},
    {"TheAdministratorsEarlierThenToday", {{0, "earlier"}, {cFirstOtherUser, "today"}}, false, false},
    {"ThreeUsersEarlierTodayEarlier",
     {{cFirstOtherUser, "earlier"}, {cSecondOtherUser, "today"}, {cThirdOtherUser, "earlier"}},
     false,
     false},
    {"ThreeUsersTodayEarlierToday",
     {{cFirstOtherUser, "today"}, {cSecondOtherUser, "earlier"}, {cThirdOtherUser, "today"}},
     false,
     false},
    // Another user's file of its own under the name where the earlier
    // version keeps objects, held, before the user's first start.
    {"AnotherUsersFileHeldAtTheEarlierName", {{cFirstOtherUser, "today"}}, false, true},
};

class ProcessorsTest : public EarlierObjectUsersTest, public testing::WithParamInterface<Processors> {};

// Each user's program of this version gets the object that user's own
// printer processor holds: none is refused, none meets another user's
// printer processor's object where its own holds another.
TEST_P(ProcessorsTest, EachUsersProgramMeetsItsOwnPrinterProcessor)
{
    const Processors& row = GetParam();
    const std::string name = UniqueName("Global\\Processor");
    if (row.Planted) {
        // Held until the test's children end.
        const pid_t planter = Start("UsersCopyHeldAtTheEarlierName", cSecondOtherUser, {name, Signal("planted")});
        ASSERT_TRUE(ReadyOrEnded(Signal("planted"), planter)) << "11: not planted";
    }
    std::vector<pid_t> processors;
    for (size_t i = 0; i < row.Started.size(); ++i) {
        const Processor& processor = row.Started[i];
        const std::string place = std::to_string(i), held = Signal("held" + place);
        processors.push_back(Start("UsersPrinterProcessorHoldsTheName", processor.User,
                                   {processor.Version, name, place, std::string(1, char('a' + i)), held,
                                    Signal("end" + place)}));
        ASSERT_TRUE(ReadyOrEnded(held, processors.back()))
            << processor.User << "'s printer processor: " << GTestSupport::WaitChild(processors.back());
    }
    if (row.FirstEnds) {
        Touch(Signal("end0"));
        EXPECT_EQ(0, GTestSupport::WaitChild(processors.front()));
    }
    for (size_t i = row.FirstEnds ? 1 : 0; i < row.Started.size(); ++i) {
        const uid_t user = row.Started[i].User;
        EXPECT_EQ(0, GTestSupport::RunChild("UsersProgramMeetsItsOwn", {std::to_string(user), fMachine->Root(), name,
                                                                          std::to_string(i),
                                                                          std::string(1, char('a' + i))}))
            << user << "'s program: 11: not had, 12: not its printer processor's object";
    }
    for (size_t i = row.FirstEnds ? 1 : 0; i < row.Started.size(); ++i) {
        Touch(Signal("end" + std::to_string(i)));
        EXPECT_EQ(0, GTestSupport::WaitChild(processors[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(Users, ProcessorsTest, testing::ValuesIn(cProcessors),
                         [](const testing::TestParamInfo<Processors>& inInfo) { return inInfo.param.Name; });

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
    // Another user's lock keeps it alive, as any holder keeps an object.
    {"AnotherUsersPosixLockHoldsIt", "posix", false, "earlier", true},
    {"AnotherUsersOfdLockHoldsIt", "ofd", false, "earlier", true},
    {"NobodyHoldsItBesideTodays", "none", true, "today", false},
    {"TheUsersProcessHoldsItBesideTodays", "own", true, "yours", false},
    {"AnotherUsersPosixLockHoldsItBesideTodays", "posix", true, "today", false},
    {"AnotherUsersOfdLockHoldsItBesideTodays", "ofd", true, "today", false},
};

class DeadEarlierFileTest : public EarlierObjectUsersTest, public testing::WithParamInterface<DeadEarlierFile> {};

// Any holder makes the file live; beside the user's object of this
// version, only a program of the user's that holds it keeps the user from
// the name: another user's lock neither refuses the name nor is told as the
// user's program.
TEST_P(DeadEarlierFileTest, IsLiveWhileAnyProcessHoldsIt)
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
