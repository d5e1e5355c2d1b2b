// PSystem over the Windows layer: the OS code of every Windows version the
// framework distinguishes, the edition and machine tests, the processor name,
// the network adapters' addresses, the computer's and the user's names, the
// module paths and the preferred language.
//
// The OS code and the adapter addresses are kept for the life of a process,
// so the cases that need a fresh cache run in a child process each.
#include <gtest/gtest.h>

#include <windows.h>
#include <iphlpapi.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "platform/win32/PSystem.h"
#include "shim/Win32Shim.h"
#include "tests/platform/IPCTestSupport.h"
#include "tests/support/AnsiText.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/ShimSettingsScope.h"
#include "tests/support/TableText.h"
#include "tests/support/TestRoot.h"

namespace {
namespace PSystemTestLocal {

using GStringTestSupport::Text;

// Both paths are relative to HKEY_LOCAL_MACHINE, which ReadValue and WriteValue supply.
const char16_t cVersionKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
const char16_t cProcessorKey[] = u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// A registry value (type and bytes) or its absence.
struct RegistryValue {
    // False by default, so a default-constructed value stands for "no such value", and WriteValue
    // answers it with a deletion.
    bool fPresent = false;
    DWORD fType = REG_NONE;
    std::vector<BYTE> fData;
};

// Any failure of the query leaves the value marked absent; the caller cannot tell a missing key
// from a missing value.
RegistryValue ReadValue(const char16_t* inKey, const char16_t* inName)
{
    RegistryValue value;
    BYTE data[1024];
    DWORD size = sizeof(data);
    // RRF_RT_ANY accepts every type, and RRF_NOEXPAND leaves environment references in a text as
    // they are, so that what is saved here can be written back unchanged. On success, size holds
    // the number of bytes delivered, no longer the buffer's size.
    if (RegGetValueW(HKEY_LOCAL_MACHINE, inKey, inName, RRF_RT_ANY | RRF_NOEXPAND, &value.fType, data, &size) ==
        ERROR_SUCCESS) {
        value.fPresent = true;
        value.fData.assign(data, data + size);
    }
    return value;
}

// Makes the registry match inValue: a present value is stored with its type and bytes, an absent
// one is deleted. The key is created when it does not exist yet. True means the registry now holds
// the wanted state.
bool WriteValue(const char16_t* inKey, const char16_t* inName, const RegistryValue& inValue)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, inKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LSTATUS result = ERROR_SUCCESS;
    if (inValue.fPresent) {
        result = RegSetValueExW(key, inName, 0, inValue.fType, inValue.fData.data(),
                                static_cast<DWORD>(inValue.fData.size()));
    } else {
        result = RegDeleteValueW(key, inName);
        // Deleting what is not there already gives the wanted state, so it counts as success.
        if (result == ERROR_FILE_NOT_FOUND)
            result = ERROR_SUCCESS;
    }
    // Reached after a failed write as well, so the handle is closed on both branches.
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// A REG_DWORD, stored low byte first: 10 becomes 0A 00 00 00.
RegistryValue Number(DWORD inValue)
{
    RegistryValue value;
    value.fPresent = true;
    value.fType = REG_DWORD;
    value.fData = {static_cast<BYTE>(inValue), static_cast<BYTE>(inValue >> 8), static_cast<BYTE>(inValue >> 16),
                   static_cast<BYTE>(inValue >> 24)};
    return value;
}

// UTF-16 with the low byte first and a closing NUL of two bytes, so n units take 2n + 2 bytes:
// "10" becomes 31 00 30 00 00 00. With the default type it is a REG_SZ.
RegistryValue Text16(const std::u16string& inText, DWORD inType = REG_SZ)
{
    RegistryValue value;
    value.fPresent = true;
    value.fType = inType;
    for (char16_t unit : inText) {
        value.fData.push_back(static_cast<BYTE>(unit));
        value.fData.push_back(static_cast<BYTE>(unit >> 8));
    }
    value.fData.push_back(0);
    value.fData.push_back(0);
    return value;
}

// Keeps a registry value and puts it back at the end of the scope.
class RegistryValueScope {
public:
    // Only the pointers are kept, so both names must outlive the scope; the callers pass literals
    // and the constants above. The value is read at once, which means the scope has to exist
    // before the first write it is to undo.
    RegistryValueScope(const char16_t* inKey, const char16_t* inName)
        : fKey(inKey), fName(inName), fSaved(ReadValue(inKey, inName))
    {
    }
    // A value that was absent at the start is deleted again, not left behind with a test's data.
    ~RegistryValueScope() { WriteValue(fKey, fName, fSaved); }

private:
    const char16_t* fKey;
    const char16_t* fName;
    RegistryValue fSaved;
};

// ===========================================================================
// OS codes, one child process per Windows version

// What the registry records of the Windows 10 version numbers.
enum RegistryRecord { cNoNumbers, cNumbers10_0, cNumbers6_3, cOnlyMajor10, cNumbersAsTexts };

// One row of the table below, found by its index, which is also what the parent hands to the
// child. The last two members have defaults, so only rows that differ from plain NT without a
// service pack spell them out.
struct OsCodeCase {
    const char* fName;
    DWORD fMajor;
    DWORD fMinor;
    BYTE fProductType;  // 1 workstation, 2 domain controller, 3 server
    RegistryRecord fRegistry;
    // 0 for a platform other than NT, otherwise 3000 to 3018, the range ExitCodeOf can carry.
    int32_t fExpected;
    DWORD fPlatformId = VER_PLATFORM_WIN32_NT;
    WORD fServicePackMajor = 0;
};

// From 3003 on the codes come in pairs: the odd one for a workstation, the next even one for a
// server or domain controller. An NT version without a pair gives 3000 whatever its product type.
// The rows for 6.2 and 6.3 also vary the registry: the numbers 10 and 0 turn 3013 into 3017, while
// 6.3, a major number alone or the same numbers stored as texts leave the code of 6.2 as it is.
const OsCodeCase cOsCodeCases[] = {
    {"Win5_0", 5, 0, 1, cNoNumbers, 3003},
    {"Win5_0Server", 5, 0, 3, cNoNumbers, 3004},
    {"Win5_1", 5, 1, 1, cNoNumbers, 3005},
    {"Win5_1DomainController", 5, 1, 2, cNoNumbers, 3006},
    {"Win5_2", 5, 2, 1, cNoNumbers, 3007},
    {"Win5_2Server", 5, 2, 3, cNoNumbers, 3008},
    {"Win5_3IsOtherNT", 5, 3, 1, cNoNumbers, 3000},
    {"Win5_3ServerIsOtherNT", 5, 3, 3, cNoNumbers, 3000},
    {"Win6_0", 6, 0, 1, cNoNumbers, 3009},
    {"Win6_0Server", 6, 0, 3, cNoNumbers, 3010},
    {"Win6_1", 6, 1, 1, cNoNumbers, 3011},
    {"Win6_1Server", 6, 1, 3, cNoNumbers, 3012},
    {"Win6_2", 6, 2, 1, cNoNumbers, 3013},
    {"Win6_2Server", 6, 2, 3, cNoNumbers, 3014},
    {"Win6_2ServicePack1", 6, 2, 1, cNoNumbers, 3013, VER_PLATFORM_WIN32_NT, 1},
    {"Win6_2Registry10", 6, 2, 1, cNumbers10_0, 3017},
    {"Win6_2Registry10Server", 6, 2, 3, cNumbers10_0, 3018},
    {"Win6_2RegistryOther", 6, 2, 1, cNumbers6_3, 3013},
    {"Win6_2RegistryMajorOnly", 6, 2, 1, cOnlyMajor10, 3013},
    {"Win6_2RegistryTexts", 6, 2, 1, cNumbersAsTexts, 3013},
    {"Win6_3", 6, 3, 1, cNoNumbers, 3015},
    {"Win6_3Server", 6, 3, 3, cNoNumbers, 3016},
    {"Win6_3Registry10", 6, 3, 1, cNumbers10_0, 3017},
    {"Win6_4", 6, 4, 1, cNoNumbers, 3017},
    {"Win6_4Server", 6, 4, 3, cNoNumbers, 3018},
    {"Win6_5IsOtherNT", 6, 5, 1, cNoNumbers, 3000},
    {"Win6_5ServerIsOtherNT", 6, 5, 3, cNoNumbers, 3000},
    {"Win10_0", 10, 0, 1, cNumbers10_0, 3017},
    {"Win10_0Server", 10, 0, 3, cNumbers10_0, 3018},
    {"Win10_1IsOtherNT", 10, 1, 1, cNoNumbers, 3000},
    {"Win10_1ServerIsOtherNT", 10, 1, 3, cNoNumbers, 3000},
    {"Win11_0IsOtherNT", 11, 0, 1, cNoNumbers, 3000},
    {"Win11_0ServerIsOtherNT", 11, 0, 2, cNoNumbers, 3000},
    {"Win4_10NotNT", 4, 10, 1, cNoNumbers, 0, VER_PLATFORM_WIN32_WINDOWS},
};

// The two numbers as the case wants them in the registry.
bool RecordNumbers(RegistryRecord inRecord)
{
    // Both start out absent, and a case sets only what it needs. What stays absent is deleted by
    // WriteValue, so numbers written by an earlier child cannot leak in: cOnlyMajor10 also removes
    // the minor number.
    RegistryValue major, minor;
    switch (inRecord) {
    case cNoNumbers:
        break;
    case cNumbers10_0:
        major = Number(10);
        minor = Number(0);
        break;
    case cNumbers6_3:
        major = Number(6);
        minor = Number(3);
        break;
    case cOnlyMajor10:
        major = Number(10);
        break;
    case cNumbersAsTexts:
        major = Text16(u"10");
        minor = Text16(u"0");
        break;
    }
    return WriteValue(cVersionKey, u"CurrentMajorVersionNumber", major) &&
        WriteValue(cVersionKey, u"CurrentMinorVersionNumber", minor);
}

// Changes the settings of the calling process only in the fields given here; the others are copied
// from the current ones. The defaults are written too, so a second call such as RunAs(6, 1, 1)
// also turns the platform back to NT and the code page back to 1252.
void RunAs(DWORD inMajor, DWORD inMinor, BYTE inProductType, DWORD inPlatformId = VER_PLATFORM_WIN32_NT,
           WORD inServicePackMajor = 0, UINT inCodePage = 1252)
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.OsMajorVersion = inMajor;
    settings.OsMinorVersion = inMinor;
    settings.OsProductType = inProductType;
    settings.OsPlatformId = inPlatformId;
    settings.OsServicePackMajor = inServicePackMajor;
    settings.AnsiCodePage = inCodePage;
    Win32Shim::SetSettings(settings);
}

// An OS code as a child's exit code: 3000 to 3018 as 10 to 28, 0 as 200,
// anything else as 255.
int ExitCodeOf(int32_t inCode)
{
    if (inCode == 0)
        return 200;
    // An exit status may keep only its low eight bits, too few for 3017, so that code travels as
    // 27.
    if (inCode >= 3000 && inCode <= 3018)
        return inCode - 2990;
    return 255;
}

// The inverse of ExitCodeOf: 27 becomes 3017 again. A child's 254, for a registry that could not
// be written, becomes -254, which no row expects, and so shows up in the failure message.
int32_t OsCodeOfExit(int inExitCode)
{
    if (inExitCode == 200)
        return 0;
    if (inExitCode >= 10 && inExitCode <= 28)
        return inExitCode + 2990;
    return -inExitCode;  // not a code: shows the exit code negated
}

// Runs as the case's Windows and exits with its OS code.
G_TEST_CHILD(PSystemOsCode)
{
    const OsCodeCase& row = cOsCodeCases[std::stoi(inArguments.at(0))];
    // The version and the registry numbers must both be in place before GetOSCode, because the
    // first code worked out with the registry is kept for the rest of the process.
    RunAs(row.fMajor, row.fMinor, row.fProductType, row.fPlatformId, row.fServicePackMajor);
    if (!RecordNumbers(row.fRegistry))
        return 254;
    // Has to be alive during GetOSCode; without it the registry's numbers would not be consulted
    // and the rows expecting 3017 from 6.2 would get 3013.
    IPCTestSupport::ChildFramework framework;
    return ExitCodeOf(PSystem::GetOSCode());
}

// The parameter is an index into cOsCodeCases. The TEST_F cases further down share the fixture for
// its registry scopes; they have no parameter and must not call GetParam.
class PSystemOsCodeTest : public testing::TestWithParam<size_t> {
protected:
    // The children change the version numbers the registry records.
    static void SetUpTestSuite()
    {
        // Saved in the parent before any child runs, because the children write to the same
        // registry and do not restore it themselves.
        sMajor.reset(new RegistryValueScope(cVersionKey, u"CurrentMajorVersionNumber"));
        sMinor.reset(new RegistryValueScope(cVersionKey, u"CurrentMinorVersionNumber"));
    }
    static void TearDownTestSuite()
    {
        // Destroying the scopes writes the saved values back here, while the test program is still
        // running, instead of during the destruction of static objects.
        sMajor.reset();
        sMinor.reset();
    }

