// The registry never throws keys away. A hive's file that its own user
// cannot open or read is kept as it is and the calls that need it fail
// (ERROR_REGISTRY_IO_FAILED, the file named once on standard error) until its
// modes are mended; a file not to be trusted (another user's, a link, a
// pipe, one every user may write) is moved aside under a name that says why,
// never written over, and that is told once. The keys an earlier layer kept
// for a user in its one file below the root reach that user's own hive
// whenever they are there, also when an earlier layer's program wrote them
// after the upgrade, and only for the Linux account they belong to, never by
// a user name the settings give. Every run is made by real processes of real
// users (the test runs as root, as CI does; elsewhere it is skipped).
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "KernelTestSupport.h"
#include "RegistryTexts.h"
#include "shim/Win32Shim.h"
#include "tests/support/CallTrace.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HeldFolder.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/Sweeps.h"
#include "tests/support/TestRoot.h"

namespace RegistryKeptKeysTests {

using namespace KernelTestSupport;
using GTestSupport::cFirstOtherUser;
using GTestSupport::cSecondOtherUser;

namespace {

// The first other user keeps the root of the hive-state rows ("alice", a uid
// without an account); the second ("bob") is the account "nobody" of the
// user database, whose earlier keys the upgrade rows take by that name.
const char cAliceName[] = "User65533";

// The test runs as root in folders its users may change: it reads, writes
// and changes by path only without following a link (HeldFolder.h), and
// what the users may move there, they move themselves (UserMovesHerHive).
// The text of the file at the path, read only where it is a file of the
// user's (the user whose process wrote it last; root for one that root
// laid and no other user could change): empty otherwise. A text another
// user's process wrote is compared, never printed.
std::string TextOf(const std::string& inPath, uid_t inOwner)
{
    return GTestSupport::ReadWithoutLinks(inPath, inOwner);
}

// The status of the entry at the path (a link's own), reached without links.
bool IsThere(const std::string& inPath, struct stat& outStatus)
{
    return GTestSupport::StatusWithoutLinks(inPath, outStatus);
}

// Whether nothing is at the path (a link on the way is not nothing).
bool Lacks(const std::string& inPath)
{
    struct stat status {};
    return !IsThere(inPath, status) && errno == ENOENT;
}

mode_t ModeOf(const std::string& inPath)
{
    struct stat status {};
    return IsThere(inPath, status) ? status.st_mode & 07777 : 0;
}

bool WriteFile(const std::string& inPath, const std::string& inText, mode_t inMode, uid_t inOwner)
{
    return GTestSupport::WriteWithoutLinks(inPath, inText, inMode, inOwner);
}

size_t Count(const std::string& inText, const std::string& inPart)
{
    size_t count = 0;
    for (size_t at = inText.find(inPart); at != std::string::npos; at = inText.find(inPart, at + 1))
        ++count;
    return count;
}

// The account name of the user database for the uid; empty without one.
std::string AccountOf(uid_t inUser)
{
    const passwd* entry = getpwuid(inUser);
    return entry && entry->pw_name ? entry->pw_name : std::string();
}

// The key and value of a step's path: "HKCU\Software\T\Kept".
struct ValuePath {
    HKEY Root = nullptr;
    std::u16string Key;
    std::u16string Name;
};

bool SplitValuePath(const std::string& inPath, ValuePath& outPath)
{
    const size_t first = inPath.find('\\'), last = inPath.rfind('\\');
    if (first == std::string::npos || last == first)
        return false;
    const std::string root = inPath.substr(0, first);
    outPath.Root = root == "HKCU" ? HKEY_CURRENT_USER : root == "HKLM" ? HKEY_LOCAL_MACHINE : nullptr;
    outPath.Key = Wide(inPath.substr(first + 1, last - first - 1));
    outPath.Name = Wide(inPath.substr(last + 1));
    return outPath.Root != nullptr;
}

// A read as the framework makes it: the key opened, then its value asked
// for through the handle. The value read, or the error.
LONG ReadNumber(const ValuePath& inPath, DWORD& outValue)
{
    HKEY key = nullptr;
    LONG result = RegOpenKeyExW(inPath.Root, inPath.Key.c_str(), 0, KEY_READ, &key);
    if (result != ERROR_SUCCESS)
        return result;
    DWORD size = sizeof outValue;
    result = RegQueryValueExW(key, inPath.Name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&outValue), &size);
    RegCloseKey(key);
    return result;
}

LONG WriteNumber(const ValuePath& inPath, DWORD inValue)
{
    HKEY key = nullptr;
    LONG result =
        RegCreateKeyExW(inPath.Root, inPath.Key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    result =
        RegSetValueExW(key, inPath.Name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&inValue), sizeof inValue);
    RegCloseKey(key);
    return result;
}

// Writes into the machine's file of the root as a program of an earlier
// layer writes it: under that layer's lock, the whole file read,
// the keys added to it (RegistryTexts::WithRecords), written beside it and
// renamed over it. inRecords are the file's key and value lines to add.
bool WriteAsEarlierLayer(const std::string& inRoot, const std::string& inRecords)
{
    const std::string folder = inRoot + "/registry";
    const int lock = open((folder + "/hive.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0 || flock(lock, LOCK_EX) != 0)
        return false;
    const std::string text = RegistryTexts::WithRecords(TextOf(folder + "/hive.txt", geteuid()), inRecords);
    const std::string temporary = folder + "/hive.txt.tmp" + std::to_string(getpid());
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const bool written =
        file >= 0 && write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(file) == 0;
    if (file >= 0)
        close(file);
    const bool renamed = written && rename(temporary.c_str(), (folder + "/hive.txt").c_str()) == 0;
    close(lock);
    return renamed;
}

}  // namespace

// Uses the registry as a user (arguments: the user, the root, the layer's
// user name, the file its standard error goes to or "-", which it makes,
// new and its own, then steps). A
// step is a value's path ("HKCU\Software\T\Kept") and:
//   =N         sets it to N (REG_DWORD), which must succeed
//   =N:E       sets it, which must fail with error E
//   ?N         reads it, which must give N
//   ?:E        reads it, which must fail with error E (2: not there)
// or "delete:HKCU\<key>" (the key and its sub-keys), or
// "earlier:<records>" (added to the machine's file as an earlier layer's
// program writes it; "|" stands for a line's end and "~" for a tab).
// Output goes to standard output. 0 when every step went so; 10: not the
// user; 11 + the index of the first step that did not.
G_TEST_CHILD(UserStepsInTheRegistry)
{
    const uid_t user = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    if (!GTestSupport::EnterMachineAs(inArguments.at(1), user, inArguments.at(2), 1))
        return 10;
    if (inArguments.at(3) != "-") {
        const int told = open(inArguments.at(3).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (told < 0 || dup2(told, 2) < 0)
            return 10;
    }
    for (size_t index = 4; index < inArguments.size(); ++index) {
        const std::string& step = inArguments[index];
        const int failed = 11 + static_cast<int>(index - 4);
        if (step.compare(0, 7, "delete:") == 0) {
            ValuePath path;
            if (!SplitValuePath(step.substr(7) + "\\-", path) || RegDeleteTreeW(path.Root, path.Key.c_str()) != 0) {
                std::printf("%s: not deleted\n", step.c_str());
                return failed;
            }
            continue;
        }
        if (step.compare(0, 8, "earlier:") == 0) {
            std::string records = step.substr(8);
            std::replace(records.begin(), records.end(), '|', '\n');
            std::replace(records.begin(), records.end(), '~', '\t');
            if (!WriteAsEarlierLayer(inArguments.at(1), records)) {
                std::printf("%s: not written\n", step.c_str());
                return failed;
            }
            continue;
        }
        const size_t sign = step.find_first_of("=?");
        ValuePath path;
        if (sign == std::string::npos || !SplitValuePath(step.substr(0, sign), path))
            return failed;
        const std::string rest = step.substr(sign + 1);
        const size_t colon = rest.find(':');
        const LONG expected = colon == std::string::npos ? ERROR_SUCCESS : std::stol(rest.substr(colon + 1));
        LONG result = ERROR_SUCCESS;
        DWORD value = 0;
        if (step[sign] == '=') {
            result = WriteNumber(path, static_cast<DWORD>(std::stoul(rest.substr(0, colon))));
        } else {
            result = ReadNumber(path, value);
            if (result == ERROR_SUCCESS && expected == ERROR_SUCCESS && value != std::stoul(rest)) {
                std::printf("%s: read %lu\n", step.c_str(), static_cast<unsigned long>(value));
                return failed;
            }
        }
        if (result != expected) {
            std::printf("%s: error %ld\n", step.c_str(), static_cast<long>(result));
            return failed;
        }
    }
    return 0;
}

namespace {

// Runs the steps as the user (UserStepsInTheRegistry); the exit code.
int Steps(uid_t inUser, const std::string& inRoot, const std::string& inName, const std::string& inTold,
          const std::vector<std::string>& inSteps)
{
    std::vector<std::string> arguments = {std::to_string(inUser), inRoot, inName, inTold.empty() ? "-" : inTold};
    arguments.insert(arguments.end(), inSteps.begin(), inSteps.end());
    return GTestSupport::RunChild("UserStepsInTheRegistry", arguments);
}

// A root that one of the other users keeps for itself and lets the other
// users in, as a root that an earlier layer made: the root and drive C:'s
// folder that user's, the shared folders made by that user with the layer's
// tool (the folder of the machine's keys that user's, mode 0755). Beside
// it, a folder in which every user makes files and none replaces
// another's (sticky, as /tmp), for what the users' children tell.
class OwnRoot {
public:
    explicit OwnRoot(uid_t inOwner)
        : fPlace("kept"), fFolder(fPlace.Path()), fTold(fPlace.Held().MakeFolder("told", 01777))
    {
        bool made = true;
        for (const std::string& folder : {Root(), Root() + "/drive_c"})
            made = made && GTestSupport::MakeFolderWithoutLinks(folder, 0700) &&
                   GTestSupport::SetOwnerWithoutLinks(folder, inOwner, inOwner) &&
                   GTestSupport::SetModeWithoutLinks(folder, 0755);
        made = made && GTestSupport::ShareRoot(Root(), inOwner) == 0;
        if (!made)
            Remove();
    }
    ~OwnRoot() { Remove(); }
    OwnRoot(const OwnRoot&) = delete;
    OwnRoot& operator=(const OwnRoot&) = delete;

    bool Made() const { return !fFolder.empty(); }
    std::string Root() const { return fFolder + "/root"; }
    std::string Registry() const { return Root() + "/registry"; }
    std::string MachineHive() const { return Registry() + "/hive.txt"; }
    // The user's hive, in the profile of that layer user name.
    std::string UserHive(const std::string& inName) const
    {
        return Root() + "/drive_c/Users/" + inName + "/NTUSER.DAT";
    }
    // Where a child's standard error goes: a file that the child makes.
    std::string Told(const std::string& inName) const { return fTold.PathOf(inName); }
    // What the child of the user told there, read as a file of that user's
    // (HeldFolder::ReadOf) and never printed; a failure, and empty, where
    // the name holds no such file.
    std::string Said(const std::string& inName, uid_t inUser) const
    {
        std::string what;
        const std::optional<std::string> said = fTold.ReadOf(inName, inUser, &what);
        if (!said)
            ADD_FAILURE() << "the child of the user " << inUser << " told nothing in " << Told(inName) << ": " << what;
        return said.value_or(std::string());
    }

private:
    void Remove()
    {
        if (fFolder.empty())
            return;
        fFolder.clear();  // the folder goes with fPlace
    }

    GTestSupport::FolderForEveryUser fPlace;
    std::string fFolder;  // fPlace's, or empty
    const GTestSupport::HeldFolder fTold;
};

// ---- The hive's states -------------------------------------------------------

// The hive's own user moves her file (the first argument) in her folder,
// as she may: "link" keeps it beside under ".target" and puts her link to
// it in its place, "pipe" keeps it beside under ".kept" and puts a pipe of
// hers (mode 0600) in its place. 0 once done; 10: not the user; 11: not
// done.
G_TEST_CHILD(UserMovesHerHive)
{
    if (!GTestSupport::BecomeUser(cFirstOtherUser, 077))
        return 10;
    const std::string& file = inArguments.at(0);
    const bool link = inArguments.at(1) == "link";
    const std::string beside = file + (link ? ".target" : ".kept");
    if (rename(file.c_str(), beside.c_str()) != 0)
        return 11;
    return (link ? symlink(beside.c_str(), file.c_str()) : mkfifo(file.c_str(), 0600)) == 0 ? 0 : 11;
}

// What the hive's file is made before the call.
struct HiveFileState {
    const char* Name;
    // Puts the file (its path) in the state: root changes its modes and
    // owner, its user moves it (UserMovesHerHive).
    bool (*Make)(const std::string& inFile);
    // The word of the name it is moved aside under; null for a file the
    // user cannot read, which stays as it is.
    const char* AsideWord;
    // For the file moved aside: the file whose bytes are the hive's keys
    // afterwards (the file itself, or where a link leads); null for none.
    const char* KeysIn;
    // The owner of the file that holds the keys afterwards.
    uid_t KeysOwner;
    // Only in the machine's hive: the user's own hive that every user may
    // write is kept where no other user reaches it (ReachedHiveTest).
    bool MachineOnly = false;
};

const HiveFileState cHiveFileStates[] = {
    {"ModeNone", [](const std::string& inFile) { return GTestSupport::SetModeWithoutLinks(inFile, 0); }, nullptr,
     nullptr, cFirstOtherUser},
    {"WriteOnly", [](const std::string& inFile) { return GTestSupport::SetModeWithoutLinks(inFile, 0200); }, nullptr,
     nullptr, cFirstOtherUser},
    {"OwnedByRoot", [](const std::string& inFile) { return GTestSupport::SetOwnerWithoutLinks(inFile, 0, 0); },
     "another-owner", "aside", 0},
    {"OwnedByAnotherUser",
     [](const std::string& inFile) {
         return GTestSupport::SetOwnerWithoutLinks(inFile, cSecondOtherUser, cSecondOtherUser);
     },
     "another-owner", "aside", cSecondOtherUser},
    // The file elsewhere (beside, under another name), the hive's name the
    // user's link to it.
    {"Link",
     [](const std::string& inFile) {
         return GTestSupport::RunChild("UserMovesHerHive", {inFile, "link"}) == 0;
     },
     "link", "target", cFirstOtherUser},
    // The file kept beside, a pipe of the user's own in its place.
    {"Pipe",
     [](const std::string& inFile) {
         return GTestSupport::RunChild("UserMovesHerHive", {inFile, "pipe"}) == 0;
     },
     "not-a-file", "kept", cFirstOtherUser},
    {"WritableByEveryUser", [](const std::string& inFile) { return GTestSupport::SetModeWithoutLinks(inFile, 0666); },
     "writable-by-others", "aside", cFirstOtherUser, true},
};

// A row: the state, the hive (the user's own, or the machine's kept by the
// root's owner), and a read or a write.
struct HiveRow {
    HiveFileState State;
    bool Machine;
    bool Write;
};

std::string RowName(const HiveRow& inRow)
{
    return std::string(inRow.State.Name) + (inRow.Machine ? "MachineHive" : "UserHive") +
           (inRow.Write ? "Write" : "Read");
}

void PrintTo(const HiveRow& inRow, std::ostream* outStream)
{
    *outStream << RowName(inRow);
}

// Each state of a file with a read and with a write of each hive where the
// sweeps run whole (tests/support/Sweeps.h); else each state with a read
// and a write, one in the user's hive and the other in the machine's,
// which takes the read in turn.
std::vector<HiveRow> HiveRows()
{
    std::vector<HiveRow> rows;
    bool machineReads = false;
    for (const HiveFileState& state : cHiveFileStates) {
        for (bool machine : {false, true})
            for (bool write : {false, true})
                if ((machine || !state.MachineOnly) &&
                    (GTestSupport::WholeSweeps() || machine == (write != machineReads)))
                    rows.push_back({state, machine, write});
        machineReads = !machineReads;
    }
    return rows;
}

// A root of the first other user's (OwnRoot).
class OwnRootTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string whyNot = GTestSupport::WhyNoOtherUsers();
        if (!whyNot.empty())
            GTEST_SKIP() << "the hive's owner must not be root: " << whyNot;
        fRoot.reset(new OwnRoot(cFirstOtherUser));
        ASSERT_TRUE(fRoot->Made());
    }

    std::unique_ptr<OwnRoot> fRoot;
};

class HiveStateTest : public OwnRootTest, public testing::WithParamInterface<HiveRow> {};

// Whatever the state of the hive's file, a read and a write of the user who
// keeps it lose none of its keys: a file the user cannot read fails both
// calls (ERROR_REGISTRY_IO_FAILED), is named once, and gives its keys back
// once its modes are mended; a file not to be trusted is moved aside as it
// is, which is told once, and the registry starts afresh beside it.
TEST_P(HiveStateTest, KeepsTheKeysAndTellsOnce)
{
    const HiveRow& row = GetParam();
    const std::string root = fRoot->Root();
    const std::string value = row.Machine ? "HKLM\\SOFTWARE\\T\\Kept" : "HKCU\\Software\\T\\Kept";
    ASSERT_EQ(0,
              Steps(cFirstOtherUser, root, cAliceName, "", {"HKCU\\Software\\T\\Kept=1", "HKLM\\SOFTWARE\\T\\Kept=1"}));
    const std::string file = row.Machine ? fRoot->MachineHive() : fRoot->UserHive(cAliceName);
    const std::string keys = TextOf(file, cFirstOtherUser);
    ASSERT_NE(std::string::npos, keys.find("Kept"));
    ASSERT_TRUE(row.State.Make(file)) << errno;

    // Two calls of one process: what is told, is told once.
    const std::string told = RowName(row);
    const bool kept = row.State.AsideWord == nullptr;
    const std::string call = row.Write ? value + (kept ? "=2:1016" : "=2") : value + (kept ? "?:1016" : "?:2");
    EXPECT_EQ(0, Steps(cFirstOtherUser, root, cAliceName, fRoot->Told(told), {call, call}))
        << (kept ? "the call did not fail as a registry that cannot be read fails"
                 : "the call was not served from a fresh registry");
    const std::string said = fRoot->Said(told, cFirstOtherUser);
    EXPECT_EQ(1u, Count(said, "win32shim:"));

    struct stat status {};
    if (kept) {
        EXPECT_EQ(1u, Count(said, file + " cannot be read"));
        ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(file, row.Machine ? 0644 : 0600));
        EXPECT_TRUE(keys == TextOf(file, row.State.KeysOwner)) << "the file was changed";
        EXPECT_EQ(0, Steps(cFirstOtherUser, root, cAliceName, "", {value + "?1", "HKCU\\Software\\T\\Kept?1"}))
            << "the keys did not come back with the file's modes";
        return;
    }
    const std::string aside = file + ".untrusted-" + row.State.AsideWord;
    EXPECT_EQ(1u, Count(said, "moved aside"));
    EXPECT_EQ(1u, Count(said, aside)) << "the place it was moved to is not told once";
    ASSERT_TRUE(IsThere(aside, status)) << "nothing beside under " << aside;
    const std::string keptIn = std::string(row.State.KeysIn) == "aside" ? aside : file + "." + row.State.KeysIn;
    EXPECT_TRUE(keys == TextOf(keptIn, row.State.KeysOwner)) << "the keys are not kept in " << keptIn;
    if (std::string(row.State.Name) == "Link") {
        EXPECT_TRUE(S_ISLNK(status.st_mode));
    }
    if (std::string(row.State.Name) == "Pipe") {
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
    }
    // The fresh hive is the user's own file, with the modes of its kind.
    ASSERT_TRUE(IsThere(file, status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(cFirstOtherUser, status.st_uid);
    EXPECT_EQ(row.Machine ? 0644u : 0600u, status.st_mode & 07777);
    EXPECT_EQ(0, Steps(cFirstOtherUser, root, cAliceName, "", {value + (row.Write ? "?2" : "?:2")}));
}

INSTANTIATE_TEST_SUITE_P(Files, HiveStateTest, testing::ValuesIn(HiveRows()),
                         [](const testing::TestParamInfo<HiveRow>& inInfo) { return RowName(inInfo.param); });

// The administrator's file of the machine's keys, trusted otherwise, that
// another user may not read (mode 0600) is no fresh system's: that user's
// reads of the machine's keys fail as the administrator's own do, named
// once, until the administrator gives it back its modes.
TEST_F(OwnRootTest, TheAdministratorsFileAUserMayNotReadFailsTheUsersReads)
{
    const std::string root = fRoot->Root();
    ASSERT_EQ(0, Steps(cFirstOtherUser, root, cAliceName, "", {"HKLM\\SOFTWARE\\T\\Kept=1"}));
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(fRoot->MachineHive(), 0600));
    EXPECT_EQ(0, Steps(cSecondOtherUser, root, "Reader", fRoot->Told("reader"),
                       {"HKLM\\SOFTWARE\\T\\Kept?:1016", "HKLM\\SOFTWARE\\T\\Kept?:1016"}));
    EXPECT_EQ(1u, Count(fRoot->Said("reader", cSecondOtherUser), fRoot->MachineHive() + " cannot be read"));
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(fRoot->MachineHive(), 0644));
    EXPECT_EQ(0, Steps(cSecondOtherUser, root, "Reader", "", {"HKLM\\SOFTWARE\\T\\Kept?1"}));
}

// ---- A user's hive that every user may write ---------------------------------

// A row: the modes of the user's hive (as a restore, an archive unpacked
// under the umask 000 or a copy from a stick that keeps no modes leave
// them), those of the user's profile, and a read or a write.
struct ReachRow {
    mode_t Hive;
    mode_t Profile;
    bool Write;
};

std::string Octal(mode_t inMode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(inMode));
    return text;
}

