// The plug-in's preference file ("DravikPlugins.pref") as other programs and
// earlier runs leave it, at the host's start: held open by another program
// that shares reading and writing but not deletion (as the C runtime's fopen
// opens files) or that shares no writing, read-only, in UTF-16 without a
// byte-order mark, cut short inside a group or to nothing. The plug-in starts
// with its actions enabled and tells nothing, exports go through (a file
// that refuses their writes is told once), and the file keeps its groups (a
// cut file is replaced by the export's first write). A write that fails
// leaves nothing beside the file; a host frozen inside the temporary-file
// list's lock keeps no other host from starting; a folder of the file that
// the disk has no room for keeps nothing from starting or exporting.
#include <gtest/gtest.h>
#include <windows.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/GAllocator.h"
#include "core/GBasicFrameworkCoreLayer.h"
#include "io/GPrefFileModule.h"
#include "io/GPreferences.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"
#include "plugin/GDKTSmartPathName.h"
#include "plugin/host/GIDDQPIDs.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "plugin/printerlink/RelvoxSupport.h"
#include "shim/Win32ShimFaults.h"
#include "shim/host/HostRuntime.h"
#include "tests/plugin/ExportTestSupport.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/PauseRecorder.h"

namespace PrefFileStatesTests {

using namespace ExportTestSupport;
using GTestSupport::TemporaryFilesIn;

namespace {

const int32_t cPreferenceFolder = 35;  // the product family's per-user preference folder

GPathName PluginFolder()
{
    return GFileSystem::GetSpecialPath(cPreferenceFolder) / GPathName("Dravik_CC2018_32_InDesign");
}

GPathName PrefFile()
{
    return PluginFolder() / GPathName("DravikPlugins.pref");
}


// The file as a user's earlier session left it: a group of the user's own,
// an empty temporary-file list, and a last group.
const std::string cText = "#BEGINPREFS\r\n"
                          "\r\n"
                          "\"Kept\"\r\n"
                          "#BEGINDICT\r\n"
                          "\"Key\" \"kept value\"\r\n"
                          "#ENDDICT\r\n"
                          "\r\n"
                          "\"SmartFileList\"\r\n"
                          "#BEGINDICT\r\n"
                          "\"MaxCount\" \"0\"\r\n"
                          "#ENDDICT\r\n"
                          "\r\n"
                          "\"Last\"\r\n"
                          "#BEGINDICT\r\n"
                          "\"a\" \"1\"\r\n"
                          "\"b\" \"2\"\r\n"
                          "#ENDDICT\r\n"
                          "\r\n"
                          "#ENDPREFS\r\n";

// The text cut inside the last group's second value, as a writer stopped
// part way leaves it.
std::string CutText()
{
    return cText.substr(0, cText.find("\"2\"") + 2);
}

// The text with a record in the temporary-file list of a path an ended host
// left, which the clean-up removes.
std::string TextWithRecord(const GPathName& inLeft)
{
    std::string text = cText;
    const std::string count = "\"MaxCount\" \"0\"\r\n";
    text.replace(text.find(count), count.size(),
                 "\"MaxCount\" \"1\"\r\n\"FilePathName_1\" \"" + GTestSupport::TextOf(inLeft) + "\"\r\n");
    return text;
}

// The text with the temporary-file list's count left at 2 and no record: a
// host ended without its last clean-up after its records went. The list
// holds nothing to clean up.
std::string TextWithCountLeft(const std::string& inText)
{
    std::string text = inText;
    const std::string count = "\"MaxCount\" \"0\"";
    text.replace(text.find(count), count.size(), "\"MaxCount\" \"2\"");
    return text;
}

// The file's bytes, read as another program would while the file is held
// open for writing; "<missing>" when it cannot be read.
std::string BytesOf(const GPathName& inPath)
{
    const HANDLE file = CreateFileW(GTestSupport::ApiOf(inPath).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes;
    char piece[4096];
    DWORD read = 0;
    while (ReadFile(file, piece, sizeof piece, &read, nullptr) && read > 0)
        bytes.append(piece, read);
    CloseHandle(file);
    return bytes;
}

void RemovePrefFile()
{
    SetFileAttributesW(GTestSupport::ApiOf(PrefFile()).c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(GTestSupport::ApiOf(PrefFile()).c_str());
}

// Waits, with a deadline, until the file exists.
bool WaitForMarker(const std::string& inApiPath)
{
    const std::u16string path = Win32Shim::ToUtf16(inApiPath);
    return GTestSupport::WaitFor([&] { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

void MakeMarker(const std::string& inApiPath)
{
    const HANDLE file = CreateFileW(Win32Shim::ToUtf16(inApiPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(file);
}

// Another program holding the file open: as fopen does, sharing reading and
// writing, not deletion, with the access the first argument names ("read"
// or "read and write"); or for reading, sharing reading alone ("read,
// sharing no writing"), as a backup or sync tool may. On the file of the
// second argument (its Windows path), until the release marker exists. Exit
// 12 when the file could not be opened, 10 when the release never came.
G_TEST_CHILD(PrefFileHeldOpen)
{
    const std::string& mode = inArguments.at(0);
    const DWORD access = mode == "read and write" ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD sharing = mode == "read, sharing no writing" ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
    const HANDLE file = CreateFileW(Win32Shim::ToUtf16(inArguments.at(1)).c_str(), access, sharing, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 12;
    MakeMarker(inArguments.at(2));
    const bool released = WaitForMarker(inArguments.at(3));
    CloseHandle(file);
    return released ? 0 : 10;
}

// ---- The file's states at the start ------------------------------------------------------

enum class Holder { kNone, kReading, kReadingAndWriting, kReadingSharingNoWriting };

const char* ModeOf(Holder inHolder)
{
    switch (inHolder) {
    case Holder::kReading:
        return "read";
    case Holder::kReadingAndWriting:
        return "read and write";
    default:
        return "read, sharing no writing";
    }
}

// Windows's texts of the refusals.
const char* const cAccessDenied = "Access is denied.";
const char* const cSharingViolation = "The process cannot access the file because it is being used by another process.";

struct FileState {
    const char* fName;
    // The file's bytes, of the text that holds the list (with a record when
    // asked for).
    std::string (*fBytes)(const std::string& inText);
    bool fLeftRecord;
    bool fReadOnly;
    Holder fHolder;
    // The file after the exports: whether it keeps the group before the cut,
    // and the last group; the cause told when it refuses the exports' writes
    // (and is left as it was), null when it takes them.
    bool fKeepsFirstGroup;
    bool fKeepsLastGroup;
    const char* fRefusal;
    // The disk runs full while the start's clean-up writes the file in place
    // (the write over the old text fails after a part).
    bool fDiskFullAtStart = false;
};

std::ostream& operator<<(std::ostream& ioStream, const FileState& inState)
{
    return ioStream << inState.fName;
}

const FileState cFileStates[] = {
    {"HeldOpenForReading", [](const std::string& inText) { return GTestSupport::Utf16LeBytesOf(inText, true); }, false, false,
     Holder::kReading, true, true, nullptr},
    {"HeldOpenForReadingAndWriting", [](const std::string& inText) { return GTestSupport::Utf16LeBytesOf(inText, true); }, false, false,
     Holder::kReadingAndWriting, true, true, nullptr},
    // Neither moved over nor written in place.
    {"HeldOpenSharingNoWriting", [](const std::string& inText) { return GTestSupport::Utf16LeBytesOf(inText, true); }, false, false,
     Holder::kReadingSharingNoWriting, true, true, cSharingViolation},
    {"ReadOnly", [](const std::string& inText) { return GTestSupport::Utf16LeBytesOf(inText, true); }, false, true, Holder::kNone, true,
     true, cAccessDenied},
    // The clean-up has a record to drop and cannot write the list.
    {"ReadOnlyWithARecordLeft", [](const std::string& inText) { return GTestSupport::Utf16LeBytesOf(inText, true); }, true, true,
     Holder::kNone, true, true, cAccessDenied},
    {"Utf16WithoutAMark", [](const std::string& inText) { return GTestSupport::Utf16LeBytesOf(inText, false); }, false, false,
     Holder::kNone, true, true, nullptr},
    {"CutInsideAGroup", [](const std::string&) { return GTestSupport::Utf16LeBytesOf(CutText(), true); }, false, false, Holder::kNone,
     true, false, nullptr},
    {"CutToNothing", [](const std::string&) { return std::string(); }, false, false, Holder::kNone, false, false,
     nullptr},
    // The clean-up has nothing to remove and writes nothing.
    {"CountLeftHeldOpenForReadingAndWriting",
     [](const std::string& inText) { return GTestSupport::Utf16LeBytesOf(TextWithCountLeft(inText), true); }, false, false,
     Holder::kReadingAndWriting, true, true, nullptr},
    // The clean-up drops a record and its write into the file fails: the
    // file keeps its text, and the exports' writes go through.
    {"RecordLeftHeldOpenOnAFullDisk", [](const std::string& inText) { return GTestSupport::Utf16LeBytesOf(inText, true); }, true, false,
     Holder::kReadingAndWriting, true, true, nullptr, true},
};

class PrefFileAtStart : public ExportTest, public testing::WithParamInterface<FileState> {
protected:
    void SetUp() override
    {
        // The file is in its state before the host starts the plug-in.
        std::filesystem::create_directories(GTestSupport::LinuxOf(GTestSupport::TextOf(PluginFolder())));
        RemovePrefFile();
        if (GetParam().fLeftRecord) {
            fLeft = GTestSupport::FreshTestFolder(
                GTestSupport::TextOf(GFileSystem::GetSpecialPath(-2) / GPathName("PrefFileStates")).c_str());
        }
        fBytes = GetParam().fBytes(GetParam().fLeftRecord ? TextWithRecord(fLeft) : cText);
        GTestSupport::WriteContent(GTestSupport::TextOf(PrefFile()), fBytes);
        if (GetParam().fReadOnly) {
            ASSERT_TRUE(SetFileAttributesW(GTestSupport::ApiOf(PrefFile()).c_str(), FILE_ATTRIBUTE_READONLY));
        }
        if (GetParam().fHolder != Holder::kNone) {
            fHolder.reset(new GTestSupport::HeldByChildProcess(
                "PrefFileHeldOpen",
                {ModeOf(GetParam().fHolder), Win32Shim::ToUtf8(GTestSupport::ApiOf(PrefFile()))},
                GTestSupport::FreshTestFolder("C:/PrefFileStates")));
            ASSERT_TRUE(fHolder->IsReady());
        }
        if (GetParam().fDiskFullAtStart) {
            // The first write of the start is the file beside, the second
            // the one into the file itself.
            Win32Shim::FailCallAfterPart("WriteFile", 2, ERROR_DISK_FULL, 64);
        }
        ExportTest::SetUp();
        if (GetParam().fDiskFullAtStart) {
            fFaultAtStart = Win32Shim::HasFailedCall();
            Win32Shim::EndCallFaults();
        }
        fBesideAfterStart = TemporaryFilesIn(PluginFolder());
    }
    void TearDown() override
    {
        ExportTest::TearDown();
        fHolder.reset();
        RemovePrefFile();
    }

    std::string fBytes;
    bool fFaultAtStart = false;
    std::set<std::string> fBesideAfterStart;  // the files beside the preference file after the start
    GPathName fLeft;  // the path of the record an ended host left
    std::unique_ptr<GTestSupport::HeldByChildProcess> fHolder;
};

TEST_P(PrefFileAtStart, ThePlugInStartsExportsAndTheFileKeepsItsGroups)
{
    // Started without a word and without writing the file (the clean-up had
    // nothing to write, or could not write), both actions enabled with their
    // text.
    EXPECT_TRUE(fHost.GetAlerts().empty()) << fHost.GetAlerts().front().Text;
    EXPECT_EQ(fBytes, BytesOf(PrefFile()));
    if (GetParam().fLeftRecord) {
        EXPECT_FALSE(GTestSupport::Exists(fLeft));
    }
    // A write into the file that failed left the new text whole beside it.
    if (GetParam().fDiskFullAtStart) {
        EXPECT_TRUE(fFaultAtStart);
    }
    EXPECT_EQ(GetParam().fDiskFullAtStart ? 1u : 0u, fBesideAfterStart.size());
    fHost.RunStartupServices();
    fHost.SetDocuments(SimDocumentSet::Parse(CatalogueWith("front \"Cover.indd\"\n")));
    fHost.SetActiveBook("Catalogue.indb");
    const std::vector<SimActionState> states =
        fHost.RefreshActionStates({kGIDDQPExportDocumentActionID, kGIDDQPExportBookActionID});
    ASSERT_EQ(2u, states.size());
    for (const SimActionState& state : states) {
        EXPECT_TRUE(state.Enabled) << state.Action;
        EXPECT_TRUE(state.MenuTextSet) << state.Action;
    }

    // Two exports go through, and the folders their packages were extracted
    // to go as each ends. A file that refuses their writes is told once,
    // after the first, naming the file and the cause.
    const int peer = StartPeer("prefs", 2);
    ASSERT_NE(0, peer);
    const std::string temporary = RelvoxTestSupport::HostOf(GFileSystem::GetSpecialPath(-2));
    GPathName outputBase;
    GetOutputBaseFolder(outputBase);
    std::set<std::string> before = FoldersIn(temporary);
    before.insert(RelvoxTestSupport::HostOf(outputBase));
    std::set<std::string> extracted;
    sChoice.Adjust = [&](GPluginSettings&) {
        for (const std::string& folder : FoldersIn(temporary))
            if (!before.count(folder))
                extracted.insert(folder);
    };
    const size_t told = GetParam().fRefusal ? 1 : 0;
    {
        // A write refused while a holder shares no writing is tried again
        // for about a second in short pauses: those pass at once. The
        // sender's polls keep their time, so that the stand-in, which looks
        // at its queue every 100 ms, takes the jobs.
        GTestSupport::PauseRecorder pauses;
        pauses.onPause = [](int32_t inMilliseconds) {
            if (inMilliseconds >= GPPIPCManager::cSendPoll)
                std::this_thread::sleep_for(std::chrono::milliseconds(inMilliseconds));
        };
        for (size_t exports = 1; exports <= 2; ++exports) {
            fHost.RunAction(kGIDDQPExportDocumentActionID);
            EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Text;
            ASSERT_EQ(exports, fHost.GetExports().size());
            EXPECT_EQ(kSuccess, fHost.GetExports().back().Result);
            ASSERT_EQ(told, ShownInformation().size()) << ShownInformation().back().Text;
        }
    }
    if (GetParam().fRefusal) {
        EXPECT_EQ("Export to Relvox", ShownInformation()[0].Title);
        EXPECT_EQ("Settings and the list of temporary files cannot be saved in " +
                      GTestSupport::AsciiOf(PrefFile().GetNativePathString()) + ": " + GetParam().fRefusal,
                  ShownInformation()[0].Text);
    }
    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    EXPECT_EQ(2u, JobPaths(StandInSupport::ReadHost(fLog)).size()) << StandInSupport::ReadHost(fLog);
    EXPECT_FALSE(extracted.empty());
    for (const std::string& folder : extracted)
        EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
    EXPECT_TRUE(fHost.GetAlerts().empty());

    // The file: written over where the exports wrote it (and then read
    // whole), else as it was, with nothing left beside it.
    if (fHolder) {
        EXPECT_EQ(0, fHolder->Release());
    }
    fHolder.reset();
    EXPECT_EQ(!GetParam().fRefusal, fBytes != BytesOf(PrefFile()));
    GPrefFileModule file(PrefFile(), GUnicodeEncoding::GetInstance());
    if (!GetParam().fRefusal) {
        EXPECT_NO_THROW(file.Refresh());
    }
    EXPECT_EQ(GetParam().fKeepsFirstGroup ? "kept value" : "",
              GTestSupport::AsciiOf(file.Get(GBuffer("Kept"), GBuffer("Key"))));
    EXPECT_EQ(GetParam().fKeepsLastGroup ? "2" : "", GTestSupport::AsciiOf(file.Get(GBuffer("Last"), GBuffer("b"))));
    EXPECT_EQ(std::set<std::string>(), TemporaryFilesIn(PluginFolder()));
}

INSTANTIATE_TEST_SUITE_P(States, PrefFileAtStart, testing::ValuesIn(cFileStates),
                         [](const testing::TestParamInfo<FileState>& inInfo) { return inInfo.param.fName; });

// ---- No room for the plug-in's folder ---------------------------------------------------------

// The plug-in's folder is not there (its first run, or the user removed it to
// reset the settings) and the profile's disk has no room to make it, at the
// start and through the export: the plug-in starts without a word with its
// actions enabled and their menu texts, the export reaches the printer
// processor, and after it the user reads once which file cannot be saved and
// why. The folder is made once there is room.
class PluginFolderWithoutRoom : public ExportTest {
protected:
    void SetUp() override
    {
        std::filesystem::remove_all(GTestSupport::LinuxOf(GTestSupport::TextOf(PluginFolder())));
        Win32Shim::FailCallsFrom("CreateDirectoryW", 1, ERROR_DISK_FULL,
                                 GTestSupport::AsciiOf(PluginFolder().GetLeaf()));
        ExportTest::SetUp();
    }
    void TearDown() override
    {
        ExportTest::TearDown();
        Win32Shim::EndCallFaults();
    }
};

TEST_F(PluginFolderWithoutRoom, ThePlugInStartsExportsAndTellsTheRefusalOnce)
{
    EXPECT_TRUE(Win32Shim::HasFailedCall());
    EXPECT_TRUE(fHost.GetAlerts().empty()) << fHost.GetAlerts().front().Text;
    fHost.RunStartupServices();
    fHost.SetDocuments(SimDocumentSet::Parse(CatalogueWith("front \"Cover.indd\"\n")));
    const std::vector<SimActionState> states = fHost.RefreshActionStates({kGIDDQPExportDocumentActionID});
    ASSERT_EQ(1u, states.size());
    EXPECT_TRUE(states[0].Enabled);
    EXPECT_TRUE(states[0].MenuTextSet);

    const int peer = StartPeer("folder-without-room", 1);
    ASSERT_NE(0, peer);
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Text;
    ASSERT_EQ(1u, fHost.GetExports().size());
    EXPECT_EQ(kSuccess, fHost.GetExports()[0].Result);
    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    EXPECT_EQ(1u, JobPaths(StandInSupport::ReadHost(fLog)).size()) << StandInSupport::ReadHost(fLog);
    ASSERT_EQ(1u, ShownInformation().size());
    EXPECT_EQ("Export to Relvox", ShownInformation()[0].Title);
    EXPECT_EQ("Settings and the list of temporary files cannot be saved in " +
                  GTestSupport::AsciiOf(PrefFile().GetNativePathString()) + ": There is not enough space on the disk.",
              ShownInformation()[0].Text);
    EXPECT_TRUE(fHost.GetAlerts().empty()) << fHost.GetAlerts().front().Text;
    EXPECT_FALSE(GFileSystem::TryFolderExists(PluginFolder()));

    // With room again, the next write makes the folder and the file.
    Win32Shim::EndCallFaults();
    GBuffer record;
    RegisterSmartPath(GFileSystem::GetSpecialPath(-2) / GPathName("PluginFolderWithoutRoom"), record);
    EXPECT_FALSE(record.IsEmpty());
    EXPECT_TRUE(GFileSystem::TryFileExists(PrefFile()));
    UnregisterSmartPath(record);
}

// ---- A host frozen inside the list's lock --------------------------------------------------

class ListLockAtStart : public PluginTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(GTestSupport::LinuxOf(GTestSupport::TextOf(PluginFolder())));
        RemovePrefFile();
        PluginTest::SetUp();
    }
    void TearDown() override
    {
        PluginTest::TearDown();
        RemovePrefFile();
    }
};

// Another host of the user stopped (in a debugger, or hung) while it holds
// the temporary-file list's lock: this host starts after a bounded wait,
// without a word, and leaves the clean-up to a later start, which does it
// once the lock is free.
TEST_F(ListLockAtStart, AHostFrozenInsideTheListsLockKeepsNoOtherFromStarting)
{
    // An ended host's extraction folder, recorded in the list.
    const GPathName left = GTestSupport::FreshTestFolder(
        GTestSupport::TextOf(GFileSystem::GetSpecialPath(-2) / GPathName("PrefFileStates")).c_str());
    {
        GPrefFileModule file(PrefFile(), GUnicodeEncoding::GetInstance());
        file.Set(GBuffer("Kept"), GBuffer("Key"), GString("kept value"));
        file.Set(GBuffer("SmartFileList"), GBuffer("MaxCount"), GString("1"));
        file.Set(GBuffer("SmartFileList"), GBuffer("FilePathName_1"), left.GetCrossPlatformString());
        file.FlushPrefs();
    }
    const std::unique_ptr<GTestSupport::HeldByChildProcess> frozen =
        PrinterLinkTestSupport::KeepLocked(PrefFile(), "C:/PrefFileStates");
    ASSERT_TRUE(frozen->IsReady());

    std::vector<int32_t> pauses;
    {
        GTestSupport::PauseRecorder recorder;
        fHost.RunStartupServices();
        ASSERT_NE(nullptr, fHost.GetActionComponent());
        pauses = recorder.Pauses();
    }
    EXPECT_TRUE(fHost.GetAlerts().empty()) << fHost.GetAlerts().front().Text;
    EXPECT_FALSE(pauses.empty());
    EXPECT_LE(std::accumulate(pauses.begin(), pauses.end(), 0), int32_t(GDKTLayer::cCleanUpMaxWaitMilliseconds));
    EXPECT_TRUE(GTestSupport::Exists(left));

    // Once the frozen host lets go, a start cleans up.
    EXPECT_EQ(0, frozen->Release());
    fHost.Unload();
    fHost.Adopt(PlugInObject());
    fHost.RunStartupServices();
    ASSERT_NE(nullptr, fHost.GetActionComponent());
    EXPECT_FALSE(GTestSupport::Exists(left));
    GPrefFileModule file(PrefFile(), GUnicodeEncoding::GetInstance());
    EXPECT_EQ("kept value", GTestSupport::AsciiOf(file.Get(GBuffer("Kept"), GBuffer("Key"))));
    EXPECT_FALSE(file.Has(GBuffer("SmartFileList"), GBuffer("FilePathName_1")));
}

// ---- The list's lock kept through an export --------------------------------------------------

class ListLockInExport : public ExportTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(GTestSupport::LinuxOf(GTestSupport::TextOf(PluginFolder())));
        RemovePrefFile();
        ExportTest::SetUp();
    }
    void TearDown() override
    {
        ExportTest::TearDown();
        RemovePrefFile();
    }
};

// A second host of the user, started while another keeps the temporary-file
// list's lock (frozen in a debugger, or a long export's step): its export
// cannot record the folder its Relvox package is extracted to, and after the
// bounded wait the box names the preference file, says it is in use, and
// that the user may try again when the other is done; once the lock is free
// the next export goes through.
TEST_F(ListLockInExport, TheBoxNamesTheFileInUseAndTheNextExportGoesThrough)
{
    fHost.SetDocuments(SimDocumentSet::Parse(CatalogueWith("front \"Cover.indd\"\n")));
    const int peer = StartPeer("listinuse", 1);
    ASSERT_NE(0, peer);
    const std::unique_ptr<GTestSupport::HeldByChildProcess> frozen =
        PrinterLinkTestSupport::KeepLocked(PrefFile(), "C:/PrefFileStates");
    ASSERT_TRUE(frozen->IsReady());
    {
        // The waits for the list's lock pass at once.
        GTestSupport::PauseRecorder pauses;
        RestartPlugIn();
        ASSERT_NE(nullptr, fHost.GetActionComponent());
        fHost.RunAction(kGIDDQPExportDocumentActionID);
        EXPECT_FALSE(pauses.Pauses().empty());
    }
    EXPECT_TRUE(fHost.GetAlerts().empty()) << fHost.GetAlerts().front().Text;
    ASSERT_EQ(1u, ShownErrors().size());
    EXPECT_EQ("Export to Relvox error", ShownErrors()[0].Title);
    EXPECT_EQ(GTestSupport::AsciiOf(PrefFile().GetNativePathString()) +
                  ": The file is in use by another program or host. Try again when it is done.",
              ShownErrors()[0].Text);

    EXPECT_EQ(0, frozen->Release());
    ClearShownErrors();
    fHost.RunAction(kGIDDQPExportDocumentActionID);
    EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Text;
    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    EXPECT_EQ(1u, JobPaths(StandInSupport::ReadHost(fLog)).size()) << StandInSupport::ReadHost(fLog);
}

// ---- The list's lock file refused for good ---------------------------------------------------

// The list's lock file made read-only (by a backup or sync tool, or a user):
// no host can ever take it for writing, so it is no lock another host keeps.
class ListLockFileReadOnlyInExport : public ListLockInExport {
protected:
    static GPathName LockFile()
    {
        GPathName lock = PrefFile();
        lock.ReplaceExtension(GString("preflock"));
        return lock;
    }
    void TearDown() override
    {
        SetFileAttributesW(GTestSupport::ApiOf(LockFile()).c_str(), FILE_ATTRIBUTE_NORMAL);
        ListLockInExport::TearDown();
    }
};

// The export cannot record the folder its Relvox package is extracted to:
// the lock file refuses it as the preference file refuses a write. Without
// a wait, the export goes, and after it the user reads once the preference
// file, its lock file and the system's reason, never a file in use that a
// later try would have; the next export tells nothing again.
TEST_F(ListLockFileReadOnlyInExport, TheExportGoesAndTheLockFileAndTheReasonAreToldOnce)
{
    fHost.SetDocuments(SimDocumentSet::Parse(CatalogueWith("front \"Cover.indd\"\n")));
    const int peer = StartPeer("listlockreadonly", 2);
    ASSERT_NE(0, peer);
    GTestSupport::MakeFile(LockFile());
    ASSERT_TRUE(SetFileAttributesW(GTestSupport::ApiOf(LockFile()).c_str(), FILE_ATTRIBUTE_READONLY));
    RestartPlugIn();
    ASSERT_NE(nullptr, fHost.GetActionComponent());
    for (int exports = 1; exports <= 2; ++exports) {
        GTestSupport::PauseRecorder pauses;
        pauses.onPause = [](int32_t inMilliseconds) {
            if (inMilliseconds >= GPPIPCManager::cSendPoll)
                std::this_thread::sleep_for(std::chrono::milliseconds(inMilliseconds));
        };
        fHost.RunAction(kGIDDQPExportDocumentActionID);
        for (int32_t pause : pauses.Pauses())
            EXPECT_EQ(GPPIPCManager::cSendPoll, pause) << "a wait for the list's lock";
    }
    EXPECT_TRUE(fHost.GetAlerts().empty()) << fHost.GetAlerts().front().Text;
    EXPECT_TRUE(ShownErrors().empty()) << ShownErrors().front().Text;
    ASSERT_EQ(1u, ShownInformation().size());
    EXPECT_EQ("Settings and the list of temporary files cannot be saved in " +
                  GTestSupport::AsciiOf(PrefFile().GetNativePathString()) + ": " +
                  GTestSupport::AsciiOf(LockFile().GetNativePathString()) + ": " + cAccessDenied,
              ShownInformation()[0].Text);
    EXPECT_EQ(0, GTestSupport::WaitChild(peer));
    EXPECT_EQ(2u, JobPaths(StandInSupport::ReadHost(fLog)).size()) << StandInSupport::ReadHost(fLog);
}

// ---- A write that fails ------------------------------------------------------------------

// Writes the plug-in's preferences (a preference file in the folder, the
// argument), as a change of the temporary-file list does, with each
// allocation of the write failing in turn until one write runs without
// reaching the failure. Exit 0 when no failed write left a file beside the
// preference file, 1 otherwise (what was left is printed).
G_TEST_CHILD(PrefFileWriteUnderFailingAllocations)
{
    using HostRuntime::Attempts;
    using HostRuntime::Callers;
    GBasicFrameworkCoreLayer core;
    const GPathName folder = GTestSupport::PathOf(inArguments.at(0));
    GPreferences::SetPrefModule(-3, new GPrefFileModule(folder / GPathName("DravikPlugins.pref"),
                                                        GUnicodeEncoding::GetInstance()),
                                true);
    int wrong = 0;
    for (uint64_t nth = 1; nth < 100000; ++nth) {
        GPreferences::Set(-3, GBuffer("SmartFileList"), GBuffer("MaxCount"), static_cast<int32_t>(nth));
        // The framework's allocator takes its blocks from the heap again.
        GAllocator::GetInstance().ReleaseFreeLists(-1);
        HostRuntime::FailAllocationAt(nth, Attempts::All, Callers::ThisModule);
        try {
            GPreferences::FlushPrefs();
        } catch (...) {
        }
        const bool reached = HostRuntime::GetAttemptsSince(Attempts::All) >= nth;
        HostRuntime::FailAllocationAt(0);
        for (const std::string& name : TemporaryFilesIn(folder)) {
            ++wrong;
            std::fprintf(stderr, "allocation %llu left %s\n", static_cast<unsigned long long>(nth), name.c_str());
            GFileSystem::TryToRemoveFile(folder / GPathName(name.c_str()));
        }
        if (!reached)
            break;
    }
    GPreferences::RemovePrefModule(-3);
    return wrong == 0 ? 0 : 1;
}

TEST(PrefFileWrites, AWriteThatFailsLeavesNothingBesideTheFile)
{
    EXPECT_EQ(0, GTestSupport::RunChild("PrefFileWriteUnderFailingAllocations", {GTestSupport::TestFolder()}));
}

}  // namespace

}  // namespace PrefFileStatesTests
