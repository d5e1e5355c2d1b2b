#include "plugin/GIDDQPActionComponent.h"

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GUnitSupport.h"
#include "io/GPrefFileModule.h"
#include "io/GPreferences.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"
#include "plugin/GDKTPrefWriteRefusal.h"
#include "plugin/GDKTSaveAsTool.h"
#include "plugin/GDKTSmartPathName.h"
#include "plugin/GDQPULayer.h"
#include "plugin/GDQPUSaveAsKalveredPDFDialog.h"
#include "plugin/GIDDQPExportBookAction.h"
#include "plugin/GIDDQPSaveAsAction.h"
#include "plugin/host/GIDDQPEdgeSupport.h"
#include "plugin/host/GIDDQPPluginSupport.h"
#include "plugin/host/GIDDQPHostHooks.h"
#include "plugin/host/GIDDQPHostSupport.h"
#include "plugin/host/GIDDQPIDs.h"
#include "shim/host/HostIDs.h"
#include "shim/host/HostServices.h"
#include "ui/GQUILayer.h"

namespace {

const int32_t cStringsFolder = 22;      // the plug-in's string files and translation
const int32_t cPrefsFolder = 35;        // the product family's per-user preference folder
const int32_t cPluginUserFolder = 36;   // the plug-in's per-user folder
const int32_t cPluginDomain = -3;       // the plug-in's preference file
const char* const cPluginUserFolderName = "Dravik_CC2018_32_InDesign";
const char* const cPluginPrefFileName = "DravikPlugins.pref";

// The plug-in's preference file, in its per-user folder.
GPathName PluginPrefFile()
{
    return GFileSystem::GetSpecialPath(cPluginUserFolder) / GPathName(cPluginPrefFileName);
}

}  // namespace

GIDDQPActionComponent::StepObserver GIDDQPActionComponent::sStepObserver = nullptr;
GIDDQPActionComponent::ExportDialogRunner GIDDQPActionComponent::sExportDialogRunner = nullptr;

void GIDDQPActionComponent::Step(const char* inName)
{
    if (sStepObserver)
        sStepObserver(inName);
}

// The host makes the component for a request it does not name, its own or
// the user's: a start that fails here is told as at the host's own request
// (once per cause). The component stays, not started, and the request's
// call that follows, and each later one, tries the start again (IsUpFor).
GIDDQPActionComponent::GIDDQPActionComponent(IPMUnknown* inBoss)
    : CActionComponent(inBoss), fStarted(cNothingStarted), fToldAsMade(false)
{
    Start(false, fToldAsMade);
}

// A start that fails part way is told first, in the host's alert (as
// AlertHostOfFailedStart tells it for the request), while what had started
// still stands (the text of the failure needs the framework's strings and
// encodings, which the stop may take away), then stops what it had started,
// in reverse, so that the next request may try again. The plug-in's layers
// count a start from its first step, so a layer whose start threw is
// stopped too.
bool GIDDQPActionComponent::Start(bool inUsersAction, bool& outTold)
{
    outTold = false;
    try {
        Step("FrameworkCore");
        GBasicFrameworkCoreLayer::Initialize();
        fStarted = cCoreStarted;
        Step("PluginFolders");
        RegisterPluginFolders();
        Step("PreferenceModule");
        InstallPreferenceModule();
        Step("SupportLayer");
        fStarted = cSupportLayerStarted;
        GIDDQPSupportLayer::Initialize();
        Step("UserInterfaceModule");
        fStarted = cUserInterfaceStarted;
        GDQPULayer::Initialize();
        Step("HostHooks");
        InstallHostHooks();
        Step("ExportActions");
        fDocumentAction.Reset(new GIDDQPSaveAsAction);
        fDocumentAction->SetActive(false);
        fBookAction.Reset(new GIDDQPExportBookAction);
        fBookAction->SetActive(false);
        fStarted = cAllStarted;
        GIDDQPEdgeSupport::ForgetFailedStart();
        return true;
    } catch (...) {
        outTold = GIDDQPEdgeSupport::AlertHostOfFailedStart(inUsersAction);
        Stop();
        return false;
    }
}

// A start that failed is tried again at each request: a cause that has
// gone lets the request run. An action of the user's whose making of the
// component told its start's failure just now tells it no second time; one
// whose cause the host's own requests had told before tries again, and
// tells it.
bool GIDDQPActionComponent::IsUpFor(bool inUsersAction)
{
    if (fStarted == cAllStarted)
        return true;
    const bool toldJustNow = fToldAsMade;
    fToldAsMade = false;
    if (inUsersAction && toldJustNow)
        return false;
    bool told = false;
    return Start(inUsersAction, told);
}

