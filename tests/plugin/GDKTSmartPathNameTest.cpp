// The temporary-file list in the plug-in's preference domain: records made
// and removed with their paths, the clean-up of what an earlier run left, a
// path that cannot be removed yet, records of paths the plug-in never makes
// (left alone), and hosts of the user sharing the list's file (other
// processes holding extraction folders, living, killed, and killed while
// making one).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GUserMessage.h"
#include "io/GPrefFileModule.h"
#include "io/GPrefMemoryModule.h"
#include "io/GPrefSharedFileModule.h"
#include "io/GPreferences.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GProcessInfo.h"
#include "plugin/GDKTPrefWriteRefusal.h"
#include "plugin/GDKTSmartPathName.h"
#include "plugin/GDQPUPDFSettingsPreset.h"
#include "plugin/printerlink/RelvoxSupport.h"
#include "shim/Win32ShimFaults.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/HeldFolder.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/PauseRecorder.h"

namespace SmartPathNameTests {

namespace {

const GBuffer cGroup("SmartFileList");

// The user's temporary folder, where the plug-in makes its temporary paths.
GPathName Temp()
{
    return GFileSystem::GetSpecialPath(-2);
}

// A fresh folder for the running test inside the temporary folder.
GPathName FreshTempFolder()
{
    return GTestSupport::FreshTestFolder(GTestSupport::TextOf(Temp() / GPathName("SmartFiles")).c_str());
}

// The path's Windows form (backslash separators), as a record an older
// plug-in or a hand-edited file left may hold it.
std::string NativeOf(const GPathName& inPath)
{
    return GTestSupport::AsciiOf(inPath.GetNativePathString());
}

class SmartFiles : public testing::Test {
protected:
    void SetUp() override
    {
        fModule = new GPrefMemoryModule;
        GPreferences::SetPrefModule(-3, fModule, true);
        fFolder = FreshTempFolder();
    }
    void TearDown() override { GPreferences::RemovePrefModule(-3); }

    bool Has(const char* inKey) const { return GPreferences::Has(-3, cGroup, GBuffer(inKey)); }
    GString Get(const char* inKey) const { return GPreferences::Get(-3, cGroup, GBuffer(inKey)); }
    void Set(const char* inKey, const GString& inValue) { GPreferences::Set(-3, cGroup, GBuffer(inKey), inValue); }
    GPathName MakeFile(const char* inName)
    {
        const GPathName path = fFolder / GPathName(inName);
        GTestSupport::MakeFile(path);
        return path;
    }

