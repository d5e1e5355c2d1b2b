// GIDDQPActionComponent: the plug-in's action component. The host creates it
// the first time it needs one of the plug-in's actions and keeps it until it
// unloads the plug-in. Its construction starts the plug-in's modules in a
// fixed order and its destruction stops them in reverse; in between it shows
// the about box, runs the two exports and tells the host, whenever asked,
// whether the export actions are enabled, with their menu text and shortcuts.
// A start that fails leaves the component to the host not started: each
// later request tries the start again, and one that fails again is told
// once per cause at the host's own requests (its refreshes) and each time
// at an action the user chose.
//
// Start-up, in this order (each step is one member, so the order stays in
// view; the step observer sees their names):
//   "FrameworkCore"        the framework core
//   "PluginFolders"        special folder 22 (the plug-in's strings, below the
//                          plug-in library's own folder) and 36 (its per-user
//                          folder, created when missing)
//   "PreferenceModule"     "DravikPlugins.pref" in folder 36 as domain -3
//   "SupportLayer"         the plug-in support module
//   "UserInterfaceModule"  the plug-in's user-interface module (GDQPULayer:
//                          the user-interface library on the host's Qt
//                          application, the printer-processor link, the
//                          export-action module, the translations and the
//                          plug-in's message boxes)
//   "HostHooks"            the modal-opened, modal-closed and host-window
//                          hooks handed to the user-interface library
//   "ExportActions"        the document and book export actions, both
//                          inactive until their export runs
// Shut-down runs the same steps in reverse ("~" before each name); a start
// that fails part way stops the steps it had begun, in the same way.
//
// The host's calls (RunAction, RefreshActionStates, the destructor) let no
// exception out: each is shown in the plug-in's error box
// (GIDDQPEdgeSupport) and the host goes on.
#pragma once

#include "core/GAutoPtr.h"
#include "core/GDict.h"
#include "core/GString.h"
#include "platform/GPathName.h"
#include "plugin/host/GIDDQPActionSupport.h"
#include "plugin/GDQPUDialogOptions.h"
#include "shim/host/HostInterfaces.h"

class GDKTSaveAsAction;
class GDKTSaveAsTool;

class GIDDQPActionComponent : public CActionComponent {
public:
    explicit GIDDQPActionComponent(IPMUnknown* inBoss);
    ~GIDDQPActionComponent() override;

    // Of the five arguments only the list is read.
    void RefreshActionStates(IActiveContext* inContext, IActionStateList* ioList, SysPoint inMouse,
                             IPMUnknown* inWidget, int32_t inReserved) override;
    // Of the five arguments only the action id is read; an id other than the
    // plug-in's three does nothing.
    void RunAction(IActiveContext* inContext, ActionID inAction, SysPoint inMouse, IPMUnknown* inWidget,
                   int32_t inReserved) override;

    void ExportDocument();
    void ExportBook();
    void ShowAbout();

    // Whether the plug-in's modules are up: its start went.
    bool IsStarted() const { return fStarted == cAllStarted; }

    // Diagnostics: called with each start-up and shut-down step's name just
    // before it runs.
    typedef void (*StepObserver)(const char* inStepName);
    static void SetStepObserver(StepObserver inObserver) { sStepObserver = inObserver; }

    // For tests of the export behind the dialog: a step that takes the export
    // dialog's place. Handed the save-as tool (its action active, its options
    // set) and the dialog title, it chooses the Relvox, the page range and
    // the page adjustments and sends the request. Null (the default): the
    // export dialog runs.
    typedef void (*ExportDialogRunner)(GDKTSaveAsTool& ioTool, const GString& inTitle);
    static void SetExportDialogRunner(ExportDialogRunner inRunner) { sExportDialogRunner = inRunner; }

private:
    // How far the start came; the stop undoes that much.
    enum StartState { cNothingStarted, cCoreStarted, cSupportLayerStarted, cUserInterfaceStarted, cAllStarted };

    static void Step(const char* inName);
    // Runs the steps; false when one failed, which is told (outTold: shown)
    // and what had started stopped.
    bool Start(bool inUsersAction, bool& outTold);
    // Whether the plug-in is up for a request of the host's (the user's
    // action, inUsersAction, or the host's own), started now where an
    // earlier start failed.
    bool IsUpFor(bool inUsersAction);
    void Stop();
    void RegisterPluginFolders();
    void InstallPreferenceModule();
    void InstallHostHooks();
    // Runs the export dialog over the action, active for that time.
    void RunExport(GDKTSaveAsAction& ioAction, GDQPUDialogOptions& ioOptions);
    void RefreshStates(IActionStateList* ioList);

    GAutoPtr<GDKTSaveAsAction> fDocumentAction;
    GAutoPtr<GDKTSaveAsAction> fBookAction;
    StartState fStarted;
    // The start the construction made failed and was told, and no request's
    // call has come since (IsUpFor).
    bool fToldAsMade;

    static StepObserver sStepObserver;
    static ExportDialogRunner sExportDialogRunner;
};

// ---- The component's steps as functions ------------------------------------------

void BuildDocumentExportOptions(GDQPUDialogOptions& outOptions);
void BuildBookExportOptions(GDQPUDialogOptions& outOptions);

// The plug-in's strings folder: "Resources/Strings" in the folder of the
// plug-in library.
void GetPluginStringsFolder(GPathName& outFolder);