    static std::unique_ptr<RegistryValueScope> sMajor;
    static std::unique_ptr<RegistryValueScope> sMinor;
};

std::unique_ptr<RegistryValueScope> PSystemOsCodeTest::sMajor;
std::unique_ptr<RegistryValueScope> PSystemOsCodeTest::sMinor;

TEST_P(PSystemOsCodeTest, GivesTheCodeOfTheVersion)
{
    const OsCodeCase& row = cOsCodeCases[GetParam()];
    // The index travels as text and is turned back into a number by the child, so both sides must
    // be built with the same table.
    EXPECT_EQ(row.fExpected, OsCodeOfExit(GTestSupport::RunChild("PSystemOsCode", {std::to_string(GetParam())})));
}

INSTANTIATE_TEST_SUITE_P(Versions, PSystemOsCodeTest,
                         testing::Range<size_t>(0, sizeof(cOsCodeCases) / sizeof(cOsCodeCases[0])),
                         [](const testing::TestParamInfo<size_t>& inInfo) {
                             // GoogleTest puts this into the test's name, so each fName must be
                             // unique and consist of letters, digits and underscores; hence Win5_0
                             // and not Win5.0.
                             return std::string(cOsCodeCases[inInfo.param].fName);
                         });

// A worked-out code stays, whatever the system says later.
G_TEST_CHILD(PSystemOsCodeIsKept)
{
    // Started before the first question, since a code worked out for 6.2 without the framework
    // might not be kept. The exit code tells which step failed.
    IPCTestSupport::ChildFramework framework;
    RunAs(6, 1, 1);
    if (PSystem::GetOSCode() != 3011)
        return 1;
    // Worked out afresh, a 6.0 server would give 3010; getting 3011 again shows that the kept code
    // was used.
    RunAs(6, 0, 3);
    if (PSystem::GetOSCode() != 3011)
        return 2;
    return 0;
}

// A platform other than NT gives 0, which is not kept.
G_TEST_CHILD(PSystemOsCodeZeroIsNotKept)
{
    IPCTestSupport::ChildFramework framework;
    RunAs(4, 10, 1, VER_PLATFORM_WIN32_WINDOWS);
    if (PSystem::GetOSCode() != 0)
        return 1;
    // The same process now becomes NT 6.1. Had the 0 been kept, the next question would repeat it.
    RunAs(6, 1, 1);
    if (PSystem::GetOSCode() != 3011)
        return 2;
    return 0;
}

// Before the framework has started, the registry cannot be asked (its names
// are strings): the code of 6.2 comes from the system's own test and is not
// kept, so the registry's Windows 10 numbers count once the framework runs.
G_TEST_CHILD(PSystemOsCodeBeforeStartUp)
{
    RunAs(6, 2, 1);
    // Works without the framework because WriteValue calls the Windows registry functions directly
    // and uses no framework strings.
    if (!RecordNumbers(cNumbers10_0))
        return 254;
    // 3013 although the registry already says 10.0: the numbers are there but not consulted yet.
    if (PSystem::GetOSCode() != 3013)
        return 1;
    // Deliberately created only now; moved to the top of the child, it would make the first
    // question give 3017.
    IPCTestSupport::ChildFramework framework;
    if (PSystem::GetOSCode() != 3017)
        return 2;
    return 0;
}

TEST_F(PSystemOsCodeTest, AWorkedOutCodeIsKeptAndZeroIsNot)
{
    EXPECT_EQ(0, GTestSupport::RunChild("PSystemOsCodeIsKept"));
    EXPECT_EQ(0, GTestSupport::RunChild("PSystemOsCodeZeroIsNotKept"));
}

// This child writes the version numbers, so it belongs to the fixture that puts them back.
TEST_F(PSystemOsCodeTest, ACodeWorkedOutWithoutTheRegistryIsNotKept)
{
    EXPECT_EQ(0, GTestSupport::RunChild("PSystemOsCodeBeforeStartUp"));
}

// The Japanese interface: on 5.x only with code page 932, everywhere else
// always.
struct JapaneseUICase {
    const char* fName;
    DWORD fMajor;
    DWORD fMinor;
    DWORD fPlatformId;
    UINT fCodePage;
    bool fExpected;
};

// The code page decides only in the rows for 5.1 and 5.2. The 5.3 row is true with 1252 as well:
// that version has the code 3000, that of an unknown NT, so it is not treated as one of the known
// 5.x systems.
const JapaneseUICase cJapaneseUICases[] = {
    {"Win5_1With932", 5, 1, VER_PLATFORM_WIN32_NT, 932, true},
    {"Win5_1With1252", 5, 1, VER_PLATFORM_WIN32_NT, 1252, false},
    {"Win5_2With1252", 5, 2, VER_PLATFORM_WIN32_NT, 1252, false},
    {"Win6_0With1252", 6, 0, VER_PLATFORM_WIN32_NT, 1252, true},
    {"OtherNTWith1252", 5, 3, VER_PLATFORM_WIN32_NT, 1252, true},
    {"NotNTWith1252", 4, 10, VER_PLATFORM_WIN32_WINDOWS, 1252, true},
};

G_TEST_CHILD(PSystemJapaneseUI)
{
    const JapaneseUICase& row = cJapaneseUICases[std::stoi(inArguments.at(0))];
    // Workstation and service pack 0 are the plain values; they are spelled out only to reach the
    // code page, the last parameter.
    RunAs(row.fMajor, row.fMinor, 1, row.fPlatformId, 0, row.fCodePage);
    IPCTestSupport::ChildFramework framework;
    return PSystem::IsJapaneseUIEnabled() ? 1 : 0;
}

// The parameter is an index into cJapaneseUICases. No registry scopes are needed, since the child
// changes only its own settings.
class PSystemJapaneseUITest : public testing::TestWithParam<size_t> {};

TEST_P(PSystemJapaneseUITest, DependsOnTheCodePageOnlyOnVersion5)
{
    const JapaneseUICase& row = cJapaneseUICases[GetParam()];
    // The child's answer comes back as exit code 1 for true and 0 for false; any other exit code
    // fails both kinds of row.
    EXPECT_EQ(row.fExpected ? 1 : 0, GTestSupport::RunChild("PSystemJapaneseUI", {std::to_string(GetParam())}));
}

INSTANTIATE_TEST_SUITE_P(Versions, PSystemJapaneseUITest,
                         testing::Range<size_t>(0, sizeof(cJapaneseUICases) / sizeof(cJapaneseUICases[0])),
                         [](const testing::TestParamInfo<size_t>& inInfo) {
                             // The same rule for names as above: letters, digits and underscores,
                             // each used once.
                             return std::string(cJapaneseUICases[inInfo.param].fName);
                         });

// ===========================================================================
// Edition and machine

TEST(PSystemConventionsTest, SeparatorsAndConstantsAreWindows)
{
    // The result is a kind, not a yes or no: 1 for the volume separator, 2 for the path separator,
    // 0 for everything else. The slash gives 0, although many Windows functions accept it in
    // paths.
    EXPECT_EQ(0, PSystem::IsComponentSeparator('/'));
    EXPECT_EQ(1, PSystem::IsComponentSeparator(':'));
    EXPECT_EQ(2, PSystem::IsComponentSeparator('\\'));
    EXPECT_EQ(0, PSystem::IsComponentSeparator('.'));
    EXPECT_EQ(0, PSystem::IsComponentSeparator(0x2216));  // set minus, not a separator
    EXPECT_EQ(2, PSystem::GetPlatformCode());
    EXPECT_EQ(0, PSystem::GetMachineByteOrder());
    // Both start as false, so the check below proves that the call set them.
    bool needsCR = false, needsLF = false;
    PSystem::GetLineEndingConventions(needsCR, needsLF);
    EXPECT_TRUE(needsCR && needsLF);
    EXPECT_EQ('\\', PSystem::GetPathSeparator());
    EXPECT_EQ(':', PSystem::GetVolumeSeparator());
    EXPECT_EQ('.', PSystem::GetExtensionSeparator());
}

TEST(PSystemMachineTest, EditionTestsFollowTheSystem)
{
    GTestSupport::ShimSettingsScope scope;
    // The rows run in one process, so the answers must follow each change of the settings; unlike
    // the OS code, an edition answer may not be kept. The last row shows that a workstation off
    // the NT platform is neither a server nor NT.
    struct {
        BYTE fProductType;
        DWORD fPlatformId;
        bool fServer;
        bool fNT;
    } const cCases[] = {
        {VER_NT_WORKSTATION, VER_PLATFORM_WIN32_NT, false, true},
        {VER_NT_DOMAIN_CONTROLLER, VER_PLATFORM_WIN32_NT, true, true},
        {VER_NT_SERVER, VER_PLATFORM_WIN32_NT, true, true},
        {VER_NT_WORKSTATION, VER_PLATFORM_WIN32_WINDOWS, false, false},
    };
    for (const auto& row : cCases) {
        Win32Shim::Settings& settings = scope.Edit();
        settings.OsProductType = row.fProductType;
        settings.OsPlatformId = row.fPlatformId;
        scope.Apply();
        // Cast to int because a BYTE would be printed as a character.
        EXPECT_EQ(row.fServer, PSystem::IsWindowsServer()) << int(row.fProductType);
        EXPECT_EQ(row.fNT, PSystem::IsNTOrBetter()) << row.fPlatformId;
    }
}

TEST(PSystemMachineTest, AdministratorAndWow64FollowTheSystem)
{
    GTestSupport::ShimSettingsScope scope;
    // Both values are tried in turn, so neither a constant answer nor one kept from the first
    // round can pass.
    for (bool yes : {true, false}) {
        Win32Shim::Settings& settings = scope.Edit();
        settings.UserIsAdmin = yes;
        settings.Wow64 = yes;
        scope.Apply();
        EXPECT_EQ(yes, PSystem::IsUserAnAdmin());
        EXPECT_EQ(yes, PSystem::IsWow64());
    }
}

// 48 processors: a 32-bit program's own view (GetSystemInfo) shows at most
// 32, so the count proves the native view was asked under 64-bit Windows.
TEST(PSystemMachineTest, ProcessorCountIsTheSystemsOwn)
{
    GTestSupport::ShimSettingsScope scope;
    for (bool wow64 : {true, false}) {
        Win32Shim::Settings& settings = scope.Edit();
        settings.ProcessorCount = 48;
        settings.Wow64 = wow64;
        scope.Apply();
        // The 32 is not a wrong count but the limit of the program's own view, which is the one
        // asked without Wow64.
        EXPECT_EQ(wow64 ? 48 : 32, PSystem::GetNumberOfProcessors());
    }
}

class PSystemProcessorNameTest : public GStringTestSupport::GStringTestBase {
protected:
    // Made anew for each test and destroyed with the fixture, so the real name comes back even
    // when an ASSERT leaves the test early.
    RegistryValueScope fSaved{cProcessorKey, u"ProcessorNameString"};
};

TEST_F(PSystemProcessorNameTest, ReadsTheRegistryTextOfAtMost256Bytes)
{
    // The limit counts the terminator: (127 + 1) * 2 = 256 bytes still fit, while one more
    // character makes (128 + 1) * 2 = 258.
    const std::u16string fits(127, u'x');  // 254 bytes and the NUL: 256
    const std::u16string tooLong(128, u'x');
    // What cannot be read as text within the limit gives an empty name: a text that is too long is
    // not cut short, and a REG_DWORD is not turned into digits.
    struct {
        const char* fName;
        RegistryValue fValue;
        std::u16string fExpected;
    } const cCases[] = {
        {"name", Text16(u"Intel(R) Core(TM) i7 CPU @ 2.80GHz"), u"Intel(R) Core(TM) i7 CPU @ 2.80GHz"},
        {"non-ASCII", Text16(u"Proz\u00e9ssor \u2122"), u"Proz\u00e9ssor \u2122"},
        {"256 bytes", Text16(fits), fits},
        {"258 bytes", Text16(tooLong), u""},
        {"number", Number(7), u""},
        {"missing", RegistryValue(), u""},
    };
    for (const auto& row : cCases) {
        // For the "missing" row this deletes the value. A failed write ends the test, because the
        // name read next would be that of an earlier row.
        ASSERT_TRUE(WriteValue(cProcessorKey, u"ProcessorNameString", row.fValue)) << row.fName;
        const GString name = PSystem::GetProcessorName();
        EXPECT_EQ(row.fExpected, Text(name)) << row.fName;
    }
}

// Sleeps for the negative and zero times; exit code 0 once all returned.
G_TEST_CHILD(PSystemSleepNegative)
{
    // Converted to a DWORD, -1 is 0xFFFFFFFF, the very value of INFINITE.
    PSystem::MilliSleep(-1);  // would be INFINITE
    PSystem::Sleep(-1);
    PSystem::MilliSleep(0);
    return 0;
}

TEST(PSystemSleepTest, NegativeTimesReturnAtOnce)
{
    // In a child under a deadline: a sleep that never returns fails the test
    // instead of hanging it.
    EXPECT_EQ(0, GTestSupport::RunChild("PSystemSleepNegative"));
}

// ===========================================================================
// Network adapters, one child process per first fill

Win32Shim::NetworkAdapter Adapter(UINT inType, std::vector<BYTE> inAddress)
{
    // The tests vary only the type and the address. The address may have any length, which the
    // case with eight bytes makes use of.
    Win32Shim::NetworkAdapter adapter;
    adapter.Name = "{adapter}";
    adapter.Description = "test adapter";
    adapter.Type = inType;
    adapter.Address = inAddress;
    return adapter;
}

void UseAdapters(const std::vector<Win32Shim::NetworkAdapter>& inAdapters)
{
    // Replaces the whole list of adapters and leaves the other settings alone.
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.NetworkAdapters = inAdapters;
    Win32Shim::SetSettings(settings);
}

// Ethernet and wireless adapters count, others do not; 6 bytes each in the
// system's order; the list is read once.
G_TEST_CHILD(PSystemEtherAddresses)
{
    IPCTestSupport::ChildFramework framework;
    // The first, third and fifth adapters count; loopback and PPP drop out between them. The last
    // one has eight bytes, of which only the first six may come back.
    UseAdapters({
        Adapter(MIB_IF_TYPE_ETHERNET, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}),
        Adapter(MIB_IF_TYPE_LOOPBACK, {0, 0, 0, 0, 0, 0}),
        Adapter(IF_TYPE_IEEE80211, {'D', 'E', 'S', 'T', 0x00, 0x7F}),
        Adapter(MIB_IF_TYPE_PPP, {1, 2, 3, 4, 5, 6}),
        Adapter(MIB_IF_TYPE_ETHERNET, {0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87}),
    });
    GTable<GBuffer> addresses;
    if (!PSystem::GetEtherAddress(addresses))
        return 1;
    // The lengths are given because the addresses contain NUL bytes: built from a plain C string,
    // the first one would be empty and the second would end after "DEST".
    const std::vector<std::string> expected = {std::string("\x00\x1A\x2B\x3C\x4D\x5E", 6),
                                               std::string("DEST\x00\x7F", 6),
                                               std::string("\xF0\xE1\xD2\xC3\xB4\xA5", 6)};
    if (GTestSupport::StringListOf(addresses) != expected)
        return 2;
    GTable<GString> texts;
    // Must be gone afterwards: a successful call replaces the table's contents instead of adding
    // to them.
    texts.Append(GString("left over"));
    if (!PSystem::GetEtherAddress(texts))
        return 3;
    // The same addresses as text, in lower-case hex pairs joined by colons: the bytes of "DEST"
    // appear as 44:45:53:54.
    if (GTestSupport::PrintableListOf(texts) != std::vector<std::string>{"00:1a:2b:3c:4d:5eN", "44:45:53:54:00:7fM", "f0:e1:d2:c3:b4:a5N"})
        return 4;
    // Read once: other adapters later change nothing.
    UseAdapters({Adapter(MIB_IF_TYPE_ETHERNET, {9, 9, 9, 9, 9, 9})});
    // A new, empty table, so the old addresses can only come from what PSystem kept, not from the
    // caller.
    GTable<GBuffer> again;
    if (!PSystem::GetEtherAddress(again) || GTestSupport::StringListOf(again) != expected)
        return 5;
    return 0;
}

