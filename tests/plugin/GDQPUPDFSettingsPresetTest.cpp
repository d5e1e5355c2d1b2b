// PDF-settings presets: read-only unique copies in the user's presets
// folder, shown in brackets, and the synchronisation with the Relvox list.
#include <gtest/gtest.h>

#include <memory>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GException.h"
#include "io/GPrefMemoryModule.h"
#include "io/GPreferences.h"
#include "plugin/GDQPUPDFSettingsPreset.h"
#include "tests/plugin/RelvoxTestSupport.h"
#include "tests/plugin/printerlink/PrinterLinkTestSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/PauseRecorder.h"

namespace GDQPUPDFSettingsPresetTests {

using namespace RelvoxTestSupport;

namespace {

class PresetTest : public testing::Test {
protected:
    void SetUp() override
    {
        GPreferences::SetPrefModule(-3, new GPrefMemoryModule, true);
        // The presets folder is computed once per process: every test of the
        // program shares this application-data folder.
        GFileSystem::AddSpecialPath(-8, GTestSupport::PathOf("C:/PresetTestAppData"));
        fFolder = GTestSupport::TestFolder();
        GFileSystem::RemoveFolder(GDQPUPDFSettingsPreset::GetPresetsFolder(), 0, 0);
        ClearRegistry();
        fSource = GTestSupport::PathOf(fFolder + "/source.joboptions");
        GTestSupport::WriteContent(fFolder + "/source.joboptions", "<< /JobOptions 1 >>");
    }
    void TearDown() override
    {
        ClearRegistry();
        GPreferences::RemovePrefModule(-3);
    }
    GBasicFrameworkCoreLayer fCore;
    std::string fFolder;
    GPathName fSource;
};

bool Exists(const GPathName& inPath)
{
    return GFileSystem::FileExists(inPath);
}

TEST_F(PresetTest, TwoCopiesAreUniqueReadOnlyAndGoWithTheirObjects)
{
    GPathName first;
    {
        GDQPUPDFSettingsPreset one(fSource);
        GDQPUPDFSettingsPreset two(fSource);
        EXPECT_TRUE(one.GetError().IsEmpty()) << GTestSupport::Utf8Of(one.GetError());
        EXPECT_EQ(1, one.GetState());
        first = one.GetPath();
        EXPECT_TRUE(first.GetBranch() == GDQPUPDFSettingsPreset::GetPresetsFolder());
        EXPECT_TRUE(first != two.GetPath());
        EXPECT_EQ("Orlavex_Relvox_PDF", GTestSupport::Utf8Of(first.GetLeafWithoutExtension()).substr(0, 18));
        EXPECT_EQ("<< /JobOptions 1 >>",
                  GTestSupport::ReadContent(GTestSupport::Utf8Of(first.GetCrossPlatformString())));

        GString name;
        one.GetDisplayName(name);
        EXPECT_EQ("[" + GTestSupport::Utf8Of(first.GetLeafWithoutExtension()) + "]", GTestSupport::Utf8Of(name));
    }
    EXPECT_FALSE(Exists(first));
}

TEST_F(PresetTest, AMissingSourceLeavesTheErrorText)
{
    GDQPUPDFSettingsPreset preset(GTestSupport::PathOf(fFolder + "/missing.joboptions"));
    EXPECT_EQ(1, preset.GetState());
    EXPECT_FALSE(preset.GetError().IsEmpty());
}

TEST_F(PresetTest, SyncAddsNewRelvoxesAndDropsRemovedOnes)
{
    const GPathName package =
        MakePackage(fFolder, "p", {{"PrinterFiles/x.joboptions", "<< /A >>"}, {"Project/Project.prefs", ProjectPrefs({})}});
    // A refused package first: it gets no copy and keeps none from the others.
    AddRelvox("Bomb", MakeZerosPackage(fFolder + "/bomb.zip", {{"PrinterFiles/x.joboptions", cRelvoxEntryLimit + 1}}),
              "Setting Bomb");
    AddRelvox("One", package, "Setting One");
    AddRelvox("Two", package, "Setting Two");
    GDQPUPDFSettingsPresets presets;
    SyncPDFSettingsPresets(presets);
    ASSERT_EQ(2, presets.GetCount());
    EXPECT_EQ(nullptr, presets.Find(GString("Bomb")));
    GDQPUPDFSettingsPreset* one = nullptr;
    GDQPUPDFSettingsPreset* two = nullptr;
    ASSERT_TRUE(presets.Get(GString("One"), one));
    ASSERT_TRUE(presets.Get(GString("Two"), two));
    const GPathName onePath = one->GetPath();
    EXPECT_TRUE(Exists(onePath));
    EXPECT_TRUE(onePath != two->GetPath());

    ASSERT_TRUE(RemoveRelvox(GString("One")));
    SyncPDFSettingsPresets(presets);
    EXPECT_EQ(1, presets.GetCount());
    EXPECT_EQ(nullptr, presets.Find(GString("One")));
    EXPECT_FALSE(Exists(onePath));

    delete two;
}

TEST_F(PresetTest, AnInstalledCopyOfAGoneRelvoxIsNotReused)
{
    const GPathName package =
        MakePackage(fFolder, "p", {{"PrinterFiles/x.joboptions", "<< /A >>"}, {"Project/Project.prefs", ProjectPrefs({})}});
    AddRelvox("New", package, "Setting New");
    // A copy of a Relvox that has gone (its installation failed: no source).
    GDQPUPDFSettingsPresets presets;
    GDQPUPDFSettingsPreset* gone = new GDQPUPDFSettingsPreset(GTestSupport::PathOf(fFolder + "/s.joboptions"));
    presets.Set(GString("Gone"), gone);
    // State 1 after any attempt: this one goes, and New gets a fresh copy.
    SyncPDFSettingsPresets(presets);
    EXPECT_EQ(nullptr, presets.Find(GString("Gone")));
    GDQPUPDFSettingsPreset* fresh = nullptr;
    ASSERT_TRUE(presets.Get(GString("New"), fresh));
    EXPECT_TRUE(fresh != gone);
    delete fresh;
}

// Another program keeps the registry's lock: the list cannot be read, which
// says nothing of Relvoxes that have gone. The failure is told and the
// copies stay, their files with them.
TEST_F(PresetTest, SyncWithTheRegistryLockedKeepsTheCopies)
{
    AddRelvox("One", MakePackage(fFolder, "p", {{"PrinterFiles/x.joboptions", "<< /A >>"}}), "Setting One");
    GDQPUPDFSettingsPresets presets;
    SyncPDFSettingsPresets(presets);
    GDQPUPDFSettingsPreset* one = nullptr;
    ASSERT_TRUE(presets.Get(GString("One"), one));
    ASSERT_TRUE(Exists(one->GetPath()));

    GPathName registry;
    GPPRegistry::GetPathName(registry);
    const std::unique_ptr<GTestSupport::HeldByChildProcess> holder =
        PrinterLinkTestSupport::KeepLocked(registry, "C:/PresetTestLock");
    ASSERT_TRUE(holder->IsReady());
    {
        GTestSupport::PauseRecorder pauses;  // the wait for the lock passes at once
        EXPECT_THROW(SyncPDFSettingsPresets(presets), GException);
    }
    EXPECT_EQ(0, holder->Release());
    GDQPUPDFSettingsPreset* kept = nullptr;
    ASSERT_TRUE(presets.Get(GString("One"), kept));
    EXPECT_EQ(one, kept);
    EXPECT_TRUE(Exists(one->GetPath()));
    delete one;
}

}  // namespace

}  // namespace GDQPUPDFSettingsPresetTests
