// The registry of Linux users (real uids) who share one layer root set up by
// its administrator (win32shim-share-root, run by root), as users share the
// registry of one Windows machine: every user reads the machine's keys and
// only the administrator changes them; what a user keeps for itself
// (HKEY_CURRENT_USER) no other user reads or changes; and nothing another
// user plants where the machine's keys live (a held lock, a folder or hive
// made first, a link, a pipe, keys of that user's making) hangs a user,
// keeps a user out for longer than that user's processes live, or is taken
// as the machine's keys or as the user's.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "KernelTestSupport.h"
#include "RegistryTexts.h"
#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HeldFolder.h"
#include "tests/support/RemoveTree.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/ShimSettingsScope.h"

namespace RegistryUsersTests {

using namespace KernelTestSupport;
using GTestSupport::cFirstOtherUser;
using GTestSupport::cSecondOtherUser;

namespace {

// How long a user's calls may take in all: far past the wait for a lock that
// another user may hold, far short of forever (the tests' bound on a hang).
const std::chrono::milliseconds cCallsDeadline = GTestSupport::cChildDeadline;

const char16_t* const cVersionKey = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Takes on the user of the first argument in the root of the second, under
// the layer's user name "User<uid>" (or the third argument, when given).
bool EnterMachine(const std::vector<std::string>& inArguments, const std::string& inName = std::string())
{
    const uid_t user = static_cast<uid_t>(std::stoul(inArguments.at(0)));
    return GTestSupport::EnterMachineAs(inArguments.at(1), user,
                                        inName.empty() ? "User" + inArguments.at(0) : inName, 1);
}

// A registry file of keys the other user made up: a Windows version of its
// own and a key below the first user's own keys.
const std::string cForgedHive =
    RegistryTexts::WithRecords("", "K\t\t0\tMACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\t\n"
                                   "V\t1\ts:Forged\tProductName\n"
                                   "K\t\t0\tUSER\\User65533\\Software\\Forged\t\n"
                                   "V\t4\td:1\tPlanted\n");

// The test runs as root in folders other users may change: it writes and
// changes by path only without following a link (HeldFolder.h).
bool WriteFile(const std::string& inPath, const std::string& inText, mode_t inMode)
{
    return GTestSupport::WriteWithoutLinks(inPath, inText, inMode);
}

// Holds a lock on the file (a shared flock, as `flock -s` takes it) through a
// descriptor that stays open with the process.
bool HoldLock(const std::string& inPath)
{
    const int lock = open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    return lock >= 0 && flock(lock, LOCK_SH) == 0;
}

// A folder of the calling user's at the path, open to the modes given.
bool MakeFolder(const std::string& inPath, mode_t inMode)
{
    return GTestSupport::MakeFolderWithoutLinks(inPath, 0700) && GTestSupport::SetModeWithoutLinks(inPath, inMode);
}

// What another user plants where the machine's keys live, and who meets it.
struct Plant {
    const char* Name;
    // The root as its administrator left it (run by the test, as root); null
    // for the root as the tool made it.
    bool (*Before)(const std::string& inRoot);
    // What the other user does in the root (the other user's home beside);
    // what it opens stays open until that user's processes end.
    bool (*Act)(const std::string& inRoot, const std::string& inHome);
    // Who meets it: the administrator, who alone changes the machine's keys,
    // or the first user.
    bool Administrator;
    // The file (below the root) that a change of the machine's keys is told
    // another user holds (ERROR_BUSY) while that user's processes live;
    // null when every call is served.
    const char* Told;
};

void PrintTo(const Plant& inPlant, std::ostream* outStream)
{
    *outStream << inPlant.Name;
}

// A root shared before its administrator's tool made the folder of the
// machine's keys, open to every user's entries as an earlier tool left it:
// every user may make it first.
bool WithoutRegistryFolder(const std::string& inRoot)
{
    return GTestSupport::RemoveTree(inRoot + "/registry") && GTestSupport::SetModeWithoutLinks(inRoot, 01777);
}

// The lock of the machine's keys as an earlier layer made it, open to every
// user.
bool WithLockForEveryone(const std::string& inRoot)
{
    return (GTestSupport::MakeFolderWithoutLinks(inRoot + "/registry", 0755) || errno == EEXIST) &&
           WriteFile(inRoot + "/registry/hive.lock", std::string(8, '\0'), 0666);
}

const Plant cPlants[] = {
    // The folder made first, with a lock that the other user keeps.
    {"LockInAFolderMadeFirst", &WithoutRegistryFolder,
     [](const std::string& inRoot, const std::string&) {
         const std::string folder = inRoot + "/registry";
         return MakeFolder(folder, 0777) && WriteFile(folder + "/hive.lock", std::string(8, '\0'), 0666) &&
                HoldLock(folder + "/hive.lock");
     },
     false, nullptr},
    // The folder and the hive made first, with keys of the other user's.
    {"ForgedHiveInAFolderMadeFirst", &WithoutRegistryFolder,
     [](const std::string& inRoot, const std::string&) {
         const std::string folder = inRoot + "/registry";
         return MakeFolder(folder, 0755) && WriteFile(folder + "/hive.txt", cForgedHive, 0644);
     },
     false, nullptr},
    {"LinkToAForgedHive", &WithoutRegistryFolder,
     [](const std::string& inRoot, const std::string& inHome) {
         const std::string folder = inHome + "/registry";
         return GTestSupport::SetModeWithoutLinks(inHome, 0755) && MakeFolder(folder, 0777) &&
                WriteFile(folder + "/hive.txt", cForgedHive, 0666) &&
                symlink(folder.c_str(), (inRoot + "/registry").c_str()) == 0;
     },
     false, nullptr},
    {"PipeForTheHive", &WithoutRegistryFolder,
     [](const std::string& inRoot, const std::string&) {
         const std::string folder = inRoot + "/registry";
         return MakeFolder(folder, 0777) && mkfifo((folder + "/hive.txt").c_str(), 0666) == 0 &&
                GTestSupport::SetModeWithoutLinks(folder + "/hive.txt", 0666);
     },
     false, nullptr},
    // The administrator's lock of an earlier layer, held.
    {"LockOfTheMachineKeysHeld", &WithLockForEveryone,
     [](const std::string& inRoot, const std::string&) { return HoldLock(inRoot + "/registry/hive.lock"); }, true,
     "registry/hive.lock"},
    {"LockOfTheMachineKeysHeldMetByAUser", &WithLockForEveryone,
     [](const std::string& inRoot, const std::string&) { return HoldLock(inRoot + "/registry/hive.lock"); }, false,
     nullptr},
};

// The other user (arguments: the user, the root, the row, the other user's
// home, the planted file): acts, makes the planted file and keeps what it
// holds until it is ended. 11: the act failed.
G_TEST_CHILD(OtherUserPlantsInTheRegistry)
{
    if (!EnterMachine(inArguments))
        return 10;
    for (const Plant& plant : cPlants) {
        if (inArguments.at(2) != plant.Name)
            continue;
        if (!plant.Act(inArguments.at(1), inArguments.at(3)))
            return 11;
        Touch(inArguments.at(4));
        GTestSupport::HoldUntilEnded();
    }
    return 11;
}

// Uses the registry (arguments: the user, the root, "admin" or "user", the
// file another user is told to hold or "-"): reads the machine's Windows
// version (a real one, not the other user's), writes and reads its own keys
// (none of the other user's among them), and changes a machine key: done by
// the administrator, told that another user holds the file named, refused
// to a user (ERROR_ACCESS_DENIED). 0 when all is so; 11: the version not
// read or forged, 12: its own keys not written or read, 13: a key of the
// other user's among its own, 14: the machine's key changed or refused
// otherwise (the error printed), 15: another text (printed).
G_TEST_CHILD(UserUsesTheRegistry)
{
    if (!EnterMachine(inArguments))
        return 10;
    const bool administrator = inArguments.at(2) == "admin";
    const std::string told = inArguments.at(3);
    // Read as the framework reads it: the key opened, then its value asked
    // for through the handle.
    char16_t product[64] = {};
    DWORD size = sizeof product;
    HKEY version = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, cVersionKey, 0, KEY_READ, &version) != ERROR_SUCCESS)
        return 11;
    const LONG versionRead =
        RegQueryValueExW(version, u"ProductName", nullptr, nullptr, reinterpret_cast<BYTE*>(product), &size);
    RegCloseKey(version);
    if (versionRead != ERROR_SUCCESS || std::u16string(product).empty() || std::u16string(product) == u"Forged") {
        std::fprintf(stderr, "the version: error %ld\n", static_cast<long>(versionRead));
        return 11;
    }

