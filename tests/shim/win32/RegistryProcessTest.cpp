// The registry shared by real processes of one layer root, and its file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "RegistryTexts.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestRoot.h"

namespace {

const char16_t* const cShared = u"Software\\ShimRegistryProcessTest";

HKEY OpenShared()
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, cShared, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

G_TEST_CHILD(RegistrySetNumber)
{
    HKEY key = OpenShared();
    const DWORD value = static_cast<DWORD>(std::stoul(inArguments.at(1)));
    const std::u16string name = Win32Shim::ToUtf16(inArguments.at(0));
    const LONG result = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? 0 : 1;
}

G_TEST_CHILD(RegistryDeleteShared)
{
    return RegDeleteTreeW(HKEY_CURRENT_USER, cShared) == ERROR_SUCCESS ? 0 : 1;
}

G_TEST_CHILD(RegistryWriteMany)
{
    HKEY key = OpenShared();
    const int count = std::stoi(inArguments.at(1));
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const std::u16string name = Win32Shim::ToUtf16(inArguments.at(0) + "-" + std::to_string(i));
        const DWORD value = static_cast<DWORD>(i);
        if (RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) != ERROR_SUCCESS)
            ++failures;
    }
    RegCloseKey(key);
    return failures == 0 ? 0 : 1;
}

class RegistryProcessTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, cShared);
        fKey = OpenShared();
        ASSERT_NE(fKey, nullptr);
    }
    void TearDown() override
    {
        RegCloseKey(fKey);
        RegDeleteTreeW(HKEY_CURRENT_USER, cShared);
    }

    HKEY fKey = nullptr;
};

