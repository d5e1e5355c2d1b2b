// The Relvox support functions: the list and removal of Relvoxes, display
// names and cache ids, output folders, and the packages: encrypted with the
// package password by Info-ZIP zip, with entries deep below "PrinterFiles/",
// UTF-16 project preferences, a wrong password, and crafted entry names that
// would leave the extraction folder.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "core/GException.h"
#include "core/GStringSupport.h"
#include "io/GLockByFile.h"
#include "io/GPrefMemoryModule.h"
#include "io/GUTF8Encoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GUniqueNameClaim.h"
#include "plugin/printerlink/GPPRegistry.h"
#include "plugin/printerlink/RelvoxSupport.h"
#include "shim/Win32ShimFaults.h"
#include "shim/host/HostRuntime.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/qtbridge/zip/ZipTestSupport.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PauseRecorder.h"
#include "tests/support/TestRoot.h"

namespace RelvoxSupportTests {

using namespace PrinterLinkTestSupport;

namespace {

// Puts an absolute host path on drive Z:, so "/tmp/x" becomes "Z:/tmp/x".
GPathName FrameworkPathOf(const std::string& inHostPath)
{
    return GPathName(GStringTestSupport::UTF8("Z:" + inHostPath));  // (the folder's name may hold any letter)
}

// Makes the parent folders first, since the entries may lie several folders deep. Binary mode
// keeps the bytes of UTF-16 content and its line ends as given.
void WriteHost(const std::string& inPath, const std::string& inBytes)
{
    std::filesystem::create_directories(std::filesystem::path(inPath).parent_path());
    std::ofstream(inPath, std::ios::binary) << inBytes;
}


// The extraction folders claimed, each checked not to exist yet when it is.
std::vector<GPathName> sRecorded;
// Keeps the claims in the order they come, so a test can tell its first extraction (sRecorded[0])
// from its second. A Release counts as a failure, because no test here expects a claimed name to
// be given up.
class Recorder final : public GUniqueNameClaim {
public:
    void Claim(const GPathName& inFolder) override
    {
        EXPECT_FALSE(GTestSupport::Exists(inFolder));
        sRecorded.push_back(inFolder);
    }
    void Release(const GPathName&) override { ADD_FAILURE() << "a free name was not made"; }
};
Recorder sRecorder;

class RelvoxSupportTest : public LinkSuite {
protected:
    // The layer is started once for the suite, while the registry file, the recorder and the
    // password setting outlive a single test. All of them are put back here so that one test's
    // Relvoxes or password cannot reach the next; the test's own folder is emptied for the same
    // reason.
    void SetUp() override
    {
        GPathName path;
        GPPRegistry::GetPathName(path);
        GFileSystem::TryToRemoveFile(path);
        sRecorded.clear();
        SetRelvoxExtractionRecorder(&sRecorder);
        SetRelvoxPackagePasswordSetting(GString());
        fFolder = GTestSupport::PrivateRootFolder() + "/" + GTestSupport::TestName();
        std::filesystem::remove_all(fFolder);
        std::filesystem::create_directories(fFolder);
    }
    void TearDown() override
    {
        // The recorder is set for the whole process, so it is taken out again before tests of
        // other fixtures run.
        SetRelvoxExtractionRecorder(nullptr);
        SetRelvoxPackagePasswordSetting(GString());
    }
    // Zips the files (name, content) with Info-ZIP zip, encrypted with the
    // package password; the package's framework path.
    GPathName MakePackage(const std::vector<std::pair<std::string, std::string>>& inFiles)
    {
        // The package always has the same name within a test, and zip adds to an archive that
        // exists instead of replacing it. A second call in one test would therefore keep the
        // entries of the first.
        const std::string tree = fFolder + "/tree";
        QStringList names;
        for (const auto& file : inFiles) {
            WriteHost(tree + "/" + file.first, file.second);
            names << QString::fromStdString(file.first);
        }
        const std::string package = fFolder + "/package.zip";
        // The password is the one in force at this moment; a setting changed after this call no
        // longer fits the package, which the test with another password relies on.
        const QString password = QString::fromStdString(GTestSupport::Utf8Of(GetRelvoxPackagePassword()));
        // Run from within the tree, so the entry names are relative to it, such as
        // "PrinterFiles/a/b/x.joboptions". A failing zip is reported here, but the path is
        // returned all the same.
        EXPECT_EQ(0, ZipTestSupport::Run(QStringLiteral("zip"),
                                         QStringList{QStringLiteral("-q"), QStringLiteral("-P"), password,
                                                     QString::fromStdString(package)} + names,
                                         QString::fromStdString(tree)));
        return FrameworkPathOf(package);
    }
    // Registers a Relvox without looking at its package, so the package path may name a file that
    // does not exist. The folder "812" in the application path is where the number reported by
    // LoadRelvoxPackage comes from, and the folder around the package gives the cache id.
    void AddRelvox(const std::string& inName, const GPathName& inPackage, bool inPlugin, const char* inPDFSettings)
    {
        GPPActorInfo info;
        info.fApplicationPath = GPPRegistry::GetCacheFolder() / GPathName("812/app.exe");
        info.fContextFilePath = inPackage;
        info.fPDFSettings = GString(inPDFSettings);
        info.fRelvoxName = GString(inName.c_str());
        info.fIsPlugin = inPlugin;
        GPPRegistry().AddActor(GString(inName.c_str()), info);
    }
    std::string fFolder;
};

TEST_F(RelvoxSupportTest, EmptyNamesAreRefused)
{
    GString text;
    GPathName path;
    GPrefMemoryModule settings;
    // Starts at a value other than 0, so that the check below shows that a refused load resets it.
    int32_t number = 5;
    EXPECT_FALSE(GetRelvoxDisplayName(GString(), text));
    EXPECT_FALSE(GetRelvoxCacheID(GString(), text));
    EXPECT_FALSE(RemoveRelvox(GString()));
    EXPECT_FALSE(CheckRelvoxPDFSettings(GString(), path));
    EXPECT_FALSE(LoadRelvoxPackage(GString(), path, settings, number));
    EXPECT_EQ(0, number);
    EXPECT_TRUE(sRecorded.empty());
}

TEST_F(RelvoxSupportTest, ListingRemovalDisplayNamesAndCacheIDs)
{
    const GPathName settings = GPPRegistry::GetCacheFolder() / GPathName("Settings");
    // A is a plug-in with a settings name, B is no plug-in, and C is a plug-in without a settings
    // name. The listing should therefore hold A and C, and only A has a display name of its own.
    AddRelvox("A", settings / GPathName("idA/a.zip"), true, "Proof A");
    AddRelvox("B", settings / GPathName("idB/b.zip"), false, "");
    AddRelvox("C", settings / GPathName("idC/c.zip"), true, "");
    GTable<GString> names;
    ASSERT_TRUE(ListRelvoxes(names));
    EXPECT_EQ(2, names.GetCount());
    // Find gives a negative index for a name that is not in the table.
    EXPECT_LT(names.Find(GString("B")), 0);

    GString text;
    ASSERT_TRUE(GetRelvoxDisplayName(GString("A"), text));
    EXPECT_TRUE(text == GString("Proof A"));
    // Without a settings name the Relvox's own name stands in, so C shows as "C"; the unregistered
    // D gives false instead.
    ASSERT_TRUE(GetRelvoxDisplayName(GString("C"), text));
    EXPECT_TRUE(text == GString("C"));
    EXPECT_FALSE(GetRelvoxDisplayName(GString("D"), text));
    // The cache id is the name of the folder that holds the package: "Settings/idA/a.zip" gives
    // "idA".
    ASSERT_TRUE(GetRelvoxCacheID(GString("A"), text));
    EXPECT_TRUE(text == GString("idA"));
    // The same from one read of the registry.
    GTable<GRelvoxListEntry> entries;
    ASSERT_TRUE(ListRelvoxEntries(entries));
    ASSERT_EQ(names.GetCount(), entries.GetCount());
    // Compared index by index, so both lists must also agree in their order. The two strings are
    // made new in each round, so a call that gives false cannot leave the text of the round before
    // to be compared.
    for (int32_t i = 0; i < entries.GetCount(); ++i) {
        EXPECT_TRUE(entries[i].fName == names[i]) << i;
        GString displayName, cacheID;
        EXPECT_EQ(GetRelvoxDisplayName(names[i], displayName), entries[i].fHasDisplayName) << i;
        EXPECT_TRUE(entries[i].fDisplayName == displayName) << i;
        EXPECT_EQ(GetRelvoxCacheID(names[i], cacheID), entries[i].fHasCacheID) << i;
        EXPECT_TRUE(entries[i].fCacheID == cacheID) << i;
    }

    // Removal takes A out of the list of Relvoxes but not out of the registry: one name is listed
    // afterwards, while the registry still has all three actors.
    EXPECT_TRUE(RemoveRelvox(GString("A")));
    ASSERT_TRUE(ListRelvoxes(names));
    ASSERT_EQ(1, names.GetCount());
    EXPECT_TRUE(names[0] == GString("C"));
    GTable<GString> all;
    GPPRegistry().GetActorNames(all);
    EXPECT_EQ(3, all.GetCount());
}

TEST_F(RelvoxSupportTest, APackageGivesItsJobOptionsAndProjectPreferences)
{
    const std::string prefs = GTestSupport::Utf16LeBytesOf("#BEGINPREFS\r\n\r\n\"PluginSettings\"\r\n#BEGINDICT\r\n"
                                    "\"UserSettings\" \"true\"\r\n#ENDDICT\r\n\r\n#ENDPREFS\r\n", true);
    const GPathName package =
        MakePackage({{"PrinterFiles/a/b/x.joboptions", "<< /JobOptions true >>"}, {"Project/Project.prefs", prefs}});
    AddRelvox("R", package, true, "");

    GPathName jobOptions;
    GPrefMemoryModule settings;
    int32_t number = 0;
    ASSERT_TRUE(LoadRelvoxPackage(GString("R"), jobOptions, settings, number));
    // Comes from the application path that AddRelvox registers, "812/app.exe" below the cache
    // folder.
    EXPECT_EQ(812, number);
    EXPECT_TRUE(settings.Get(GBuffer("PluginSettings"), GBuffer("UserSettings")) == GString("true"));
    ASSERT_EQ(1u, sRecorded.size());
    // The entry keeps its folders below the claimed folder, so the path handed back is that folder
    // plus the whole entry name.
    EXPECT_TRUE(jobOptions == sRecorded[0] / GPathName("PrinterFiles/a/b/x.joboptions"));
    EXPECT_EQ("<< /JobOptions true >>", GTestSupport::ContentOf(jobOptions));
    EXPECT_TRUE(sRecorded[0].GetBranch() == GFileSystem::GetSpecialPath(-2));

    GPathName settingsFile;
    ASSERT_TRUE(CheckRelvoxPDFSettings(GString("R"), settingsFile));
    EXPECT_EQ(2u, sRecorded.size());  // every extraction has a folder of its own
    EXPECT_TRUE(settingsFile == sRecorded[1] / GPathName("PrinterFiles/a/b/x.joboptions"));
}

TEST_F(RelvoxSupportTest, PackagesMissingAnEntryOrReadWithAnotherPassword)
{
    // Has no "Project/Project.prefs", so the whole extraction answers false although the settings
    // file was already unpacked and its path set. A false answer thus does not mean that nothing
    // was written.
    const GPathName onlySettings = MakePackage({{"PrinterFiles/x.joboptions", "options"}});
    GPathName jobOptions;
    GPrefMemoryModule settings;
    EXPECT_FALSE(ExtractRelvoxPackage(onlySettings, jobOptions, settings));
    EXPECT_FALSE(jobOptions.IsEmpty());  // the settings file was still extracted
    GPathName path;
    EXPECT_TRUE(ExtractPDFSettingsFile(onlySettings, path));

    // The setting holds the password in scrambled form, while the package stays encrypted with the
    // one in force when it was made. The path is cleared next, as it still holds the earlier
    // result and the check for an empty path would otherwise fail.
    SetRelvoxPackagePasswordSetting(GStringSupport::Scramble(GString("not the password")));
    path.Clear();
    EXPECT_FALSE(ExtractPDFSettingsFile(onlySettings, path));
    EXPECT_TRUE(path.IsEmpty());
    // A package file that does not exist gives false, like one that cannot be read, and no
    // exception.
    EXPECT_FALSE(ExtractPDFSettingsFile(FrameworkPathOf(fFolder + "/missing.zip"), path));
}

// Memory that runs out while the package's file is opened is no damage of
// the package: the framework's out-of-memory failure passes, where a
// package that cannot be read gives false.
TEST_F(RelvoxSupportTest, APackageWhoseOpenFindsNoMemoryIsNoBrokenPackage)
{
    // Both entries are present, so a missing entry cannot be what ends the extraction.
    const GPathName package = MakePackage({{"PrinterFiles/x.joboptions", "options"}, {"Project/Project.prefs", ""}});
    // Pairs a label for the failure text with the call to make. The answers are dropped because
    // only the exception counts here.
    const std::vector<std::pair<const char*, std::function<void()>>> extractions = {
        {"the package", [&] {
             GPathName jobOptions;
             GPrefMemoryModule settings;
             ExtractRelvoxPackage(package, jobOptions, settings);
         }},
        {"its settings file", [&] {
             GPathName path;
             ExtractPDFSettingsFile(package, path);
         }},
    };
    for (const auto& extraction : extractions) {
        // Narrows the failure to the opening of the package's file: the allocation fails only
        // while a CreateFileW call for "package.zip" is running, not in the work before it.
        Win32Shim::WatchCalls("CreateFileW", "package.zip");
        HostRuntime::FailAllocationWhile(&Win32Shim::InWatchedCall, 1);
        EXPECT_THROW(extraction.second(), GMemoryException) << extraction.first;
        // The failure is disarmed and the watch cleared after each round, so neither reaches the
        // next extraction or the one after the loop.
        HostRuntime::FailAllocationAt(0);
        Win32Shim::WatchCalls("");
    }
    GPathName path;
    // The same package is read once memory is there again, which shows that the package itself was
    // in order.
    EXPECT_TRUE(ExtractPDFSettingsFile(package, path));
}

// Every place a refused entry could land lies in the program's root: above
// the extraction folder, on drive C: (a Windows path from its root) and in
// the test's own folder (an absolute path, named into it).
TEST_F(RelvoxSupportTest, EntriesLeavingTheExtractionFolderAreRefused)
{
    // Written through Python's zipfile, which stores entry names such as "../.." as they are
    // given; zipping files from a folder would not yield them. The good entry comes last, so the
    // refused ones must be passed over and not end the extraction.
    const std::string package = fFolder + "/crafted.zip";
    const std::string absolute = fFolder + "/PrinterFiles/evil2.joboptions";
    ASSERT_EQ(0, ZipTestSupport::RunPython(
                     QStringLiteral("import sys, zipfile\n"
                                    "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                    "    for n in sys.argv[2:]: z.writestr(zipfile.ZipInfo(n), b'evil ' + n.encode())\n"),
                     QStringList{QString::fromStdString(package), QStringLiteral("PrinterFiles/../../evil1.joboptions"),
                                 QString::fromStdString(absolute),
                                 QStringLiteral("C:/PrinterFiles/evil3.joboptions"),
                                 QStringLiteral("PrinterFiles/ok.joboptions")},
                     QString::fromStdString(fFolder)));
    SetRelvoxPackagePasswordSetting(GStringSupport::Scramble(GString("")));  // the crafted entries are plain
    GPathName path;
    ASSERT_TRUE(ExtractPDFSettingsFile(FrameworkPathOf(package), path));
    ASSERT_EQ(1u, sRecorded.size());
    EXPECT_TRUE(path == sRecorded[0] / GPathName("PrinterFiles/ok.joboptions"));
    // The search below covers only the private root folder. The temporary folder must lie in it,
    // or an entry that climbed out of its extraction folder would go unnoticed; rfind with
    // position 0 tests for that prefix.
    const std::string temporary = RelvoxTestSupport::HostOf(GFileSystem::GetSpecialPath(-2));
    ASSERT_EQ(0u, temporary.rfind(GTestSupport::PrivateRootFolder() + "/", 0)) << temporary;
    // "PrinterFiles/../../evil1.joboptions" would land beside the extraction folder, so the whole
    // root is searched by file name and not just the claimed folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(GTestSupport::PrivateRootFolder()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("evil")) << entry.path();
    EXPECT_FALSE(std::filesystem::exists(absolute));
}

// A package that would unpack to more than its bounds is refused, with a
// message that names it, before anything of it lands on disk; a backslash
// in an entry name separates folders.
TEST_F(RelvoxSupportTest, PackagesAreReadWithinTheirBoundsAndBackslashesSeparateFolders)
{
    // One byte past what a single entry may unpack to.
    const int64_t entry = cRelvoxEntryLimit + 1;
    // Four of these pass the package's limit while each is only a quarter of it: with 32 MB, each
    // is 8 MB and one byte, together 32 MB and four bytes.
    const int64_t share = cRelvoxPackageLimit / 4 + 1;
    const struct {
        const char* fName;
        // Each entry is a name and the number of zero bytes it unpacks to.
        std::vector<RelvoxTestSupport::RawEntry> fEntries;
        const char* fRefusal;               // in the message; null: read
        const char* fJobOptions;            // below the extraction folder
    } cCases[] = {
        {"bomb", {{"Project/Project.prefs", 10}, {"PrinterFiles/x.joboptions", entry}},
         "its entry PrinterFiles/x.joboptions", nullptr},
        {"project bomb", {{"Project/Project.prefs", entry}, {"PrinterFiles/x.joboptions", 10}},
         "its entry Project/Project.prefs", nullptr},
        {"entries adding up", {{"a", share}, {"b", share}, {"c", share}, {"d", share}, {"PrinterFiles/x.joboptions", 10}},
         "its entries unpack to more than 32 MB together", nullptr},
        {"backslashes", {{"PrinterFiles/sub\\deep\\x.joboptions", 10}}, nullptr, "PrinterFiles/sub/deep/x.joboptions"},
        {"backslashes climbing out", {{"PrinterFiles\\..\\..\\evil.joboptions", 10}, {"PrinterFiles/ok.joboptions", 10}},
         nullptr, "PrinterFiles/ok.joboptions"},
    };
    SetRelvoxPackagePasswordSetting(GStringSupport::Scramble(GString("")));  // plain entries
    for (const auto& test : cCases) {
        SCOPED_TRACE(test.fName);
        const GPathName package =
            RelvoxTestSupport::MakeZerosPackage("Z:" + fFolder + "/" + test.fName + ".zip", test.fEntries);
        // Each case claims one folder of its own, so the list starts empty and index 0 is the
        // folder of the current case.
        sRecorded.clear();
        GPathName jobOptions;
        GPrefMemoryModule settings;
        std::string refusal;
        try {
            // The answer is dropped because the cases that are read have no
            // "Project/Project.prefs" and so would give false. They are judged by the settings
            // file's path and content, and by no exception having come.
            ExtractRelvoxPackage(package, jobOptions, settings);
        } catch (const GException& error) {
            refusal = GTestSupport::Utf8Of(error.GetFullDescription());
        }
        // The folder is claimed even for a package that is refused, so a refusal shows as an empty
        // folder and not as a missing one.
        ASSERT_EQ(1u, sRecorded.size());
        if (test.fRefusal) {
            EXPECT_NE(std::string::npos, refusal.find("The Relvox package ")) << refusal;
            EXPECT_NE(std::string::npos, refusal.find(std::string(test.fName) + ".zip is refused: ")) << refusal;
            EXPECT_NE(std::string::npos, refusal.find(test.fRefusal)) << refusal;
            EXPECT_TRUE(std::filesystem::is_empty(RelvoxTestSupport::HostOf(sRecorded[0])));
        } else {
            EXPECT_EQ("", refusal);
            EXPECT_TRUE(jobOptions == sRecorded[0] / GPathName(test.fJobOptions));
            // Ten zero bytes, the size listed for the entry, show that it was unpacked whole.
            EXPECT_EQ(std::string(10, '\0'), GTestSupport::ContentOf(jobOptions));
        }
    }
    // "PrinterFiles\..\..\evil.joboptions" would climb to the temporary folder itself; the search
    // starts one level higher still.
    const std::string temporary = RelvoxTestSupport::HostOf(GFileSystem::GetSpecialPath(-2));
    for (const auto& file : std::filesystem::recursive_directory_iterator(std::filesystem::path(temporary).parent_path()))
        EXPECT_EQ(std::string::npos, file.path().filename().string().find("evil")) << file.path();
}

// ---- The registry's lock kept by another program --------------------------------------------

// A call of the support functions on the Relvox "A"; the registry opened
// before the lock was taken is given for a change of it.
struct LockedRegistryCall {
    const char* fName;
    // Only the call that changes an already opened registry uses the argument; the others go
    // through the support functions alone.
    std::function<void(GPPRegistry& ioOpenedBefore)> fCall;
};

// Lets googletest print the parameter by its name; without it the object would be shown as raw
// bytes.
std::ostream& operator<<(std::ostream& ioStream, const LockedRegistryCall& inCall)
{
    return ioStream << inCall.fName;
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. The calls drop their answers, as the test looks at the exception and the pauses.
const LockedRegistryCall cLockedRegistryCalls[] = {
    {"ListRelvoxes",
     [](GPPRegistry&) {
         GTable<GString> names;
         ListRelvoxes(names);
     }},
    {"ListRelvoxEntries",
     [](GPPRegistry&) {
         GTable<GRelvoxListEntry> entries;
         ListRelvoxEntries(entries);
     }},
    {"GetRelvoxDisplayName",
     [](GPPRegistry&) {
         GString text;
         GetRelvoxDisplayName(GString("A"), text);
     }},
    {"GetRelvoxCacheID",
     [](GPPRegistry&) {
         GString text;
         GetRelvoxCacheID(GString("A"), text);
     }},
    {"CheckRelvoxPDFSettings",
     [](GPPRegistry&) {
         GPathName path;
         CheckRelvoxPDFSettings(GString("A"), path);
     }},
    {"LoadRelvoxPackage",
     [](GPPRegistry&) {
         GPathName path;
         GPrefMemoryModule settings;
         int32_t number = 0;
         LoadRelvoxPackage(GString("A"), path, settings, number);
     }},
    {"RemoveRelvox", [](GPPRegistry&) { RemoveRelvox(GString("A")); }},
    {"UpdateActorOfARegistryOpenedBefore",
     [](GPPRegistry& ioRegistry) {
         // Left at its defaults, since the update is expected to fail at the lock before anything
         // is written.
         GPPActorInfo info;
         ioRegistry.UpdateActor(GString("A"), info);
     }},
};

class RelvoxSupportLockedRegistry : public RelvoxSupportTest, public testing::WithParamInterface<LockedRegistryCall> {};

// While another program keeps the registry's lock, no call takes the
// registry for one without the Relvox (or without any): each waits for the
// lock once and throws the plug-in's message that the file is in use, under
// the registry's path.
TEST_P(RelvoxSupportLockedRegistry, EachCallWaitsOnceAndTellsTheRegistryInUse)
{
    AddRelvox("A", MakePackage({{"PrinterFiles/a.joboptions", "<< >>"}}), true, "Proof A");
    // Opened while the lock is still free and before the pauses are recorded, so opening it adds
    // nothing to the wait measured below.
    GPPRegistry openedBefore;
    GPathName registry;
    GPPRegistry::GetPathName(registry);
    const std::unique_ptr<GTestSupport::HeldByChildProcess> holder = KeepLocked(registry, "C:/RelvoxSupportLock");
    // Without the lock held by the child the calls would simply succeed, so the test stops here if
    // the child is not ready.
    ASSERT_TRUE(holder->IsReady());
    std::vector<int32_t> pauses;
    // Stays in place when the call throws nothing, so a call that treats the locked registry as
    // empty fails the comparison with a readable text.
    std::string told = "nothing";
    {
        // Lives in a block of its own, so that releasing the holder afterwards is not part of the
        // recorded pauses.
        GTestSupport::PauseRecorder recorder;
        try {
            GetParam().fCall(openedBefore);
        } catch (const GException& inFailure) {
            told = GTestSupport::Utf8Of(inFailure.GetFullDescription());
        }
        pauses = recorder.Pauses();
    }
    EXPECT_EQ(GTestSupport::AsciiOf(registry.GetNativePathString()) +
                  ": The file is in use by another program or host. Try again when it is done.",
              told);
    // The pauses must add up to exactly one full wait: a call that tried the lock twice would
    // reach double the sum, and one that gave up early would fall short.
    EXPECT_EQ(GLockByFile::GetMaxWait(), std::accumulate(pauses.begin(), pauses.end(), 0));
    EXPECT_EQ(0, holder->Release());
    // Checking or loading a package needs the registry first, so no extraction folder may have
    // been claimed.
    EXPECT_TRUE(sRecorded.empty());
}

INSTANTIATE_TEST_SUITE_P(Calls, RelvoxSupportLockedRegistry, testing::ValuesIn(cLockedRegistryCalls),
                         [](const testing::TestParamInfo<LockedRegistryCall>& inInfo) { return inInfo.param.fName; });

// The registry's lock file made read-only (by a backup or sync tool, or a
// user): the registry is still read, and a change of it is refused without a
// wait, told with the lock file and the system's reason, not as a file in use.
TEST_F(RelvoxSupportTest, AChangeOfARegistryWhoseLockFileIsReadOnlyTellsTheLockFileAtOnce)
{
    AddRelvox("A", MakePackage({{"PrinterFiles/a.joboptions", "<< >>"}}), true, "Proof A");
    GPathName registry;
    GPPRegistry::GetPathName(registry);
    // The lock file lies beside the registry under the same name with the extension "prefslock".
    // It must exist by now, since adding the Relvox has already changed the registry.
    GPathName lock = registry;
    lock.ReplaceExtension(GString("prefslock"));
    ASSERT_TRUE(GTestSupport::Exists(lock));
    const std::u16string lockApi = GTestSupport::ApiOf(lock);
    ASSERT_TRUE(SetFileAttributesW(lockApi.c_str(), FILE_ATTRIBUTE_READONLY));
    // Makes the lock file writable again on every way out, including a failed assertion, so later
    // tests can change the registry. It keeps a reference to lockApi, which is declared earlier
    // and therefore outlives it.
    struct Writable {
        const std::u16string& fApi;
        ~Writable() { SetFileAttributesW(fApi.c_str(), FILE_ATTRIBUTE_NORMAL); }
    } writableAtTheEnd{lockApi};

    std::string told = "nothing";
    std::vector<int32_t> pauses;
    {
        // Covers both the reading and the refused removal, so the empty list of pauses checked
        // below speaks for the two together.
        GTestSupport::PauseRecorder recorder;
        GTable<GString> names;
        ListRelvoxes(names);
        EXPECT_EQ(1, names.GetCount());
        try {
            RemoveRelvox(GString("A"));
        } catch (const GException& inFailure) {
            told = GTestSupport::Utf8Of(inFailure.GetFullDescription());
        }
        pauses = recorder.Pauses();
    }
    // The message nests two paths: the registry first, then the lock file that could not be
    // opened, then the system's reason.
    EXPECT_EQ(GTestSupport::AsciiOf(registry.GetNativePathString()) + ": " +
                  GTestSupport::AsciiOf(lock.GetNativePathString()) + ": Access is denied.",
              told);
    EXPECT_EQ(std::vector<int32_t>(), pauses);
    GString name;
    // The refused removal left the registry as it was, so A is still found.
    EXPECT_TRUE(GetRelvoxDisplayName(GString("A"), name));
}

// The test's name, the Relvox name given, and the folder name expected for it.
struct FolderNameCase {
    const char* fName;
    const char* fRelvox;
    const char* fFolder;
};

class RelvoxFolderNameTest : public LinkSuite, public testing::WithParamInterface<FolderNameCase> {};

TEST_P(RelvoxFolderNameTest, OneSafeComponent)
{
    EXPECT_EQ(GetParam().fFolder, GTestSupport::Utf8Of(GetSafeFileName(GString(GetParam().fRelvox))));
}

// Separators and colons become "_", and dots and blanks at the ends go: "../x" turns into ".._x"
// and then "_x". A name with nothing left, such as ".." or the empty one, becomes "_". Device
// names get a leading "_" in upper or lower case, also with an extension or a blank before it.
INSTANTIATE_TEST_SUITE_P(Names, RelvoxFolderNameTest,
                         testing::Values(FolderNameCase{"Plain", "Proof Relvox", "Proof Relvox"},
                                         FolderNameCase{"Separators", "a/b\\c", "a_b_c"},
                                         FolderNameCase{"Drive", "C:evil", "C_evil"},
                                         FolderNameCase{"Parent", "..", "_"},
                                         FolderNameCase{"ParentPath", "../x", "_x"},
                                         FolderNameCase{"Empty", "", "_"},
                                         FolderNameCase{"Device", "CON", "_CON"},
                                         FolderNameCase{"DeviceWithExtension", "lpt1.txt", "_lpt1.txt"},
                                         FolderNameCase{"DeviceWithBlank", "Com9 .txt", "_Com9 .txt"},
                                         FolderNameCase{"Colon", "a:b", "a_b"},
                                         FolderNameCase{"TrailingDots", " name. ", "name"}),
                         [](const testing::TestParamInfo<FolderNameCase>& inInfo) { return inInfo.param.fName; });

TEST_F(RelvoxSupportTest, OutputFoldersAndThePasswordSetting)
{
    GPathName base;
    GetOutputBaseFolder(base);
    EXPECT_TRUE(base.GetBranch() == GFileSystem::GetSpecialPath(-2));
    GPathName folder;
    // The Relvox name is turned into a single folder name first, so "../R" ends up as "_R"
    // directly below the base folder and does not climb out of it.
    GetRelvoxOutputFolder(GString("../R"), folder);
    EXPECT_TRUE(folder == base / GPathName("_R"));

    // Kept for the comparison at the end, which shows that clearing the setting brings this
    // password back.
    const GString password = GetRelvoxPackagePassword();
    EXPECT_EQ(29, password.GetLength());
    // Set in scrambled form and read back plain, so the getter must undo the scrambling to give
    // "other".
    SetRelvoxPackagePasswordSetting(GStringSupport::Scramble(GString("other")));
    EXPECT_TRUE(GetRelvoxPackagePassword() == GString("other"));
    SetRelvoxPackagePasswordSetting(GString());
    EXPECT_TRUE(GetRelvoxPackagePassword() == password);
}

}  // namespace

}  // namespace RelvoxSupportTests
