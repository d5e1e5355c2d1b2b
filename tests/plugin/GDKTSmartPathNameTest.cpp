// The temporary-file list in the plug-in's preference domain: records made
// and removed with their paths, and the clean-up of what an earlier run left.
#include <gtest/gtest.h>

#include "core/GBasicFrameworkCoreLayer.h"
#include "io/GPrefMemoryModule.h"
#include "io/GPreferences.h"
#include "platform/GFileSystemBase.h"
#include "plugin/GDKTSmartPathName.h"
#include "tests/support/FileTestSupport.h"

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
    EXPECT_TRUE(fModule->IsDirty());  // written with the next flush, not here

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

}  // namespace