// A failed read keeps the caller's table and is tried again next time.
G_TEST_CHILD(PSystemEtherAddressesRetry)
{
    IPCTestSupport::ChildFramework framework;
    GTable<GBuffer> addresses;
    // A marker that both failing calls must leave in place.
    addresses.Append(GBuffer("kept"));
    UseAdapters({});  // no adapters: the system reports no data
    if (PSystem::GetEtherAddress(addresses) || GTestSupport::StringListOf(addresses) != std::vector<std::string>{"kept"})
        return 1;
    // More adapters than the buffer holds.
    UseAdapters(std::vector<Win32Shim::NetworkAdapter>(40, Adapter(MIB_IF_TYPE_ETHERNET, {1, 2, 3, 4, 5, 6})));
    if (PSystem::GetEtherAddress(addresses) || GTestSupport::StringListOf(addresses) != std::vector<std::string>{"kept"})
        return 2;
    // The third attempt in the same process succeeds, which shows that neither failure was kept.
    // Its result also replaces the marker.
    UseAdapters({Adapter(IF_TYPE_IEEE80211, {6, 5, 4, 3, 2, 1})});
    // The octal escapes spell the six bytes 6, 5, 4, 3, 2, 1.
    if (!PSystem::GetEtherAddress(addresses) || GTestSupport::StringListOf(addresses) != std::vector<std::string>{"\6\5\4\3\2\1"})
        return 3;
    return 0;
}

