// A write into a preference file itself (another program holds the file open
// sharing reading and writing, so the new text cannot be moved over it) that
// the end of its process cut part way: the file holds the new text's first
// bytes and the old text's rest, which may read as a whole list, and the
// whole new text lies beside it under the ended writer's id, recorded in the
// folder beside the file. Both file modules read the new text whole, put it
// over the file and remove the copy when they are opened, and keep another
// program's group byte for byte, whatever process the writer's id names by
// now; the copy of a writer at work is read but left alone, and a copy that
// is no whole text is set aside, the file read and left as it is. What such a
// write needs after a power cut reaches the disk in time: the copy's record
// before its mark, and the file's new end before the copy goes.
#include <gtest/gtest.h>
#include <windows.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/GAutoPtr.h"
#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GBuffer.h"
#include "core/GException.h"
#include "io/GMemoryOutStream.h"
#include "io/GPrefFileModule.h"
#include "io/GPrefSharedFileModule.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GPathName.h"
#include "shim/Win32ShimFaults.h"
#include "tests/io/GDictTextTestSupport.h"
#include "tests/io/GLockFileTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/CallTrace.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GPrefCutWriteTestLocal {

using GDictTextTestSupport::PrefOf;
using GDictTextTestSupport::SetPref;
using namespace GLockFileTestSupport;
using GTestSupport::NamesIn;
using GTestSupport::TemporaryFilesIn;

GEncoding* Unicode()
{
    return GUnicodeEncoding::GetInstance();
}

// Both file modules, made on a path.
struct ModuleKind {
    const char* name;
    GPrefModule* (*make)(const GPathName& inPath);
};

GPrefModule* MakeFileModule(const GPathName& inPath)
{
    return new GPrefFileModule(inPath, Unicode());
}

GPrefModule* MakeSharedModule(const GPathName& inPath)
{
    return new GPrefSharedFileModule(inPath, Unicode());
}

const ModuleKind cModuleKinds[] = {{"File", MakeFileModule}, {"Shared", MakeSharedModule}};

const ModuleKind* KindNamed(const std::string& inName)
{
    for (const ModuleKind& kind : cModuleKinds)
        if (inName == kind.name)
            return &kind;
    return nullptr;
}

// The keys of the group that makes the texts span several pages.
const int cFillerKeys = 400;

// The groups of the file before the write: the plug-in's, a long one, and
// another program's, which the write leaves as it is.
void SetOld(GPrefModule& ioModule)
{
    SetPref(ioModule, "General", "Unit", "mm");
    SetPref(ioModule, "SmartFileList", "MaxCount", "0");
    for (int key = 0; key < cFillerKeys; ++key)
        SetPref(ioModule, "Filler", ("Key" + std::to_string(key)).c_str(), "old value " + std::to_string(key));
    SetPref(ioModule, "OtherProgram", "Name", "a \"quoted\" value \\ of another program, long enough to be cut");
}

// The groups the write makes of them: every value of the plug-in's groups
// changed, a record in the temporary-file list, the dialog's last choices.
void SetNew(GPrefModule& ioModule)
{
    SetPref(ioModule, "General", "Unit", "pt");
    SetPref(ioModule, "SmartFileList", "MaxCount", "1");
    SetPref(ioModule, "SmartFileList", "FilePathName_1", "C:\\Temp\\Dravik 1");
    SetPref(ioModule, "DialogChoices", "LastRelvox", "S\xC3\xBC" "d Relvox");
    for (int key = 0; key < cFillerKeys; ++key)
        SetPref(ioModule, "Filler", ("Key" + std::to_string(key)).c_str(), "new value " + std::to_string(key));
}

// Whether the module holds the new text's groups whole.
void ExpectNew(const GPrefModule& inModule)
{
    EXPECT_EQ(PrefOf(inModule, "General", "Unit"), "pt");
    EXPECT_EQ(PrefOf(inModule, "SmartFileList", "MaxCount"), "1");
    EXPECT_EQ(PrefOf(inModule, "SmartFileList", "FilePathName_1"), "C:\\Temp\\Dravik 1");
    EXPECT_EQ(PrefOf(inModule, "DialogChoices", "LastRelvox"), "S\xC3\xBC" "d Relvox");
    EXPECT_EQ(PrefOf(inModule, "Filler", "Key0"), "new value 0");
    const std::string last = std::to_string(cFillerKeys - 1);
    EXPECT_EQ(PrefOf(inModule, "Filler", ("Key" + last).c_str()), "new value " + last);
}

