// The real plug-in library in the host simulator: what the host is given at
// load, by the startup service and by the action component, with the host
// checking every argument and the reference count of every object it hands
// out.
#include <gtest/gtest.h>

#include <windows.h>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/GBasicFrameworkCoreLayer.h"
#include "io/GPrefFileModule.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"
#include "shim/Win32Shim.h"
#include "shim/host/HostRuntime.h"
#include "shim/hostsim/SimHost.h"
#include "shim/hostsim/SimUser.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Sweeps.h"
#include "tests/support/TestRoot.h"

namespace {

const ActionID cAbout = 1674240;
const ActionID cExportDocument = 1674244;
const ActionID cExportBook = 1674246;

class PluginInHost : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fHost.Load(G_PLUGIN_LIBRARY_PATH)) << fHost.GetError(); }

    void TearDown() override
    {
        fHost.Unload();
        EXPECT_TRUE(fHost.GetLog().Breaches().empty()) << Breaches();
        EXPECT_TRUE(fHost.UnbalancedObjects().empty()) << Unbalanced();
    }

    void UseDocuments(const char* inFile)
    {
        fHost.SetDocuments(SimDocumentSet::ReadFile(std::string(G_TEST_DATA_DIR "/hostsim/") + inFile));
    }

    std::string Breaches() const
    {
        std::string text;
        for (const std::string& breach : const_cast<SimHost&>(fHost).GetLog().Breaches())
            text += breach + "\n";
        return text;
    }
    std::string Unbalanced() const
    {
        std::string text;
        for (const std::string& object : fHost.UnbalancedObjects())
            text += object + "\n";
        return text;
    }

    SimHost fHost;
};

TEST(PluginLibrary, ExportsGetPlugInAndNothingElse)
{
    const std::u16string path = Win32Shim::ToWindowsPath(G_PLUGIN_LIBRARY_PATH);
    HMODULE library = LoadLibraryW(path.c_str());
    ASSERT_NE(nullptr, library);
    EXPECT_NE(nullptr, GetProcAddress(library, "GetPlugIn"));
    // The framework and the SDK code inside stay the plug-in's own.
    for (const char* hidden : {"_ZN25GBasicFrameworkCoreLayer10InitializeEv", "_ZN7PlugIn11GetInstanceEv",
                               "_ZN21GIDDQPStartupShutdown7StartupEv"})
        EXPECT_EQ(nullptr, GetProcAddress(library, hidden)) << hidden;
    // So do the host runtime's operators: the names resolve in the C++
    // runtime the library depends on, not in the library.
    for (const char* runtime : {"_Znwm", "_ZdlPv"}) {
        FARPROC address = GetProcAddress(library, runtime);
        HMODULE owner = nullptr;
        ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                       reinterpret_cast<LPCWSTR>(address), &owner))
            << runtime;
        EXPECT_NE(library, owner) << runtime;
    }
    EXPECT_TRUE(FreeLibrary(library));
}

// The library records its own file as it is loaded, for the SDK's resource
// access; the record outlives the construction of the library's statics.
TEST_F(PluginInHost, ThePlugInKnowsItsOwnLibraryFile)
{
    EXPECT_EQ(Win32Shim::ToWindowsPath(G_PLUGIN_LIBRARY_PATH), fHost.GetPlugInModuleFile().Units());
}

TEST(PluginLibrary, ALibraryWithoutGetPlugInIsRefused)
{
    SimHost host;
    EXPECT_FALSE(host.Load("/no/such/library.so"));
    EXPECT_FALSE(host.IsLoaded());
}

TEST_F(PluginInHost, RegistersTheStartupServiceBeforeTheActionComponent)
{
    EXPECT_EQ((std::vector<ImplementationID>{1674243, 1674240}), fHost.GetRegisteredImplementations());
    EXPECT_FALSE(fHost.HasActionComponent());
}