    GBasicFrameworkCoreLayer fCore;
    GPrefMemoryModule* fModule = nullptr;  // owned by the preference store
    GPathName fFolder;
};

TEST_F(SmartFiles, APathIsRecordedUntilItsObjectEnds)
{
    const GPathName file = MakeFile("a.tmp");
    {
        GDKTSmartPathName smart(file);
        EXPECT_EQ(GBuffer("FilePathName_1"), smart.GetRecordKey());
        EXPECT_TRUE(Get("FilePathName_1") == file.GetCrossPlatformString());
        EXPECT_TRUE(Get("MaxCount") == GString("1"));
        // The process that made it owns it.
        EXPECT_EQ(GProcessInfo::GetInstance()->GetCurrentProcessID(), Get("FileOwner_1").GetInt32());
        EXPECT_FALSE(fModule->IsDirty());  // written at once
    }
    EXPECT_FALSE(GTestSupport::Exists(file));
    EXPECT_FALSE(Has("FilePathName_1"));
}

TEST_F(SmartFiles, AnEmptyMaxCountCountsAsZero)
{
    Set("MaxCount", GString(""));
    GBuffer key;
    RegisterSmartPath(MakeFile("b.tmp"), key);
    EXPECT_EQ(GBuffer("FilePathName_1"), key);
    RegisterSmartPath(MakeFile("c.tmp"), key);
    EXPECT_EQ(GBuffer("FilePathName_2"), key);
}

TEST_F(SmartFiles, AnEmptyPathTouchesNoPreference)
{
    {
        GDKTSmartPathName smart{GPathName()};
        EXPECT_TRUE(smart.GetRecordKey().IsEmpty());
    }
    EXPECT_FALSE(Has("MaxCount"));
    EXPECT_FALSE(fModule->IsDirty());
}

TEST_F(SmartFiles, SetPathKeepsTheRecordKey)
{
    const GPathName first = MakeFile("first.tmp");
    const GPathName second = MakeFile("second.tmp");
    GDKTSmartPathName smart(first);
    smart.SetPath(second);
    EXPECT_FALSE(GTestSupport::Exists(first));
    EXPECT_EQ(GBuffer("FilePathName_1"), smart.GetRecordKey());
    EXPECT_TRUE(Get("FilePathName_1") == second.GetCrossPlatformString());
    EXPECT_TRUE(Get("MaxCount") == GString("1"));

    // RemoveNow removes the file but keeps the record.
    smart.RemoveNow();
    EXPECT_FALSE(GTestSupport::Exists(second));
    EXPECT_TRUE(smart.GetPath().IsEmpty());
    EXPECT_TRUE(Has("FilePathName_1"));
}

TEST_F(SmartFiles, CleanUpRemovesRecordedPathsAndResetsTheCount)
{
    const GPathName folder = fFolder / GPathName("Extracted");
    GTestSupport::MakeFolder(folder);
    GTestSupport::MakeFile(folder / GPathName("inner.txt"));
    Set("MaxCount", GString("3"));
    Set("FilePathName_2", folder.GetCrossPlatformString());
    fModule->FlushPrefs();

    CleanUpSmartFiles();
    EXPECT_FALSE(GTestSupport::Exists(folder));
    EXPECT_FALSE(Has("FilePathName_2"));
    EXPECT_TRUE(Get("MaxCount") == GString("0"));
    EXPECT_FALSE(fModule->IsDirty());  // written at once: other hosts read the list too

    // Numbering starts again at 1.
    GBuffer key;
    RegisterSmartPath(MakeFile("d.tmp"), key);
    EXPECT_EQ(GBuffer("FilePathName_1"), key);
}

TEST_F(SmartFiles, TheExportModuleCleansUpWhenItStartsAndEnds)
{
    const GPathName left = MakeFile("left.tmp");
    Set("MaxCount", GString("1"));
    Set("FilePathName_1", left.GetCrossPlatformString());
    GDKTLayer::Initialize();
    EXPECT_FALSE(GTestSupport::Exists(left));

    GBuffer key;
    const GPathName during = MakeFile("during.tmp");
    RegisterSmartPath(during, key);
    GDKTLayer::Initialize();  // only counts
    EXPECT_TRUE(GTestSupport::Exists(during));
    GDKTLayer::Finalize();
    EXPECT_TRUE(GTestSupport::Exists(during));
    GDKTLayer::Finalize();
    EXPECT_FALSE(GTestSupport::Exists(during));
    EXPECT_EQ(0, GDKTLayer::GetInitializeCount());
    GDKTLayer::Finalize();  // an extra end changes nothing
    EXPECT_EQ(0, GDKTLayer::GetInitializeCount());
}

// A folder that cannot be removed yet (a scanner holds a file in it) stays
// listed, by its object's end and by a clean-up, until a clean-up removes it.
TEST_F(SmartFiles, AFolderThatCouldNotBeRemovedStaysListedUntilItIs)
{
    const GPathName folder = fFolder / GPathName("Extracted");
    GTestSupport::MakeFolder(folder);
    const GPathName held = folder / GPathName("settings.joboptions");
    GTestSupport::MakeFile(held);
    const HANDLE scanner = CreateFileW(GTestSupport::ApiOf(held).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, scanner);
    EXPECT_FALSE(RemoveSmartPath(folder));
    { GDKTSmartPathName smart(folder); }
    EXPECT_TRUE(GTestSupport::Exists(folder));
    EXPECT_TRUE(Get("FilePathName_1") == folder.GetCrossPlatformString());

    CleanUpSmartFiles();
    EXPECT_TRUE(Get("FilePathName_1") == folder.GetCrossPlatformString());
    EXPECT_TRUE(Get("MaxCount") == GString("1"));  // the next record does not take its number
    GBuffer key;
    RegisterSmartPath(MakeFile("next.tmp"), key);
    EXPECT_EQ(GBuffer("FilePathName_2"), key);

    CloseHandle(scanner);
    CleanUpSmartFiles();
    EXPECT_FALSE(GTestSupport::Exists(folder));
    EXPECT_FALSE(Has("FilePathName_1"));
    EXPECT_FALSE(Has("FileOwner_1"));
    EXPECT_TRUE(Get("MaxCount") == GString("0"));
}

// A clean-up of a list whose count reads as the largest number (a damaged
// file; "99999999999" reads as it): the record of a path left in the
// temporary folder (the argument) goes with its path. Exit 0 when the list
// is then empty with its count at 0.
G_TEST_CHILD(SmartFilesCleanUpUnderTheLargestCount)
{
    GBasicFrameworkCoreLayer core;
    GPreferences::SetPrefModule(-3, new GPrefMemoryModule, true);
    const GPathName left = GTestSupport::PathOf(inArguments.at(0));
    GPreferences::Set(-3, cGroup, GBuffer("MaxCount"), GString("99999999999"));
    GPreferences::Set(-3, cGroup, GBuffer("FilePathName_7"), left.GetCrossPlatformString());
    CleanUpSmartFiles();
    const bool clean = !GTestSupport::Exists(left) && !GPreferences::Has(-3, cGroup, GBuffer("FilePathName_7")) &&
                       GPreferences::Get(-3, cGroup, GBuffer("MaxCount")) == GString("0");
    GPreferences::RemovePrefModule(-3);
    return clean ? 0 : 1;
}

// The clean-up's work is what the list holds, whatever its count says: one
// that visited every number up to the count would not end by the deadline.
TEST_F(SmartFiles, ACleanUpUnderTheLargestCountEnds)
{
    const GPathName left = MakeFile("left.tmp");
    EXPECT_EQ(0, GTestSupport::RunChild("SmartFilesCleanUpUnderTheLargestCount", {GTestSupport::TextOf(left)},
                                        std::chrono::seconds(20)));
}

// A count that no number can follow (a damaged list's, or one that reads as
// the largest number) starts the numbering again.
TEST_F(SmartFiles, ACountNoNumberCanFollowStartsTheNumberingAgain)
{
    for (const char* count : {"99999999999", "2147483647", "-5"}) {
        SCOPED_TRACE(count);
        Set("MaxCount", GString(count));
        GBuffer key;
        RegisterSmartPath(MakeFile("next.tmp"), key);
        EXPECT_EQ(GBuffer("FilePathName_1"), key);
        EXPECT_TRUE(Get("MaxCount") == GString("1"));
        UnregisterSmartPath(key);
    }
}

// A record whose path is gone already (removed by hand) is dropped by the
// next clean-up instead of staying for good; a path that cannot be recorded
// (the list's file cannot be written: its device fails) is removed at once,
// as nothing would remove it later.
TEST_F(SmartFiles, ARecordOfNothingGoesAtTheCleanUpAndAPathThatCannotBeRecordedAtOnce)
{
    Set("MaxCount", GString("1"));
    Set("FilePathName_1", (fFolder / GPathName("gone")).GetCrossPlatformString());
    CleanUpSmartFiles();
    EXPECT_FALSE(Has("FilePathName_1"));
    EXPECT_TRUE(Get("MaxCount") == GString("0"));

    const GPathName file = fFolder / GPathName("DravikPlugins.pref");
    GPreferences::SetPrefModule(-3, new GPrefFileModule(file, GUnicodeEncoding::GetInstance()), true);
    const GPathName folder = fFolder / GPathName("Extracted");
    GTestSupport::MakeFolder(folder);
    Win32Shim::FailCall("WriteFile", 1, ERROR_IO_DEVICE);
    EXPECT_THROW(GDKTSmartPathName smart(folder), GException);
    const bool failed = Win32Shim::HasFailedCall();
    Win32Shim::EndCallFaults();
    EXPECT_TRUE(failed);
    EXPECT_FALSE(GTestSupport::Exists(folder));
}

// ---- A list's file that refuses to be written ----

// What the file's refusal is: read-only, or held open by another program
// that shares reading alone (a handle of this process refuses the same).
struct Refusal {
    const char* fName;
    bool fReadOnly;     // else held open
    const char* fCause; // Windows's text of the refusal
};

std::ostream& operator<<(std::ostream& ioStream, const Refusal& inRefusal)
{
    return ioStream << inRefusal.fName;
}

const Refusal cRefusals[] = {
    {"ReadOnly", true, "Access is denied."},
    {"HeldOpenSharingNoWriting", false,
     "The process cannot access the file because it is being used by another process."},
};

std::vector<std::pair<std::string, std::string>> sInformation;  // title, text

class RecordingInformation : public GUserMessage {
public:
    void ShowInfoMessage(const GString& inTitle, const GString& inMessage) const override
    {
        sInformation.emplace_back(GTestSupport::Utf8Of(inTitle), GTestSupport::Utf8Of(inMessage));
    }
};

// The list in the preference file, what the user is told recorded in
// sInformation, and nothing noted or told yet.
class SmartFilesInFile : public SmartFiles {
protected:
    void SetUp() override
    {
        SmartFiles::SetUp();
        fFile = fFolder / GPathName("DravikPlugins.pref");
        GPreferences::SetPrefModule(-3, new GPrefFileModule(fFile, GUnicodeEncoding::GetInstance()), true);
        Set("MaxCount", GString("0"));
        GPreferences::FlushPrefs();
        sInformation.clear();
        GUserMessage::SetInstance(new RecordingInformation);
        GDKTPrefWriteRefusal::Reset();
    }
    void TearDown() override
    {
        Win32Shim::EndCallFaults();
        GDKTPrefWriteRefusal::Reset();
        GUserMessage::SetInstance(nullptr);
        SmartFiles::TearDown();
    }