// The host's destroy function calls this.
GIDDQPActionComponent::~GIDDQPActionComponent()
{
    Stop();
    // The special folders and the preference module stay; the framework's
    // last Finalize disposes of them.
}

// Each step ends on its own: what one throws is shown without keeping the
// others from ending.
void GIDDQPActionComponent::Stop()
{
    GIDDQPEdgeSupport::Guard([this] {
        if (fStarted == cAllStarted)
            Step("~ExportActions");
        fDocumentAction.Reset();
        fBookAction.Reset();
    });
    if (fStarted >= cUserInterfaceStarted) {
        GIDDQPEdgeSupport::Guard([] {
            Step("~UserInterfaceModule");
            GDQPULayer::Finalize();
        });
    }
    if (fStarted >= cSupportLayerStarted) {
        GIDDQPEdgeSupport::Guard([] {
            Step("~SupportLayer");
            GIDDQPSupportLayer::Finalize();
        });
    }
    if (fStarted >= cCoreStarted) {
        GIDDQPEdgeSupport::Guard([] {
            Step("~FrameworkCore");
            GBasicFrameworkCoreLayer::Finalize();
        });
    }
    fStarted = cNothingStarted;
}

void GIDDQPActionComponent::RegisterPluginFolders()
{
    GPathName strings;
    GetPluginStringsFolder(strings);
    GFileSystem::AddSpecialPath(cStringsFolder, strings);
    const GPathName userFolder = GFileSystem::GetSpecialPath(cPrefsFolder) / GPathName(cPluginUserFolderName);
    GFileSystem::AddSpecialPath(cPluginUserFolder, userFolder);
    // A folder the profile has no room for (a full disk, a quota reached) or
    // refuses stops nothing: nothing of the start or the exports needs it.
    // Each write of the preference file tries to make it again, and one that
    // meets the refusal tells it once, after its export.
    GDKTPrefWriteRefusal::MakeFolderOf(PluginPrefFile());
}

void GIDDQPActionComponent::InstallPreferenceModule()
{
    GPreferences::SetPrefModule(cPluginDomain, new GPrefFileModule(PluginPrefFile(), GUnicodeEncoding::GetInstance()),
                                true);
}

// Every modal window of the user-interface library runs between the host's
// modal-opened and modal-closed notifications, and the host's main window is
// the default parent of the plug-in's windows. The last Finalize of the
// library clears the hooks.
void GIDDQPActionComponent::InstallHostHooks()
{
    GQUILayer::SetModalOpenedHook(&GIDDQPHostHooks::ModalOpened);
    GQUILayer::SetModalClosedHook(&GIDDQPHostHooks::ModalClosed);
    GQUILayer::SetHostWindowProvider([] { return static_cast<HWND>(GIDDQPHostHooks::GetHostWindow()); });
}

// ---- Actions --------------------------------------------------------------------

void GIDDQPActionComponent::RunAction(IActiveContext*, ActionID inAction, SysPoint, IPMUnknown*, int32_t)
{
    GIDDQPEdgeSupport::Guard([this, inAction] {
        const bool ours = inAction == kGIDDQPAboutActionID || inAction == kGIDDQPExportDocumentActionID ||
                          inAction == kGIDDQPExportBookActionID;
        if (!ours || !IsUpFor(true))
            return;
        switch (inAction) {
        case kGIDDQPAboutActionID:
            ShowAbout();
            break;
        case kGIDDQPExportDocumentActionID:
            ExportDocument();
            break;
        case kGIDDQPExportBookActionID:
            ExportBook();
            break;
        default:
            break;
        }
    });
}

void GIDDQPActionComponent::ShowAbout()
{
    GPathName library;
    GFileSystem::GetDllPath(library);
    GString version;
    GetProductVersion(library, version);
    GString text("Dravik Export to Relvox plug-in, version ");
    text = text + (version.IsEmpty() ? GString("unknown") : version);
    PMString hostText;
    GStringToPMString(text, hostText);
    CAlert::ModalAlert(hostText, PMString("OK"), kNullString, kNullString, 1, 1);
}