TEST_F(PluginInHost, StartupAddsBothExportActionsWithTheirMenuItems)
{
    fHost.RunStartupServices();
    EXPECT_EQ((std::vector<std::string>{
                  "IsKnownAction(1674244)",
                  "AddAction(1674240, 1674244, \"\", \"KBSCE File menu\", 0, 1, 0, 1)",
                  "AddMenuItem(1674244, \"Main:&File\", 1301, 0, 0)",
                  "IsKnownAction(1674246)",
                  "AddAction(1674240, 1674246, \"\", \"KBSCE Palette Menus: Book: \", 0, 1, 0, 1)",
                  "AddMenuItem(1674246, \"BookPanelPopup\", 1101, 0, 0)",
              }),
              fHost.GetLog().Trace({"IsKnownAction", "AddAction", "AddMenuItem"}));
    // The component is made only when an action is first needed.
    EXPECT_FALSE(fHost.HasActionComponent());
    EXPECT_TRUE(fHost.UnbalancedObjects().empty()) << Unbalanced();
}

TEST_F(PluginInHost, StartupAddsOnlyWhatTheHostDoesNotKnow)
{
    fHost.GetActionManager().AddKnownAction(cExportDocument);
    fHost.RunStartupServices();
    EXPECT_EQ((std::vector<std::string>{
                  "AddAction(1674240, 1674246, \"\", \"KBSCE Palette Menus: Book: \", 0, 1, 0, 1)",
                  "AddMenuItem(1674246, \"BookPanelPopup\", 1101, 0, 0)",
              }),
              fHost.GetLog().Trace({"AddAction", "AddMenuItem"}));
}

TEST_F(PluginInHost, StartupWithAMissingManagerAddsNothingAndReleasesAll)
{
    struct Case {
        const char* Missing;
        void (SimHost::*Remove)(bool);
    };
    const Case cases[] = {
        {"application", &SimHost::SetApplicationPresent},
        {"action manager", &SimHost::SetActionManagerPresent},
        {"menu manager", &SimHost::SetMenuManagerPresent},
    };
    for (const Case& c : cases) {
        SimHost host;
        ASSERT_TRUE(host.Load(G_PLUGIN_LIBRARY_PATH));
        (host.*c.Remove)(false);
        host.RunStartupServices();
        EXPECT_TRUE(host.GetLog().CallsOf("AddAction").empty()) << c.Missing;
        EXPECT_TRUE(host.GetLog().CallsOf("AddMenuItem").empty()) << c.Missing;
        EXPECT_TRUE(host.UnbalancedObjects().empty()) << c.Missing;
        host.Unload();
        EXPECT_TRUE(host.GetLog().Breaches().empty()) << c.Missing;
    }
}

TEST_F(PluginInHost, ActionStatesFollowTheFrontDocumentAndTheActiveBook)
{
    struct Case {
        const char* Documents;  // null: none
        bool DocumentEnabled;
        bool BookEnabled;
    };
    const Case cases[] = {
        {nullptr, false, false},
        {"Sample.hostdocs", true, true},
        {"EmptyBook.hostdocs", false, false},
    };
    fHost.RunStartupServices();
    for (const Case& c : cases) {
        fHost.SetDocuments(c.Documents ? SimDocumentSet::ReadFile(std::string(G_TEST_DATA_DIR "/hostsim/") +
                                                                  c.Documents)
                                       : SimDocumentSet());
        const std::vector<SimActionState> states = fHost.RefreshActionStates({cExportDocument, 1234, cExportBook});
        ASSERT_EQ(3u, states.size());
        const char* label = c.Documents ? c.Documents : "no documents";
        EXPECT_EQ(c.DocumentEnabled, states[0].Enabled) << label;
        EXPECT_EQ(c.BookEnabled, states[2].Enabled) << label;
        for (size_t i : {0u, 2u}) {
            EXPECT_TRUE(states[i].MenuTextSet) << label;
            EXPECT_EQ("Export to Relvox...", states[i].MenuText.GetUTF8String()) << label;
        }
        // An action that is not the plug-in's is left as it is.
        EXPECT_FALSE(states[1].MenuTextSet) << label;
        EXPECT_TRUE(fHost.UnbalancedObjects().empty()) << label << "\n" << Unbalanced();
    }
    EXPECT_TRUE(fHost.HasActionComponent());
}