    HKEY own = nullptr;
    const DWORD one = 1;
    DWORD read = 0, readSize = sizeof read;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Mine", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &own,
                        nullptr) != ERROR_SUCCESS ||
        RegSetValueExW(own, u"One", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one) != ERROR_SUCCESS ||
        RegQueryValueExW(own, u"One", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &readSize) != ERROR_SUCCESS ||
        read != 1)
        return 12;
    RegCloseKey(own);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Forged", 0, KEY_READ, &own) != ERROR_FILE_NOT_FOUND)
        return 13;

    HKEY machine = nullptr;
    LONG changed = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                   &machine, nullptr);
    if (changed == ERROR_SUCCESS) {
        changed = RegSetValueExW(machine, u"One", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        RegCloseKey(machine);
    }
    const LONG expected = !administrator ? ERROR_ACCESS_DENIED : told == "-" ? ERROR_SUCCESS : ERROR_BUSY;
    if (changed != expected) {
        std::fprintf(stderr, "the machine's key: error %ld\n", static_cast<long>(changed));
        return 14;
    }
    if (changed == ERROR_BUSY) {
        if (!BusyTellsAnotherUserHolds(told))
            return 15;
    }
    return 0;
}

class RegistryUsersTest : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string whyNot = GTestSupport::WhyNoOtherUsers();
        if (!whyNot.empty())
            GTEST_SKIP() << "two users need two uids: " << whyNot;
        fMachine.reset(new GTestSupport::SharedMachine({cSecondOtherUser}));
        ASSERT_FALSE(fMachine->Folder().empty());
    }

    std::string Root() const { return fMachine->Root(); }

    // The other user's planted holders keep the lock of the machine's keys
    // past the wait.
    GTestSupport::ShortSharedLockWait fWait;
    std::unique_ptr<GTestSupport::SharedMachine> fMachine;
};