    GPathName fFile;
};

class RefusedList : public SmartFilesInFile, public testing::WithParamInterface<Refusal> {
protected:
    void TearDown() override
    {
        Lift();
        SmartFilesInFile::TearDown();
    }

    void Refuse()
    {
        if (GetParam().fReadOnly) {
            ASSERT_TRUE(SetFileAttributesW(GTestSupport::ApiOf(fFile).c_str(), FILE_ATTRIBUTE_READONLY));
        } else {
            fHolder = CreateFileW(GTestSupport::ApiOf(fFile).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, fHolder);
        }
    }
    void Lift()
    {
        SetFileAttributesW(GTestSupport::ApiOf(fFile).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (fHolder != INVALID_HANDLE_VALUE)
            CloseHandle(fHolder);
        fHolder = INVALID_HANDLE_VALUE;
    }

    HANDLE fHolder = INVALID_HANDLE_VALUE;
};

// A path the file refuses to record is taken unrecorded, without a failure,
// and still goes with its object; the list in memory stays the one in the
// file. The refusal is told once, unless a write went through since.
TEST_P(RefusedList, APathTheFileRefusesToRecordGoesUnrecordedWithItsObjectAndIsToldOnce)
{
    // The retries of a write refused by a holder pass at once.
    GTestSupport::PauseRecorder pauses;
    const std::string bytes = GTestSupport::ReadContent(GTestSupport::TextOf(fFile));
    Refuse();
    const GPathName folder = fFolder / GPathName("Extracted");
    GTestSupport::MakeFolder(folder);
    {
        std::unique_ptr<GDKTSmartPathName> smart;
        ASSERT_NO_THROW(smart.reset(new GDKTSmartPathName(folder)));
        EXPECT_TRUE(smart->GetRecordKey().IsEmpty());
        EXPECT_FALSE(Has("FilePathName_1"));
        EXPECT_FALSE(Has("FileOwner_1"));
        EXPECT_TRUE(Get("MaxCount") == GString("0"));
        EXPECT_TRUE(GTestSupport::Exists(folder));
    }
    EXPECT_FALSE(GTestSupport::Exists(folder));
    EXPECT_EQ(bytes, GTestSupport::ReadContent(GTestSupport::TextOf(fFile)));

    // Once the file takes writes again, there is nothing to tell.
    Lift();
    GBuffer key;
    RegisterSmartPath(MakeFile("taken.tmp"), key);
    EXPECT_EQ(GBuffer("FilePathName_1"), key);
    GDKTPrefWriteRefusal::TellOnce(GString("Export to Relvox"));
    EXPECT_TRUE(sInformation.empty()) << sInformation.front().second;

    // Refused again: told once in the run, naming the file and the cause,
    // however often it refuses after.
    Refuse();
    RegisterSmartPath(MakeFile("refused.tmp"), key);
    EXPECT_TRUE(key.IsEmpty());
    EXPECT_FALSE(Has("FilePathName_2"));
    GDKTPrefWriteRefusal::TellOnce(GString("Export to Relvox"));
    GDKTPrefWriteRefusal::TellOnce(GString("Export to Relvox"));
    RegisterSmartPath(MakeFile("refused again.tmp"), key);
    GDKTPrefWriteRefusal::TellOnce(GString("Export to Relvox"));
    ASSERT_EQ(1u, sInformation.size());
    EXPECT_EQ("Export to Relvox", sInformation[0].first);
    EXPECT_EQ("Settings and the list of temporary files cannot be saved in " + NativeOf(fFile) + ": " +
                  GetParam().fCause,
              sInformation[0].second);

    // The next run tells again.
    GDKTPrefWriteRefusal::Reset();
    RegisterSmartPath(MakeFile("next run.tmp"), key);
    GDKTPrefWriteRefusal::TellOnce(GString("Export to Relvox"));
    EXPECT_EQ(2u, sInformation.size());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedList, testing::ValuesIn(cRefusals),
                         [](const testing::TestParamInfo<Refusal>& inInfo) { return inInfo.param.fName; });

// ---- A profile that cannot be written ----

// A profile on a disk that is full, over its quota or write-protected: the
// file beside the preference file cannot be written, or the lock file
// beside it cannot be made. The file refuses the record as a read-only one
// does: the path goes unrecorded (and still goes with its object), nothing
// of the list is written without its lock, and the user is told once,
// naming the preference file (and the lock file that was refused) and the
// system's reason.
struct ProfileFault {
    const char* fName;
    const char* fFunction;  // its first call on a file whose name holds fFile fails with fError
    const char* fFile;
    DWORD fError;
    const char* fReason;
};

std::ostream& operator<<(std::ostream& ioStream, const ProfileFault& inFault)
{
    return ioStream << inFault.fName;
}

const ProfileFault cProfileFaults[] = {
    {"Full", "WriteFile", "", ERROR_DISK_FULL, "There is not enough space on the disk."},
    {"QuotaReached", "WriteFile", "", ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command."},
    {"LockFileWriteProtected", "CreateFileW", "preflock", ERROR_WRITE_PROTECT, "The media is write protected."},
};

class ProfileThatCannotBeWritten : public SmartFilesInFile, public testing::WithParamInterface<ProfileFault> {};

TEST_P(ProfileThatCannotBeWritten, ThePathGoesUnrecordedAndTheCauseIsToldOnce)
{
    const ProfileFault& fault = GetParam();
    const GPathName folder = fFolder / GPathName("Extracted");
    GTestSupport::MakeFolder(folder);
    Win32Shim::FailCallsFrom(fault.fFunction, 1, fault.fError, fault.fFile);
    {
        std::unique_ptr<GDKTSmartPathName> smart;
        ASSERT_NO_THROW(smart.reset(new GDKTSmartPathName(folder)));
        EXPECT_TRUE(Win32Shim::HasFailedCall());
        Win32Shim::EndCallFaults();
        EXPECT_TRUE(smart->GetRecordKey().IsEmpty());
        EXPECT_FALSE(Has("FilePathName_1"));
        EXPECT_TRUE(GTestSupport::Exists(folder));
    }
    EXPECT_FALSE(GTestSupport::Exists(folder));
    GDKTPrefWriteRefusal::TellOnce(GString("Export to Relvox"));
    GPathName lock = fFile;
    lock.ReplaceExtension(GString("preflock"));
    const std::string refused = *fault.fFile ? NativeOf(lock) + ": " : std::string();
    ASSERT_EQ(1u, sInformation.size());
    EXPECT_EQ("Settings and the list of temporary files cannot be saved in " + NativeOf(fFile) + ": " + refused +
                  fault.fReason,
              sInformation[0].second);
}

INSTANTIATE_TEST_SUITE_P(Faults, ProfileThatCannotBeWritten, testing::ValuesIn(cProfileFaults),
                         [](const testing::TestParamInfo<ProfileFault>& inInfo) { return inInfo.param.fName; });

// ---- Records of paths the plug-in does not make ----

// The places a record may name, made for the running test: a folder inside
// the temporary folder and one outside it.
struct Places {
    GPathName fInTemp;
    GPathName fOutside;
};

// A record, and the path whose fate shows what the clean-up did with it.
struct RecordCase {
    const char* fName;
    void (*fMake)(const Places& inPlaces, std::string& outRecord, GPathName& outWatched);
    bool fRemoved;  // whether the watched path goes
};

std::ostream& operator<<(std::ostream& ioStream, const RecordCase& inCase)
{
    return ioStream << inCase.fName;
}

// A file of the test's own in the folder, to watch it survive.
GPathName Planted(const GPathName& inFolder)
{
    GFileSystem::CreateFolder(inFolder);
    const GPathName file = inFolder / GPathName((GTestSupport::TestName() + ".kept").c_str());
    GTestSupport::MakeFile(file);
    return file;
}

// An extraction folder with its file, as a package left it.
GPathName Extracted(const Places& inPlaces)
{
    const GPathName folder = inPlaces.fInTemp / GPathName("12345");
    GTestSupport::MakeFolder(folder);
    GTestSupport::MakeFile(folder / GPathName("PrinterFiles.joboptions"));
    return folder;
}

std::string Upper(std::string inText)
{
    for (char& c : inText)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return inText;
}

const RecordCase cRecordCases[] = {
    {"TheUsersDocuments",
     [](const Places&, std::string& outRecord, GPathName& outWatched) {
         GPathName documents;
         GFileSystem::GetUserDocumentsFolder(documents);
         outWatched = Planted(documents);
         outRecord = GTestSupport::TextOf(documents);
     },
     false},
    {"TempUpTwoFolders",
     [](const Places&, std::string& outRecord, GPathName& outWatched) {
         outWatched = Planted(Temp().GetBranch().GetBranch());
         outRecord = GTestSupport::TextOf(Temp()) + "/../..";
     },
     false},
    {"TempUpThreeFoldersToDocumentsWithBackslashes",
     [](const Places&, std::string& outRecord, GPathName& outWatched) {
         outWatched = Planted(Temp().GetBranch().GetBranch().GetBranch() / GPathName("Documents"));
         outRecord = NativeOf(Temp()) + "\\..\\..\\..\\Documents";
     },
     false},
    {"TempUpTwoFoldersByItsLongPath",
     [](const Places&, std::string& outRecord, GPathName& outWatched) {
         outWatched = Planted(Temp().GetBranch().GetBranch());
         outRecord = "\\\\?\\" + NativeOf(Temp()) + "\\..\\..";
     },
     false},
    {"ADriveRoot",
     [](const Places&, std::string& outRecord, GPathName& outWatched) {
         outWatched = Planted(GPathName("C:/"));
         outRecord = "C:\\";
     },
     false},
    {"TheTemporaryFolderItself",
     [](const Places&, std::string& outRecord, GPathName& outWatched) {
         outWatched = Planted(Temp());
         outRecord = GTestSupport::TextOf(Temp()) + "/.";
     },
     false},
    {"ARelativePath",
     [](const Places& inPlaces, std::string& outRecord, GPathName& outWatched) {
         outWatched = Extracted(inPlaces);
         outRecord = "12345";
         SetCurrentDirectoryW(GTestSupport::ApiOf(inPlaces.fInTemp).c_str());
     },
     false},
    {"AFolderInsideTemp",
     [](const Places& inPlaces, std::string& outRecord, GPathName& outWatched) {
         outWatched = Extracted(inPlaces);
         outRecord = GTestSupport::TextOf(outWatched);
     },
     true},
    {"AFolderInsideTempByItsLongPathInCapitals",
     [](const Places& inPlaces, std::string& outRecord, GPathName& outWatched) {
         outWatched = Extracted(inPlaces);
         outRecord = "\\\\?\\" + Upper(NativeOf(outWatched));
     },
     true},
    {"ALinkInsideTemp",
     [](const Places& inPlaces, std::string& outRecord, GPathName& outWatched) {
         outWatched = Planted(inPlaces.fOutside);
         const GPathName link = inPlaces.fInTemp / GPathName("link");
         std::filesystem::create_directory_symlink(GTestSupport::LinuxOf(GTestSupport::TextOf(inPlaces.fOutside)),
                                                   GTestSupport::LinuxOf(GTestSupport::TextOf(link)));
         outRecord = GTestSupport::TextOf(link);
         // The link may go, its target's files stay: that takes a layer
         // that tells links from folders and a removal that never follows
         // one.
         if (!(GTestSupport::AttributesOf(link) & FILE_ATTRIBUTE_REPARSE_POINT))
             GTEST_SKIP() << "the Windows layer does not tell links from folders";
     },
     false},
    {"AFolderBehindALinkInsideTemp",
     [](const Places& inPlaces, std::string& outRecord, GPathName& outWatched) {
         const GPathName behind = inPlaces.fOutside / GPathName("12345");
         outWatched = Planted(behind);
         const GPathName link = inPlaces.fInTemp / GPathName("link");
         std::filesystem::create_directory_symlink(GTestSupport::LinuxOf(GTestSupport::TextOf(inPlaces.fOutside)),
                                                   GTestSupport::LinuxOf(GTestSupport::TextOf(link)));
         outRecord = GTestSupport::TextOf(link / GPathName("12345"));
         // What lies behind the link is outside the temporary folder: it
         // stays, and so does the link.
         if (!(GTestSupport::AttributesOf(link) & FILE_ATTRIBUTE_REPARSE_POINT))
             GTEST_SKIP() << "the Windows layer does not tell links from folders";
     },
     false},
    {"APresetCopy",
     [](const Places&, std::string& outRecord, GPathName& outWatched) {
         const GPathName presets = GDQPUPDFSettingsPreset::GetPresetsFolder();
         GFileSystem::CreateFolder(presets);
         outWatched = presets / GPathName("Orlavex_Relvox_PDF01234.joboptions");
         GTestSupport::MakeFile(outWatched);
         outRecord = GTestSupport::TextOf(outWatched);
     },
     true},
    {"AnotherPreset",
     [](const Places&, std::string& outRecord, GPathName& outWatched) {
         outWatched = Planted(GDQPUPDFSettingsPreset::GetPresetsFolder());
         outRecord = GTestSupport::TextOf(outWatched);
     },
     false},
};

class RecordPlaces : public SmartFiles, public testing::WithParamInterface<RecordCase> {
protected:
    void TearDown() override
    {
        SetCurrentDirectoryW(u"C:\\");
        if (GTestSupport::Exists(fWatched) && !GetParam().fRemoved)
            GFileSystem::TryToRemoveFile(fWatched);
        SmartFiles::TearDown();
    }

    GPathName fWatched;
};

// A damaged list, one an older plug-in left or one restored from another
// profile names any path: the clean-up removes only what lies inside the
// temporary folder, however the record spells it, and the preset copies
// the plug-in installs. Every record leaves the list, removed or not.
TEST_P(RecordPlaces, OnlyWhatThePlugInMakesIsRemoved)
{
    Places places;
    places.fInTemp = fFolder;
    places.fOutside = GTestSupport::FreshTestFolder("C:/SmartFilesOutside");
    std::string record;
    GetParam().fMake(places, record, fWatched);
    if (IsSkipped())
        return;
    ASSERT_TRUE(GTestSupport::Exists(fWatched));
    Set("MaxCount", GString("1"));
    Set("FilePathName_1", GString(record.c_str()));

    CleanUpSmartFiles();
    EXPECT_EQ(!GetParam().fRemoved, GTestSupport::Exists(fWatched)) << record;
    EXPECT_TRUE(GTestSupport::Exists(Temp()));
    EXPECT_FALSE(Has("FilePathName_1"));
    EXPECT_TRUE(Get("MaxCount") == GString("0"));
}

INSTANTIATE_TEST_SUITE_P(Records, RecordPlaces, testing::ValuesIn(cRecordCases),
                         [](const testing::TestParamInfo<RecordCase>& inInfo) { return inInfo.param.fName; });

// A temporary folder that is not the user's own real folder: the test's
// folder holds the temporary folder the framework is given, laid as the row
// says, with an extraction folder "12345" in it (reached through what was
// laid); false with a reason when the row cannot be laid here.
struct TemporaryFolderCase {
    const char* fName;
    bool (*fLay)(const GPathName& inFolder, const GPathName& inElsewhere, GPathName& outTemp, std::string& outWhyNot);
    bool fRemoved;  // whether the extraction folder goes
};

std::ostream& operator<<(std::ostream& ioStream, const TemporaryFolderCase& inCase)
{
    return ioStream << inCase.fName;
}

bool LayLink(const GPathName& inTarget, const GPathName& inLink)
{
    std::error_code error;
    std::filesystem::create_directory_symlink(GTestSupport::LinuxOf(GTestSupport::TextOf(inTarget)),
                                              GTestSupport::LinuxOf(GTestSupport::TextOf(inLink)), error);
    return !error;
}

const TemporaryFolderCase cTemporaryFolderCases[] = {
    {"ItsUsersFolder",
     [](const GPathName& inFolder, const GPathName&, GPathName& outTemp, std::string&) {
         outTemp = inFolder / GPathName("Temp");
         GTestSupport::MakeFolder(outTemp);
         return true;
     },
     true},
    // A record "Temp/12345" names a folder wherever the link leads.
    {"ALinkToAFolderElsewhere",
     [](const GPathName& inFolder, const GPathName& inElsewhere, GPathName& outTemp, std::string&) {
         outTemp = inFolder / GPathName("Temp");
         return LayLink(inElsewhere, outTemp);
     },
     false},
    {"AFolderBehindALink",
     [](const GPathName& inFolder, const GPathName& inElsewhere, GPathName& outTemp, std::string&) {
         GTestSupport::MakeFolder(inElsewhere / GPathName("Temp"));
         outTemp = inFolder / GPathName("Local") / GPathName("Temp");
         return LayLink(inElsewhere, inFolder / GPathName("Local"));
     },
     false},
    {"AnotherUsersFolder",
     [](const GPathName& inFolder, const GPathName&, GPathName& outTemp, std::string& outWhyNot) {
         outWhyNot = GTestSupport::WhyNoOtherUsers();
         if (!outWhyNot.empty())
             return false;
         outTemp = inFolder / GPathName("Temp");
         GTestSupport::MakeFolder(outTemp);
         const std::string linux = GTestSupport::LinuxOf(GTestSupport::TextOf(outTemp));
         return GTestSupport::SetOwnerWithoutLinks(linux, GTestSupport::cFirstOtherUser,
                                                   GTestSupport::cFirstOtherUser) &&
                GTestSupport::SetModeWithoutLinks(linux, 0777);
     },
     false},
};

class TemporaryFolderPlaces : public SmartFiles, public testing::WithParamInterface<TemporaryFolderCase> {
protected:
    void TearDown() override
    {
        GFileSystem::RemoveSpecialPath(-2);
        SmartFiles::TearDown();
    }
};

// The clean-up tells "inside the temporary folder" on the folder as it
// really is: a temporary folder that is a link, or lies behind one, or that
// another user owns, removes nothing of what its records name.
TEST_P(TemporaryFolderPlaces, NothingIsRemovedInATemporaryFolderThatIsNotTheUsersOwn)
{
    const GPathName folder = GTestSupport::FreshTestFolder("C:/SmartFilesTemporaryFolder");
    const GPathName elsewhere = GTestSupport::FreshTestFolder("C:/SmartFilesElsewhere");
    GPathName temp;
    std::string whyNot;
    if (!GetParam().fLay(folder, elsewhere, temp, whyNot)) {
        ASSERT_FALSE(whyNot.empty()) << "the temporary folder could not be laid";
        GTEST_SKIP() << whyNot;
    }
    const GPathName extracted = temp / GPathName("12345");
    GTestSupport::MakeFolder(extracted);
    GTestSupport::MakeFile(extracted / GPathName("PrinterFiles.joboptions"));
    GFileSystem::AddSpecialPath(-2, temp);
    Set("MaxCount", GString("1"));
    Set("FilePathName_1", GString(GTestSupport::TextOf(extracted).c_str()));

    CleanUpSmartFiles();
    EXPECT_EQ(!GetParam().fRemoved, GTestSupport::Exists(extracted / GPathName("PrinterFiles.joboptions")));
    EXPECT_FALSE(Has("FilePathName_1"));
    EXPECT_TRUE(Get("MaxCount") == GString("0"));
}

INSTANTIATE_TEST_SUITE_P(Temp, TemporaryFolderPlaces, testing::ValuesIn(cTemporaryFolderCases),
                         [](const testing::TestParamInfo<TemporaryFolderCase>& inInfo) { return inInfo.param.fName; });

// ---- Hosts of the user sharing the list's file ----

// The list's file as a host has it: domain -3 a preference file module.
void InstallListFile(const GPathName& inFile)
{
    GPreferences::SetPrefModule(-3, new GPrefFileModule(inFile, GUnicodeEncoding::GetInstance()), true);
}

// A host exporting: starts the export module over the list's file (the
// first argument), has a package extracted to the folder (the second) and
// holds it until the release marker exists; then ends the module, which
// removes the folder. Exit 10 when the release never comes.
G_TEST_CHILD(SmartFilesHoldExtractionFolder)
{
    GBasicFrameworkCoreLayer core;
    InstallListFile(GTestSupport::PathOf(inArguments.at(0)));
    GDKTLayer::Initialize();
    HoldExtractionFolder(GTestSupport::PathOf(inArguments.at(1)));
    GTestSupport::MakeFile(GPathName(GString(inArguments.at(2).c_str())), "");
    if (!GTestSupport::WaitUntilExists(GPathName(GString(inArguments.at(3).c_str()))))
        return 10;
    GDKTLayer::Finalize();
    GPreferences::RemovePrefModule(-3);
    return 0;
}

// A host that is stopped while it makes a temporary path of the kind the
// second argument names ("extraction": an extraction folder of a package,
// "preset": a preset copy of a settings file): starts the export module over
// the list's file (the first argument), makes the ready marker and, once the
// release marker exists (the test holds the list's lock by then), makes the
// path from the file of the third argument. At the first pause (waiting for
// the list's lock) it makes the stop marker (the fourth argument) and waits
// there to be killed. Exit 10 when the release never comes, 11 when the
// making does not stop, 12 when it is not killed.
G_TEST_CHILD(SmartFilesStopWhileMakingATemporaryPath)
{
    GBasicFrameworkCoreLayer core;
    InstallListFile(GTestSupport::PathOf(inArguments.at(0)));
    GDKTLayer::Initialize();
    GTestSupport::MakeFile(GPathName(GString(inArguments.at(4).c_str())), "");
    if (!GTestSupport::WaitUntilExists(GPathName(GString(inArguments.at(5).c_str()))))
        return 10;
    GTestSupport::PauseRecorder pauses;
    pauses.onPause = [&](int32_t) {
        GTestSupport::MakeFile(GTestSupport::PathOf(inArguments.at(3)), "");
        const GTestSupport::Deadline deadline;
        while (!deadline.Passed())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::_Exit(12);
    };
    const GPathName source = GTestSupport::PathOf(inArguments.at(2));
    if (inArguments.at(1) == "preset") {
        GDQPUPDFSettingsPreset preset(source);
    } else {
        GPathName settings;
        ExtractPDFSettingsFile(source, settings);
    }
    return 11;
}

class SmartFilesBetweenHosts : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = FreshTempFolder();
        fListFile = fFolder / GPathName("DravikPlugins.pref");
    }
    void TearDown() override { GPreferences::RemovePrefModule(-3); }