TEST_F(PluginInHost, AnOpenBookWithoutBookManagerLeavesTheBookActionDisabled)
{
    fHost.RunStartupServices();
    UseDocuments("Sample.hostdocs");
    fHost.SetBookManagerPresent(false);
    const std::vector<SimActionState> states = fHost.RefreshActionStates({cExportBook});
    EXPECT_FALSE(states[0].Enabled);
}

TEST_F(PluginInHost, EveryRefreshRegistersTheShortcutsAgain)
{
    fHost.RunStartupServices();
    fHost.RefreshActionStates({cExportDocument, cExportBook});
    fHost.RefreshActionStates({cExportDocument, cExportBook});
    const std::vector<SimShortcut>& shortcuts = fHost.GetShortcutManager().GetShortcuts();
    ASSERT_EQ(4u, shortcuts.size());
    for (size_t i = 0; i < shortcuts.size(); ++i) {
        const bool book = i % 2 == 1;
        EXPECT_EQ(book ? cExportBook : cExportDocument, shortcuts[i].Action);
        EXPECT_EQ("DefaultContext", shortcuts[i].Context.GetUTF8String());
        EXPECT_EQ(book ? 'B' : 'E', shortcuts[i].Key);
        EXPECT_EQ(SimShortcutUtils::kAlt | SimShortcutUtils::kShift, shortcuts[i].Modifiers);
    }
    EXPECT_EQ((std::vector<std::string>{"ParseShortcutString(\"Alt+Shift+E\")", "ParseShortcutString(\"Alt+Shift+B\")",
                                        "ParseShortcutString(\"Alt+Shift+E\")", "ParseShortcutString(\"Alt+Shift+B\")"}),
              fHost.GetLog().Trace({"ParseShortcutString"}));
}

TEST_F(PluginInHost, WithoutShortcutManagerTheShortcutIsSkipped)
{
    fHost.RunStartupServices();
    fHost.SetShortcutManagerPresent(false);
    const std::vector<SimActionState> states = fHost.RefreshActionStates({cExportDocument});
    EXPECT_TRUE(states[0].MenuTextSet);
    EXPECT_TRUE(fHost.GetShortcutManager().GetShortcuts().empty());
    EXPECT_TRUE(fHost.GetLog().CallsOf("ParseShortcutString").empty());
}

// The plug-in's first allocation fails as the host makes its startup
// service: the service is not made, so no action is added, and the host is
// told. The component, made when the host asks for the actions' states,
// gives no shortcut to an action the host does not know: a part that could
// not be made leaves the host's tables as they were (the fixture's end
// checks that the host saw no breach).
TEST_F(PluginInHost, AStartupServiceThatCouldNotBeMadeLeavesNoShortcutWithoutItsAction)
{
    HostRuntime::FailAllocationWhile(&SimHost::InCreateFunction, 1);
    fHost.RunStartupServices();
    const bool reached = HostRuntime::GetAttemptsSince(HostRuntime::Attempts::All) >= 1;
    HostRuntime::FailAllocationAt(0);
    ASSERT_TRUE(reached) << "the startup service was made without an allocation";
    EXPECT_EQ(1u, fHost.GetAlerts().size());
    EXPECT_TRUE(fHost.GetActionManager().GetActions().empty());
    for (int refresh = 0; refresh < 2; ++refresh)
        fHost.RefreshActionStates({cExportDocument, cExportBook});
    EXPECT_TRUE(fHost.HasActionComponent());
    EXPECT_TRUE(fHost.GetShortcutManager().GetShortcuts().empty());
}

TEST_F(PluginInHost, TheAboutBoxNamesTheProductAndItsVersion)
{
    fHost.RunAction(cAbout);
    ASSERT_EQ(1u, fHost.GetAlerts().size());
    const SimAlert& alert = fHost.GetAlerts()[0];
    EXPECT_EQ("Dravik Export to Relvox plug-in, version 1.0.0.18", alert.Text);
    EXPECT_EQ((std::vector<std::string>{"OK", "", ""}), alert.Buttons);
    EXPECT_EQ(1, alert.DefaultButton);
    EXPECT_EQ(1, alert.CancelButton);
}