// Whether the module holds the old text's groups.
void ExpectOld(const GPrefModule& inModule)
{
    EXPECT_EQ(PrefOf(inModule, "General", "Unit"), "mm");
    EXPECT_EQ(PrefOf(inModule, "SmartFileList", "MaxCount"), "0");
    EXPECT_EQ(PrefOf(inModule, "DialogChoices", "LastRelvox"), "");
    EXPECT_EQ(PrefOf(inModule, "Filler", "Key0"), "old value 0");
    const std::string last = std::to_string(cFillerKeys - 1);
    EXPECT_EQ(PrefOf(inModule, "Filler", ("Key" + last).c_str()), "old value " + last);
}

// The text a module with these groups writes.
std::string WrittenText(const GPrefModule& inModule)
{
    GBuffer text;
    GMemoryOutStream memory(text);
    inModule.GetPrefsDataToStream(memory, Unicode());
    return std::string(reinterpret_cast<const char*>(text.GetRawData()), text.GetLength());
}


// The bytes of the group named inGroup in the text, from its name to its
// "#ENDDICT" line.
std::string GroupBytes(const std::string& inText, const std::string& inGroup)
{
    const size_t start = inText.find(GTestSupport::Utf16LeBytesOf("\"" + inGroup + "\"\r\n#BEGINDICT"));
    const std::string end = GTestSupport::Utf16LeBytesOf("#ENDDICT\r\n");
    const size_t stop = inText.find(end, start);
    if (start == std::string::npos || stop == std::string::npos)
        return std::string();
    return inText.substr(start, stop + end.size() - start);
}

// The id of a process that has ended.
pid_t EndedProcess()
{
    const pid_t child = GTestSupport::StartChild("CutWriteEndAtOnce");
    EXPECT_EQ(GTestSupport::WaitChild(child), 0);
    return child;
}

G_TEST_CHILD(CutWriteEndAtOnce)
{
    return 0;
}

void KillSelf()
{
    kill(getpid(), SIGKILL);
}

// The bytes a write into the file itself that its end cut leaves behind
// before the next WriteFile: the part of a several-page write that reached
// the file.
const DWORD cWrittenPart = 4096;

