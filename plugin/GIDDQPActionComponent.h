// GIDDQPActionComponent: the plug-in's action component. The host creates it
// the first time it needs one of the plug-in's actions and keeps it until it
// unloads the plug-in. Its construction starts the plug-in's modules in a
// fixed order and its destruction stops them in reverse; in between it shows
// the about box, runs the two exports and tells the host, whenever asked,
// whether the export actions are enabled, with their menu text and shortcuts.
//
// Start-up, in this order (each step is one member, so the order stays in
// view; the step observer sees their names):
//   "FrameworkCore"        the framework core
//   "PluginFolders"        special folder 22 (the plug-in's strings, below the
//                          plug-in library's own folder) and 36 (its per-user
//                          folder, created when missing)
//   "PreferenceModule"     "DravikPlugins.pref" in folder 36 as domain -3
//   "SupportLayer"         the plug-in support module
//   "UserInterfaceModule"  the printer-processor link and the export-action
//                          module (the temporary-file list); the whole
//                          user-interface module (GDQPULayer) takes this step
//                          once it runs inside the simulated host
//   "HostHooks"            the modal-opened, modal-closed and host-window
//                          hooks handed to the user-interface library (not
//                          built yet: nothing to hand them to)
//   "ExportActions"        the document and book export actions (not built
//                          yet)
// Shut-down runs the same steps in reverse ("~" before each name).
#pragma once

#include "core/GDict.h"
#include "core/GString.h"
#include "platform/GPathName.h"
#include "plugin/host/GIDDQPActionSupport.h"
#include "shim/host/HostInterfaces.h"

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

    // Diagnostics: called with each start-up and shut-down step's name just
    // before it runs.
    typedef void (*StepObserver)(const char* inStepName);
    static void SetStepObserver(StepObserver inObserver) { sStepObserver = inObserver; }

private:
    static void Step(const char* inName);
    void RegisterPluginFolders();
    void InstallPreferenceModule();
    void StartUserInterfaceModule();
    void StopUserInterfaceModule();

    static StepObserver sStepObserver;
};

// ---- The component's steps as functions ------------------------------------------

// The flags of the export dialog's options (flag number to shown/enabled):
// 0 slug-area box, 1 print-spreads box, 2 bleed-marks box, 3 mark weight,
// 4 file-package box, 5 page-range choice. Defaults 0-4 false, 5 true; a
// document export shows all and keeps the range choice, a book export shows
// all and disables the range choice.
typedef GDict<int32_t, bool> GIDDQPExportOptions;
enum {
    kShowSlugArea = 0,
    kShowPrintSpreads = 1,
    kShowBleedMarks = 2,
    kShowMarkWeight = 3,
    kShowFilePackage = 4,
    kEnablePageRange = 5,
};
void BuildDocumentExportOptions(GIDDQPExportOptions& outOptions);
void BuildBookExportOptions(GIDDQPExportOptions& outOptions);

// The menu text of both export actions.
GString GetExportMenuText();

// The plug-in's strings folder: "Resources/Strings" in the folder of the
// plug-in library.
void GetPluginStringsFolder(GPathName& outFolder);