TEST_F(PluginInHost, AnActionThatIsNotThePluginsDoesNothing)
{
    fHost.RunAction(1674245);
    EXPECT_TRUE(fHost.GetAlerts().empty());
    EXPECT_TRUE(fHost.GetLog().CallsOf("QueryUtils").empty());
}

TEST_F(PluginInHost, AnExportTakesTheHostsMeasurementUnit)
{
    UseDocuments("Sample.hostdocs");
    fHost.SetHorizontalUnit(4613);
    SimUser user;
    user.WhenDialog([](QWidget* inDialog) { SimUser::ClickButton(inDialog, QDialogButtonBox::Cancel); });
    fHost.RunAction(cExportDocument);
    EXPECT_TRUE(user.GetProblems().empty());
    EXPECT_EQ((std::vector<std::string>{"QueryInterface(4611)", "QueryPreferences(4610)", "GetHorizontalUnit(-> 4613)"}),
              fHost.GetLog().Trace({"QueryInterface", "QueryPreferences", "GetHorizontalUnit"}));
    EXPECT_TRUE(fHost.UnbalancedObjects().empty()) << Unbalanced();
}

TEST_F(PluginInHost, TheComponentClearsTemporaryFilesLeftByAnEarlierRun)
{
    GBasicFrameworkCoreLayer core;
    const GPathName userFolder = GFileSystem::GetSpecialPath(35) / GPathName("Dravik_CC2018_32_InDesign");
    const GPathName leftOver = GFileSystem::GetSpecialPath(-2) / GPathName("LeftOver.tmp");
    ASSERT_TRUE(GFileSystem::CreateFile(leftOver));
    GFileSystem::CreateFolder(userFolder);
    {
        GPrefFileModule prefs(userFolder / GPathName("DravikPlugins.pref"), GUnicodeEncoding::GetInstance());
        prefs.Set(GBuffer("SmartFileList"), GBuffer("MaxCount"), GString("1"));
        prefs.Set(GBuffer("SmartFileList"), GBuffer("FilePathName_1"), leftOver.GetCrossPlatformString());
        prefs.FlushPrefs();
    }
    ASSERT_NE(nullptr, fHost.GetActionComponent());
    EXPECT_FALSE(GFileSystem::TryFileExists(leftOver));
}

TEST_F(PluginInHost, TheFolderOfThePluginIsCreatedWhenMissing)
{
    GBasicFrameworkCoreLayer core;
    const GPathName userFolder = GFileSystem::GetSpecialPath(35) / GPathName("Dravik_CC2018_32_InDesign");
    GFileSystem::TryToRemoveFolder(userFolder, -1, 10);
    ASSERT_FALSE(GFileSystem::TryFolderExists(userFolder));
    ASSERT_NE(nullptr, fHost.GetActionComponent());
    EXPECT_TRUE(GFileSystem::TryFolderExists(userFolder));
}

TEST_F(PluginInHost, UnloadDestroysTheComponentAndFreesTheLibrary)
{
    fHost.RunStartupServices();
    fHost.RefreshActionStates({cExportDocument});
    fHost.Unload();
    EXPECT_FALSE(fHost.IsLoaded());
    const std::vector<std::string> trace =
        fHost.GetLog().Trace({"CreateImplementation", "DestroyImplementation", "FreeLibrary"});
    EXPECT_EQ((std::vector<std::string>{"CreateImplementation(1674243)", "CreateImplementation(1674240)",
                                        "DestroyImplementation(1674240)", "DestroyImplementation(1674243)",
                                        "FreeLibrary()"}),
              trace);
}

TEST_F(PluginInHost, AHostThatKeepsItsActionsIsNotGivenThemTwice)
{
    fHost.RunStartupServices();
    fHost.Unload();
    ASSERT_TRUE(fHost.Load(G_PLUGIN_LIBRARY_PATH)) << fHost.GetError();
    fHost.RunStartupServices();
    EXPECT_EQ(2u, fHost.GetLog().CallsOf("AddAction").size());
    EXPECT_EQ(2u, fHost.GetLog().CallsOf("AddMenuItem").size());
    EXPECT_EQ(4u, fHost.GetLog().CallsOf("IsKnownAction").size());
    EXPECT_EQ(2u, fHost.GetActionManager().GetActions().size());
}

