// The action component: the order of its modules, the folders and the
// preference module it installs, the export options, the host's measurement
// unit and the modal-dialog hooks.
#include <string>
#include <vector>

#include "core/GUnitSupport.h"
#include "io/GPreferences.h"
#include "platform/GFileSystemBase.h"
#include "plugin/GDKTSmartPathName.h"
#include "plugin/host/GIDDQPActionComponent.h"
#include "plugin/host/GIDDQPHostHooks.h"
#include "plugin/host/GIDDQPHostSupport.h"
#include "tests/plugin/host/PluginHostTestSupport.h"
#include "tests/support/FileTestSupport.h"

namespace {

// These tests run the plug-in inside a simulated host and compare what it records or changes with
// fixed expectations. The fixture installs RecordStep as the component's observer, so start and
// stop steps gather in sSteps while the host creates and unloads the component. Other tests fill
// export options directly, or set the host's unit, run an action and read the framework's default
// unit back. The modal-window tests follow the hooks' open count and the tokens in the host's log.
// sSteps outlives each test, so it has to be emptied before the next one records.
std::vector<std::string> sSteps;

void RecordStep(const char* inStep)
{
    sSteps.push_back(inStep);
}

class ActionComponent : public PluginHostTest {
protected:
    void SetUp() override
    {
        // The base lets the host adopt the plug-in first. The observer must be in place before a
        // test asks for the action component, or the start steps would be missed.
        PluginHostTest::SetUp();
        sSteps.clear();
        GIDDQPActionComponent::SetStepObserver(&RecordStep);
    }
    void TearDown() override
    {
        // The base unloads the host while the observer is still set, so late stop steps land in
        // sSteps, which the next SetUp empties. Clearing the observer afterwards keeps tests
        // without this fixture from recording.
        PluginHostTest::TearDown();
        GIDDQPActionComponent::SetStepObserver(nullptr);
    }
};

}  // namespace

TEST_F(ActionComponent, StartsItsModulesInOrderAndStopsThemInReverse)
{
    // The fixture holds a core layer of its own, so the count need not start at zero and the
    // checks below are relative to it.
    const int32_t coreBefore = GBasicFrameworkCoreLayer::sInitialized;
    ASSERT_NE(nullptr, fHost.GetActionComponent());
    EXPECT_EQ((std::vector<std::string>{"FrameworkCore", "PluginFolders", "PreferenceModule", "SupportLayer",
                                        "UserInterfaceModule", "HostHooks", "ExportActions"}),
              sSteps);
    EXPECT_EQ(1, GIDDQPSupportLayer::GetInitializeCount());
    EXPECT_EQ(1, GDKTLayer::GetInitializeCount());
    EXPECT_EQ(coreBefore + 3, GBasicFrameworkCoreLayer::sInitialized);

    sSteps.clear();
    fHost.Unload();
    // Only four of the seven started modules report a stop. PluginFolders, PreferenceModule and
    // HostHooks leave no step here.
    EXPECT_EQ((std::vector<std::string>{"~ExportActions", "~UserInterfaceModule", "~SupportLayer", "~FrameworkCore"}),
              sSteps);
    EXPECT_EQ(0, GIDDQPSupportLayer::GetInitializeCount());
    EXPECT_EQ(0, GDKTLayer::GetInitializeCount());
    EXPECT_EQ(coreBefore, GBasicFrameworkCoreLayer::sInitialized);
}

TEST_F(ActionComponent, InstallsThePluginFoldersAndItsPreferenceFile)
{
    ASSERT_NE(nullptr, fHost.GetActionComponent());
    // The strings folder lies beside the library the framework was given
    // (here the test program), not below its file.
    GPathName library;
    GFileSystem::GetDllPath(library);
    EXPECT_EQ(library.GetBranch() / GPathName("Resources/Strings"), GFileSystem::GetSpecialPath(22));
    GPathName strings;
    GetPluginStringsFolder(strings);
    EXPECT_EQ(GFileSystem::GetSpecialPath(22), strings);

    // Folder 35 is the parent and folder 36 the plug-in's own folder below it, which must already
    // exist on disk.
    const GPathName userFolder = GFileSystem::GetSpecialPath(35) / GPathName("Dravik_CC2018_32_InDesign");
    EXPECT_EQ(userFolder, GFileSystem::GetSpecialPath(36));
    EXPECT_TRUE(GFileSystem::TryFolderExists(userFolder));

    // Domain -3 writes "DravikPlugins.pref" in UTF-16 with its byte-order mark.
    GPreferences::Set(-3, GBuffer("Test"), GBuffer("Key"), GString("Value"));
    // The checks below read the file itself, so the new value is flushed first.
    GPreferences::FlushPrefs();
    const GPathName file = userFolder / GPathName("DravikPlugins.pref");
    ASSERT_TRUE(GFileSystem::TryFileExists(file));
    const std::string content = GTestSupport::ContentOf(file);
    ASSERT_GE(content.size(), 2u);
    EXPECT_EQ("\xFF\xFE", content.substr(0, 2));
}