class PlantTest : public RegistryUsersTest, public testing::WithParamInterface<Plant> {};

// On Windows no user keeps another from the machine's keys or from the
// user's own. Here: whatever the other user planted, the user's calls are
// served at once (the machine's keys of a fresh system where the other
// user's are, the user's own keys from the user's profile), or a change of
// the machine's keys is told at once (within the wait for the lock) that
// another user holds the file; once the other user's processes have ended,
// whatever that user left stays, and every call is served.
TEST_P(PlantTest, IsToldOrServedAndServedOnceTheOtherUsersProcessesEnd)
{
    const Plant& plant = GetParam();
    if (plant.Before) {
        ASSERT_TRUE(plant.Before(Root()));
    }
    const std::string planted = fMachine->Signals() + "/planted";
    GTestSupport::OtherUsersProcesses other(GTestSupport::StartChild(
        "OtherUserPlantsInTheRegistry",
        {std::to_string(cSecondOtherUser), Root(), plant.Name, fMachine->HomeOf(cSecondOtherUser), planted}));
    ASSERT_TRUE(fMachine->WaitForSignal("planted", other.Get()))
        << "not planted: " << GTestSupport::WaitChild(other.Get(), std::chrono::milliseconds(0));
    const std::string user = std::to_string(plant.Administrator ? 0 : cFirstOtherUser);
    const std::string who = plant.Administrator ? "admin" : "user";
    const std::string told = plant.Told ? Root() + "/" + plant.Told : "-";
    EXPECT_EQ(0, GTestSupport::RunChild("UserUsesTheRegistry", {user, Root(), who, told}, cCallsDeadline))
        << "-2: hung, 11: no version or a forged one, 12: its own keys not kept, 13: the other user's key among "
           "them, 14, 15: the machine's key not as expected";

    other.End();
    EXPECT_EQ(0, GTestSupport::RunChild("UserUsesTheRegistry", {user, Root(), who, "-"}, cCallsDeadline))
        << "once the other user's processes ended";
}

