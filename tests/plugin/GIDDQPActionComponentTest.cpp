// The action component: the order of its modules, the folders and the
// preference module it installs, the export options, the default unit of
// an export, and an export without room for its windows.
#include <QCoreApplication>
#include <QTranslator>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/GBasicSignals.h"
#include "core/GEmptyMessage.h"
#include "core/GReceiver.h"
#include "core/GSignal.h"

#include "core/GUnitSupport.h"
#include "io/GPreferences.h"
#include "platform/GFileSystemBase.h"
#include "plugin/GDKTSmartPathName.h"
#include "plugin/GDQPULayer.h"
#include "plugin/GIDDQPActionComponent.h"
#include "plugin/host/GIDDQPHostSupport.h"
#include "plugin/host/GIDDQPIDs.h"
#include "plugin/printerlink/GPPIPCManager.h"
#include "ui/GQUILayer.h"
#include "ui/GQUIWinWidget.h"
#include "shim/Win32ShimFaults.h"
#include "shim/host/HostRuntime.h"
#include "shim/hostsim/SimUser.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileTestSupport.h"
#include "ui/GQUIRoom.h"

namespace {

std::vector<std::string> sSteps;

void RecordStep(const char* inStep)
{
    sSteps.push_back(inStep);
}

class ActionComponent : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        sSteps.clear();
        GIDDQPActionComponent::SetStepObserver(&RecordStep);
    }
    void TearDown() override
    {
        PluginTest::TearDown();
        GIDDQPActionComponent::SetStepObserver(nullptr);
    }
};

TEST_F(ActionComponent, StartsItsModulesInOrderAndStopsThemInReverse)
{
    const int32_t coreBefore = GBasicFrameworkCoreLayer::sInitialized;
    ASSERT_NE(nullptr, fHost.GetActionComponent());
    EXPECT_EQ((std::vector<std::string>{"FrameworkCore", "PluginFolders", "PreferenceModule", "SupportLayer",
                                        "UserInterfaceModule", "HostHooks", "ExportActions"}),
              sSteps);
    EXPECT_EQ(1, GIDDQPSupportLayer::GetInitializeCount());
    EXPECT_EQ(1, GDKTLayer::GetInitializeCount());
    EXPECT_EQ(1, GPPLayer::GetCount());
    EXPECT_EQ(1, GDQPULayer::GetStartCount());
    // The component, its support layer, the preference module, the
    // user-interface library and the plug-in's inner layer each hold the core.
    EXPECT_EQ(coreBefore + 6, GBasicFrameworkCoreLayer::sInitialized);

    sSteps.clear();
    fHost.Unload();
    EXPECT_EQ((std::vector<std::string>{"~ExportActions", "~UserInterfaceModule", "~SupportLayer", "~FrameworkCore"}),
              sSteps);
    EXPECT_EQ(0, GIDDQPSupportLayer::GetInitializeCount());
    EXPECT_EQ(0, GDKTLayer::GetInitializeCount());
    EXPECT_EQ(0, GPPLayer::GetCount());
    EXPECT_EQ(0, GDQPULayer::GetStartCount());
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

    const GPathName userFolder = GFileSystem::GetSpecialPath(35) / GPathName("Dravik_CC2018_32_InDesign");
    EXPECT_EQ(userFolder, GFileSystem::GetSpecialPath(36));
    EXPECT_TRUE(GFileSystem::TryFolderExists(userFolder));

    // Domain -3 writes "DravikPlugins.pref" in UTF-16 with its byte-order mark.
    GPreferences::Set(-3, GBuffer("Test"), GBuffer("Key"), GString("Value"));
    GPreferences::FlushPrefs();
    const GPathName file = userFolder / GPathName("DravikPlugins.pref");
    ASSERT_TRUE(GFileSystem::TryFileExists(file));
    const std::string content = GTestSupport::ContentOf(file);
    ASSERT_GE(content.size(), 2u);
    EXPECT_EQ("\xFF\xFE", content.substr(0, 2));
}