std::string ReachRowName(const ReachRow& inRow)
{
    return "Hive" + Octal(inRow.Hive) + "Profile" + Octal(inRow.Profile) + (inRow.Write ? "Write" : "Read");
}

void PrintTo(const ReachRow& inRow, std::ostream* outStream)
{
    *outStream << ReachRowName(inRow);
}

// Each hive's modes in each profile with a read and a write where the
// sweeps run whole; else with one of them, in turn, so that each profile
// meets reads and writes.
std::vector<ReachRow> ReachRows()
{
    std::vector<ReachRow> rows;
    bool write = false;
    for (mode_t hive : {0666, 0777, 0602, 0660}) {
        for (mode_t profile : {0700, 0755, 0777, 0555}) {
            for (bool oneWrite : {false, true})
                if (GTestSupport::WholeSweeps() || oneWrite == write)
                    rows.push_back({hive, profile, oneWrite});
            write = !write;
        }
        write = !write;
    }
    return rows;
}

class ReachedHiveTest : public OwnRootTest, public testing::WithParamInterface<ReachRow> {};

// A hive of the user's own that other users may write is the user's where
// none of them reaches it (its profile the user's alone): its keys are
// kept, its modes mended, nothing told. Where the profile let them in
// (which the layer then closes, taking the group's and others' modes only),
// it may hold what they put in it: it is moved aside as it is, which is
// told with the profile's modes that let them in, and the hive starts
// afresh. In a profile its owner made read-only it cannot be moved: it
// stays as it is, unread, the profile stays open, and the calls fail as
// told. One that only the user's group may write is the user's (an earlier
// layer made it under the umask 002).
TEST_P(ReachedHiveTest, IsKeptWhereOnlyItsUserEntersAndMovedAsideWhereOthersCan)
{
    const ReachRow& row = GetParam();
    const std::string root = fRoot->Root();
    const std::string file = fRoot->UserHive(cAliceName);
    const std::string profile = file.substr(0, file.rfind('/'));
    ASSERT_EQ(0, Steps(cFirstOtherUser, root, cAliceName, "", {"HKCU\\Software\\T\\Kept=1"}));
    const std::string keys = TextOf(file, cFirstOtherUser);
    ASSERT_NE(std::string::npos, keys.find("Kept"));
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(file, row.Hive));
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(profile, row.Profile));

    const bool reached = (row.Hive & 002) != 0 && (row.Profile & 011) != 0;
    const bool readOnly = (row.Profile & 0200) == 0;
    const bool stays = reached && readOnly;
    const std::string told = ReachRowName(row);
    const std::string failed = ":" + std::to_string(ERROR_REGISTRY_IO_FAILED);
    const std::string call = row.Write ? "HKCU\\Software\\T\\Kept=2" + (readOnly ? failed : "")
                             : stays   ? "HKCU\\Software\\T\\Kept?" + failed
                             : reached ? "HKCU\\Software\\T\\Kept?:2"
                                       : "HKCU\\Software\\T\\Kept?1";
    EXPECT_EQ(0, Steps(cFirstOtherUser, root, cAliceName, fRoot->Told(told), {call, call}));
    const std::string said = fRoot->Said(told, cFirstOtherUser);
    const std::string aside = file + ".untrusted-writable-by-others";
    EXPECT_EQ(stays ? row.Profile : row.Profile & 0700, ModeOf(profile)) << "the profile's modes";
    struct stat status {};
    ASSERT_TRUE(IsThere(file, status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(cFirstOtherUser, status.st_uid);
    EXPECT_EQ(stays ? row.Hive : 0600u, status.st_mode & 07777);
    if (reached) {
        EXPECT_TRUE(keys == TextOf(stays ? file : aside, cFirstOtherUser)) << "the keys are not kept whole";
        EXPECT_EQ(1u, Count(said, "win32shim:"));
        EXPECT_EQ(1u, Count(said, stays ? "cannot be moved aside" : aside))
            << (stays ? "that it cannot be moved aside" : "where it was moved") << " is not told once";
        EXPECT_NE(std::string::npos, said.find("(mode " + Octal(row.Profile) + ")")) << "the profile's modes untold";
    } else {
        EXPECT_TRUE(said.empty()) << "something was told";
        if (!row.Write || readOnly) {
            EXPECT_TRUE(keys == TextOf(file, cFirstOtherUser)) << "the file was changed";
        }
    }
    if (!reached || stays) {
        EXPECT_TRUE(Lacks(aside)) << "moved aside";
    }
    const std::string kept = stays                    ? failed
                             : row.Write && !readOnly ? "2"
                             : reached                ? ":2"
                                                      : "1";
    EXPECT_EQ(0, Steps(cFirstOtherUser, root, cAliceName, "", {"HKCU\\Software\\T\\Kept?" + kept}));
}

INSTANTIATE_TEST_SUITE_P(Modes, ReachedHiveTest, testing::ValuesIn(ReachRows()),
                         [](const testing::TestParamInfo<ReachRow>& inInfo) { return ReachRowName(inInfo.param); });

// The machine's file that every user may write, in a root whose owner keeps
// it for itself (mode 0700, as an earlier layer under the umask 000 left the
// file), is out of every other user's reach: its owner keeps its keys and
// gives it its modes; nothing is moved aside or told.
TEST_F(OwnRootTest, TheMachinesFileInARootOnlyItsOwnerEntersIsTheOwners)
{
    const std::string root = fRoot->Root();
    ASSERT_EQ(0, Steps(cFirstOtherUser, root, cAliceName, "", {"HKLM\\SOFTWARE\\T\\Kept=1"}));
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(fRoot->MachineHive(), 0666));
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(root, 0700));
    EXPECT_EQ(0, Steps(cFirstOtherUser, root, cAliceName, fRoot->Told("owner"), {"HKLM\\SOFTWARE\\T\\Kept?1"}));
    EXPECT_TRUE(fRoot->Said("owner", cFirstOtherUser).empty()) << "something was told";
    struct stat status {};
    ASSERT_TRUE(IsThere(fRoot->MachineHive(), status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(0644u, status.st_mode & 07777);
    EXPECT_TRUE(Lacks(fRoot->MachineHive() + ".untrusted-writable-by-others")) << "moved aside";
}

// The folder of the machine's keys that the root's owner keeps to herself
// keeps its modes: her keys are written and read there, and the folder is
// opened to no other user.
TEST_F(OwnRootTest, TheMachinesFolderItsOwnerKeepsToHerselfKeepsItsModes)
{
    const std::string root = fRoot->Root();
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(fRoot->Registry(), 0700));
    EXPECT_EQ(0, Steps(cFirstOtherUser, root, cAliceName, fRoot->Told("write"), {"HKLM\\SOFTWARE\\T\\Kept=1"}));
    EXPECT_EQ(0, Steps(cFirstOtherUser, root, cAliceName, fRoot->Told("read"), {"HKLM\\SOFTWARE\\T\\Kept?1"}));
    EXPECT_TRUE(fRoot->Said("write", cFirstOtherUser).empty()) << "something was told at the write";
    EXPECT_TRUE(fRoot->Said("read", cFirstOtherUser).empty()) << "something was told at the read";
    struct stat status {};
    ASSERT_TRUE(IsThere(fRoot->Registry(), status));
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(0700u, status.st_mode & 07777) << "the folder was opened to other users";
}