// Adapters, none of them Ethernet or wireless: an empty list, read well.
G_TEST_CHILD(PSystemEtherAddressesNoneMatch)
{
    IPCTestSupport::ChildFramework framework;
    UseAdapters({Adapter(MIB_IF_TYPE_LOOPBACK, {0, 0, 0, 0, 0, 0})});
    GTable<GString> texts;
    texts.Append(GString("left over"));
    // Finding nothing is not a failure: the call returns true and still clears the table, whereas
    // a failed read returns false and leaves it alone.
    if (!PSystem::GetEtherAddress(texts) || texts.GetCount() != 0)
        return 1;
    return 0;
}

TEST(PSystemEtherAddressTest, EthernetAndWirelessAdaptersInOrderReadOnce)
{
    // 0 means that every step in the child held; any other small number is the step that did not,
    // to be looked up at its return statement.
    EXPECT_EQ(0, GTestSupport::RunChild("PSystemEtherAddresses"));
}

TEST(PSystemEtherAddressTest, AFailedReadIsNotKept)
{
    EXPECT_EQ(0, GTestSupport::RunChild("PSystemEtherAddressesRetry"));
}

TEST(PSystemEtherAddressTest, NoMatchingAdapterGivesAnEmptyList)
{
    EXPECT_EQ(0, GTestSupport::RunChild("PSystemEtherAddressesNoneMatch"));
}