TEST(ExportOptions, DocumentAndBookExportsShowEverythingAndDifferInThePageRange)
{
    GDQPUDialogOptions document;
    BuildDocumentExportOptions(document);
    GDQPUDialogOptions book;
    BuildBookExportOptions(book);
    const GDQPUDialogOptions defaults;
    for (uint32_t flag = 0; flag <= 5; ++flag) {
        EXPECT_EQ(flag == 5, defaults.Get(flag)) << flag;
        EXPECT_TRUE(document.Get(flag)) << flag;
        EXPECT_EQ(flag != 5, book.Get(flag)) << flag;
    }
    EXPECT_FALSE(defaults.Get(6));  // never set
}

TEST_F(ActionComponent, AnExportSetsTheDefaultUnitFromTheHost)
{
    ASSERT_NE(nullptr, fHost.GetActionComponent());
    // The user cancels every export dialog.
    SimUser user;
    const auto cancel = [](QWidget* inDialog) { SimUser::ClickButton(inDialog, QDialogButtonBox::Cancel); };
    for (ClassID unit : {4614u, 4613u, 4610u}) {
        fHost.SetHorizontalUnit(unit);
        user.WhenDialog(cancel);
        fHost.RunAction(1674244);
        EXPECT_EQ(HostUnitToUnitCode(unit), GUnitSupport::GetDefaultUnitCode()) << unit;
        fHost.SetHorizontalUnit(unit == 4610 ? 4609 : 4610);
        user.WhenDialog(cancel);
        fHost.RunAction(1674246);
        EXPECT_EQ(HostUnitToUnitCode(unit == 4610 ? 4609 : 4610), GUnitSupport::GetDefaultUnitCode()) << unit;
    }
}