// ---- An earlier layer's root -----------------------------------------------

// The machine's file as an earlier layer wrote it, every key in
// one file: the machine's keys (SOFTWARE\Site Value 1) and, for each user
// name given, that user's keys (Software\Mine Value N).
std::string EarlierFile(const std::vector<std::pair<std::string, int>>& inUsers)
{
    std::string records = "K\t\t0\tMACHINE\\SOFTWARE\\Site\t\nV\t4\td:1\tValue\nK\t\t0\tUSER\\.DEFAULT\\Software\t\n";
    for (const auto& user : inUsers)
        records +=
            "K\t\t0\tUSER\\" + user.first + "\\Software\\Mine\t\nV\t4\td:" + std::to_string(user.second) + "\tValue\n";
    return RegistryTexts::WithRecords("", records);
}

class EarlierRootTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string whyNot = GTestSupport::WhyNoOtherUsers();
        if (!whyNot.empty())
            GTEST_SKIP() << "the users need uids of their own: " << whyNot;
        fBob = AccountOf(cSecondOtherUser);
        if (fBob.empty())
            GTEST_SKIP() << "uid " << cSecondOtherUser << " has no account name";
    }

    std::string fBob;  // the account name of the second other user
};

// An earlier layer's program goes on writing a user's keys into the
// machine's file after today's layer took them: each later write reaches
// the user's own hive at the next call, of a process that runs meanwhile or
// of the next one, and leaves the machine's file where that user keeps it.
TEST_F(EarlierRootTest, AKeyAnEarlierLayersProgramWritesLaterIsTaken)
{
    OwnRoot own(0);
    ASSERT_TRUE(own.Made());
    const std::string user = AccountOf(0);
    ASSERT_FALSE(user.empty());
    ASSERT_TRUE(WriteFile(own.MachineHive(), EarlierFile({{user, 1}}), 0644, 0));
    ASSERT_TRUE(WriteFile(own.Registry() + "/hive.lock", std::string(8, '\0'), 0644, 0));
    const std::string later = "earlier:K~90~0~USER\\" + user + "\\Software\\Mine~|V~4~d:2~Later|";

    EXPECT_EQ(0,
              Steps(0, own.Root(), user, "", {"HKCU\\Software\\Mine\\Value?1", later, "HKCU\\Software\\Mine\\Later?2"}))
        << "a write of an earlier layer's program, made while the process runs, was not taken";
    EXPECT_EQ(std::string::npos, TextOf(own.MachineHive(), 0).find("Later"));
    const std::string again = "earlier:K~91~0~USER\\" + user + "\\Software\\Mine\\Again~|V~4~d:3~Value|";
    EXPECT_EQ(0, Steps(0, own.Root(), user, "", {again}));
    EXPECT_EQ(0, Steps(0, own.Root(), user, "",
                       {"HKCU\\Software\\Mine\\Again\\Value?3", "HKCU\\Software\\Mine\\Later?2",
                        "HKCU\\Software\\Mine\\Value?1", "HKLM\\SOFTWARE\\Site\\Value?1"}))
        << "a write of an earlier layer's program, made between two processes, was not taken";
    const std::string machine = TextOf(own.MachineHive(), 0);
    EXPECT_EQ(std::string::npos, machine.find("USER\\" + user)) << "the user's keys stay in the machine's file";
    EXPECT_NE(std::string::npos, machine.find("MACHINE\\SOFTWARE\\Site")) << "the machine's keys left its file";
    // Taken once: a key the user deletes stays deleted.
    EXPECT_EQ(0, Steps(0, own.Root(), user, "", {"delete:HKCU\\Software\\Mine\\Again"}));
    EXPECT_EQ(0, Steps(0, own.Root(), user, "", {"HKCU\\Software\\Mine\\Again\\Value?:2"}));
}