// The export dialog of the real plug-in library runs on the host's Qt
// application, parented to the host's main window (which it disables while
// it is up) and between the host's modal notifications.
TEST_F(PluginInHost, TheExportDialogRunsOnTheHostsApplicationOverItsMainWindow)
{
    UseDocuments("Sample.hostdocs");
    QCoreApplication* application = QCoreApplication::instance();
    struct Seen {
        std::string Title;
        bool OverHostWindow = false;
        bool HostDisabled = false;
        bool HostModal = false;
    } seen;
    SimUser user;
    user.WhenDialog([&](QWidget* inDialog) {
        seen.Title = inDialog->windowTitle().toStdString();
        seen.OverHostWindow = inDialog->parentWidget() != nullptr && inDialog->parentWidget()->inherits("GQUIWinWidget");
        seen.HostDisabled = !fHost.GetMainWindow().IsEnabled();
        seen.HostModal = fHost.GetModalDialogUtils().IsModal();
        SimUser::ClickButton(inDialog, QDialogButtonBox::Cancel);
    });
    fHost.RunAction(cExportDocument);
    EXPECT_EQ(1, user.GetDialogsSeen());
    EXPECT_TRUE(user.GetProblems().empty());
    EXPECT_EQ("Export to Relvox", seen.Title);
    EXPECT_TRUE(seen.OverHostWindow);
    EXPECT_TRUE(seen.HostDisabled);
    EXPECT_TRUE(seen.HostModal);
    EXPECT_EQ((std::vector<int>{0, 1}), fHost.GetMainWindow().GetEnableCalls());
    EXPECT_TRUE(fHost.GetMainWindow().IsEnabled());
    EXPECT_EQ((std::vector<std::string>{"ModalDialogOpened(-> 1000)", "ModalDialogClosed(1000)"}),
              fHost.GetLog().Trace({"ModalDialogOpened", "ModalDialogClosed"}));
    // No second application: the plug-in used the host's and leaves it.
    EXPECT_EQ(application, QCoreApplication::instance());
    fHost.Unload();
    EXPECT_EQ(application, QCoreApplication::instance());
}

// A host that runs no Qt application: the plug-in makes one when its
// component starts and gives it up when the component goes.
G_TEST_CHILD(PluginInHostWithoutApplication)
{
    if (QCoreApplication::instance() != nullptr)
        return 2;
    SimHost host;
    if (!host.Load(G_PLUGIN_LIBRARY_PATH) || host.GetActionComponent() == nullptr)
        return 3;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return 4;
    host.Unload();
    return QCoreApplication::instance() == nullptr ? 0 : 5;
}

TEST(PluginLibrary, WithoutAHostApplicationThePluginMakesItsOwnAndGivesItUp)
{
    EXPECT_EQ(0, GTestSupport::RunChild("PluginInHostWithoutApplication"));
}

// ---- A start that fails ------------------------------------------------------------