    // A host holding a new extraction folder; its name and markers are
    // those of the tag.
    std::unique_ptr<GTestSupport::HeldByChildProcess> StartHost(const std::string& inTag, GPathName& outFolder)
    {
        outFolder = fFolder / GPathName(("extracted " + inTag).c_str());
        GTestSupport::MakeFolder(outFolder);
        GTestSupport::MakeFile(outFolder / GPathName("x.joboptions"));
        const GPathName markers = fFolder / GPathName(("markers " + inTag).c_str());
        GTestSupport::MakeFolder(markers);
        return std::unique_ptr<GTestSupport::HeldByChildProcess>(new GTestSupport::HeldByChildProcess(
            "SmartFilesHoldExtractionFolder", {GTestSupport::TextOf(fListFile), GTestSupport::TextOf(outFolder)},
            markers));
    }
    // The list as the file holds it: its keys and values.
    std::map<std::string, std::string> ListInFile() const
    {
        GPrefFileModule file(fListFile, GUnicodeEncoding::GetInstance());
        GPrefModule::GroupDict values;
        file.GetGroupPreferences(GBuffer("SmartFileList"), values);
        std::map<std::string, std::string> list;
        GDictConstIterator<GBuffer, GString> entry(values);
        while (entry.Next())
            list[GTestSupport::StringOf(entry.GetKey())] = GTestSupport::AsciiOf(entry.GetValue());
        return list;
    }
    // The record of the path in the file: its key; empty when none.
    std::string RecordOf(const GPathName& inPath) const
    {
        for (const auto& entry : ListInFile()) {
            if (entry.second == GTestSupport::TextOf(inPath))
                return entry.first;
        }
        return std::string();
    }