// ===========================================================================
// Names

class PSystemNameTest : public GStringTestSupport::GStringTestBase {
protected:
    GTestSupport::ShimSettingsScope fSettings;
};

TEST_F(PSystemNameTest, NamesComeWithoutTheirTerminator)
{
    Win32Shim::Settings& settings = fSettings.Edit();
    settings.ComputerName = "BUILDHOST";
    settings.UserName = "j\xc3\xb6rg";  // jörg
    settings.UserDisplayName = "J\xc3\xb6rg Example";
    fSettings.Apply();
    // The same string goes through all three calls, so each must replace the earlier text and not
    // append to it.
    GString name("old");
    EXPECT_TRUE(PSystem::GetNetworkName(name));
    EXPECT_EQ(u"BUILDHOST", Text(name));
    EXPECT_TRUE(PSystem::GetLogonName(name));
    EXPECT_EQ(u"j\u00f6rg", Text(name));
    // Four characters, though the name takes five bytes in the UTF-8 setting; a terminator counted
    // by mistake would make it five.
    EXPECT_EQ(4, name.GetLength());
    EXPECT_TRUE(PSystem::GetDisplayName(name));
    EXPECT_EQ(u"J\u00f6rg Example", Text(name));
}

TEST_F(PSystemNameTest, NamesLongerThan255CharactersFail)
{
    Win32Shim::Settings& settings = fSettings.Edit();
    // One character over the limit. The second half of the test repeats the calls with 255, so
    // both sides of the boundary are covered.
    settings.ComputerName = std::string(256, 'C');
    settings.UserName = std::string(256, 'u');
    fSettings.Apply();
    GString name("old");
    EXPECT_FALSE(PSystem::GetNetworkName(name));
    EXPECT_TRUE(name.IsEmpty());
    // Filled again because the failed call before has emptied it; otherwise the next check for an
    // empty text would prove nothing.
    name = GString("old");
    EXPECT_FALSE(PSystem::GetLogonName(name));
    EXPECT_TRUE(name.IsEmpty());

    Win32Shim::Settings& longest = fSettings.Edit();
    longest.ComputerName = std::string(255, 'C');
    longest.UserName = std::string(255, 'u');
    fSettings.Apply();
    EXPECT_TRUE(PSystem::GetNetworkName(name));
    EXPECT_EQ(255, name.GetLength());
    EXPECT_TRUE(PSystem::GetLogonName(name));
    EXPECT_EQ(255, name.GetLength());
}