// Another program holding a file open without sharing it (argument: its
// Linux path), from when it makes the file of the second argument until the
// file of the third exists. 10: the file could not be opened; 11: the
// release never came.
G_TEST_CHILD(PluginStringFileHeld)
{
    const HANDLE file = CreateFileW(Win32Shim::ToWindowsPath(inArguments.at(0)).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 10;
    std::ofstream(inArguments.at(1)) << "held";
    const bool released = GTestSupport::WaitFor([&] { return std::filesystem::exists(inArguments.at(2)); });
    CloseHandle(file);
    return released ? 0 : 11;
}

// The plug-in library in a folder of its own (the argument) with its string
// files, a German one among them, for a user whose language is German;
// another program holds the German file. The plug-in cannot start: the
// host's refreshes tell why once, and each action the user chooses, the
// export and the about box, tells it again. Once the file is let go, the
// next request starts the plug-in. 0 when all held, else what went wrong
// on standard error.
G_TEST_CHILD(PluginStartWithItsStringFileHeld)
{
    const std::filesystem::path library(G_PLUGIN_LIBRARY_PATH);
    const std::filesystem::path folder(inArguments.at(0)), strings = folder / "Resources" / "Strings";
    std::filesystem::create_directories(strings);
    std::filesystem::copy_file(library, folder / library.filename());
    std::filesystem::copy_file(library.parent_path() / "Resources" / "Strings" / "DQPenUS.LNG",
                               strings / "DQPenUS.LNG");
    const std::filesystem::path german = strings / "DQPdeDE.LNG";
    std::ofstream(german) << "StringTable deDE UTF8Encoding\r\n"
                             "String 30060014, \"Fehler beim Export an Relvox\"\r\n"
                             "EndStringTable\r\n";
    const std::string held = (folder / "held").string(), release = (folder / "release").string();
    const pid_t holder = GTestSupport::StartChild("PluginStringFileHeld", {german.string(), held, release});
    const GTestSupport::ChildScope holderScope({holder});
    if (!GTestSupport::WaitFor([&] { return std::filesystem::exists(held); }, holder)) {
        std::fprintf(stderr, "the holder ended with %d\n", GTestSupport::WaitChild(holder));
        return 2;
    }
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.UserLanguage = 0x0407;  // German
    Win32Shim::SetSettings(settings);
    Win32Shim::ExportToEnvironment(settings);  // the plug-in library's layer reads them there

    SimHost host;
    if (!host.Load((folder / library.filename()).string())) {
        std::fprintf(stderr, "the copy does not load: %s\n", host.GetError().c_str());
        return 2;
    }
    host.RunStartupServices();
    int wrong = 0;
    // Each request, and how many alerts the host has shown after it.
    const auto expect = [&](const char* inRequest, size_t inAlerts) {
        if (host.GetAlerts().size() == inAlerts)
            return;
        std::fprintf(stderr, "after %s: %zu alerts, not %zu\n", inRequest, host.GetAlerts().size(), inAlerts);
        ++wrong;
    };
    host.RefreshActionStates({cExportDocument, cExportBook});
    expect("the first refresh", 1);
    host.RefreshActionStates({cExportDocument, cExportBook});
    expect("the second refresh", 1);
    host.RunAction(cExportDocument);
    expect("the export", 2);
    host.RunAction(cAbout);
    expect("the about box", 3);
    host.RefreshActionStates({cExportDocument, cExportBook});
    expect("a refresh after the user's actions", 3);
    host.RunAction(cExportDocument);
    expect("the export again", 4);
    for (const SimAlert& alert : host.GetAlerts()) {
        if (alert.Text.find("DQPdeDE.LNG") == std::string::npos ||
            alert.Text.find("The process cannot access the file because it is being used by another process.") ==
                std::string::npos) {
            std::fprintf(stderr, "an alert that does not tell the file and why: %s\n", alert.Text.c_str());
            ++wrong;
        }
    }

    std::ofstream(release) << "go";
    if (GTestSupport::WaitChild(holder) != 0)
        return 3;
    host.RunAction(cAbout);
    expect("the about box once the file was let go", 5);
    if (host.GetAlerts().back().Text.find("Dravik Export to Relvox plug-in, version") != 0) {
        std::fprintf(stderr, "not the about box: %s\n", host.GetAlerts().back().Text.c_str());
        ++wrong;
    }
    host.Unload();
    for (const std::string& breach : host.GetLog().Breaches()) {
        std::fprintf(stderr, "breach: %s\n", breach.c_str());
        ++wrong;
    }
    return wrong == 0 ? 0 : 1;
}

TEST(PluginLibrary, AStartThatFailsIsToldOnceToTheHostAndAtEachActionOfTheUser)
{
    const std::string whyNot = GTestSupport::WhyProgramsDoNotRunIn(GTestSupport::PrivateRootFolder());
    if (!whyNot.empty())
        GTEST_SKIP() << "a copy of the plug-in library in the root cannot be loaded: " << whyNot;
    const std::string folder = GTestSupport::PrivateRootFolder() + "/held-strings";
    EXPECT_EQ(0, GTestSupport::RunChild("PluginStartWithItsStringFileHeld", {folder}));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// ---- Memory running out as the library loads --------------------------------------

// A load of the library (its static initialisation in the loader, and its
// entry, GetPlugIn) with the allocations from the inNth on failed: every one
// from there (inOnward: memory gone), or that one alone (the heap refused
// one request and takes the next, so the load may also go on and succeed).
// Exit codes: 0 the load failed as a load the host reports or succeeded
// where it may, no exception crossed the loader, and the host's (next) load
// gave a plug-in that knows its own file and has Qt take the layer's drive
// paths; 1 the load needs fewer allocations; 2 and up what went wrong.
int LoadWithFailedAllocations(bool inOnward, uint64_t inNth)
{
    SimHost host;
    if (inOnward)
        HostRuntime::FailAllocationsWhile(&SimHost::InPlugInLoad, inNth);
    else
        HostRuntime::FailAllocationWhile(&SimHost::InPlugInLoad, inNth);
    const bool loaded = host.Load(G_PLUGIN_LIBRARY_PATH);
    const bool reached = HostRuntime::GetAttemptsSince(HostRuntime::Attempts::All) >= inNth;
    HostRuntime::FailAllocationAt(0);
    for (const std::string& breach : host.GetLog().Breaches())
        std::fprintf(stderr, "breach: %s\n", breach.c_str());
    if (!host.GetLog().Breaches().empty())
        return 2;
    const bool expected = reached ? !loaded || !inOnward : loaded;
    if (!expected || (!loaded && host.GetError() != "GetPlugIn returned null")) {
        std::fprintf(stderr, "the load: %d %s\n", loaded, host.GetError().c_str());
        return 3;
    }
    if (!loaded && !host.Load(G_PLUGIN_LIBRARY_PATH)) {
        std::fprintf(stderr, "the next load: %s\n", host.GetError().c_str());
        return 4;
    }
    if (host.GetPlugInModuleFile().Units() != Win32Shim::ToWindowsPath(G_PLUGIN_LIBRARY_PATH))
        return 5;
    if (!QFileInfo(QStringLiteral("C:/")).isAbsolute())
        return 6;
    host.Unload();
    return host.GetLog().Breaches().empty() ? (reached ? 0 : 1) : 2;
}

// Argument: the allocation of the load from which on every one fails.
G_TEST_CHILD(PluginLoadWithoutMemory)
{
    return LoadWithFailedAllocations(true, std::stoull(inArguments.at(0)));
}

// Argument: the one allocation of the load that fails.
G_TEST_CHILD(PluginLoadWithoutMemoryOnce)
{
    return LoadWithFailedAllocations(false, std::stoull(inArguments.at(0)));
}

// From each allocation of the library's load on, every one fails, in a host
// process of its own (the library's static objects are made once in a
// process): the load fails as a load, never as an exception through the
// loader, and the next one works. `./run.sh test` starts at the first ones
// and a spread; where the sweeps run whole (tests/support/Sweeps.h,
// `./run.sh check`) at every one.
TEST(PluginLibrary, ALoadWithoutMemoryFailsAsALoadAndTheNextLoadWorks)
{
    uint64_t (*sample)(uint64_t) = [](uint64_t inNth) { return inNth < 3 ? inNth + 1 : inNth * 2; };
    EXPECT_EQ(
        "", GTestSupport::SweepChildren("PluginLoadWithoutMemory", 3, GTestSupport::WholeSweeps() ? nullptr : sample));
}

// Each allocation of the load alone fails, the heap taking the next ones:
// a static object that went on past the refusal is as sound as one that
// stopped at it. The library's own static objects are made last, after the
// many allocations of its attachment, so the sample takes the last few as
// well as the first.
TEST(PluginLibrary, ALoadWithoutMemoryForOneAllocationFailsAsALoadAndTheNextLoadWorks)
{
    EXPECT_EQ("", GTestSupport::SampleChildren("PluginLoadWithoutMemoryOnce", 3, 4));
}

}  // namespace