    GBasicFrameworkCoreLayer fCore;
    GPathName fFolder;
    GPathName fListFile;
};

// A second host starting and ending the export module while a first one
// exports leaves the first one's extraction folder and record alone, and
// removes what a killed host left; records made at the same time by two
// hosts get two numbers, neither lost.
TEST_F(SmartFilesBetweenHosts, ASecondHostKeepsWhatALivingOneHoldsAndRemovesWhatAKilledOneLeft)
{
    GPathName living;
    GPathName killed;
    auto first = StartHost("living", living);
    ASSERT_TRUE(first->IsReady());
    auto second = StartHost("killed", killed);
    ASSERT_TRUE(second->IsReady());
    const std::string killedRecord = RecordOf(killed);
    EXPECT_NE(RecordOf(living), killedRecord);
    EXPECT_NE(0, second->Kill());

    // This host starts after them.
    InstallListFile(fListFile);
    GDKTLayer::Initialize();
    EXPECT_TRUE(GTestSupport::Exists(living / GPathName("x.joboptions")));
    EXPECT_FALSE(RecordOf(living).empty());
    EXPECT_FALSE(GTestSupport::Exists(killed));
    EXPECT_TRUE(RecordOf(killed).empty());
    EXPECT_EQ(0u, ListInFile().count("FileOwner_" + killedRecord.substr(std::string("FilePathName_").size())));

    // A host that starts exporting now records while this one's copy of the
    // list does not know of it yet.
    GPathName later;
    auto third = StartHost("later", later);
    ASSERT_TRUE(third->IsReady());
    GBuffer key;
    const GPathName own = fFolder / GPathName("own.tmp");
    GTestSupport::MakeFile(own);
    RegisterSmartPath(own, key);
    EXPECT_EQ(GTestSupport::StringOf(key), RecordOf(own));
    EXPECT_NE(RecordOf(later), RecordOf(own));
    EXPECT_FALSE(RecordOf(living).empty());

    GDKTLayer::Finalize();
    EXPECT_FALSE(GTestSupport::Exists(own));
    EXPECT_TRUE(GTestSupport::Exists(living));
    EXPECT_TRUE(GTestSupport::Exists(later));
    EXPECT_FALSE(RecordOf(later).empty());

    // Each exporting host removes its own folder when it ends.
    EXPECT_EQ(0, first->Release());
    EXPECT_EQ(0, third->Release());
    EXPECT_FALSE(GTestSupport::Exists(living));
    EXPECT_FALSE(GTestSupport::Exists(later));
    const std::map<std::string, std::string> left = ListInFile();
    EXPECT_EQ((std::map<std::string, std::string>{{"MaxCount", "0"}}), left);
}

using GTestSupport::NamesIn;

// A temporary path a host makes: the child's name for it, and the folder it
// is made in.
struct MadePath {
    const char* fName;
    const char* fKind;
    GPathName (*fFolder)();
};

std::ostream& operator<<(std::ostream& ioStream, const MadePath& inCase)
{
    return ioStream << inCase.fName;
}

GPathName PresetsFolder()
{
    GFileSystem::CreateFolder(GDQPUPDFSettingsPreset::GetPresetsFolder());
    return GDQPUPDFSettingsPreset::GetPresetsFolder();
}

const MadePath cMadePaths[] = {
    {"AnExtractionFolder", "extraction", &Temp},
    {"APresetCopy", "preset", &PresetsFolder},
};

class SmartFilesKilledWhileMaking : public SmartFilesBetweenHosts, public testing::WithParamInterface<MadePath> {};

// A host killed between making a temporary path and recording it would
// leave a path nobody knows of: the path is recorded before it is made, so
// the next start finds it recorded or not made, and removes nothing else.
TEST_P(SmartFilesKilledWhileMaking, AHostKilledWhileMakingATemporaryPathLeavesNothing)
{
    const GPathName source = GetParam().fKind == std::string("preset")
                                 ? fFolder / GPathName("settings.joboptions")
                                 : RelvoxTestSupport::MakePackage(GTestSupport::TextOf(fFolder), "package",
                                                                  {{"PrinterFiles/x.joboptions", "settings"}});
    if (!GTestSupport::Exists(source))
        GTestSupport::MakeFile(source, "settings");
    const GPathName foreign = fFolder / GPathName("foreign");
    GTestSupport::MakeFolder(foreign);
    GTestSupport::MakeFile(foreign / GPathName("kept.txt"));
    const GPathName folder = GetParam().fFolder();
    const std::set<std::string> before = NamesIn(folder);

    const GPathName markers = fFolder / GPathName("markers");
    GTestSupport::MakeFolder(markers);
    const GPathName stopped = fFolder / GPathName("stopped");
    GTestSupport::HeldByChildProcess host("SmartFilesStopWhileMakingATemporaryPath",
                                          {GTestSupport::TextOf(fListFile), GetParam().fKind,
                                           GTestSupport::TextOf(source), GTestSupport::TextOf(stopped)},
                                          markers);
    ASSERT_TRUE(host.IsReady());
    {
        // The host stops where it waits for the list.
        GPrefSharedFileModule list(fListFile, GUnicodeEncoding::GetInstance());
        GPrefSharedFileUpdate lock(list);
        GTestSupport::MakeFile(markers / GPathName("release"), "");
        ASSERT_TRUE(GTestSupport::WaitUntilExists(stopped));
        EXPECT_EQ(128 + SIGKILL, host.Kill());
    }

    // The next start.
    InstallListFile(fListFile);
    GDKTLayer::Initialize();
    EXPECT_EQ(before, NamesIn(folder));
    EXPECT_TRUE(GTestSupport::Exists(foreign / GPathName("kept.txt")));
    EXPECT_TRUE(GTestSupport::Exists(source));
    GDKTLayer::Finalize();
    std::map<std::string, std::string> left = ListInFile();
    left.erase("MaxCount");
    EXPECT_TRUE(left.empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, SmartFilesKilledWhileMaking, testing::ValuesIn(cMadePaths),
                         [](const testing::TestParamInfo<MadePath>& inInfo) { return inInfo.param.fName; });

// ---- An extraction folder the temporary folder refuses ----

// The system's refusal of a new folder and the text the user reads for it.
struct FolderRefusal {
    const char* fName;
    DWORD fError;
    const char* fText;
};

const FolderRefusal cFolderRefusals[] = {
    {"WriteProtect", ERROR_WRITE_PROTECT, "The media is write protected."},
    {"DiskFull", ERROR_DISK_FULL, "There is not enough space on the disk."},
    {"AccessDenied", ERROR_ACCESS_DENIED, "Access is denied."},
};

void PrintTo(const FolderRefusal& inRefusal, std::ostream* outStream)
{
    *outStream << inRefusal.fName;
}

// (the refusal, with the extraction recorder)
using RefusedExtraction = std::tuple<FolderRefusal, bool>;

class SmartFilesRefusedExtraction : public SmartFilesBetweenHosts,
                                    public testing::WithParamInterface<RefusedExtraction> {
protected:
    void TearDown() override
    {
        Win32Shim::EndCallFaults();
        if (GDKTLayer::GetInitializeCount() > 0)
            GDKTLayer::Finalize();
        SmartFilesBetweenHosts::TearDown();
    }
};

// A package's extraction folder that the temporary folder refuses ends the
// extraction after one try with the system's reason, told in the temporary
// folder; the list's file is written at most twice (the claim and its
// withdrawal) and keeps its "MaxCount".
TEST_P(SmartFilesRefusedExtraction, EndsAfterOneTryAndLeavesTheListAsItWas)
{
    const FolderRefusal& refusal = std::get<0>(GetParam());
    const bool recorded = std::get<1>(GetParam());
    InstallListFile(fListFile);
    GDKTLayer::Initialize();
    if (!recorded)
        SetRelvoxExtractionRecorder(nullptr);
    GPreferences::Set(-3, cGroup, GBuffer("MaxCount"), GString("4"));
    GPreferences::FlushPrefs();
    const std::map<std::string, std::string> list = ListInFile();
    const std::set<std::string> inTemp = NamesIn(Temp());

    Win32Shim::FailCall("CreateDirectoryW", 1, refusal.fError);
    GPathName settings;
    // The folder is made before the package is opened: none is needed.
    EXPECT_EQ(
        GTestSupport::AsciiOf(Temp().GetNativePathString()) + ": " + refusal.fText,
        GTestSupport::FullDescriptionOf([&] { ExtractPDFSettingsFile(fFolder / GPathName("none.zip"), settings); }));
    EXPECT_EQ(1u, Win32Shim::GetCallCount("CreateDirectoryW"));
    EXPECT_GE(recorded ? 2u : 0u, Win32Shim::GetCallCount("MoveFileExW"));
    Win32Shim::EndCallFaults();
    EXPECT_EQ(list, ListInFile());
    EXPECT_EQ(inTemp, NamesIn(Temp()));
}

// A profile with no room for the file a record is written to beside the
// list's file: whichever file of the write the system refuses, the write
// ends there with the reason and makes no file under another name.
TEST_F(SmartFilesBetweenHosts, ARecordTheProfileHasNoRoomForEndsAtTheFirstRefusal)
{
    InstallListFile(fListFile);
    GDKTLayer::Initialize();
    const GPathName path = fFolder / GPathName("recorded.tmp");
    GTestSupport::MakeFile(path);
    // The files one record's write opens and makes.
    Win32Shim::CountCalls();
    GBuffer key;
    RegisterSmartPath(path, key);
    const uint64_t opened = Win32Shim::GetCallCount("CreateFileW");
    Win32Shim::EndCallFaults();
    UnregisterSmartPath(key);
    ASSERT_NE(0u, opened);
    const std::set<std::string> names = NamesIn(fFolder);
    for (uint64_t nth = 1; nth <= opened; ++nth) {
        SCOPED_TRACE(nth);
        Win32Shim::FailCall("CreateFileW", nth, ERROR_DISK_FULL);
        key = GBuffer();
        const std::string failure = GTestSupport::FullDescriptionOf([&] { RegisterSmartPath(path, key); });
        EXPECT_GE(opened, Win32Shim::GetCallCount("CreateFileW")) << failure;
        Win32Shim::EndCallFaults();
        EXPECT_EQ(names, NamesIn(fFolder));
    }
    GDKTLayer::Finalize();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SmartFilesRefusedExtraction, testing::Combine(testing::ValuesIn(cFolderRefusals), testing::Bool()),
    [](const testing::TestParamInfo<RefusedExtraction>& inInfo) {
        return std::string(std::get<0>(inInfo.param).fName) + (std::get<1>(inInfo.param) ? "Recorded" : "");
    });

// ---- The end of a run while another host keeps the list ----

// Another host of the user: records a path of its own (the second argument)
// in the list's file (the first) and then keeps the list's lock until the
// let-go marker (the third) exists; it answers with the let-go-done marker
// (the fourth) and goes on running until the release marker. It ends without
// a clean-up or another write: its record stays in the file. Exit 10 when a
// marker never came.
G_TEST_CHILD(SmartFilesRecordAndKeepTheListLocked)
{
    GBasicFrameworkCoreLayer core;
    const GPathName listFile = GTestSupport::PathOf(inArguments.at(0));
    InstallListFile(listFile);
    GBuffer key;
    RegisterSmartPath(GTestSupport::PathOf(inArguments.at(1)), key);
    {
        GPrefSharedFileModule list(listFile, GUnicodeEncoding::GetInstance());
        GPrefSharedFileUpdate lock(list);
        GTestSupport::MakeFile(GPathName(GString(inArguments.at(4).c_str())), "");
        if (!GTestSupport::WaitUntilExists(GPathName(GString(inArguments.at(2).c_str()))))
            return 10;
    }
    GTestSupport::MakeFile(GPathName(GString(inArguments.at(3).c_str())), "");
    if (!GTestSupport::WaitUntilExists(GPathName(GString(inArguments.at(5).c_str()))))
        return 10;
    GPreferences::RemovePrefModule(-3);
    return 0;
}

// When the other host lets go of the list's lock: never while this host
// ends, or during this host's wait for it.
struct EndCase {
    const char* fName;
    bool fLetGoDuringTheWait;
};

const EndCase cEndCases[] = {
    {"LockKeptThroughTheEnd", false},
    {"LockLetGoDuringTheWait", true},
};

std::ostream& operator<<(std::ostream& ioStream, const EndCase& inCase)
{
    return ioStream << inCase.fName;
}

// Holds no framework of its own: the test's host ends it, so that the
// framework's shut-down, which writes every changed preference module, runs.
class SmartFilesAtTheEnd : public testing::TestWithParam<EndCase> {};

// A host whose view of the list is older than the file (another host
// recorded a path since it read the file) ends its run with a choice not
// saved yet. While the other host keeps the list's lock, the file's bytes
// stay as they are and the choice is dropped; once the lock is free, the
// choice is saved with the other host's record and count as the file holds
// them.
TEST_P(SmartFilesAtTheEnd, TheLastWriteKeepsAnotherHostsRecordAndCount)
{
    ASSERT_EQ(0, GBasicFrameworkCoreLayer::sInitialized);
    GBasicFrameworkCoreLayer::Initialize();
    const GPathName folder = FreshTempFolder();
    const GPathName listFile = folder / GPathName("DravikPlugins.pref");
    InstallListFile(listFile);
    GDKTLayer::Initialize();
    GPreferences::Set(-3, GBuffer("Choices"), GBuffer("Last"), GString("this host's"));

    const GPathName others = folder / GPathName("extracted by the other host");
    GTestSupport::MakeFolder(others);
    const GPathName markers = folder / GPathName("markers");
    GTestSupport::MakeFolder(markers);
    const GPathName letGo = markers / GPathName("let go");
    const GPathName letGoDone = markers / GPathName("let go done");
    GTestSupport::HeldByChildProcess other(
        "SmartFilesRecordAndKeepTheListLocked",
        {GTestSupport::TextOf(listFile), GTestSupport::TextOf(others), GTestSupport::TextOf(letGo),
         GTestSupport::TextOf(letGoDone)},
        markers);
    ASSERT_TRUE(other.IsReady());
    // Paths are read without the framework once it has ended.
    const std::u16string listApi = GTestSupport::ApiOf(listFile);
    const std::string bytes = GTestSupport::ContentOf(listApi);

    bool letGoInTime = false;
    {
        // The waits for the lock pass at once.
        GTestSupport::PauseRecorder pauses;
        if (GetParam().fLetGoDuringTheWait) {
            pauses.onPause = [&](int32_t) {
                if (letGoInTime)
                    return;
                GTestSupport::MakeFile(letGo, "");
                letGoInTime = GTestSupport::WaitUntilExists(letGoDone);
            };
        }
        GDKTLayer::Finalize();
        GBasicFrameworkCoreLayer::Finalize();
    }
    EXPECT_EQ(0, GBasicFrameworkCoreLayer::sInitialized);
    EXPECT_EQ(GetParam().fLetGoDuringTheWait, letGoInTime);
    if (!GetParam().fLetGoDuringTheWait) {
        EXPECT_EQ(bytes, GTestSupport::ContentOf(listApi));
    }

    GBasicFrameworkCoreLayer core;
    if (!GetParam().fLetGoDuringTheWait) {
        GTestSupport::MakeFile(letGo, "");
        EXPECT_TRUE(GTestSupport::WaitUntilExists(letGoDone));
    }
    EXPECT_EQ(0, other.Release());
    GPrefFileModule file(listFile, GUnicodeEncoding::GetInstance());
    EXPECT_EQ(GTestSupport::TextOf(others),
              GTestSupport::AsciiOf(file.Get(cGroup, GBuffer("FilePathName_1"))));
    EXPECT_TRUE(file.Has(cGroup, GBuffer("FileOwner_1")));
    EXPECT_EQ("1", GTestSupport::AsciiOf(file.Get(cGroup, GBuffer("MaxCount"))));
    EXPECT_EQ(GetParam().fLetGoDuringTheWait ? "this host's" : "",
              GTestSupport::AsciiOf(file.Get(GBuffer("Choices"), GBuffer("Last"))));
    EXPECT_TRUE(GTestSupport::Exists(others));
}

INSTANTIATE_TEST_SUITE_P(Ends, SmartFilesAtTheEnd, testing::ValuesIn(cEndCases),
                         [](const testing::TestParamInfo<EndCase>& inInfo) { return inInfo.param.fName; });

}  // namespace

}  // namespace SmartPathNameTests