// Holds the file open sharing reading and writing, as another program does,
// refreshes a module of the kind on it, gives it the new groups and flushes;
// the write into the file itself (the flush's second WriteFile, after the
// one of the file beside) runs inStop once its first cWrittenPart bytes are
// in the file. Exit codes: 0 the flush ended (the test fails), 11 an
// exception, 12 the file could not be held. Arguments: module kind, file
// (portable).
int WriteInPlaceUntil(const std::vector<std::string>& inArguments, void (*inStop)())
{
    GBasicFrameworkCoreLayer framework;
    try {
        const GPathName path(inArguments[1].c_str());
        const HANDLE holder = CreateFileW(ApiOf(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (holder == INVALID_HANDLE_VALUE)
            return 12;
        GAutoPtr<GPrefModule> module(KindNamed(inArguments[0])->make(path));
        module->Refresh();
        SetNew(*module);
        Win32Shim::StopCallAfterPart("WriteFile", 2, ERROR_DISK_FULL, cWrittenPart, inStop);
        module->FlushPrefs();
    } catch (const GException&) {
        return 11;
    }
    return 0;
}

// The write ends the child (a kill, a power cut).
G_TEST_CHILD(CutWriteKilledInPlace)
{
    return WriteInPlaceUntil(inArguments, &KillSelf);
}

// The markers of the child stopped inside its write (Windows paths, UTF-8).
std::string sInsideTheWrite;
std::string sLetTheWriteGo;

// Tells the test that the child is inside its write, and stays there, its
// copy held, until the test kills it (or lets it go, and it ends as if
// killed, or the child's deadline passes).
void StayInsideTheWrite()
{
    WriteBytes(PathOfApi(sInsideTheWrite), "");
    const std::u16string letGo = ApiOf(PathOfApi(sLetTheWriteGo));
    GTestSupport::WaitFor([&] { return GetFileAttributesW(letGo.c_str()) != INVALID_FILE_ATTRIBUTES; });
    KillSelf();
}

// The writer at work: stopped inside its write into the file itself.
// Arguments as CutWriteKilledInPlace, then the two markers
// (GTestSupport::HeldByChildProcess).
G_TEST_CHILD(CutWriteStoppedInPlace)
{
    sInsideTheWrite = inArguments[2];
    sLetTheWriteGo = inArguments[3];
    return WriteInPlaceUntil(inArguments, &StayInsideTheWrite);
}

class GPrefCutWriteTest : public GLockFileTestBase {
protected:
    // The old text and the new one, as the modules write them.
    void MakeTexts()
    {
        GAutoPtr<GPrefModule> old(MakeFileModule(At("texts.prefs")));
        SetOld(*old);
        fOld = WrittenText(*old);
        SetNew(*old);
        fNew = WrittenText(*old);
        fOther = GroupBytes(fNew, "OtherProgram");
        ASSERT_FALSE(fOther.empty());
        ASSERT_EQ(GroupBytes(fOld, "OtherProgram"), fOther);
        ASSERT_GT(fOld.size(), 2 * cWrittenPart);
    }

    // Opens a module of the kind on the file: it reads the new text, the file
    // holds that text (inWhole) and nothing is left beside it; a change then
    // flushed keeps the other program's group byte for byte. inRead reads
    // the file's bytes.
    void ExpectOpeningFinishes(const ModuleKind& inKind, const GPathName& inPath, const std::string& inWhole,
                               const std::function<std::string()>& inRead)
    {
        GAutoPtr<GPrefModule> module(inKind.make(inPath));
        EXPECT_EQ(ThrownID([&] { module->Refresh(); }), 0);
        ExpectNew(*module);
        EXPECT_TRUE(inRead() == inWhole);
        EXPECT_EQ(TemporaryFilesIn(fRoot), std::set<std::string>());
        EXPECT_EQ(Records(), std::set<std::string>());

        SetPref(*module, "General", "Flushed", "yes");
        module->FlushPrefs();
        EXPECT_NE(inRead().find(fOther), std::string::npos);
        EXPECT_EQ(TemporaryFilesIn(fRoot), std::set<std::string>());
        GAutoPtr<GPrefModule> reread(inKind.make(inPath));
        ExpectNew(*reread);
        EXPECT_EQ(PrefOf(*reread, "General", "Flushed"), "yes");
    }

    // The names recorded as marked copies of DravikPlugins.pref.
    std::set<std::string> Records()
    {
        const GPathName folder = At("DravikPlugins.prefredo");
        return GTestSupport::Exists(folder) ? NamesIn(folder) : std::set<std::string>();
    }

    // Leaves the bytes as the marked copy of a write into DravikPlugins.pref
    // by the process inWriter, recorded, as a writer whose end cut its write
    // leaves them; the copy's name.
    std::string LeaveCopy(pid_t inWriter, const std::string& inBytes)
    {
        const std::string copy = "_" + std::to_string(inWriter) + "_0001_DravikPlugins.pref.redo";
        WriteBytes(At(copy.c_str()), inBytes);
        const GPathName records = At("DravikPlugins.prefredo");
        if (!GTestSupport::Exists(records))
            MakeFolder(records);
        WriteBytes(records / GPathName(copy.c_str()), "");
        return copy;
    }

    std::string fOld;
    std::string fNew;
    std::string fOther;  // another program's group, in both texts
};

// ---- The states a killed writer leaves ------------------------------------------------------

// Where the write was cut: just before the first occurrence in the new
// text of a piece of text, after some of its bytes.
struct Cut {
    const char* name;
    const char* before;
    int32_t more;  // characters of it written
};

const Cut cCuts[] = {
    {"InsideAValue", "of another program", 5},
    {"BetweenGroups", "\"DialogChoices\"", 0},
    {"InsideAGroupName", "\"Filler\"", 4},
};

// What the id in the copy's name names by now: the writer's process, which
// has ended, or (the id reused, after a restart say) another process that
// runs: the test's parent or the test itself.
struct WriterId {
    const char* name;
    pid_t (*process)();
};

const WriterId cEndedWriter = {"", EndedProcess};
const WriterId cReusedIds[] = {{"IdOfAnotherProcess", getppid}, {"IdOfTheReader", getpid}};

struct CutCase {
    Cut cut;
    ModuleKind kind;
    WriterId writer;
};

void PrintTo(const CutCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.kind.name << " " << inCase.cut.name << " " << inCase.writer.name;
}

std::string CutCaseName(const testing::TestParamInfo<CutCase>& inInfo)
{
    std::string name = std::string(inInfo.param.kind.name) + "_" + inInfo.param.cut.name;
    if (*inInfo.param.writer.name != '\0')
        name += std::string("_") + inInfo.param.writer.name;
    return name;
}

// Every cut of an ended writer's write, and a cut of one whose id names a
// running process by now.
std::vector<CutCase> EveryCut()
{
    std::vector<CutCase> cases;
    for (const ModuleKind& kind : cModuleKinds) {
        for (const Cut& cut : cCuts)
            cases.push_back(CutCase{cut, kind, cEndedWriter});
        for (const WriterId& writer : cReusedIds)
            cases.push_back(CutCase{cCuts[0], kind, writer});
    }
    return cases;
}

class CutInPlaceWriteTest : public GPrefCutWriteTest, public testing::WithParamInterface<CutCase> {
protected:
    // The file as the cut leaves it: the new text's first bytes, then the
    // old text from there on.
    std::string CutFile()
    {
        const size_t at = fNew.find(GTestSupport::Utf16LeBytesOf(GetParam().cut.before));
        EXPECT_NE(at, std::string::npos);
        const size_t written = at + 2 * GetParam().cut.more;
        EXPECT_LT(written, fOld.size());
        return fNew.substr(0, written) + fOld.substr(written);
    }
};

// The ended writer's whole copy beside the file is read, put over the file
// (in place: the other program still holds it) and removed as the module is
// opened, whatever process its id names by now: nobody holds the copy. The
// flush that follows writes the file and keeps the other program's group.
TEST_P(CutInPlaceWriteTest, OpeningFinishesTheWriteFromTheCopyOfAnEndedWriter)
{
    MakeTexts();
    const GPathName path = At("DravikPlugins.pref");
    WriteBytes(path, CutFile());
    LeaveCopy(GetParam().writer.process(), fNew);
    const HANDLE holder = CreateFileW(ApiOf(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    ExpectOpeningFinishes(GetParam().kind, path, fNew, [&] { return ReadThrough(holder); });
    CloseHandle(holder);
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutInPlaceWriteTest, testing::ValuesIn(EveryCut()), CutCaseName);

// ---- A writer killed while it writes the file itself ---------------------------------------

class KilledInPlaceWriterTest : public GPrefCutWriteTest, public testing::WithParamInterface<ModuleKind> {};

// A child killed inside the write into the file itself leaves the cut file
// and its whole copy beside; the next module opened reads the new text,
// makes the file whole again and removes the copy.
TEST_P(KilledInPlaceWriterTest, TheNextOpenerFinishesTheWriteTheKillCut)
{
    MakeTexts();
    const GPathName path = At("DravikPlugins.pref");
    WriteBytes(path, fOld);
    const pid_t writer = GTestSupport::StartChild("CutWriteKilledInPlace", {GetParam().name, TextOf(path)});
    ASSERT_EQ(GTestSupport::WaitChild(writer), 128 + SIGKILL);

    // The copy holds the child's new text whole (its groups in the order of
    // the child's module), the file that text's first part and the old rest.
    const std::set<std::string> beside = TemporaryFilesIn(fRoot);
    ASSERT_EQ(beside.size(), 1u);
    const std::string& copy = *beside.begin();
    const std::string prefix = "_" + std::to_string(writer) + "_";
    const std::string ending = "_DravikPlugins.pref.redo";
    EXPECT_EQ(copy.compare(0, prefix.size(), prefix), 0) << copy;
    EXPECT_EQ(copy.compare(copy.size() - ending.size(), ending.size(), ending), 0) << copy;
    const std::string whole = ReadBytes(At(copy.c_str()));
    ExpectNew(*GAutoPtr<GPrefModule>(MakeFileModule(At(copy.c_str()))));
    EXPECT_TRUE(ReadBytes(path) == whole.substr(0, cWrittenPart) + fOld.substr(cWrittenPart));

    ExpectOpeningFinishes(GetParam(), path, whole, [&] { return ReadBytes(path); });
}

void PrintTo(const ModuleKind& inKind, std::ostream* outStream)
{
    *outStream << inKind.name;
}

std::string ModuleKindName(const testing::TestParamInfo<ModuleKind>& inInfo)
{
    return inInfo.param.name;
}

INSTANTIATE_TEST_SUITE_P(Modules, KilledInPlaceWriterTest, testing::ValuesIn(cModuleKinds), ModuleKindName);

// ---- A writer at work inside its write into the file itself --------------------------------

// The writer's module kind and the reader's. A shared module's writer holds
// the file's lock, for which a shared module's reader waits: that pair reads
// after the write.
struct WriterAndReader {
    ModuleKind writer;
    ModuleKind reader;
};

const WriterAndReader cWritersAndReaders[] = {
    {cModuleKinds[0], cModuleKinds[0]}, {cModuleKinds[0], cModuleKinds[1]}, {cModuleKinds[1], cModuleKinds[0]}};

void PrintTo(const WriterAndReader& inCase, std::ostream* outStream)
{
    *outStream << inCase.writer.name << " writer, " << inCase.reader.name << " reader";
}

std::string WriterAndReaderName(const testing::TestParamInfo<WriterAndReader>& inInfo)
{
    return std::string(inInfo.param.writer.name) + "Writer_" + inInfo.param.reader.name + "Reader";
}

class LiveInPlaceWriterTest : public GPrefCutWriteTest, public testing::WithParamInterface<WriterAndReader> {};

// While the writer is inside its write, its copy is the file's text: a
// module opened then reads it, and leaves the cut file and the copy alone
// (its writer holds it). Once the writer is killed, the next opener
// finishes the write.
TEST_P(LiveInPlaceWriterTest, ItsCopyIsReadAndLeftAloneUntilItEnds)
{
    MakeTexts();
    const GPathName path = At("DravikPlugins.pref");
    WriteBytes(path, fOld);
    const GPathName markers = At("markers");
    MakeFolder(markers);
    GTestSupport::HeldByChildProcess writer("CutWriteStoppedInPlace", {GetParam().writer.name, TextOf(path)}, markers);
    ASSERT_TRUE(writer.IsReady());

    // Read past the layer: the writer holds both files without sharing.
    const std::set<std::string> beside = TemporaryFilesIn(fRoot);
    ASSERT_EQ(beside.size(), 1u);
    const std::string copy = *beside.begin();
    const std::string whole = GTestSupport::ReadContent(TextOf(At(copy.c_str())));
    const std::string cut = GTestSupport::ReadContent(TextOf(path));
    EXPECT_TRUE(cut == whole.substr(0, cWrittenPart) + fOld.substr(cWrittenPart));
    EXPECT_EQ(Records(), std::set<std::string>{copy});

    GAutoPtr<GPrefModule> reader(GetParam().reader.make(path));
    EXPECT_EQ(ThrownID([&] { reader->Refresh(); }), 0);
    ExpectNew(*reader);
    EXPECT_TRUE(GTestSupport::ReadContent(TextOf(path)) == cut);
    EXPECT_EQ(TemporaryFilesIn(fRoot), std::set<std::string>{copy});
    EXPECT_EQ(Records(), std::set<std::string>{copy});

    EXPECT_EQ(writer.Kill(), 128 + SIGKILL);
    ExpectOpeningFinishes(GetParam().reader, path, whole, [&] { return ReadBytes(path); });
}

INSTANTIATE_TEST_SUITE_P(Modules, LiveInPlaceWriterTest, testing::ValuesIn(cWritersAndReaders), WriterAndReaderName);

// ---- A marked copy that is no whole text --------------------------------------------------

// How the copy of an ended writer is damaged (its text was not on the disk
// whole when its writer ended): empty, or the new text's bytes up to just
// before the first occurrence of a piece of text, after some of its
// characters.
struct Damage {
    const char* name;
    const char* before;  // null: empty
    int32_t more;
};

const Damage cDamages[] = {
    {"Empty", nullptr, 0},
    {"CutInsideAValue", "of another program", 5},
    // Reads as a list of the groups before the cut, up to the text's end.
    {"CutBetweenGroups", "\"DialogChoices\"", 0},
    {"CutInsideTheEndMarker", "#ENDPREFS", 4},
};

struct DamageCase {
    Damage damage;
    ModuleKind kind;
};

void PrintTo(const DamageCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.kind.name << " " << inCase.damage.name;
}

std::string DamageCaseName(const testing::TestParamInfo<DamageCase>& inInfo)
{
    return std::string(inInfo.param.kind.name) + "_" + inInfo.param.damage.name;
}

std::vector<DamageCase> EveryDamage()
{
    std::vector<DamageCase> cases;
    for (const ModuleKind& kind : cModuleKinds)
        for (const Damage& damage : cDamages)
            cases.push_back(DamageCase{damage, kind});
    return cases;
}

class DamagedCopyTest : public GPrefCutWriteTest, public testing::WithParamInterface<DamageCase> {
protected:
    std::string DamagedCopy()
    {
        const Damage& damage = GetParam().damage;
        if (damage.before == nullptr)
            return std::string();
        const size_t at = fNew.find(GTestSupport::Utf16LeBytesOf(damage.before));
        EXPECT_NE(at, std::string::npos);
        return fNew.substr(0, at + 2 * damage.more);
    }
};

// A copy that is no whole text is neither read nor put over the file: the
// module reads the file, which stays as it is, and the copy is set aside
// under its writer's name with the ending ".damaged", its record gone; the
// flush that follows writes the file.
TEST_P(DamagedCopyTest, OpeningReadsTheFileAndSetsTheCopyAside)
{
    MakeTexts();
    const GPathName path = At("DravikPlugins.pref");
    WriteBytes(path, fOld);
    const std::string damaged = DamagedCopy();
    const std::string copy = LeaveCopy(EndedProcess(), damaged);

    GAutoPtr<GPrefModule> module(GetParam().kind.make(path));
    EXPECT_EQ(ThrownID([&] { module->Refresh(); }), 0);
    ExpectOld(*module);
    EXPECT_TRUE(ReadBytes(path) == fOld);
    EXPECT_EQ(TemporaryFilesIn(fRoot), std::set<std::string>());
    EXPECT_EQ(Records(), std::set<std::string>());
    const std::string setAside = copy.substr(0, copy.size() - std::string(".redo").size()) + ".damaged";
    EXPECT_TRUE(ReadBytes(At(setAside.c_str())) == damaged);

    SetPref(*module, "General", "Flushed", "yes");
    module->FlushPrefs();
    GAutoPtr<GPrefModule> reread(GetParam().kind.make(path));
    ExpectOld(*reread);
    EXPECT_EQ(PrefOf(*reread, "General", "Flushed"), "yes");
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedCopyTest, testing::ValuesIn(EveryDamage()), DamageCaseName);

// ---- What reaches the disk, and when ------------------------------------------------------

// A write into the file itself with the record's folder still to be made
// (the file's first such write), or made by an earlier one.
struct FlushCase {
    const char* name;
    bool recordFolderThere;
};

const FlushCase cFlushCases[] = {{"RecordFolderMade", false}, {"RecordFolderThere", true}};

void PrintTo(const FlushCase& inCase, std::ostream* outStream)
{
    *outStream << inCase.name;
}

class InPlaceWriteFlushTest : public GPrefCutWriteTest, public testing::WithParamInterface<FlushCase> {};

// Read from the calls to the C library while a module writes a shorter text
// into the file another program holds: the record of the copy beside is on
// the disk, with its folder (and, made now, the folder's own entry), before
// the copy is marked, so a power cut never leaves a marked copy that
// readers cannot find; the file's shortening is flushed before the copy
// goes, so no old tail is left after the new text's end.
TEST_P(InPlaceWriteFlushTest, TheRecordIsOnTheDiskBeforeTheMarkAndTheEndBeforeTheCopyGoes)
{
    const GPathName path = At("DravikPlugins.pref");
    {
        GAutoPtr<GPrefModule> old(MakeFileModule(path));
        SetOld(*old);
        old->FlushPrefs();
    }
    if (GetParam().recordFolderThere)
        MakeFolder(At("DravikPlugins.prefredo"));
    const HANDLE holder = CreateFileW(ApiOf(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    GAutoPtr<GPrefModule> module(MakeFileModule(path));
    module->Refresh();
    module->RemoveGroup(GBuffer(reinterpret_cast<const unsigned char*>("Filler"), 6));
    SetPref(*module, "General", "Unit", "pt");
    std::vector<std::string> calls;
    {
        GTestSupport::CallRecording recording;
        module->FlushPrefs();
        calls = recording.Calls();
    }
    const std::string written = ReadThrough(holder);
    CloseHandle(holder);
    SCOPED_TRACE(GTestSupport::CallsText(calls));
    EXPECT_TRUE(written == WrittenText(*module));

    const std::string folder = GTestSupport::LinuxOf(TextOf(fRoot));
    const std::string file = folder + "/DravikPlugins.pref", records = folder + "/DravikPlugins.prefredo";
    auto position = [&](const std::string& inCall, std::ptrdiff_t inFrom = 0) {
        return std::find(calls.begin() + inFrom, calls.end(), inCall) - calls.begin();
    };
    const std::ptrdiff_t missing = calls.end() - calls.begin();
    auto ends = [](const std::string& inText, const std::string& inEnd) {
        return inText.size() >= inEnd.size() && inText.compare(inText.size() - inEnd.size(), inEnd.size(), inEnd) == 0;
    };
    const auto mark = std::find_if(calls.begin(), calls.end(), [&](const std::string& inCall) {
        return inCall.compare(0, 7, "rename ") == 0 && ends(inCall, ".redo");
    });
    ASSERT_NE(mark, calls.end()) << "the copy was never marked";
    const std::ptrdiff_t marked = mark - calls.begin();
    // ("rename <from> <to>": the folder's name may hold a space)
    const std::string copy = mark->substr(mark->rfind(" " + folder + "/") + 1);
    const std::string record = records + copy.substr(copy.rfind('/'));

    const std::ptrdiff_t recordSynced = position("sync " + record);
    const std::ptrdiff_t folderSynced = position("sync " + records, recordSynced);
    EXPECT_LT(recordSynced, marked) << "the record is not on the disk before the copy is marked";
    EXPECT_LT(folderSynced, marked) << "the record's folder is not flushed after the record, before the mark";
    if (!GetParam().recordFolderThere) {
        const std::ptrdiff_t made = position("mkdir " + records);
        ASSERT_LT(made, marked) << "the record's folder is not made before the mark";
        EXPECT_LT(position("sync " + folder, made), marked)
            << "the new folder's entry is not on the disk before the copy is marked";
    }

    const auto truncated = std::find(calls.rbegin(), calls.rend(), "truncate " + file);
    ASSERT_NE(truncated, calls.rend()) << "the file was not shortened";
    const std::ptrdiff_t shortened = calls.rend() - truncated - 1;
    const std::ptrdiff_t copyRemoved = position("unlink " + copy);
    ASSERT_LT(copyRemoved, missing) << "the copy did not go";
    EXPECT_LT(position("sync " + file, shortened), copyRemoved)
        << "the file's shortening is not on the disk before the copy goes";
}

INSTANTIATE_TEST_SUITE_P(Flushes, InPlaceWriteFlushTest, testing::ValuesIn(cFlushCases),
                         [](const testing::TestParamInfo<FlushCase>& inInfo) { return std::string(inInfo.param.name); });

}  // namespace GPrefCutWriteTestLocal
}  // namespace
