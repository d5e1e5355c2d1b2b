// Preference files: GPrefFileModule (reading at construction and Refresh,
// writing only when dirty, SaveAs, exact bytes, errors) and
// GPrefSharedFileModule (the lock file beside the shared file, encodings of
// other writers, readers and writers in other processes, a holder that dies,
// a lock that never comes); both refuse to write over a file they could not
// read whole, and a writer killed while it writes costs neither file its text.
#include <gtest/gtest.h>
#include <windows.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/GAutoPtr.h"
#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GPause.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "io/GLockByFile.h"
#include "io/GMemoryOutStream.h"
#include "io/GPlatformEncoding.h"
#include "io/GPrefFileModule.h"
#include "io/GPrefSharedFileModule.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GPathName.h"
#include "platform/win32/PWin32SystemException.h"
#include "shim/Win32ShimFaults.h"
#include "tests/io/GDictTextTestSupport.h"
#include "tests/io/GFixtureFileTestSupport.h"
#include "tests/io/GLockFileTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/PauseRecorder.h"

namespace {
namespace GPrefFileModuleTestLocal {

using GDictTextTestSupport::PrefOf;
using GDictTextTestSupport::SetPref;
using GFixtureFileTestSupport::FixtureBytes;
using namespace GLockFileTestSupport;  // the fixture, files, exceptions, another holder
using GTestSupport::TemporaryFilesIn;

const int32_t cMalformed = GMessageIDs::cMalformedData;

// The value of group General, key Unit in the fixtures prefs-utf16le.prefs
// and prefs-utf8.prefs.
const char* const cUnitValue = "a \"b\" \\ c\td\r\n\xC3\xA9\xE2\x82\xAC";

GEncoding* Unicode()
{
    return GUnicodeEncoding::GetInstance();
}

int32_t GroupCount(const GPrefModule& inModule)
{
    GTable<GBuffer> names;
    inModule.GetGroupNames(names);
    return names.GetCount();
}

int32_t KeyCount(const GPrefModule& inModule, const char* inGroup)
{
    GTable<GBuffer> keys;
    inModule.GetGroupPreferences(GBuffer(inGroup), keys);
    return keys.GetCount();
}

// The native form of a path (ASCII paths only).
std::string NativeOf(const GPathName& inPath)
{
    return GTestSupport::AsciiOf(inPath.GetNativePathString());
}

// ---- Children ------------------------------------------------------------------------------

// Sets one value in the shared file and flushes. Exit codes: 0 done, 11 an
// exception. Arguments: shared file (portable), group, key, value (UTF-8).
G_TEST_CHILD(SharedPrefsWrite)
{
    GBasicFrameworkCoreLayer framework;
    try {
        GPrefSharedFileModule module(GPathName(inArguments[0].c_str()), GUnicodeEncoding::GetInstance());
        SetPref(module, inArguments[1].c_str(), inArguments[2].c_str(), inArguments[3]);
        module.FlushPrefs();
    } catch (const GException&) {
        return 11;
    }
    return 0;
}

// Reads the shared file. Exit codes: 0 the value is the expected one, 1 it
// is not, 11 an exception. Arguments: shared file (portable), group, key,
// expected value (UTF-8).
G_TEST_CHILD(SharedPrefsExpect)
{
    GBasicFrameworkCoreLayer framework;
    try {
        GPrefSharedFileModule module(GPathName(inArguments[0].c_str()), GUnicodeEncoding::GetInstance());
        module.Refresh();  // the constructor swallows errors; this one reports them
        return PrefOf(module, inArguments[1].c_str(), inArguments[2].c_str()) == inArguments[3] ? 0 : 1;
    } catch (const GException&) {
        return 11;
    }
}

// Rewrites the shared file again and again, each time group "Job" with the
// same number of keys, all holding the round's number. Exit codes: 0 done,
// 11 an exception. Arguments: shared file (portable), rounds, keys.
G_TEST_CHILD(SharedPrefsWriteMany)
{
    GBasicFrameworkCoreLayer framework;
    try {
        GPrefSharedFileModule module(GPathName(inArguments[0].c_str()), GUnicodeEncoding::GetInstance());
        const int rounds = std::stoi(inArguments[1]);
        const int keys = std::stoi(inArguments[2]);
        for (int round = 0; round < rounds; ++round) {
            for (int key = 0; key < keys; ++key)
                SetPref(module, "Job", ("Key" + std::to_string(key)).c_str(), std::to_string(round));
            module.FlushPrefs();
            // The writes span several of the reader's polls, however fast
            // one write is.
            usleep(10000);
        }
    } catch (const GException&) {
        return 11;
    }
    return 0;
}

class GPrefFileModuleTest : public GLockFileTestBase {
protected:
    // Writes the text as the file and holds it open as another program does
    // that shares reading and writing (as fopen does), so a write goes into
    // the file itself; INVALID_HANDLE_VALUE when it cannot be opened.
    HANDLE HoldWithText(const GPathName& inPath, const std::string& inText)
    {
        WriteBytes(inPath, inText);
        return CreateFileW(ApiOf(inPath).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    }
};

// ---- GPrefFileModule ----------------------------------------------------------------------

TEST_F(GPrefFileModuleTest, MissingFileGivesAnEmptyCleanModuleAndCreatesNothing)
{
    const GPathName path = At("user/DravikPlugins.pref");
    GPrefFileModule module(path, Unicode());
    EXPECT_EQ(module.GetPathName(), path);
    EXPECT_FALSE(module.IsDirty());
    EXPECT_EQ(GroupCount(module), 0);
    EXPECT_EQ(&module.Get(GBuffer("General"), GBuffer("Unit")), &GString::cEmptyString);
    EXPECT_EQ(GroupCount(module), 0);  // Get creates nothing
    module.FlushPrefs();               // clean: nothing written
    EXPECT_FALSE(Exists(At("user")));
}

TEST_F(GPrefFileModuleTest, FirstFlushAfterSetWritesTheFileAndItsFolderExactly)
{
    const GPathName path = At("user/deeper/DravikPlugins.pref");
    GPrefFileModule module(path, Unicode());
    SetPref(module, "General", "Unit", cUnitValue);
    module.FlushPrefs();
    EXPECT_FALSE(module.IsDirty());
    EXPECT_EQ(ReadBytes(path), FixtureBytes("prefs/prefs-utf16le.prefs"));

    // The same groups in UTF-8 carry no byte-order mark.
    module.SetEncoding(GUTF8Encoding::GetInstance());
    module.SaveAs(At("user/utf8.pref"));
    EXPECT_EQ(ReadBytes(At("user/utf8.pref")), FixtureBytes("prefs/prefs-utf8.prefs"));
}

TEST_F(GPrefFileModuleTest, ReadsItsFileInItsEncodingOrByTheByteOrderMark)
{
    struct Case {
        const char* fixture;
        GEncoding* encoding;
    };
    const std::vector<Case> cases = {
        {"prefs-utf16le.prefs", GUnicodeEncoding::GetInstance()},
        {"prefs-utf16le.prefs", nullptr},
        {"prefs-utf8.prefs", GUTF8Encoding::GetInstance()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + (c.encoding ? " given" : " detected"));
        const GPathName path = At("read.pref");
        WriteBytes(path, FixtureBytes(std::string("prefs/") + c.fixture));
        GPrefFileModule module(path, c.encoding);
        EXPECT_EQ(PrefOf(module, "General", "Unit"), cUnitValue);
        EXPECT_EQ(GroupCount(module), 1);
        EXPECT_FALSE(module.IsDirty());
    }
}

TEST_F(GPrefFileModuleTest, CleanFlushLeavesTheFileAloneAndSaveAsAlwaysWrites)
{
    // A file in a form of its own (spacing, escapes, text after values).
    const GPathName path = At("quirks.pref");
    const std::string quirks = FixtureBytes("prefs/prefs-quirks-utf8bom.prefs");
    WriteBytes(path, quirks);
    GPrefFileModule module(path, GUTF8Encoding::GetInstance());
    ASSERT_EQ(PrefOf(module, "General", "Unit"), "mm");
    module.FlushPrefs();
    EXPECT_EQ(ReadBytes(path), quirks);

    // A change undone by a roll-back leaves the module clean again.
    module.StartUsingTempModule();
    SetPref(module, "General", "Unit", "changed");
    module.EndUsingTempModule(false);
    module.FlushPrefs();
    EXPECT_EQ(ReadBytes(path), quirks);

    const GPathName copy = At("copy/quirks.pref");
    module.SaveAs(copy);
    EXPECT_EQ(module.GetPathName(), copy);
    EXPECT_FALSE(module.IsDirty());
    EXPECT_EQ(ReadBytes(path), quirks);
    GPrefFileModule reread(copy, GUTF8Encoding::GetInstance());
    EXPECT_EQ(GroupCount(reread), 2);
    EXPECT_EQ(PrefOf(reread, "General", "Unit"), "mm");
    EXPECT_EQ(PrefOf(reread, "DQPluginUI", "LastRelvox"), "S\xC3\xBC" "d Relvox");
}

TEST_F(GPrefFileModuleTest, GroupWithoutKeysStaysInMemoryButIsNotWritten)
{
    const GPathName path = At("removed.pref");
    GPrefFileModule module(path, Unicode());
    SetPref(module, "Kept", "k", "v");
    SetPref(module, "Emptied", "k", "v");
    module.Remove(GBuffer("Emptied"), GBuffer("k"));
    EXPECT_EQ(GroupCount(module), 2);
    module.FlushPrefs();

    GPrefFileModule reread(path, Unicode());
    EXPECT_EQ(GroupCount(reread), 1);
    EXPECT_EQ(PrefOf(reread, "Kept", "k"), "v");
}

TEST_F(GPrefFileModuleTest, RefreshReadsTheFileAgainAndDropsUnsavedChanges)
{
    const GPathName path = At("refresh.pref");
    GPrefFileModule module(path, Unicode());
    SetPref(module, "G", "k", "saved");
    module.FlushPrefs();
    SetPref(module, "G", "k", "unsaved");
    SetPref(module, "Other", "k", "unsaved");

    // Another writer's change is seen after Refresh only.
    GPrefFileModule other(path, Unicode());
    SetPref(other, "G", "mine", "theirs");
    other.FlushPrefs();
    EXPECT_EQ(PrefOf(module, "G", "mine"), "");

    module.Refresh();
    EXPECT_FALSE(module.IsDirty());
    EXPECT_EQ(PrefOf(module, "G", "k"), "saved");
    EXPECT_EQ(PrefOf(module, "G", "mine"), "theirs");
    EXPECT_FALSE(module.Has(GBuffer("Other"), GBuffer("k")));
}

TEST_F(GPrefFileModuleTest, RelativePathIsSwallowedByTheConstructorOnly)
{
    GPrefFileModule module(GPathName("relative/settings.pref"), Unicode());
    EXPECT_EQ(GroupCount(module), 0);
    EXPECT_EQ(ThrownID([&] { module.Refresh(); }), 40068);
}

// A file whose read failed for another reason than its text (here memory
// running out) is not known to the module, which starts empty: its next
// write reads the file first and keeps every group and key the module never
// saw, and a write whose read fails again leaves the file as it was.
TEST_F(GPrefFileModuleTest, AFileThatCouldNotBeReadIsReadBeforeItIsWrittenOver)
{
    const GPathName path = At("unread.prefs");
    const std::string bytes = FixtureBytes("prefs/prefs-utf16le.prefs");
    WriteBytes(path, bytes);
    Win32Shim::FailCall("ReadFile", 1, ERROR_NOT_ENOUGH_MEMORY);
    GPrefFileModule module(path, Unicode());
    EXPECT_TRUE(Win32Shim::HasFailedCall());
    Win32Shim::EndCallFaults();
    EXPECT_EQ(GroupCount(module), 0);
    SetPref(module, "DQPluginUI", "LastSelectedPDFSetting", "Proof");

    Win32Shim::FailCall("ReadFile", 1, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_THROW(module.FlushPrefs(), GException);
    EXPECT_TRUE(Win32Shim::HasFailedCall());
    Win32Shim::EndCallFaults();
    EXPECT_TRUE(module.IsDirty());
    EXPECT_EQ(ReadBytes(path), bytes);

    module.FlushPrefs();
    EXPECT_FALSE(module.IsDirty());
    EXPECT_EQ(PrefOf(module, "General", "Unit"), cUnitValue);
    const GPrefFileModule reread(path, Unicode());
    EXPECT_EQ(PrefOf(reread, "General", "Unit"), cUnitValue);
    EXPECT_EQ(PrefOf(reread, "DQPluginUI", "LastSelectedPDFSetting"), "Proof");
}

TEST_F(GPrefFileModuleTest, FailedWriteKeepsTheModuleDirtyForTheNextFlush)
{
    const GPathName path = At("held.pref");
    WriteBytes(path, FixtureBytes("prefs/prefs-utf16le.prefs"));
    GPrefFileModule module(path, Unicode());
    SetPref(module, "General", "Unit", "new");

    // Another handle that shares nothing keeps the file from being written
    // for as long as the write tries again.
    const HANDLE holder = CreateFileW(ApiOf(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    {
        GTestSupport::PauseRecorder pauses;
        try {
            module.FlushPrefs();
            ADD_FAILURE() << "no exception";
        } catch (const PWin32SystemException& exception) {
            EXPECT_EQ(exception.GetSystemErrorCode(), ERROR_SHARING_VIOLATION);
        }
        EXPECT_FALSE(pauses.Pauses().empty());
    }
    CloseHandle(holder);
    EXPECT_TRUE(module.IsDirty());
    EXPECT_EQ(ReadBytes(path), FixtureBytes("prefs/prefs-utf16le.prefs"));
    EXPECT_EQ(TemporaryFilesIn(fRoot), std::set<std::string>());

    module.FlushPrefs();
    EXPECT_FALSE(module.IsDirty());
    EXPECT_EQ(PrefOf(GPrefFileModule(path, nullptr), "General", "Unit"), "new");
}

TEST_F(GPrefFileModuleTest, AWriteWaitsForAReaderThatHoldsTheFileUntilItLetsGo)
{
    const GPathName path = At("read.pref");
    WriteBytes(path, FixtureBytes("prefs/prefs-utf16le.prefs"));
    GPrefFileModule module(path, Unicode());
    SetPref(module, "General", "Unit", "new");

    // A reader holds the file without sharing its deletion, and lets go
    // while the write waits for it.
    HANDLE holder = CreateFileW(ApiOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    GTestSupport::PauseRecorder pauses;
    pauses.onPause = [&](int32_t) {
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        holder = INVALID_HANDLE_VALUE;
    };
    module.FlushPrefs();
    EXPECT_EQ(pauses.Pauses().size(), 1u);
    EXPECT_FALSE(module.IsDirty());
    EXPECT_EQ(PrefOf(GPrefFileModule(path, nullptr), "General", "Unit"), "new");
    EXPECT_EQ(TemporaryFilesIn(fRoot), std::set<std::string>());
}

TEST_F(GPrefFileModuleTest, TextThatCannotBeMadeCostsTheFileNothing)
{
    // Without an encoding the module has nothing to write in: the flush
    // fails before the file is opened (and emptied).
    const GPathName path = At("noencoding.pref");
    WriteBytes(path, FixtureBytes("prefs/prefs-utf16le.prefs"));
    GPrefFileModule module(path, nullptr);
    ASSERT_EQ(PrefOf(module, "General", "Unit"), cUnitValue);
    SetPref(module, "General", "Unit", "new");
    EXPECT_EQ(ThrownID([&] { module.FlushPrefs(); }), GMessageIDs::cGeneralException);
    EXPECT_TRUE(module.IsDirty());
    EXPECT_EQ(ReadBytes(path), FixtureBytes("prefs/prefs-utf16le.prefs"));
}

// ---- Files that cannot be read whole --------------------------------------------------------

// Both file modules, made on a path.
struct ModuleKind {
    const char* name;
    GPrefModule* (*make)(const GPathName& inPath);
};

GPrefModule* MakeFileModule(const GPathName& inPath)
{
    return new GPrefFileModule(inPath, GUnicodeEncoding::GetInstance());
}

GPrefModule* MakeSharedModule(const GPathName& inPath)
{
    return new GPrefSharedFileModule(inPath, GUnicodeEncoding::GetInstance());
}

class MalformedFileTest : public GPrefFileModuleTest, public testing::WithParamInterface<ModuleKind> {};

TEST_P(MalformedFileTest, ModuleKeepsTheGoodPartAndRefusesToWriteOverTheFile)
{
    const GPathName path = At("malformed.prefs");
    const std::string malformed = FixtureBytes("prefs/prefs-malformed.prefs");
    WriteBytes(path, malformed);
    GAutoPtr<GPrefModule> module(GetParam().make(path));

    // The groups before the fault are readable; the constructor throws nothing.
    EXPECT_EQ(PrefOf(*module, "First", "a"), "1");
    EXPECT_FALSE(module->Has(GBuffer("Broken"), GBuffer("b")));
    EXPECT_FALSE(module->Has(GBuffer("Last"), GBuffer("c")));
    EXPECT_FALSE(module->IsDirty());
    EXPECT_EQ(ThrownID([&] { module->Refresh(); }), cMalformed);

    // A clean module is not written and reports nothing.
    module->FlushPrefs();
    SetPref(*module, "First", "a", "changed");
    EXPECT_EQ(FullDescriptionOf([&] { module->FlushPrefs(); }),
              NativeOf(path) + ": Data is structured improperly");
    EXPECT_TRUE(module->IsDirty());
    EXPECT_EQ(ReadBytes(path), malformed);

    // Once the whole file reads, writing works again.
    WriteBytes(path, FixtureBytes("prefs/prefs-utf16le.prefs"));
    module->Refresh();
    SetPref(*module, "First", "a", "changed");
    module->FlushPrefs();
    GAutoPtr<GPrefModule> reread(GetParam().make(path));
    EXPECT_EQ(PrefOf(*reread, "First", "a"), "changed");
    EXPECT_EQ(PrefOf(*reread, "General", "Unit"), cUnitValue);
}

const ModuleKind cModuleKinds[] = {{"File", MakeFileModule}, {"Shared", MakeSharedModule}};

std::string ModuleKindName(const testing::TestParamInfo<ModuleKind>& inInfo)
{
    return inInfo.param.name;
}

INSTANTIATE_TEST_SUITE_P(Modules, MalformedFileTest, testing::ValuesIn(cModuleKinds), ModuleKindName);

// A row of a table of cases, run with each module kind.
template <class Row>
struct KindCase {
    Row row;
    ModuleKind kind;
};

template <class Row>
void PrintTo(const KindCase<Row>& inCase, std::ostream* outStream)
{
    *outStream << inCase.kind.name << " " << inCase.row.name;
}

template <class Row>
std::string KindCaseName(const testing::TestParamInfo<KindCase<Row>>& inInfo)
{
    return std::string(inInfo.param.kind.name) + "_" + inInfo.param.row.name;
}

// Every row with every module kind.
template <class Row, size_t N>
std::vector<KindCase<Row>> WithEveryKind(const Row (&inRows)[N])
{
    std::vector<KindCase<Row>> cases;
    for (const ModuleKind& kind : cModuleKinds)
        for (const Row& row : inRows)
            cases.push_back(KindCase<Row>{row, kind});
    return cases;
}

// ---- Files other programs hold ---------------------------------------------------------------

// Another program's handle on the file, or its read-only attribute.
struct Holding {
    const char* name;
    DWORD access;  // of the holder; 0: no holder, the file is read-only
    DWORD share;
    bool written;  // the write goes through (into the file itself)
};

const Holding cHoldings[] = {
    {"ReaderSharingReadAndWrite", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    {"WriterSharingReadAndWrite", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    {"ReadOnly", 0, 0, false},
};

class HeldFileTest : public GPrefFileModuleTest, public testing::WithParamInterface<KindCase<Holding>> {};

// A file held open by a program that shares reading and writing but not
// deletion (as the C runtime's fopen opens files) cannot be replaced: both
// modules read it, and write it in place, at once; the holder reads the new
// text through its own handle. A read-only file is neither replaced nor
// written: the write fails with "access denied" under the file's path,
// the module stays dirty, and nothing is left beside the file.
TEST_P(HeldFileTest, AFileThatCannotBeReplacedIsWrittenInPlaceWhereThatIsAllowed)
{
    const Holding& holding = GetParam().row;
    const GPathName path = At("held.prefs");
    const std::string old = FixtureBytes("prefs/shared-utf16le.prefs");
    WriteBytes(path, old);
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (holding.access != 0) {
        holder = CreateFileW(ApiOf(path).c_str(), holding.access, holding.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    } else {
        SetReadOnly(path, true);
    }

    GAutoPtr<GPrefModule> module(GetParam().kind.make(path));
    EXPECT_EQ(ThrownID([&] { module->Refresh(); }), 0);
    ASSERT_EQ(PrefOf(*module, "Shared", "Name"), "caf\xC3\xA9");
    SetPref(*module, "Shared", "Name", "new");
    GTestSupport::PauseRecorder pauses;
    std::string seen;  // what the holder reads afterwards
    if (holding.written) {
        module->FlushPrefs();
        EXPECT_FALSE(module->IsDirty());
        EXPECT_TRUE(pauses.Pauses().empty());
        char bytes[4096] = {};
        DWORD read = 0;
        ASSERT_TRUE(ReadFile(holder, bytes, sizeof bytes, &read, nullptr));
        seen.assign(bytes, read);
        EXPECT_NE(seen, old);
    } else {
        EXPECT_EQ(FullDescriptionOf([&] { module->FlushPrefs(); }), NativeOf(path) + ": Access is denied.");
        EXPECT_TRUE(module->IsDirty());
        EXPECT_EQ(ReadBytes(path), old);
    }
    if (holder != INVALID_HANDLE_VALUE) {
        CloseHandle(holder);
        EXPECT_EQ(seen, ReadBytes(path));
    } else {
        SetReadOnly(path, false);
    }
    EXPECT_EQ(TemporaryFilesIn(fRoot), std::set<std::string>());
    GAutoPtr<GPrefModule> reread(GetParam().kind.make(path));
    EXPECT_EQ(PrefOf(*reread, "Shared", "Name"), holding.written ? "new" : "caf\xC3\xA9");
}

INSTANTIATE_TEST_SUITE_P(Holdings, HeldFileTest, testing::ValuesIn(WithEveryKind(cHoldings)),
                         KindCaseName<Holding>);

// ---- A write into the file itself that fails ------------------------------------------------

// Where the write into a held file fails for want of room: the WriteFile
// that writes the new text over the old (the second of the flush, after the
// file beside), at once or after writing a part; or the end of the file
// that cannot be set once the text is written.
struct InPlaceFault {
    const char* name;
    const char* function;
    uint64_t nth;
    DWORD part;       // bytes written before the failure
    bool longerText;  // the new text is longer than the old one (else shorter)
};

const InPlaceFault cInPlaceFaults[] = {
    {"WriteFailsAtOnce", "WriteFile", 2, 0, true},
    {"WriteFailsPastTheOldEnd", "WriteFile", 2, 200, true},
    {"WriteFailsInsideACharacter", "WriteFile", 2, 7, false},
    {"EndCannotBeSet", "SetEndOfFile", 1, 0, false},
};

class InPlaceFaultTest : public GPrefFileModuleTest, public testing::WithParamInterface<KindCase<InPlaceFault>> {};

// Another program holds the file sharing reading and writing (as fopen
// does), so the text goes into the file itself, and the disk runs full
// there: the file keeps its old bytes, the failure names the file and the
// reason, and the whole new text stays beside the file until a later write
// goes through.
TEST_P(InPlaceFaultTest, TheFileKeepsItsOldTextAndTheNewOneStaysBesideUntilAWriteGoesThrough)
{
    const InPlaceFault& fault = GetParam().row;
    const GPathName path = At("held.prefs");
    const std::string old = FixtureBytes("prefs/shared-utf16le.prefs");
    const HANDLE holder = HoldWithText(path, old);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    GAutoPtr<GPrefModule> module(GetParam().kind.make(path));
    SetPref(*module, "Shared", "Name", fault.longerText ? std::string(100, 'x') : std::string());

    Win32Shim::FailCallAfterPart(fault.function, fault.nth, ERROR_DISK_FULL, fault.part);
    EXPECT_EQ(FullDescriptionOf([&] { module->FlushPrefs(); }),
              NativeOf(path) + ": There is not enough space on the disk.");
    EXPECT_TRUE(Win32Shim::HasFailedCall());
    Win32Shim::EndCallFaults();
    EXPECT_TRUE(module->IsDirty());
    EXPECT_EQ(ReadThrough(holder), old);
    const std::set<std::string> beside = TemporaryFilesIn(fRoot);
    ASSERT_EQ(beside.size(), 1u);
    // The file holds its old text whole again: the copy no longer stands
    // for it (a later opener would put it over newer texts).
    EXPECT_EQ(beside.begin()->substr(beside.begin()->size() - 4), ".tmp");
    GPrefSharedFileModule kept(At(beside.begin()->c_str()), Unicode());
    EXPECT_EQ(PrefOf(kept, "Shared", "Name"), PrefOf(*module, "Shared", "Name"));

    module->FlushPrefs();
    EXPECT_FALSE(module->IsDirty());
    EXPECT_EQ(TemporaryFilesIn(fRoot), std::set<std::string>());
    const std::string written = ReadThrough(holder);
    CloseHandle(holder);
    EXPECT_EQ(written, ReadBytes(path));
    GAutoPtr<GPrefModule> reread(GetParam().kind.make(path));
    EXPECT_EQ(PrefOf(*reread, "Shared", "Name"), PrefOf(*module, "Shared", "Name"));
}

INSTANTIATE_TEST_SUITE_P(Faults, InPlaceFaultTest, testing::ValuesIn(WithEveryKind(cInPlaceFaults)),
                         KindCaseName<InPlaceFault>);

// A failure of the write into a held file before the file is touched: the
// file beside cannot take the name that marks it as the file's text (a
// scanner holds it), or the old text cannot be read (a range of it locked
// by its holder).
struct MarkFault {
    const char* name;
    const char* function;
    uint64_t nth;
    DWORD error;
    const char* reason;
};

const MarkFault cMarkFaults[] = {
    {"CopyCannotBeMarked", "MoveFileExW", 2, ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {"OldTextCannotBeRead", "ReadFile", 1, ERROR_ACCESS_DENIED, "Access is denied."},
};

class MarkFaultTest : public GPrefFileModuleTest, public testing::WithParamInterface<KindCase<MarkFault>> {};

// The write fails with its reason under the file's path and undoes every
// step: the file keeps its old bytes, and neither the file beside nor its
// record is left, so the file's readers do not look for a copy; the next
// write goes through.
TEST_P(MarkFaultTest, AWriteThatFailsBeforeTheFileIsTouchedLeavesNoCopyAndNoRecord)
{
    const MarkFault& fault = GetParam().row;
    const GPathName path = At("held.prefs");
    const std::string old = FixtureBytes("prefs/shared-utf16le.prefs");
    const HANDLE holder = HoldWithText(path, old);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    GAutoPtr<GPrefModule> module(GetParam().kind.make(path));
    SetPref(*module, "Shared", "Name", "new");

    Win32Shim::FailCall(fault.function, fault.nth, fault.error);
    EXPECT_EQ(FullDescriptionOf([&] { module->FlushPrefs(); }), NativeOf(path) + ": " + fault.reason);
    EXPECT_TRUE(Win32Shim::HasFailedCall());
    Win32Shim::EndCallFaults();
    EXPECT_TRUE(module->IsDirty());
    EXPECT_EQ(ReadThrough(holder), old);
    EXPECT_EQ(TemporaryFilesIn(fRoot), std::set<std::string>());
    const GPathName records = At("held.prefsredo");
    EXPECT_EQ(Exists(records) ? GTestSupport::NamesIn(records) : std::set<std::string>(), std::set<std::string>());

    module->FlushPrefs();
    CloseHandle(holder);
    GAutoPtr<GPrefModule> reread(GetParam().kind.make(path));
    EXPECT_EQ(PrefOf(*reread, "Shared", "Name"), "new");
}

INSTANTIATE_TEST_SUITE_P(Faults, MarkFaultTest, testing::ValuesIn(WithEveryKind(cMarkFaults)), KindCaseName<MarkFault>);

// A file cut short inside its list, as a writer stopped part way (by a full
// disk, or killed while it wrote the file in place) leaves it: both modules
// read the groups before the cut without an error, and the next write
// replaces the file, which then reads whole. Each cut is made in the UTF-16
// text of the file: at a character, or (odd) in the middle of one.
struct Cut {
    const char* name;
    const char* before;  // the cut comes just before this text's first occurrence
    int32_t more;        // bytes of it kept
    bool midCharacter;   // the first byte of the next character is kept too
    bool keepsFirst;     // the first group is read
    bool keepsSecond;    // the second group is read
};

const char* const cCutText = "#BEGINPREFS\r\n\r\n"
                             "\"First\"\r\n#BEGINDICT\r\n\"a\" \"1\"\r\n#ENDDICT\r\n\r\n"
                             "\"Second\"\r\n#BEGINDICT\r\n\"b\" \"2\"\r\n\"c\" \"3\"\r\n#ENDDICT\r\n\r\n"
                             "#ENDPREFS\r\n";

const Cut cCuts[] = {
    {"InsideAValue", "\"3\"", 3, false, true, false},
    {"InsideAValueMidCharacter", "\"3\"", 3, true, true, false},
    {"InsideAKey", "\"c\"", 2, false, true, false},
    {"AfterTheBlocksStart", "\"b\"", 0, false, true, false},
    {"InsideTheBlocksStart", "#BEGINDICT\r\n\"b\"", 12, false, true, false},
    {"InsideAGroupName", "\"Second\"", 8, false, true, false},
    {"InsideTheListsEnd", "#ENDPREFS", 5, false, true, true},
    {"InsideTheListsStart", "#BEGINPREFS", 8, false, false, false},
};

class CutFileTest : public GPrefFileModuleTest, public testing::WithParamInterface<KindCase<Cut>> {};

TEST_P(CutFileTest, ModuleReadsTheGroupsBeforeTheCutAndTheNextWriteReplacesTheFile)
{
    const Cut& cut = GetParam().row;
    const std::string text(cCutText);
    const size_t at = text.find(cut.before);
    ASSERT_NE(at, std::string::npos);
    std::string bytes = "\xFF\xFE";
    for (char c : text.substr(0, at + cut.more)) {
        bytes += c;
        bytes += '\0';
    }
    if (cut.midCharacter)
        bytes += '3';  // half of the next character
    const GPathName path = At("cut.prefs");
    WriteBytes(path, bytes);

    GAutoPtr<GPrefModule> module(GetParam().kind.make(path));
    EXPECT_EQ(ThrownID([&] { module->Refresh(); }), 0);
    EXPECT_EQ(PrefOf(*module, "First", "a"), cut.keepsFirst ? "1" : "");
    EXPECT_EQ(PrefOf(*module, "Second", "b"), cut.keepsSecond ? "2" : "");
    EXPECT_FALSE(module->IsDirty());
    module->FlushPrefs();
    EXPECT_EQ(ReadBytes(path), bytes);  // a clean module writes nothing

    SetPref(*module, "Third", "d", "4");
    module->FlushPrefs();
    GAutoPtr<GPrefModule> reread(GetParam().kind.make(path));
    EXPECT_EQ(ThrownID([&] { reread->Refresh(); }), 0);
    EXPECT_EQ(PrefOf(*reread, "First", "a"), cut.keepsFirst ? "1" : "");
    EXPECT_EQ(PrefOf(*reread, "Third", "d"), "4");
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutFileTest, testing::ValuesIn(WithEveryKind(cCuts)), KindCaseName<Cut>);

TEST_F(GPrefFileModuleTest, SaveAsAnotherPathWritesWhatWasReadOfAMalformedFile)
{
    const GPathName path = At("malformed.pref");
    const std::string malformed = FixtureBytes("prefs/prefs-malformed.prefs");
    WriteBytes(path, malformed);
    GPrefFileModule module(path, Unicode());

    // The same path is still the file that was not read whole.
    EXPECT_EQ(ThrownID([&] { module.SaveAs(GPathName(TextOf(path).c_str())); }), cMalformed);
    EXPECT_EQ(ReadBytes(path), malformed);

    const GPathName rescued = At("rescued.pref");
    module.SaveAs(rescued);
    EXPECT_FALSE(module.IsDirty());
    SetPref(module, "First", "b", "2");
    module.FlushPrefs();
    GPrefFileModule reread(rescued, nullptr);
    EXPECT_EQ(PrefOf(reread, "First", "a"), "1");
    EXPECT_EQ(PrefOf(reread, "First", "b"), "2");
    EXPECT_EQ(ReadBytes(path), malformed);
}

// ---- GPrefSharedFileModule -----------------------------------------------------------------

TEST_F(GPrefFileModuleTest, MissingSharedFileTouchesNoLockFileUntilTheFirstFlush)
{
    struct Case {
        const char* file;
        const char* lockFile;
    };
    const std::vector<Case> cases = {
        {"Orlavex.uprefs", "Orlavex.uprefslock"},
        {"NoExtension", "NoExtension.lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const GPathName path = At(c.file);
        GPrefSharedFileModule module(path, Unicode());
        EXPECT_EQ(module.GetPathName(), path);
        EXPECT_EQ(GroupCount(module), 0);
        EXPECT_FALSE(module.IsDirty());
        module.Refresh();
        module.FlushPrefs();
        EXPECT_FALSE(Exists(At(c.lockFile)));
        EXPECT_FALSE(Exists(path));

        SetPref(module, "Shared", "Name", "caf\xC3\xA9");
        module.FlushPrefs();
        EXPECT_FALSE(module.IsDirty());
        EXPECT_TRUE(Exists(At(c.lockFile)));
        EXPECT_EQ(ReadBytes(path), FixtureBytes("prefs/shared-utf16le.prefs"));
    }
}

TEST_F(GPrefFileModuleTest, SharedFileIsReadInTheEncodingOfItsMarkElseInTheModules)
{
    // A byte-order mark names the encoding another process wrote in; a file
    // without one is read in the module's encoding (a module without one
    // takes the platform's 8-bit encoding).
    struct Case {
        const char* fixture;
        GEncoding* encoding;
    };
    const std::vector<Case> cases = {
        {"shared-utf16le.prefs", Unicode()},
        {"shared-utf8bom.prefs", Unicode()},
        {"shared-ansi.prefs", nullptr},
        {"shared-ansi.prefs", GPlatformEncoding::GetInstance()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + (c.encoding ? " given" : " without encoding"));
        const GPathName path = At("encodings.prefs");
        WriteBytes(path, FixtureBytes(std::string("prefs/") + c.fixture));
        GPrefSharedFileModule module(path, c.encoding);
        EXPECT_EQ(PrefOf(module, "Shared", "Name"), "caf\xC3\xA9");
        // Written back in UTF-16, it has its mark.
        module.SetEncoding(Unicode());
        module.SetDirty(true);
        module.FlushPrefs();
        EXPECT_EQ(ReadBytes(path), FixtureBytes("prefs/shared-utf16le.prefs"));
    }
}

// Every shared module reads back what it wrote, in its own encoding: UTF-8
// and the 8-bit encodings write no mark, and a UTF-16 file may have lost its
// mark (written by an earlier program), also in big-endian order: UTF-16 is
// told by its bytes. A file in a code page without a mark reads in the
// platform's 8-bit encoding in a UTF-16 module too, as another program of
// the family may write it, and is written back in UTF-16 with its mark.
TEST_F(GPrefFileModuleTest, SharedFileWithoutAMarkIsUTF16WhenItsBytesSaySoElse8Bit)
{
    enum class Mark { kKept, kDropped, kDroppedAndSwapped };
    struct Case {
        const char* name;
        GEncoding* encoding;
        Mark mark;
    };
    const std::vector<Case> cases = {
        {"utf16.prefs", Unicode(), Mark::kDropped},
        {"utf16be.prefs", Unicode(), Mark::kDroppedAndSwapped},
        {"utf8.prefs", GUTF8Encoding::GetInstance(), Mark::kKept},
        {"8bit.prefs", GPlatformEncoding::GetInstance(), Mark::kKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GPathName path = At(c.name);
        {
            GPrefSharedFileModule writer(path, c.encoding);
            SetPref(writer, "Shared", "Name", "caf\xC3\xA9");
            writer.FlushPrefs();
        }
        std::string bytes = ReadBytes(path);
        if (c.mark != Mark::kKept) {
            ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
            bytes = bytes.substr(2);
            if (c.mark == Mark::kDroppedAndSwapped)
                for (size_t i = 0; i + 1 < bytes.size(); i += 2)
                    std::swap(bytes[i], bytes[i + 1]);
            WriteBytes(path, bytes);
        }
        GPrefSharedFileModule reader(path, c.encoding);
        EXPECT_FALSE(reader.HasFirstReadFailed());
        EXPECT_EQ(PrefOf(reader, "Shared", "Name"), "caf\xC3\xA9");
    }

    const GPathName path = At("ansi.prefs");
    WriteBytes(path, FixtureBytes("prefs/shared-ansi.prefs"));
    GPrefSharedFileModule module(path, Unicode());
    EXPECT_FALSE(module.HasFirstReadFailed());
    EXPECT_EQ(PrefOf(module, "Shared", "Name"), "caf\xC3\xA9");
    module.SetDirty(true);
    module.FlushPrefs();
    EXPECT_EQ(ReadBytes(path), FixtureBytes("prefs/shared-utf16le.prefs"));
}

// A shared file whose query fails (access refused for a moment) is not a
// missing one: the module made then starts empty and says its read failed,
// and a Refresh lets the failure pass instead of reading nothing.
TEST_F(GPrefFileModuleTest, SharedFileWhoseQueryFailsIsNotReadAsMissing)
{
    const GPathName path = At("query.prefs");
    WriteBytes(path, FixtureBytes("prefs/shared-utf16le.prefs"));
    Win32Shim::FailCall("GetFileAttributesW", 1, ERROR_ACCESS_DENIED);
    GPrefSharedFileModule module(path, Unicode());
    Win32Shim::EndCallFaults();
    EXPECT_TRUE(module.HasFirstReadFailed());

    Win32Shim::FailCall("GetFileAttributesW", 1, ERROR_ACCESS_DENIED);
    EXPECT_THROW(module.Refresh(), GException);
    Win32Shim::EndCallFaults();
    module.Refresh();
    EXPECT_EQ(PrefOf(module, "Shared", "Name"), "caf\xC3\xA9");
}

TEST_F(GPrefFileModuleTest, WritingIntoAMissingFolderThrowsTheLockError)
{
    const GPathName path = At("Printer Processor/OrlavexPrinterProcessor.prefs");
    GPrefSharedFileModule module(path, Unicode());
    SetPref(module, "PrinterProcessorRegistry", "k", "v");
    EXPECT_EQ(FullDescriptionOf([&] { module.FlushPrefs(); }),
              NativeOf(path) + ": Internal error. Could not lock.");
    EXPECT_TRUE(module.IsDirty());
    EXPECT_FALSE(Exists(At("Printer Processor")));

    MakeFolder(At("Printer Processor"));
    module.FlushPrefs();
    EXPECT_FALSE(module.IsDirty());
    EXPECT_TRUE(Exists(At("Printer Processor/OrlavexPrinterProcessor.prefslock")));
}

TEST_F(GPrefFileModuleTest, WriteWhoseLockFileIsReadOnlyFailsAndKeepsTheFile)
{
    const GPathName path = At("Orlavex.uprefs");
    WriteBytes(path, FixtureBytes("prefs/shared-utf16le.prefs"));
    const GPathName lockPath = At("Orlavex.uprefslock");
    WriteBytes(lockPath, "");
    SetReadOnly(lockPath, true);  // never opened for writing

    GPrefSharedFileModule module(path, Unicode());
    ASSERT_EQ(PrefOf(module, "Shared", "Name"), "caf\xC3\xA9");  // reading needs the shared lock only
    SetPref(module, "Shared", "Name", "new");
    EXPECT_EQ(FullDescriptionOf([&] { module.FlushPrefs(); }),
              NativeOf(path) + ": " + NativeOf(lockPath) + ": Access is denied.");
    EXPECT_TRUE(module.IsDirty());
    EXPECT_EQ(ReadBytes(path), FixtureBytes("prefs/shared-utf16le.prefs"));
}

// ---- Between processes ----------------------------------------------------------------------

TEST_F(GPrefFileModuleTest, WriterAndReaderInTwoProcessesShareOneFile)
{
    const GPathName path = At("Orlavex.uprefs");
    GPrefSharedFileModule module(path, Unicode());

    // Written by another process, seen here after Refresh.
    ASSERT_EQ(GTestSupport::RunChild("SharedPrefsWrite", {TextOf(path), "Job", "Printer", "First \xE2\x82\xAC"}), 0);
    EXPECT_EQ(PrefOf(module, "Job", "Printer"), "");
    module.Refresh();
    EXPECT_EQ(PrefOf(module, "Job", "Printer"), "First \xE2\x82\xAC");

    // Written here, seen by another process.
    SetPref(module, "Job", "Printer", "Second");
    module.FlushPrefs();
    EXPECT_EQ(GTestSupport::RunChild("SharedPrefsExpect", {TextOf(path), "Job", "Printer", "Second"}), 0);
    EXPECT_EQ(GTestSupport::RunChild("SharedPrefsExpect", {TextOf(path), "Job", "Printer", "First"}), 1);
}

TEST_F(GPrefFileModuleTest, ReadsNeverSeeAWriteOfAnotherProcessHalfDone)
{
    // Every write of the child holds the same keys; a read that met a write
    // half done would miss keys or fail to parse.
    const int cKeys = 300;
    const int cRounds = 20;
    const GPathName path = At("busy.prefs");
    const pid_t writer = GTestSupport::StartChild("SharedPrefsWriteMany",
                                                  {TextOf(path), std::to_string(cRounds), std::to_string(cKeys)});
    GPrefSharedFileModule module(path, Unicode());
    std::atomic<bool> writing(true);
    int exitCode = -1;
    std::thread waiter([&] {
        exitCode = GTestSupport::WaitChild(writer);
        writing = false;
    });
    int fullReads = 0;
    while (writing) {
        try {
            module.Refresh();
        } catch (const GException& exception) {
            ADD_FAILURE() << "read failed: " << GTestSupport::AsciiOf(exception.GetFullDescription());
            break;
        }
        const int32_t keys = KeyCount(module, "Job");
        if (keys != 0) {
            ASSERT_EQ(keys, cKeys);
            ++fullReads;
        }
        usleep(30000);  // readers that never pause would keep the writer out
    }
    waiter.join();
    EXPECT_EQ(exitCode, 0);
    EXPECT_GT(fullReads, 0);
    module.Refresh();
    const std::string last = std::to_string(cRounds - 1);
    EXPECT_EQ(PrefOf(module, "Job", "Key0"), last);
    EXPECT_EQ(PrefOf(module, "Job", ("Key" + std::to_string(cKeys - 1)).c_str()), last);
}

TEST_F(GPrefFileModuleTest, WriterWaitsUntilReadersInTwoOtherProcessesAreDone)
{
    const GPathName path = At("readers.prefs");
    const GPathName lockPath = At("readers.prefslock");
    MakeFolder(At("first"));
    MakeFolder(At("second"));
    HeldByProcess firstReader(lockPath, GLockFile::cSharedLock, At("first"));
    HeldByProcess secondReader(lockPath, GLockFile::cSharedLock, At("second"));
    ASSERT_TRUE(firstReader.IsReady());
    ASSERT_TRUE(secondReader.IsReady());

    GPrefSharedFileModule module(path, Unicode());
    SetPref(module, "Shared", "Name", "caf\xC3\xA9");
    std::atomic<bool> flushed(false);
    std::promise<void> flushDone;
    const std::shared_future<void> flushEvent = flushDone.get_future().share();
    std::thread writer([&] {
        module.FlushPrefs();
        flushed = true;
        flushDone.set_value();
    });
    // The writer waits for both readers: the flush does not come while one holds on.
    const auto cNoFlushWait = std::chrono::milliseconds(200);
    EXPECT_EQ(flushEvent.wait_for(cNoFlushWait), std::future_status::timeout);
    EXPECT_EQ(firstReader.Release(), 0);
    EXPECT_EQ(flushEvent.wait_for(cNoFlushWait), std::future_status::timeout);
    EXPECT_FALSE(flushed);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(secondReader.Release(), 0);
    writer.join();
    EXPECT_TRUE(flushed);
    EXPECT_EQ(ReadBytes(path), FixtureBytes("prefs/shared-utf16le.prefs"));
}

TEST_F(GPrefFileModuleTest, ReaderGetsTheFileWhenAWriterThatHoldsItDies)
{
    const GPathName path = At("dies.prefs");
    WriteBytes(path, FixtureBytes("prefs/shared-utf16le.prefs"));
    GPrefSharedFileModule module(path, Unicode());
    SetPref(module, "Shared", "Name", "unsaved");
    HeldByProcess writer(At("dies.prefslock"), GLockFile::cExclusiveLock, fRoot);
    ASSERT_TRUE(writer.IsReady());

    // The writer dies during the reader's first retry pause.
    int exitCode = -1;
    GTestSupport::PauseRecorder pauses;
    pauses.onPause = [&](int32_t) {
        if (exitCode == -1)
            exitCode = writer.Kill();
    };
    module.Refresh();
    EXPECT_EQ(exitCode, 128 + SIGKILL);
    EXPECT_FALSE(pauses.Pauses().empty());
    EXPECT_EQ(PrefOf(module, "Shared", "Name"), "caf\xC3\xA9");
}

// ---- A writer killed while it writes ---------------------------------------------------------

// The keys of group "Job" in the file a killed writer writes: enough for a
// text of some hundred kilobytes.
const int cKilledWriterKeys = 3000;

// Gives every key of group "Job" the value.
void SetJob(GPrefModule& ioModule, const std::string& inValue)
{
    for (int key = 0; key < cKilledWriterKeys; ++key)
        SetPref(ioModule, "Job", ("Key" + std::to_string(key)).c_str(), inValue);
}

void KillSelf(int)
{
    kill(getpid(), SIGKILL);
}

// A module of the kind named in a child's arguments.
GPrefModule* MakeModule(const std::string& inKind, const std::string& inFile)
{
    for (const ModuleKind& kind : cModuleKinds)
        if (inKind == kind.name)
            return kind.make(GPathName(inFile.c_str()));
    return nullptr;
}

// Refreshes a module of the kind on the file, sets every key of group "Job"
// to "new" and flushes, killed where the argument says. "start" and "half":
// when the flush writes beyond the first byte, or the middle, of the new
// text; the file-size limit stops the write there, and its signal kills the
// child at once. "move": at the move over the file, the new text written
// whole beside it; a handle of the child's own holds the file without
// sharing its deletion or writing, so the move is refused and the text
// cannot go into the file in place, and the child kills itself at the pause
// before the move's next attempt. Exit codes: 0 the flush
// ended (the test fails), 11 an exception, 12 the file could not be held.
// Arguments: module kind, file (portable), where.
G_TEST_CHILD(PrefsWriterKilled)
{
    GBasicFrameworkCoreLayer framework;
    try {
        GAutoPtr<GPrefModule> module(MakeModule(inArguments[0], inArguments[1]));
        module->Refresh();
        SetJob(*module, "new");
        if (inArguments[2] == "move") {
            const HANDLE holder = CreateFileW(ApiOf(GPathName(inArguments[1].c_str())).c_str(), GENERIC_READ,
                                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (holder == INVALID_HANDLE_VALUE)
                return 12;
            GPause::SetHandler(&KillSelf);
        } else {
            GBuffer text;
            GMemoryOutStream memory(text);
            module->GetPrefsDataToStream(memory, Unicode());
            const rlim_t limit = inArguments[2] == "half" ? static_cast<rlim_t>(text.GetLength() / 2) : 0;
            signal(SIGXFSZ, KillSelf);
            rlimit size;
            getrlimit(RLIMIT_FSIZE, &size);
            size.rlim_cur = limit;
            setrlimit(RLIMIT_FSIZE, &size);
        }
        module->FlushPrefs();
    } catch (const GException&) {
        return 11;
    }
    return 0;
}

class KilledWriterTest : public GPrefFileModuleTest, public testing::WithParamInterface<ModuleKind> {};

TEST_P(KilledWriterTest, FileReadsWholeAfterItsWriterIsKilledAndTheNextWriterKeepsEveryGroup)
{
    for (const char* where : {"start", "half"}) {
        SCOPED_TRACE(where);
        const GPathName path = At((std::string("killed-") + where + ".prefs").c_str());
        {
            GAutoPtr<GPrefModule> old(GetParam().make(path));
            SetJob(*old, "old");
            SetPref(*old, "Kept", "k", "kept");
            old->FlushPrefs();
        }
        EXPECT_EQ(GTestSupport::RunChild("PrefsWriterKilled", {GetParam().name, TextOf(path), where}),
                  128 + SIGKILL);

        // The old text or the new one, whole.
        GAutoPtr<GPrefModule> reader(GetParam().make(path));
        try {
            reader->Refresh();
        } catch (const GException& exception) {
            ADD_FAILURE() << GTestSupport::AsciiOf(exception.GetFullDescription());
        }
        EXPECT_EQ(KeyCount(*reader, "Job"), cKilledWriterKeys);
        const std::string job = PrefOf(*reader, "Job", "Key0");
        EXPECT_TRUE(job == "old" || job == "new") << job;
        EXPECT_EQ(PrefOf(*reader, "Job", ("Key" + std::to_string(cKilledWriterKeys - 1)).c_str()), job);
        EXPECT_EQ(PrefOf(*reader, "Kept", "k"), "kept");

        // The next writer keeps what the file holds, and removes what the
        // killed one left beside it.
        SetPref(*reader, "Other", "k", "next");
        reader->FlushPrefs();
        GAutoPtr<GPrefModule> reread(GetParam().make(path));
        EXPECT_EQ(PrefOf(*reread, "Kept", "k"), "kept");
        EXPECT_EQ(PrefOf(*reread, "Other", "k"), "next");
        EXPECT_EQ(KeyCount(*reread, "Job"), cKilledWriterKeys);
        EXPECT_EQ(TemporaryFilesIn(fRoot), std::set<std::string>());
    }
}

// The files beside a preference file that its next writer finds: what a
// writer killed at the move left, and files it must keep.
TEST_P(KilledWriterTest, TheNextWriterRemovesOnlyWhatWritersThatNoLongerRunLeftBesideTheFile)
{
    const GPathName path = At("moved.prefs");
    {
        GAutoPtr<GPrefModule> old(GetParam().make(path));
        SetJob(*old, "old");
        old->FlushPrefs();
    }
    const pid_t killed = GTestSupport::StartChild("PrefsWriterKilled", {GetParam().name, TextOf(path), "move"});
    ASSERT_EQ(GTestSupport::WaitChild(killed), 128 + SIGKILL);
    const std::string dead = std::to_string(killed);
    const std::set<std::string> left = TemporaryFilesIn(fRoot);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(left.begin()->compare(0, dead.size() + 2, "_" + dead + "_"), 0) << *left.begin();

    // Another file of the dead writer, in another spelling of the name, goes
    // too; files of running writers (this process, its parent) and files
    // not named for this file as a writer names them stay.
    const std::set<std::string> gone = {*left.begin(), "_" + dead + "_0001_MOVED.PREFS.TMP"};
    const std::set<std::string> kept = {
        "_" + std::to_string(getpid()) + "_0002_moved.prefs.tmp",
        "_" + std::to_string(getppid()) + "_0003_moved.prefs.tmp",
        "_" + dead + "_0004_other.prefs.tmp",
        "_" + dead + "_04_moved.prefs.tmp",
        "_" + dead + "_00005_moved.prefs.tmp",
        "_" + dead + "_0006_moved.prefs.old.tmp",
        "_0" + dead + "_0007_moved.prefs.tmp",
        "_" + dead + "_0008moved.prefs.tmp",
        dead + "_0009_moved.prefs.tmp",
    };
    for (const std::string& name : gone)
        if (name != *left.begin())
            WriteBytes(At(name.c_str()), "left");
    for (const std::string& name : kept)
        WriteBytes(At(name.c_str()), "kept");

    GAutoPtr<GPrefModule> next(GetParam().make(path));
    EXPECT_EQ(PrefOf(*next, "Job", "Key0"), "old");
    SetPref(*next, "Other", "k", "next");
    next->FlushPrefs();
    for (const std::string& name : gone)
        EXPECT_FALSE(Exists(At(name.c_str()))) << name;
    EXPECT_EQ(TemporaryFilesIn(fRoot), kept);
    GAutoPtr<GPrefModule> reread(GetParam().make(path));
    EXPECT_EQ(KeyCount(*reread, "Job"), cKilledWriterKeys);
    EXPECT_EQ(PrefOf(*reread, "Job", ("Key" + std::to_string(cKilledWriterKeys - 1)).c_str()), "old");
    EXPECT_EQ(PrefOf(*reread, "Other", "k"), "next");
}

INSTANTIATE_TEST_SUITE_P(Modules, KilledWriterTest, testing::ValuesIn(cModuleKinds), ModuleKindName);

}  // namespace GPrefFileModuleTestLocal
}  // namespace