// The exports run the export dialog over the export action of the document
// or the book.
void GIDDQPActionComponent::ExportDocument()
{
    GDQPUDialogOptions options;
    BuildDocumentExportOptions(options);
    GUnitSupport::SetDefaultUnitCode(static_cast<GUnitSupport::Unit>(GetHostMeasurementUnit()));
    if (fDocumentAction.Get())
        RunExport(*fDocumentAction, options);
}

// The tool and the dialog live for one export; the whole export, up to the
// hand-over of the jobs, runs inside the dialog's OK handler. A preference
// file that refused to be written during it is told once the export is
// over, so that the telling stops nothing of it (and once per run only).
void GIDDQPActionComponent::RunExport(GDKTSaveAsAction& ioAction, GDQPUDialogOptions& ioOptions)
{
    {
        // Active while its dialog is open, so that only this action takes the
        // request; inactive again on every way out, when the folders its
        // packages were extracted to go too.
        struct ExportScope {
            GDKTSaveAsAction& fAction;
            explicit ExportScope(GDKTSaveAsAction& inAction) : fAction(inAction) { fAction.SetActive(true); }
            ~ExportScope()
            {
                fAction.SetActive(false);
                ReleaseExtractionFolders();
            }
        } scope(ioAction);
        GDKTSaveAsTool tool(&ioAction, &ioOptions);
        if (sExportDialogRunner) {
            sExportDialogRunner(tool, ioAction.GetTitle());
        } else {
            GDQPUSaveAsKalveredPDFDialog dialog(ioAction.GetTitle(), &tool);
            dialog.exec();
        }
    }
    GDKTPrefWriteRefusal::TellOnce(ioAction.GetTitle());
}

void GIDDQPActionComponent::ExportBook()
{
    GDQPUDialogOptions options;
    BuildBookExportOptions(options);
    GUnitSupport::SetDefaultUnitCode(static_cast<GUnitSupport::Unit>(GetHostMeasurementUnit()));
    if (fBookAction.Get())
        RunExport(*fBookAction, options);
}

void GIDDQPActionComponent::RefreshActionStates(IActiveContext*, IActionStateList* ioList, SysPoint, IPMUnknown*,
                                                int32_t)
{
    GIDDQPEdgeSupport::Guard([this, ioList] {
        if (IsUpFor(false))
            RefreshStates(ioList);
    });
}

void GIDDQPActionComponent::RefreshStates(IActionStateList* ioList)
{
    if (!ioList)
        return;
    const int32_t count = ioList->Length();
    for (int32_t position = 0; position < count; ++position) {
        ActionID action = 0;
        ioList->GetNthAction(&action, position);
        const char* shortcut = nullptr;
        bool enabled = false;
        if (action == kGIDDQPExportDocumentActionID) {
            enabled = HasFrontDocument();
            shortcut = "Alt+Shift+E";
        } else if (action == kGIDDQPExportBookActionID) {
            enabled = HasActiveBookEntries();
            shortcut = "Alt+Shift+B";
        } else {
            continue;
        }
        ioList->SetNthActionState(position, enabled ? kTrue : kFalse);
        const GDKTSaveAsAction* exportAction =
            action == kGIDDQPExportDocumentActionID ? fDocumentAction.Get() : fBookAction.Get();
        if (exportAction) {
            PMString menuText;
            GStringToPMString(exportAction->GetMenuText(), menuText);
            ioList->SetNthActionName(position, menuText);
        }
        RegisterActionShortcut(action, GString(shortcut));
    }
}

// ---- The steps as functions ------------------------------------------------------

void BuildDocumentExportOptions(GDQPUDialogOptions& outOptions)
{
    outOptions = GDQPUDialogOptions();
    for (uint32_t flag : {kShowSlugArea, kShowPrintSpreads, kShowBleedMarks, kShowMarkWeight, kShowFilePackage})
        outOptions.Set(flag, true);
}

void BuildBookExportOptions(GDQPUDialogOptions& outOptions)
{
    outOptions = GDQPUDialogOptions();
    for (uint32_t flag : {kShowSlugArea, kShowPrintSpreads, kShowBleedMarks, kShowMarkWeight})
        outOptions.Set(flag, true);
    outOptions.Set(kEnablePageRange, false);
    outOptions.Set(kShowFilePackage, true);
}

void GetPluginStringsFolder(GPathName& outFolder)
{
    // The folder of the library the framework was handed at load; its file
    // path itself would put the folder below a file, where nothing is found.
    GPathName library;
    GFileSystem::GetDllPath(library);
    outFolder = library.GetBranch() / GPathName("Resources/Strings");
}
