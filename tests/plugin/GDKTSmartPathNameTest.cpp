// The temporary-file list in the plug-in's preference domain: records made
// and removed with their paths, the clean-up of what an earlier run left, a
// path that cannot be removed yet, and hosts of the user sharing the list's
// file (other processes holding extraction folders, living and killed).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

#include "core/GBasicFrameworkCoreLayer.h"
#include "io/GPrefFileModule.h"
#include "io/GPrefMemoryModule.h"
#include "io/GPreferences.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GProcessInfo.h"
#include "plugin/GDKTSmartPathName.h"
#include "shim/Win32ShimFaults.h"
#include "tests/support/BufferText.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace SmartPathNameTests {

namespace {

const GBuffer cGroup("SmartFileList");

class SmartFiles : public testing::Test {
protected:
    void SetUp() override
    {
        fModule = new GPrefMemoryModule;
        GPreferences::SetPrefModule(-3, fModule, true);
        fFolder = GTestSupport::FreshTestFolder("C:/SmartFiles");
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

// A record whose path is gone already (removed by hand) is dropped by the
// next clean-up instead of staying for good; a path that cannot be recorded
// (the list's file cannot be written) is removed at once, as nothing would
// remove it later.
TEST_F(SmartFiles, ARecordOfNothingGoesAtTheCleanUpAndAPathThatCannotBeRecordedAtOnce)
{
    Set("MaxCount", GString("1"));
    Set("FilePathName_1", (fFolder / GPathName("gone")).GetCrossPlatformString());
    CleanUpSmartFiles();
    EXPECT_FALSE(Has("FilePathName_1"));
    EXPECT_TRUE(Get("MaxCount") == GString("0"));

    GPreferences::SetPrefModule(-3, new GPrefFileModule(fFolder / GPathName("DravikPlugins.pref"),
                                                        GUnicodeEncoding::GetInstance()),
                                true);
    const GPathName folder = fFolder / GPathName("Extracted");
    GTestSupport::MakeFolder(folder);
    Win32Shim::FailCall("MoveFileExW", 1, ERROR_ACCESS_DENIED);  // refused for good: not tried again
    EXPECT_THROW(GDKTSmartPathName smart(folder), GException);
    const bool failed = Win32Shim::HasFailedCall();
    Win32Shim::EndCallFaults();
    ASSERT_TRUE(failed);
    EXPECT_FALSE(GTestSupport::Exists(folder));
}

// ---- Hosts of the user sharing the list's file ----

// The list's file as a host has it: domain -3 a preference file module.
void InstallListFile(const GPathName& inFile)
{
    GPreferences::SetPrefModule(-3, new GPrefFileModule(inFile, GUnicodeEncoding::GetInstance()), true);
}

bool WaitForFile(const GPathName& inPath)
{
    const GTestSupport::Deadline deadline(std::chrono::seconds(20));
    while (!GTestSupport::Exists(inPath)) {
        if (deadline.Passed())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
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
    if (!WaitForFile(GPathName(GString(inArguments.at(3).c_str()))))
        return 10;
    GDKTLayer::Finalize();
    GPreferences::RemovePrefModule(-3);
    return 0;
}

class SmartFilesBetweenHosts : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = GTestSupport::FreshTestFolder("C:/SmartFiles");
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

}  // namespace

}  // namespace SmartPathNameTests