INSTANTIATE_TEST_SUITE_P(Users, PlantTest, testing::ValuesIn(cPlants),
                         [](const testing::TestParamInfo<Plant>& inInfo) { return inInfo.param.Name; });

// Keeps a value of its own (arguments: the user, the root, its layer user
// name, then steps): "set=N" sets HKEY_CURRENT_USER\Software\Secret's value
// to N, "is=N" expects it to be N, "none" expects no such key, and
// "none-of=<name>" no such key of the user of that name in HKEY_USERS. 0
// when every step went so; 11 + the index of the first that did not.
G_TEST_CHILD(UserKeepsASecret)
{
    if (!EnterMachine(inArguments, inArguments.at(2)))
        return 10;
    for (size_t step = 3; step < inArguments.size(); ++step) {
        const std::string& what = inArguments[step];
        const int failed = 11 + static_cast<int>(step - 3);
        HKEY key = nullptr;
        if (what.compare(0, 4, "set=") == 0) {
            const DWORD value = static_cast<DWORD>(std::stoul(what.substr(4)));
            if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Secret", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr) != ERROR_SUCCESS ||
                RegSetValueExW(key, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) !=
                    ERROR_SUCCESS)
                return failed;
            RegCloseKey(key);
        } else if (what.compare(0, 3, "is=") == 0) {
            DWORD value = 0, size = sizeof value;
            if (RegGetValueW(HKEY_CURRENT_USER, u"Software\\Secret", u"Value", RRF_RT_REG_DWORD, nullptr, &value,
                             &size) != ERROR_SUCCESS ||
                value != std::stoul(what.substr(3)))
                return failed;
        } else if (what == "none") {
            if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Secret", 0, KEY_READ, &key) != ERROR_FILE_NOT_FOUND)
                return failed;
        } else if (what.compare(0, 8, "none-of=") == 0) {
            const std::u16string path = Wide(what.substr(8)) + u"\\Software\\Secret";
            if (RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_READ, &key) != ERROR_FILE_NOT_FOUND)
                return failed;
        } else {
            return failed;
        }
    }
    return 0;
}

// Windows keeps each user's keys from the other users. Here the other user
// reaches none of the first user's, neither through HKEY_USERS nor by taking
// the first user's name in the layer: that user's own keys are of its own,
// and what it writes there changes nothing of the first user's.
TEST_F(RegistryUsersTest, OneUsersKeysAreNeitherReadNorChangedByAnother)
{
    const std::string first = std::to_string(cFirstOtherUser), second = std::to_string(cSecondOtherUser);
    const std::string name = "User" + first;
    ASSERT_EQ(0, GTestSupport::RunChild("UserKeepsASecret", {first, Root(), name, "set=1", "is=1"}));
    EXPECT_EQ(0, GTestSupport::RunChild("UserKeepsASecret", {second, Root(), "User" + second, "none-of=" + name}))
        << "11: the other user reached the first user's keys in HKEY_USERS";
    EXPECT_EQ(0, GTestSupport::RunChild("UserKeepsASecret",
                                        {second, Root(), name, "none", "none-of=" + name, "set=2", "is=2"}))
        << "11, 12: the other user, under the first user's name, read the first user's keys; 13, 14: it could not "
           "keep its own";
    EXPECT_EQ(0, GTestSupport::RunChild("UserKeepsASecret", {first, Root(), name, "is=1"}))
        << "11: the other user changed the first user's keys";
}

}  // namespace

}  // namespace RegistryUsersTests