// Without room for the export dialog (the heap refuses blocks of its size,
// as it does once the address space is used up) no dialog comes and the
// failure is told in the plug-in's box; without room for that box either,
// in the host's alert. The host lives, and with the room back the next
// export's dialog comes.
TEST_F(ActionComponent, AnExportWithoutRoomForItsWindowsIsToldAndTheNextOneOpens)
{
    ASSERT_NE(nullptr, fHost.GetActionComponent());
    const struct {
        const char* Name;
        uint32_t RefusedFrom;
        const char* Box;    // the box's text, or null: none
        const char* Alert;  // the host's alert, or null: none
    } cases[] = {
        {"no room for the dialog", GQUIRoom::cWindow, "Out of memory", nullptr},
        {"no room for a box either", GQUIRoom::cMessageBox, nullptr, "Export to Relvox error: Out of memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SimUser user(2000);
        const size_t alerts = fHost.GetAlerts().size();
        HostRuntime::FailArrayAllocationsFrom(c.RefusedFrom);
        fHost.RunAction(1674244);
        HostRuntime::FailArrayAllocationsFrom(0);
        EXPECT_EQ(0, user.GetDialogsSeen());
        ASSERT_EQ(c.Box ? 1u : 0u, user.GetMessageBoxes().size());
        if (c.Box) {
            EXPECT_EQ("Export to Relvox error", user.GetMessageBoxes()[0].Title);
            EXPECT_EQ(c.Box, user.GetMessageBoxes()[0].Text);
        }
        ASSERT_EQ(alerts + (c.Alert ? 1 : 0), fHost.GetAlerts().size());
        if (c.Alert) {
            EXPECT_EQ(c.Alert, fHost.GetAlerts().back().Text);
        }
    }
    SimUser user;
    user.WhenDialog([](QWidget* inDialog) { SimUser::ClickButton(inDialog, QDialogButtonBox::Cancel); });
    fHost.RunAction(1674244);
    EXPECT_EQ(1, user.GetDialogsSeen());
    EXPECT_TRUE(user.GetProblems().empty());
}

const char* sFailingStep = nullptr;

void FailAtStep(const char* inStep)
{
    sSteps.push_back(inStep);
    if (sFailingStep && std::string(inStep) == sFailingStep)
        throw GSimpleException(GMessageIDs::cGeneralException);
}

struct FailedStart {
    const char* fStep;
    std::vector<std::string> fStopped;  // the stop steps that ran
};

class ActionComponentStart : public ActionComponent, public testing::WithParamInterface<FailedStart> {};

// A start that fails at any step stops what it had started: the host gets
// a component that did not start and is told in its own alert, and every
// layer's count is back where it was.
TEST_P(ActionComponentStart, FailingPartWayIsToldAndUndone)
{
    const int32_t coreBefore = GBasicFrameworkCoreLayer::sInitialized;
    sFailingStep = GetParam().fStep;
    GIDDQPActionComponent::SetStepObserver(&FailAtStep);
    EXPECT_NE(nullptr, fHost.GetActionComponent());
    EXPECT_FALSE(IsPlugInStarted(fHost));
    sFailingStep = nullptr;
    std::vector<std::string> stopped;
    for (const std::string& step : sSteps)
        if (step[0] == '~')
            stopped.push_back(step);
    EXPECT_EQ(GetParam().fStopped, stopped);
    ASSERT_EQ(1u, fHost.GetAlerts().size());
    EXPECT_EQ("Export to Relvox error: General Exception", fHost.GetAlerts()[0].Text);
    EXPECT_EQ(0, GIDDQPSupportLayer::GetInitializeCount());
    EXPECT_EQ(0, GDKTLayer::GetInitializeCount());
    EXPECT_EQ(0, GPPLayer::GetCount());
    EXPECT_EQ(0, GDQPULayer::GetStartCount());
    EXPECT_EQ(coreBefore, GBasicFrameworkCoreLayer::sInitialized);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ActionComponentStart,
    testing::Values(FailedStart{"FrameworkCore", {}}, FailedStart{"PreferenceModule", {"~FrameworkCore"}},
                    FailedStart{"SupportLayer", {"~FrameworkCore"}},
                    FailedStart{"UserInterfaceModule", {"~SupportLayer", "~FrameworkCore"}},
                    FailedStart{"HostHooks", {"~UserInterfaceModule", "~SupportLayer", "~FrameworkCore"}},
                    FailedStart{"ExportActions", {"~UserInterfaceModule", "~SupportLayer", "~FrameworkCore"}}),
    [](const testing::TestParamInfo<FailedStart>& inInfo) { return std::string(inInfo.param.fStep); });

// The host's own start of the plug-in: nothing else holds the framework, so
// a start that fails part way stops it altogether. The failure still
// reaches the host's alert (in the host's own words while the framework
// could not yet describe it), and the plug-in starts at the host's next
// request.
struct LoneStart {
    const char* fStep;
    const char* fAlert;
};

void PrintTo(const LoneStart& inStart, std::ostream* outStream)
{
    *outStream << inStart.fStep;
}

class ActionComponentAlone : public testing::TestWithParam<LoneStart> {};

TEST_P(ActionComponentAlone, AFailedStartIsToldInTheHostsAlert)
{
    ASSERT_EQ(0, GBasicFrameworkCoreLayer::sInitialized);
    {
        SimHost host;
        host.Adopt(GetPlugIn());
        sSteps.clear();
        sFailingStep = GetParam().fStep;
        GIDDQPActionComponent::SetStepObserver(&FailAtStep);
        EXPECT_NE(nullptr, host.GetActionComponent());
        EXPECT_FALSE(IsPlugInStarted(host));
        sFailingStep = nullptr;
        EXPECT_EQ(0, GBasicFrameworkCoreLayer::sInitialized);
        ASSERT_EQ(1u, host.GetAlerts().size());
        EXPECT_EQ(GetParam().fAlert, host.GetAlerts()[0].Text);
        host.RefreshActionStates({kGIDDQPExportDocumentActionID});
        EXPECT_TRUE(IsPlugInStarted(host));
        GIDDQPActionComponent::SetStepObserver(nullptr);
        host.Unload();
        EXPECT_TRUE(host.GetLog().Breaches().empty()) << host.GetLog().Breaches().front();
    }
    EXPECT_EQ(0, GBasicFrameworkCoreLayer::sInitialized);
}

const char* const cGeneralAlert = "Export to Relvox error: General Exception";

INSTANTIATE_TEST_SUITE_P(
    Steps, ActionComponentAlone,
    testing::Values(LoneStart{"FrameworkCore", "Export to Relvox error: Can't acquire plug-in"},
                    LoneStart{"PluginFolders", cGeneralAlert}, LoneStart{"PreferenceModule", cGeneralAlert},
                    LoneStart{"SupportLayer", cGeneralAlert}, LoneStart{"UserInterfaceModule", cGeneralAlert},
                    LoneStart{"HostHooks", cGeneralAlert}, LoneStart{"ExportActions", cGeneralAlert}),
    [](const testing::TestParamInfo<LoneStart>& inInfo) { return std::string(inInfo.param.fStep); });

// No memory for the component itself: the host gets none and is told.
TEST(ActionComponentMemory, NoRoomForTheComponentIsToldInTheHostsAlert)
{
    ASSERT_EQ(0, GBasicFrameworkCoreLayer::sInitialized);
    SimHost host;
    host.Adopt(GetPlugIn());
    const ImplementationEntry* entry = ImplementationEntry::GetFirst();
    while (entry && entry->fID != kGIDDQPActionComponentImpl)
        entry = entry->fNext;
    ASSERT_NE(nullptr, entry);
    HostRuntime::FailAllocationAt(1, HostRuntime::Attempts::All, HostRuntime::Callers::ThisModule);
    void* implementation = entry->fCreate(nullptr);
    HostRuntime::FailAllocationAt(0);
    EXPECT_EQ(nullptr, implementation);
    ASSERT_EQ(1u, host.GetAlerts().size());
    EXPECT_EQ("Export to Relvox error: Can't acquire plug-in", host.GetAlerts()[0].Text);
    host.Unload();
}

// A window call the start makes on the host's main window, the parent of
// the plug-in's windows (which they disable while they are up), finds no
// memory: looking for it among the host's windows, or making the plug-in's
// own window its child. The start fails and says why, as for any other step
// that finds no memory, instead of going on without the host's window or
// outside it. The plug-in starts at the host's next request, with the
// window found and the plug-in's own window its child.
class ActionComponentWindowMemory : public testing::TestWithParam<const char*> {};

TEST_P(ActionComponentWindowMemory, NoRoomInAWindowCallOfTheStartIsToldAndTheNextStartMakesIt)
{
    ASSERT_EQ(0, GBasicFrameworkCoreLayer::sInitialized);
    SimHost host;
    host.Adopt(GetPlugIn());
    Win32Shim::FailCall(GetParam(), 1, ERROR_NOT_ENOUGH_MEMORY);
    host.GetActionComponent();
    const bool first = IsPlugInStarted(host);
    const bool fired = Win32Shim::HasFailedCall();
    Win32Shim::EndCallFaults();
    ASSERT_TRUE(fired) << "the start made no call of " << GetParam();
    EXPECT_FALSE(first);
    ASSERT_EQ(1u, host.GetAlerts().size());
    EXPECT_EQ("Export to Relvox error: Out of memory", host.GetAlerts()[0].Text);

    host.RefreshActionStates({kGIDDQPExportDocumentActionID});
    ASSERT_TRUE(IsPlugInStarted(host));
    const GQUIWidgetWrapper* wrapper = GQUILayer::GetHostWindowWrapper();
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(host.GetMainWindow().GetHandle(), wrapper->GetNativeParent());
    EXPECT_EQ(host.GetMainWindow().GetHandle(), GetParent(reinterpret_cast<HWND>(wrapper->winId())));
    host.Unload();
    EXPECT_TRUE(host.GetLog().Breaches().empty()) << host.GetLog().Breaches().front();
}

INSTANTIATE_TEST_SUITE_P(Calls, ActionComponentWindowMemory,
                         testing::Values("EnumWindows", "SetWindowLongW", "SetParent"),
                         [](const testing::TestParamInfo<const char*>& inInfo) { return std::string(inInfo.param); });

// ---- The signals' registry without memory ----

// The thread on which the framework's start runs the step that makes the
// signals' registry (the first use of signals in a process), while it runs.
std::atomic<std::thread::id> sSignalsStep{};

void NoteCoreStep(const char* inStep)
{
    sSignalsStep = std::strcmp(inStep, "GSignalBase::Initialize") == 0 ? std::this_thread::get_id() : std::thread::id();
}

bool InSignalsStep()
{
    return sSignalsStep.load() == std::this_thread::get_id();
}

// Argument: the allocation of that step that fails as the host first needs
// the component. Exit codes: 0 the start failed and was told in the host's
// alert, the host's next request started the plug-in and the signals
// deliver; 1 the step needs fewer allocations; 2 and up what went wrong.
G_TEST_CHILD(ComponentStartWithoutMemoryForTheSignals)
{
    const uint64_t nth = std::stoull(inArguments.at(0));
    if (GBasicFrameworkCoreLayer::sInitialized != 0)
        return 2;
    SimHost host;
    host.Adopt(GetPlugIn());
    GBasicFrameworkCoreLayer::SetStepObserver(&NoteCoreStep);
    HostRuntime::FailAllocationWhile(&InSignalsStep, nth);
    host.GetActionComponent();
    const bool started = IsPlugInStarted(host);
    const bool reached = HostRuntime::GetAttemptsSince(HostRuntime::Attempts::All) >= nth;
    HostRuntime::FailAllocationAt(0);
    GBasicFrameworkCoreLayer::SetStepObserver(nullptr);
    const std::vector<SimAlert> alerts = host.GetAlerts();
    for (const SimAlert& alert : alerts)
        std::fprintf(stderr, "alert: %s\n", alert.Text.c_str());
    if (started != !reached || alerts.size() != (reached ? 1u : 0u))
        return 3;
    host.RefreshActionStates({kGIDDQPExportDocumentActionID});
    if (!IsPlugInStarted(host))
        return 4;
    struct Receiver : GReceiver<GEmptyMessage> {
        using GReceiver<GEmptyMessage>::Subscribe;
        int fCount = 0;
        void Receive(int32_t, const GEmptyMessage&) override { ++fCount; }
    } receiver;
    receiver.Subscribe(GBasicSignals::cIdleTimeSignal);
    GSignal<GEmptyMessage>::GetOrCreate(GBasicSignals::cIdleTimeSignal)->Send(GEmptyMessage());
    host.Unload();
    for (const std::string& breach : host.GetLog().Breaches())
        std::fprintf(stderr, "breach: %s\n", breach.c_str());
    if (receiver.fCount != 1 || !host.GetLog().Breaches().empty())
        return 5;
    return reached ? 0 : 1;
}

// Each allocation of the start's making of the signals' registry fails in
// turn, in a host of its own (a process makes the registry once): the host
// lives, is told, and gets the component at its next need. `./run.sh test`
// fails a sample of them (GTestSupport::SampleChildren).
TEST(ActionComponentMemory, NoRoomForTheSignalsIsToldAndTheNextStartMakesThem)
{
    EXPECT_EQ("", GTestSupport::SampleChildren("ComponentStartWithoutMemoryForTheSignals", 1));
}

// The menus show the export actions' own text, translated as the actions
// translate it.
TEST_F(ActionComponent, TheMenusShowTheExportActionsTranslatedText)
{
    class Translator : public QTranslator {
    public:
        QString translate(const char*, const char* inSource, const char*, int) const override
        {
            return QString::fromLatin1(inSource) == QStringLiteral("Export to Relvox...")
                       ? QStringLiteral("Nach Relvox exportieren...")
                       : QString();
        }
    } translator;
    QCoreApplication::installTranslator(&translator);
    fHost.RunStartupServices();
    ASSERT_NE(nullptr, fHost.GetActionComponent());
    const std::vector<SimActionState> states =
        fHost.RefreshActionStates({kGIDDQPExportDocumentActionID, kGIDDQPExportBookActionID});
    QCoreApplication::removeTranslator(&translator);
    ASSERT_EQ(2u, states.size());
    for (const SimActionState& state : states) {
        EXPECT_TRUE(state.MenuTextSet) << state.Action;
        EXPECT_EQ("Nach Relvox exportieren...", state.MenuText.GetUTF8String()) << state.Action;
    }
}

}  // namespace