TEST_F(PSystemNameTest, AUserWithoutDisplayNameKeepsTheText)
{
    fSettings.Edit().UserDisplayName.clear();
    fSettings.Apply();
    GString name("old");
    // Unlike the network and logon names, which are emptied on failure, a missing display name
    // returns false and leaves the caller's text untouched.
    EXPECT_FALSE(PSystem::GetDisplayName(name));
    EXPECT_EQ(u"old", Text(name));
}

// ===========================================================================
// Module paths

class PSystemModulePathTest : public GStringTestSupport::GStringTestBase {
protected:
    // The handle is taken back first, so that PSystem does not go on holding a module that is
    // about to be unloaded. The base class's own TearDown comes last.
    void TearDown() override
    {
        PSystem::SetHInstance(nullptr);
        for (HMODULE module : fLoaded)
            FreeLibrary(module);
        GStringTestSupport::GStringTestBase::TearDown();
    }

    // Loads a copy of the test library under the Windows name (below C:).
    HMODULE LoadCopy(const std::string& inFolder, const std::string& inLeaf)
    {
        const std::string folder = GTestSupport::PrivateRootFolder() + "/drive_c/" + inFolder;
        // Does nothing when the folder is already there, as for the second row that uses Tools.
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(G_TEST_LIBRARY_PATH, folder + "/" + inLeaf,
                                   std::filesystem::copy_options::overwrite_existing);
        // The same file under its Windows name: drive_c below the private root serves as C:. It is
        // loaded by this name because the paths under test are expected to start with it.
        const std::u16string windowsPath = Win32Shim::ToUtf16("C:\\" + inFolder + "\\" + inLeaf);
        HMODULE module = LoadLibraryW(windowsPath.c_str());
        // Only loaded modules are remembered for TearDown. A null handle goes back to the caller,
        // who has to check it.
        if (module)
            fLoaded.push_back(module);
        return module;
    }