TEST_F(RegistryProcessTest, ChangesOfAnotherProcessAreSeen)
{
    DWORD value = 0, size = sizeof(value);
    ASSERT_EQ(RegQueryValueExW(fKey, u"FromChild", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(GTestSupport::RunChild("RegistrySetNumber", {"FromChild", "42"}), 0);
    size = sizeof(value);
    ASSERT_EQ(RegQueryValueExW(fKey, u"FromChild", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 42u);

    ASSERT_EQ(GTestSupport::RunChild("RegistryDeleteShared"), 0);
    EXPECT_EQ(RegQueryValueExW(fKey, u"FromChild", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
}

TEST_F(RegistryProcessTest, ConcurrentWritersLoseNothing)
{
    const int cChildren = 4, cValues = 40;
    std::vector<pid_t> children;
    for (int i = 0; i < cChildren; ++i)
        children.push_back(GTestSupport::StartChild("RegistryWriteMany", {"w" + std::to_string(i), std::to_string(cValues)}));
    for (pid_t child : children)
        EXPECT_EQ(GTestSupport::WaitChild(child), 0);
    DWORD count = 0;
    ASSERT_EQ(RegQueryInfoKeyW(fKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(count, static_cast<DWORD>(cChildren * cValues));
    std::set<std::u16string> names;
    char16_t name[64];
    for (DWORD index = 0;; ++index) {
        DWORD length = 64;
        if (RegEnumValueW(fKey, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.insert(std::u16string(name, length));
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(cChildren * cValues));
    EXPECT_EQ(names.count(u"w3-39"), 1u);
}

// A registry of its own in a fresh root folder.
class RegistryFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        fSaved = Win32Shim::GetSettings();
        fRoot = GTestSupport::FreshFolderInRoot("registry");
        Win32Shim::Settings settings = fSaved;
        settings.RootFolder = fRoot;
        settings.Drives = {{'C', fRoot + "/drive_c"}, {'Z', "/"}};
        Win32Shim::SetSettings(settings);
        std::filesystem::create_directory(fRoot + "/drive_c");
    }
    void TearDown() override
    {
        Win32Shim::SetSettings(fSaved);
        std::error_code ignored;
        std::filesystem::remove_all(fRoot, ignored);
    }

    Win32Shim::Settings fSaved;
    std::string fRoot;
};

TEST_F(RegistryFileTest, FreshRootIsSeededAndDamagedFileIsReported)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".xml", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string hive = fRoot + "/registry/hive.txt";
    ASSERT_TRUE(std::filesystem::exists(hive));
    // Changes replace the file; no temporary file stays behind. The user's
    // own keys are in the user's hive.
    const DWORD one = 1;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        ASSERT_EQ(RegCreateKeyExW(root, u"Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fRoot + "/registry"))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2u);  // hive.txt and hive.lock

    for (const char* damage : {"not a registry\n", "#WIN32SHIM REGISTRY 1\nN\t5\nQ\tnot a line of the hive\n"}) {
        {
            std::ofstream damaged(hive, std::ios::trunc);
            damaged << damage;
        }
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".xml", 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT) << damage;
        // A removed file gives a fresh registry.
        std::filesystem::remove(hive);
        EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".xml", 0, KEY_READ, &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\X", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\X", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// A writer killed between making its temporary file and renaming it over
// the registry's leaves the file beside it, which no writer would reuse: a
// process's first call in the root removes it, and nothing else there.
TEST_F(RegistryFileTest, TheTemporaryFileOfAKilledWriterGoesAtTheNextStart)
{
    const std::string folder = fRoot + "/registry";
    std::filesystem::create_directories(folder);
    const std::string left = folder + "/hive.txt.tmp4194305", kept = folder + "/hive.txt.saved";
    std::ofstream(left) << "#WIN32SHIM REGISTRY 1\nN\t5\n";
    std::ofstream(kept) << "kept";
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".xml", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(kept));

    // The same beside the user's own hive, in the user's profile.
    const std::string own = Win32Shim::RegistryHiveFile(true);
    ASSERT_FALSE(own.empty());
    std::ofstream(own + ".tmp4194305") << "#WIN32SHIM REGISTRY 1\nN\t5\n";
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_FALSE(std::filesystem::exists(own + ".tmp4194305"));
    EXPECT_TRUE(std::filesystem::exists(own));
}

// The registry of a root of an earlier layer, which kept every key in one
// file below the root: a machine value 7 and a value 8 of the settings'
// user, and the lock beside. Returns the file.
std::string WriteEarlierLayersHive(const std::string& inRoot)
{
    const std::string folder = inRoot + "/registry";
    std::filesystem::create_directories(folder);
    const std::string user = Win32Shim::GetSettings().UserName;
    std::ofstream(folder + "/hive.txt") << RegistryTexts::WithRecords(
        "", "K\t\t0\tMACHINE\\SOFTWARE\\Kept\t\nV\t4\td:7\tMachineValue\nK\t\t0\tUSER\\" + user +
                "\\Software\\Kept\t\nV\t4\td:8\tUserValue\n");
    std::ofstream(folder + "/hive.lock") << std::string(8, '\0');
    return folder + "/hive.txt";
}

std::string TextOf(const std::string& inPath)
{
    std::ifstream file(inPath);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A text of the machine's registry file: what is wrong with it, the text,
// and the line the registry finds damaged (0: one the registry reads).
struct HiveText {
    const char* Name;
    const char* Text;
    size_t Line;
};

void PrintTo(const HiveText& inText, std::ostream* outStream)
{
    *outStream << inText.Name;
}

// Each text but the last two is a file that would write back otherwise: a
// name lost or two keys merged, an id shared or beyond what a tree gives,
// a key without its parent's line before it, a number or a name spelt
// otherwise, a file cut short.
const HiveText cHiveTexts[] = {
    {"EmptyNamesAtTheTop", "#WIN32SHIM REGISTRY 1\nN\t5\nK\t\t\t10\t\nK\t2\t132000000000000000\t\\Empty\t\n", 3},
    {"IdBeyond64Bits",
     "#WIN32SHIM REGISTRY 1\nN\t2\nK\t1\t0\t\tkept\nV\t4\td:67305985\t\nV\t3\tx:00FF0A0D5C22\tbin\n"
     "K\t444444444444444444444444444444444444444444444444444444\t066000000000000001\tSoftware\\Review\\Empy\t\n",
     6},
    {"EmptyNameAtAPathsEnd", "#WIN32SHIM REGISTRY 1\nN\t5\nK\t1\t0\t\t\nK\t2\t0\tMACHINE\t\nK\t3\t0\tMACHINE\\\t\n", 5},
    {"EmptyNameInsideAPath",
     "#WIN32SHIM REGISTRY 1\nN\t5\nK\t1\t0\t\t\nK\t2\t0\tMACHINE\t\nK\t3\t0\tMACHINE\\\\SOFTWARE\t\n", 5},
    {"SharedId", "#WIN32SHIM REGISTRY 1\nN\t5\nK\t1\t0\t\t\nK\t2\t0\tMACHINE\t\nK\t2\t0\tMACHINE\\SOFTWARE\t\n", 5},
    {"IdZero", "#WIN32SHIM REGISTRY 1\nN\t5\nK\t1\t0\t\t\nK\t0\t0\tMACHINE\t\n", 4},
    {"NextIdNotAboveEveryId",
     "#WIN32SHIM REGISTRY 1\nN\t3\nK\t1\t0\t\t\nK\t2\t0\tMACHINE\t\nK\t3\t0\tMACHINE\\SOFTWARE\t\n", 2},
    {"NextIdAtTheEndOfItsBits", "#WIN32SHIM REGISTRY 1\nN\t18446744073709551615\nK\t1\t0\t\t\nK\t2\t0\tMACHINE\t\n", 2},
    {"KeyBeforeItsParent",
     "#WIN32SHIM REGISTRY 1\nN\t5\nK\t1\t0\t\t\nK\t3\t0\tMACHINE\\SOFTWARE\t\nK\t2\t0\tMACHINE\t\n", 4},
    {"KeyWithoutItsParentsLine", "#WIN32SHIM REGISTRY 1\nN\t5\nK\t1\t0\t\t\nK\t3\t0\tMACHINE\\SOFTWARE\t\n", 4},
    {"KeyTwiceInAnotherCase", "#WIN32SHIM REGISTRY 1\nN\t5\nK\t1\t0\t\t\nK\t2\t0\tMACHINE\t\nK\t3\t0\tMachine\t\n", 5},
    {"TopKeyAfterAnother", "#WIN32SHIM REGISTRY 1\nN\t5\nK\t2\t0\tMACHINE\t\nK\t1\t0\t\t\n", 3},
    {"NoKeys", "#WIN32SHIM REGISTRY 1\nN\t5\n", 3},
    {"NumberWithALeadingZero", "#WIN32SHIM REGISTRY 1\nN\t05\nK\t1\t0\t\t\n", 2},
    {"NameSpeltOtherwise", "#WIN32SHIM REGISTRY 1\nN\t5\nK\t1\t0\t\t\nK\t2\t0\t%4DACHINE\t\n", 4},
    {"DwordBeyond32Bits", "#WIN32SHIM REGISTRY 1\nN\t5\nK\t1\t0\t\t\nV\t4\td:4294967296\tValue\n", 4},
    {"DwordSpeltAsBytes", "#WIN32SHIM REGISTRY 1\nN\t5\nK\t1\t0\t\t\nV\t4\tx:01000000\tValue\n", 4},
    {"ValueBeforeAnyKey", "#WIN32SHIM REGISTRY 1\nN\t5\nV\t4\td:1\tValue\nK\t1\t0\t\t\n", 3},
    {"EmptyLine", "#WIN32SHIM REGISTRY 1\nN\t5\nK\t1\t0\t\t\n\nK\t2\t0\tMACHINE\t\n", 4},
    {"CutInALine", "#WIN32SHIM REGISTRY 1\nN\t5\nK\t1\t0\t\t\nK\t2\t0\tMACH", 4},
    {"Empty", "", 1},
    // Sub-keys in another order than the registry's (the keys of an
    // earlier layer's user come after the others, where the layer keeps
    // them out of reach), and every kind of value and name.
    {"SubKeysInAnotherOrder",
     "#WIN32SHIM REGISTRY 1\nN\t12\nK\t1\t0\t\t\nK\t2\t0\tMACHINE\t\nK\t3\t0\tMACHINE\\SOFTWARE\tA%09class\n"
     "V\t1\ts:%25, %5C and \xC3\xA9\tText\nV\t11\tq:18446744073709551615\tQword\nV\t7\ts:one%00%00\tMulti\n"
     "V\t2\ts:%uD800\tLone\nV\t3\tx:00FF\tBytes\nK\t5\t0\tUSER\t\nK\t6\t0\tUSER\\.DEFAULT\t\n"
     "K\t7\t0\tUSER\\.DEFAULT\\Software\t\nK\t9\t0\tUSER\\!earlier\t\nV\t4\td:1\tValue\n",
     0},
    {"AsTheRegistryWritesIt", "#WIN32SHIM REGISTRY 1\nN\t3\nK\t1\t0\t\t\nK\t2\t0\tMACHINE\t\n", 0},
};

class HiveTextTest : public RegistryFileTest, public testing::WithParamInterface<HiveText> {};

// A damaged file is read neither whole nor in part: a read and a change
// fail with ERROR_REGISTRY_CORRUPT, the file is named once with the line
// found damaged, and it stays as it is.
TEST_P(HiveTextTest, IsReadOnlyAsTheRegistryWritesIt)
{
    const HiveText& row = GetParam();
    const std::string folder = fRoot + "/registry", hive = folder + "/hive.txt";
    std::filesystem::create_directories(folder);
    std::ofstream(hive, std::ios::binary) << row.Text;
    const bool damaged = row.Line != 0;
    GTestSupport::CapturedOutput errors(2);
    HKEY key = nullptr;
    const LONG read = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key);
    if (read == ERROR_SUCCESS)
        RegCloseKey(key);
    const LONG write =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (write == ERROR_SUCCESS)
        RegCloseKey(key);
    const std::string said = errors.Take();
    EXPECT_EQ(damaged ? ERROR_REGISTRY_CORRUPT : ERROR_SUCCESS, read);
    EXPECT_EQ(damaged ? ERROR_REGISTRY_CORRUPT : ERROR_SUCCESS, write);
    if (damaged) {
        EXPECT_EQ(row.Text, TextOf(hive)) << "the damaged file was changed";
        EXPECT_EQ(said.find("win32shim:"), said.rfind("win32shim:")) << "told more than once: " << said;
        EXPECT_NE(std::string::npos, said.find(hive + " is damaged: its line " + std::to_string(row.Line) + " "))
            << said;
    } else {
        EXPECT_EQ("", said);
        EXPECT_NE(std::string::npos, TextOf(hive).find("MACHINE\\SOFTWARE\\New")) << TextOf(hive);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, HiveTextTest, testing::ValuesIn(cHiveTexts),
                         [](const testing::TestParamInfo<HiveText>& inInfo) { return std::string(inInfo.param.Name); });

// A root of an earlier layer kept every key in one file below the root,
// which every user of the root could read. Its machine keys stay where they
// are; the user's own keys go to the user's own hive at its first call, and
// out of the machine's file, which every user reads; the files get the modes
// that keep the others out of the user's keys and out of the lock.
TEST_F(RegistryFileTest, AnEarlierLayersHiveKeepsItsKeysAndTheUsersGoToTheirOwnHive)
{
    WriteEarlierLayersHive(fRoot);
    const std::string folder = fRoot + "/registry";
    // Made under the umask of a user with a group of its own.
    std::filesystem::permissions(folder + "/hive.txt", std::filesystem::perms(0664));
    std::filesystem::permissions(folder + "/hive.lock", std::filesystem::perms(0666));

    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, u"Software\\Kept", u"UserValue", RRF_RT_REG_DWORD, nullptr, &value,
                           &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 8u);
    size = sizeof value;
    EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", u"MachineValue", RRF_RT_REG_DWORD, nullptr, &value,
                           &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);

    const std::string text = TextOf(folder + "/hive.txt");
    EXPECT_EQ(text.find("UserValue"), std::string::npos) << "the user's keys stayed where every user reads them";
    EXPECT_NE(text.find("MachineValue"), std::string::npos);
    const auto modeOf = [](const std::string& inPath) {
        struct stat status {};
        return stat(inPath.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    };
    EXPECT_EQ(modeOf(folder + "/hive.lock"), 0600u);
    EXPECT_EQ(modeOf(folder + "/hive.txt"), 0644u);
    EXPECT_EQ(modeOf(Win32Shim::RegistryHiveFile(true)), 0600u);
}

// A process of the root of the first argument: 0 when the user's value of
// the earlier layer is there, 1 otherwise.
G_TEST_CHILD(RegistryReadsTheUsersKeptValue)
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.RootFolder = inArguments.at(0);
    settings.Drives = {{'C', inArguments.at(0) + "/drive_c"}, {'Z', "/"}};
    Win32Shim::SetSettings(settings);
    DWORD value = 0, size = sizeof value;
    return RegGetValueW(HKEY_CURRENT_USER, u"Software\\Kept", u"UserValue", RRF_RT_REG_DWORD, nullptr, &value,
                        &size) == ERROR_SUCCESS && value == 8
               ? 0
               : 1;
}

// The user's keys of an earlier layer's file go into the user's hive first,
// and out of the machine's file after; a process ended between the two, or
// kept from the machine's lock by another process of the user at that
// moment, leaves them in both. The next process finishes the move.
TEST_F(RegistryFileTest, TheUsersKeysLeaveTheMachinesFileAtTheNextStartWhenTheirMoveWasCut)
{
    const std::string machine = WriteEarlierLayersHive(fRoot);
    const std::string held = fRoot + "/held", done = fRoot + "/done";
    const pid_t holder = GTestSupport::StartChild("KeepsAFileLock", {fRoot + "/registry/hive.lock", held, done});
    const GTestSupport::ChildScope scope({holder});
    ASSERT_TRUE(GTestSupport::WaitFor([&] { return std::filesystem::exists(held); }, holder)) << GTestSupport::WaitChild(holder, std::chrono::milliseconds(0));

    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, u"Software\\Kept", u"UserValue", RRF_RT_REG_DWORD, nullptr, &value,
                           &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 8u);
    ASSERT_NE(TextOf(machine).find("UserValue"), std::string::npos) << "the move was not cut";
    std::ofstream(done) << "done";
    EXPECT_EQ(GTestSupport::WaitChild(holder), 0);

    EXPECT_EQ(GTestSupport::RunChild("RegistryReadsTheUsersKeptValue", {fRoot}), 0);
    const std::string text = TextOf(machine);
    EXPECT_EQ(text.find("UserValue"), std::string::npos) << "the user's keys stayed where every user reads them";
    EXPECT_NE(text.find("MachineValue"), std::string::npos);
    EXPECT_NE(TextOf(Win32Shim::RegistryHiveFile(true)).find("UserValue"), std::string::npos);
}

TEST_F(RegistryFileTest, SeedFollowsTheWindowsVersionOfTheSettings)
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.OsMajorVersion = 6;
    settings.OsMinorVersion = 1;
    settings.OsServicePackText = "Service Pack 1";
    Win32Shim::SetSettings(settings);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    char text[64] = {};
    DWORD size = sizeof(text);
    EXPECT_EQ(RegQueryValueExA(key, "CurrentVersion", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "6.1");
    size = sizeof(text);
    EXPECT_EQ(RegQueryValueExA(key, "CSDVersion", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, "Service Pack 1");
    // Windows before 10 has no version numbers in the registry.
    EXPECT_EQ(RegQueryValueExA(key, "CurrentMajorVersionNumber", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

}  // namespace