TEST(ExportOptions, DocumentAndBookExportsShowEverythingAndDifferInThePageRange)
{
    GIDDQPExportOptions document;
    BuildDocumentExportOptions(document);
    GIDDQPExportOptions book;
    BuildBookExportOptions(book);
    for (int32_t flag = 0; flag <= 5; ++flag) {
        bool documentValue = false;
        bool bookValue = false;
        ASSERT_TRUE(document.Get(flag, documentValue)) << flag;
        ASSERT_TRUE(book.Get(flag, bookValue)) << flag;
        EXPECT_TRUE(documentValue) << flag;
        // Flag 5 is the one difference: true for a document, false for a book. Flags 0 to 4 are
        // true for both.
        EXPECT_EQ(flag != 5, bookValue) << flag;
    }
    // Six entries in all, so nothing is set outside the flags 0 to 5 tried above.
    EXPECT_EQ(6, document.GetCount());
    EXPECT_EQ(6, book.GetCount());
}

TEST(HostUnits, MapToTheFrameworksUnitCodes)
{
    // The codes do not follow the ids' order: 4611 and 4612 share 2, while 4613 gives 4 and 4614
    // gives 3. Ids outside 4609 to 4614 give 0, the same as 4609.
    const struct {
        ClassID Host;
        int32_t Code;
    } cases[] = {{4609, 0}, {4610, 1}, {4611, 2}, {4612, 2}, {4613, 4}, {4614, 3}, {0, 0}, {4615, 0}, {9999, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.Code, HostUnitToUnitCode(c.Host)) << c.Host;
}

TEST_F(ActionComponent, AnExportSetsTheDefaultUnitFromTheHost)
{
    ASSERT_NE(nullptr, fHost.GetActionComponent());
    for (ClassID unit : {4614u, 4613u, 4610u}) {
        fHost.SetHorizontalUnit(unit);
        fHost.RunAction(1674244);
        EXPECT_EQ(HostUnitToUnitCode(unit), GUnitSupport::GetDefaultUnitCode()) << unit;
        // The second action needs a code other than the first, so a unit left over from before
        // would show. 4614 goes from 3 to 1, 4613 from 4 to 1, and 4610 is paired with 4609 to go
        // from 1 to 0.
        fHost.SetHorizontalUnit(unit == 4610 ? 4609 : 4610);
        fHost.RunAction(1674246);
        EXPECT_EQ(HostUnitToUnitCode(unit == 4610 ? 4609 : 4610), GUnitSupport::GetDefaultUnitCode()) << unit;
    }
}

TEST_F(ActionComponent, NestedModalWindowsHandEveryTokenBack)
{
    // The arguments 1 and 2 are not the host's tokens: the host answers with 1000 and 1001, and
    // each close must give back the token of its own opening.
    GIDDQPHostHooks::ModalOpened(1);
    GIDDQPHostHooks::ModalOpened(2);
    EXPECT_EQ(2, GIDDQPHostHooks::GetOpenCount());
    GIDDQPHostHooks::ModalClosed(2);
    EXPECT_TRUE(fHost.GetModalDialogUtils().IsModal());
    GIDDQPHostHooks::ModalClosed(1);
    EXPECT_FALSE(fHost.GetModalDialogUtils().IsModal());
    EXPECT_EQ(0, GIDDQPHostHooks::GetOpenCount());
    EXPECT_EQ((std::vector<std::string>{"ModalDialogOpened(-> 1000)", "ModalDialogOpened(-> 1001)",
                                        "ModalDialogClosed(1001)", "ModalDialogClosed(1000)"}),
              fHost.GetLog().Trace({"ModalDialogOpened", "ModalDialogClosed"}));
    // A close without an open hands nothing back.
    GIDDQPHostHooks::ModalClosed(3);
    EXPECT_TRUE(fHost.GetLog().CallsOf("ModalDialogClosed").size() == 2);
}

TEST(HostHooks, WithoutAHostNoTokenIsHandedBack)
{
    // No host is adopted in this test, yet the open count still rises and falls.
    GIDDQPHostHooks::ModalOpened(1);
    EXPECT_EQ(1, GIDDQPHostHooks::GetOpenCount());
    GIDDQPHostHooks::ModalClosed(1);
    EXPECT_EQ(0, GIDDQPHostHooks::GetOpenCount());
    EXPECT_EQ(nullptr, GIDDQPHostHooks::GetHostWindow());
}