    // Asks Windows directly, so that the expected path does not come from the code under test. It
    // is empty when the call fails, since the length is then 0.
    static std::u16string ExecutablePath()
    {
        WCHAR path[MAX_PATH * 4];
        const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
        return std::u16string(path, length);
    }

    std::vector<HMODULE> fLoaded;
};

TEST_F(PSystemModulePathTest, WithoutAHandleTheModuleIsTheExecutable)
{
    const std::u16string executable = ExecutablePath();
    // Without this check a failed query would let two empty paths compare as equal.
    ASSERT_FALSE(executable.empty());
    EXPECT_EQ(executable, GTestSupport::U16StringOf(PSystem::CreateModulePathUnicode()));
    EXPECT_EQ(executable, GTestSupport::U16StringOf(PSystem::CreateDLLPathUnicode()));
    // The buffer's length is in bytes, two for each UTF-16 unit, and includes no terminator.
    EXPECT_EQ(executable.size() * 2, static_cast<size_t>(PSystem::CreateDLLPathUnicode().GetLength()));
    // The Create functions returning char* hand over an array that the caller must free with
    // delete[], hence unique_ptr<char[]>.
    std::unique_ptr<char[]> modulePath(PSystem::CreateModulePath());
    std::unique_ptr<char[]> dllPath(PSystem::CreateDLLPath());
    // The narrow paths are in the ANSI code page, whatever the folders' names.
    EXPECT_EQ(GTestSupport::AnsiOf(executable), modulePath.get());
    EXPECT_EQ(GTestSupport::AnsiOf(executable), dllPath.get());
    std::unique_ptr<char[]> appName(PSystem::CreateAppName());
    // The leaf name of this test program without its extension, so renaming the program means
    // changing this text.
    EXPECT_STREQ("test_platform", appName.get());
}