// An earlier layer let every user write its one file (under the umask 000):
// where another user wrote it last, the root's owner neither reads it as
// the machine's keys nor writes over it, at any call (a read of its own
// keys included): it is moved aside as it is, with every user's keys,
// which is told, and the machine's keys start afresh.
TEST_F(EarlierRootTest, ASharedEarlierFileAnotherUserWroteLastIsMovedAsideWhole)
{
    OwnRoot own(cFirstOtherUser);
    ASSERT_TRUE(own.Made());
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(own.Registry(), 0777));
    const std::string earlier = EarlierFile({{cAliceName, 1}, {fBob, 2}});
    ASSERT_TRUE(WriteFile(own.Registry() + "/hive.lock", std::string(8, '\0'), 0666, cFirstOtherUser));
    ASSERT_TRUE(WriteFile(own.MachineHive(), earlier, 0666, cSecondOtherUser));

    EXPECT_EQ(0, Steps(cFirstOtherUser, own.Root(), cAliceName, own.Told("alice"), {"HKCU\\Software\\Mine\\Value?:2"}));
    const std::string aside = own.MachineHive() + ".untrusted-another-owner";
    EXPECT_TRUE(earlier == TextOf(aside, cSecondOtherUser)) << "the earlier file is not kept whole beside";
    EXPECT_EQ(1u, Count(own.Said("alice", cFirstOtherUser), aside)) << "where it was moved is not told once";
    struct stat status {};
    ASSERT_TRUE(IsThere(own.MachineHive(), status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(cFirstOtherUser, status.st_uid);
    EXPECT_EQ(0644u, status.st_mode & 07777);
    // The machine's keys are a fresh system's, which the owner changes.
    EXPECT_EQ(0, Steps(cFirstOtherUser, own.Root(), cAliceName, "",
                       {"HKLM\\SOFTWARE\\Site\\Value?:2", "HKLM\\SOFTWARE\\Site\\Value=5"}));
    EXPECT_EQ(0, Steps(cSecondOtherUser, own.Root(), fBob, "", {"HKLM\\SOFTWARE\\Site\\Value?5"}));
    EXPECT_TRUE(earlier == TextOf(aside, cSecondOtherUser)) << "the earlier file beside was changed";
}

// In a root an earlier layer made under the owner's umask 002 (the folder
// and the file open to the owner's group), a user whose first call comes
// before the owner's is told that the machine's keys are not read; once the
// owner's call has given the folder and the file their modes, the user's
// next call takes the user's own keys from the owner's file, once (they
// stay there, where only the owner writes).
TEST_F(EarlierRootTest, AUserWhoseFirstCallComesBeforeTheOwnersGetsItsKeysLater)
{
    OwnRoot own(cFirstOtherUser);
    ASSERT_TRUE(own.Made());
    ASSERT_TRUE(GTestSupport::SetModeWithoutLinks(own.Registry(), 0775));
    ASSERT_TRUE(WriteFile(own.Registry() + "/hive.lock", std::string(8, '\0'), 0664, cFirstOtherUser));
    ASSERT_TRUE(WriteFile(own.MachineHive(), EarlierFile({{cAliceName, 1}, {fBob, 2}}), 0664, cFirstOtherUser));

    EXPECT_EQ(0, Steps(cSecondOtherUser, own.Root(), fBob, own.Told("bob"), {"HKCU\\Software\\Mine\\Value?:2"}));
    EXPECT_NE(std::string::npos, own.Said("bob", cSecondOtherUser).find("is not read as this computer's registry"))
        << "that the machine's keys are not read is not told";
    EXPECT_EQ(0, Steps(cFirstOtherUser, own.Root(), cAliceName, "", {"HKLM\\SOFTWARE\\Site\\Value?1"}));
    EXPECT_EQ(0, Steps(cSecondOtherUser, own.Root(), fBob, "", {"HKCU\\Software\\Mine\\Value?2"}))
        << "the user's earlier keys were not taken once the owner mended the folder";
    // Taken once: what the user then changes or deletes stays so.
    EXPECT_EQ(0, Steps(cSecondOtherUser, own.Root(), fBob, "", {"HKCU\\Software\\Mine\\Value=3"}));
    EXPECT_EQ(0, Steps(cSecondOtherUser, own.Root(), fBob, "",
                       {"HKCU\\Software\\Mine\\Value?3", "delete:HKCU\\Software\\Mine"}));
    EXPECT_EQ(0, Steps(cSecondOtherUser, own.Root(), fBob, "", {"HKCU\\Software\\Mine\\Value?:2"}));
    // The owner, whose name in the layer is no account's, takes none.
    EXPECT_EQ(0, Steps(cFirstOtherUser, own.Root(), cAliceName, "", {"HKCU\\Software\\Mine\\Value?:2"}));
}

// A user name is any user's to set: under another user's name, neither a
// user without that account nor the administrator who keeps the machine's
// file takes that user's earlier keys or removes them (which is told once);
// the account of that name then takes them.
TEST_F(EarlierRootTest, AUserNameSetInTheSettingsTakesNothing)
{
    OwnRoot own(0);
    ASSERT_TRUE(own.Made());
    const std::string earlier = EarlierFile({{fBob, 7}});
    ASSERT_TRUE(WriteFile(own.MachineHive(), earlier, 0644, 0));

    EXPECT_EQ(0, Steps(cFirstOtherUser, own.Root(), fBob, own.Told("mallory"),
                       {"HKCU\\Software\\Mine\\Value?:2", "HKCU\\Software\\Mine\\Value?:2"}))
        << "another user took the keys of the name it set";
    const std::string said = own.Said("mallory", cFirstOtherUser);
    EXPECT_EQ(1u, Count(said, "win32shim:"));
    EXPECT_NE(std::string::npos, said.find("stay there")) << "that the keys stay there is not told";
    EXPECT_EQ(0, Steps(0, own.Root(), fBob, "", {"HKCU\\Software\\Mine\\Value?:2"}))
        << "the administrator took the keys of the name it set";
    EXPECT_NE(std::string::npos, TextOf(own.MachineHive(), 0).find("USER\\" + fBob + "\\Software\\Mine"))
        << "the keys left the machine's file";
    EXPECT_EQ(0, Steps(cSecondOtherUser, own.Root(), fBob, "", {"HKCU\\Software\\Mine\\Value?7"}))
        << "the account of the name did not get its keys";
}

// How a user's hive comes to be moved aside (the test runs as root): a
// restore by an administrator that leaves it root's, or one that leaves it
// open to every user in a profile every user enters.
struct AsideRow {
    const char* Name;
    bool (*Make)(const std::string& inHive);
    bool TakenFirst;  // the earlier keys taken into the hive before
};

const AsideRow cAsideRows[] = {
    {"RestoredAsRoots", [](const std::string& inHive) { return GTestSupport::SetOwnerWithoutLinks(inHive, 0, 0); },
     true},
    {"OpenToEveryUser",
     [](const std::string& inHive) {
         return GTestSupport::SetModeWithoutLinks(inHive, 0666) &&
                GTestSupport::SetModeWithoutLinks(inHive.substr(0, inHive.rfind('/')), 0755);
     },
     true},
    {"RestoredBeforeTheTake",
     [](const std::string& inHive) { return GTestSupport::SetOwnerWithoutLinks(inHive, 0, 0); }, false},
};

void PrintTo(const AsideRow& inRow, std::ostream* outStream)
{
    *outStream << inRow.Name;
}

class HiveMovedAsideTest : public EarlierRootTest, public testing::WithParamInterface<AsideRow> {};

// The earlier layer's keys stay in the administrator's file, out of the
// user's reach, once the user took them. A user's hive moved aside after
// that starts afresh and takes none of them again: a key the user deleted
// stays deleted. A hive moved aside before they were taken takes them.
TEST_P(HiveMovedAsideTest, TakesTheEarlierKeysOnce)
{
    const AsideRow& row = GetParam();
    OwnRoot own(0);
    ASSERT_TRUE(own.Made());
    ASSERT_TRUE(
        WriteFile(own.MachineHive(),
                  RegistryTexts::WithRecords(EarlierFile({{fBob, 1}}),
                                             "K\t\t0\tUSER\\" + fBob + "\\Software\\Mine\\Gone\t\nV\t4\td:2\tValue\n"),
                  0644, 0));
    const std::string hive = own.UserHive(fBob);
    if (row.TakenFirst) {
        EXPECT_EQ(0, Steps(cSecondOtherUser, own.Root(), fBob, "",
                           {"HKCU\\Software\\Mine\\Value?1", "delete:HKCU\\Software\\Mine\\Gone",
                            "HKCU\\Software\\Mine\\Gone\\Value?:2"}));
    } else {
        // A hive of the user's profile, made by no call yet.
        const std::string profile = hive.substr(0, hive.rfind('/'));
        ASSERT_TRUE(GTestSupport::MakeFolderWithoutLinks(profile, 0700));
        ASSERT_TRUE(GTestSupport::SetOwnerWithoutLinks(profile, cSecondOtherUser, cSecondOtherUser));
        ASSERT_TRUE(WriteFile(hive, RegistryTexts::WithRecords("", "K\t\t0\tUSER\t\n"), 0600, cSecondOtherUser));
    }
    ASSERT_TRUE(row.Make(hive)) << errno;

    const std::string taken = row.TakenFirst ? ":2" : "1";
    EXPECT_EQ(0, Steps(cSecondOtherUser, own.Root(), fBob, "",
                       {"HKCU\\Software\\Mine\\Gone\\Value" + std::string(row.TakenFirst ? "?:2" : "?2"),
                        "HKCU\\Software\\Mine\\Value?" + taken}))
        << (row.TakenFirst ? "the earlier keys were taken again" : "the earlier keys were not taken");
    EXPECT_EQ(0, Steps(cSecondOtherUser, own.Root(), fBob, "", {"HKCU\\Software\\Mine\\Value?" + taken}));
    EXPECT_NE(std::string::npos, TextOf(own.MachineHive(), 0).find("USER\\" + fBob + "\\Software\\Mine\\Gone"));
}

INSTANTIATE_TEST_SUITE_P(Hives, HiveMovedAsideTest, testing::ValuesIn(cAsideRows),
                         [](const testing::TestParamInfo<AsideRow>& inInfo) { return std::string(inInfo.param.Name); });

// Reads the user's earlier value as root in the root of the first argument
// under the layer user name of the second, its calls to the C library
// recorded, and ends with SIGKILL right after the step of the third (counted
// from 1). Exit 0 when the read ran to its end first.
G_TEST_CHILD(TakesEarlierKeysUntilKilled)
{
    if (!GTestSupport::EnterMachineAs(inArguments.at(0), 0, inArguments.at(1), 1))
        return 10;
    GTestSupport::CallRecording recording;
    recording.KillAfter(std::stoul(inArguments.at(2)));
    ValuePath path;
    DWORD value = 0;
    SplitValuePath("HKCU\\Software\\Mine\\Value", path);
    ReadNumber(path, value);
    return 0;
}

// Holds the lock of the machine's keys (the first argument) as another
// process of the user does, says so with the file of the second argument,
// and lets go once the file of the third is there.
G_TEST_CHILD(HoldsTheMachinesLock)
{
    const int lock = open(inArguments.at(0).c_str(), O_RDWR | O_CLOEXEC);
    if (lock < 0 || flock(lock, LOCK_EX) != 0)
        return 2;
    Touch(inArguments.at(1));
    WaitForFile(inArguments.at(2));
    return 0;
}

// The keys are taken in two writes, the user's hive's and then the
// machine's file's, each a step of calls to the C library; a process is
// killed right after each step in turn. Whatever the step, the keys are
// afterwards in the user's hive, and leave the machine's file at the next
// call that may write it; and they are taken once: deleted while the
// machine's file still held them (its lock held by another process of the
// user's), they stay deleted. `./run.sh test` kills after every other step,
// `./run.sh check` after each (tests/support/Sweeps.h).
TEST_F(EarlierRootTest, ATakeCutAtAnyStepLosesNothingAndTakesOnce)
{
    const std::string user = AccountOf(0);
    ASSERT_FALSE(user.empty());
    for (size_t step = 1;; step += GTestSupport::WholeSweeps() ? 1 : 2) {
        SCOPED_TRACE("killed after step " + std::to_string(step));
        OwnRoot own(0);
        ASSERT_TRUE(own.Made());
        ASSERT_TRUE(WriteFile(own.MachineHive(), EarlierFile({{user, 1}}), 0644, 0));
        ASSERT_TRUE(WriteFile(own.Registry() + "/hive.lock", std::string(8, '\0'), 0600, 0));
        const int killed =
            GTestSupport::RunChild("TakesEarlierKeysUntilKilled", {own.Root(), user, std::to_string(step)});
        ASSERT_TRUE(killed == 0 || killed == 128 + SIGKILL) << killed;

        const std::string held = own.Root() + "/held", done = own.Root() + "/done";
        const pid_t holder =
            GTestSupport::StartChild("HoldsTheMachinesLock", {own.Registry() + "/hive.lock", held, done});
        const GTestSupport::ChildScope scope({holder});
        ASSERT_TRUE(ReadyOrEnded(held, holder));
        EXPECT_EQ(0, Steps(0, own.Root(), user, "", {"HKCU\\Software\\Mine\\Value?1", "delete:HKCU\\Software\\Mine"}));
        Touch(done);
        EXPECT_EQ(0, GTestSupport::WaitChild(holder));

        EXPECT_EQ(0,
                  Steps(0, own.Root(), user, "", {"HKCU\\Software\\Mine\\Value?:2", "HKLM\\SOFTWARE\\Site\\Value?1"}))
            << "the deleted keys were taken again";
        EXPECT_EQ(std::string::npos, TextOf(own.MachineHive(), 0).find("USER\\" + user))
            << "the user's keys stay in the machine's file";
        if (killed == 0)
            break;
        ASSERT_LT(step, 200u);
    }
}

}  // namespace

}  // namespace RegistryKeptKeysTests