TEST_F(PSystemModulePathTest, AppNameIsTheLeafWithoutItsExtension)
{
    // Asked before anything is copied: where programs cannot be run from the private root, the
    // test is skipped with the reason instead of failing.
    const std::string whyNot = GTestSupport::WhyProgramsDoNotRunIn(GTestSupport::PrivateRootFolder());
    if (!whyNot.empty())
        GTEST_SKIP() << "a library on C: cannot be loaded: " << whyNot;
    // Only the last '.' of the leaf starts the extension: "Report.Tool.exe" loses ".exe" and keeps
    // its first dot.
    struct {
        const char* fFolder;
        const char* fLeaf;
        const char* fExpected;
    } const cCases[] = {
        {"Tools", "Report.Tool.exe", "Report.Tool"},
        {"Tools", "runner.dll", "runner"},
        {"my.tools", "runner", "runner"},  // the folder's '.' is no extension
    };
    for (const auto& row : cCases) {
        HMODULE module = LoadCopy(row.fFolder, row.fLeaf);
        // Must stop here: with a null handle PSystem would answer for the executable, as the test
        // before shows, and the later checks would mislead.
        ASSERT_NE(nullptr, module) << row.fLeaf;
        PSystem::SetHInstance(module);
        EXPECT_EQ(module, PSystem::GetHInstance());
        std::unique_ptr<char[]> appName(PSystem::CreateAppName());
        EXPECT_STREQ(row.fExpected, appName.get()) << row.fLeaf;
        std::unique_ptr<char[]> path(PSystem::CreateDLLPath());
        // Folder and leaf are plain ASCII, so the narrow path can be compared without converting
        // to the code page.
        EXPECT_EQ(std::string("C:\\") + row.fFolder + "\\" + row.fLeaf, path.get());
        // The executable's path does not follow the handle.
        EXPECT_EQ(ExecutablePath(), GTestSupport::U16StringOf(PSystem::CreateModulePathUnicode()));
    }
}

// ===========================================================================
// Preferred language

TEST(PSystemLanguageTest, MapsThePrimaryLanguageAndFallsBackToEnglish)
{
    GTestSupport::ShimSettingsScope scope;
    GTable<GBuffer> available;
    for (const char* id : {"enUS", "deDE", "daDA", "jaJA", "zhCN", "ptBR", "frFR"})
        available.Append(GBuffer(id));
    // A list that lacks the fallback itself, to show what happens when there is nothing to fall
    // back to.
    GTable<GBuffer> withoutEnglish;
    withoutEnglish.Append(GBuffer("frFR"));
    // The low ten bits of a Windows language identifier are the primary language and the bits
    // above them the variant: 0x0807 & 0x3FF is 0x07, the same as for 0x0407, so both give German.
    // A language that is unmapped or not in the list gives "enUS", even when that is not in the
    // list either.
    struct {
        WORD fLanguage;
        const GTable<GBuffer>* fAvailable;
        const char* fExpected;
    } const cCases[] = {
        {0x0407, &available, "deDE"},       // German (Germany)
        {0x0807, &available, "deDE"},       // German (Switzerland)
        {0x0406, &available, "daDA"},       // Danish
        {0x0411, &available, "jaJA"},       // Japanese
        {0x0804, &available, "zhCN"},       // Chinese (PRC)
        {0x0404, &available, "zhCN"},       // Chinese (Taiwan)
        {0x0C04, &available, "zhCN"},       // Chinese (Hong Kong)
        {0x0816, &available, "ptBR"},       // Portuguese (Portugal)
        {0x0409, &available, "enUS"},       // English
        {0x0413, &available, "enUS"},       // Dutch: not available
        {0x0425, &available, "enUS"},       // Estonian: not in the map
        {0x0407, &withoutEnglish, "enUS"},  // German not available, nor English
        {0x040C, &withoutEnglish, "frFR"},
    };
    for (const auto& row : cCases) {
        scope.Edit().UserLanguage = row.fLanguage;
        scope.Apply();
        // Filled beforehand, so a call that leaves its result alone cannot pass.
        GBuffer language("old");
        PSystem::GetPreferredLanguage(*row.fAvailable, language);
        // std::hex prints the language the way the table writes it, so a failure can be traced to
        // its row.
        EXPECT_EQ(GBuffer(row.fExpected), language) << std::hex << row.fLanguage;
    }
}

}  // namespace PSystemTestLocal
}  // namespace
