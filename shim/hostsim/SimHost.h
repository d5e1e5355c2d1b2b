// SimHost: the host simulator. It loads a plug-in library as the host does
// (the loader, then the export "GetPlugIn"), connects it to its services,
// takes its implementation list, runs the startup service, keeps the menus,
// actions and shortcuts it is given, creates the action component the first
// time an action is needed, asks for action states, performs actions and
// unloads in order. Its main window is registered with the Windows layer
// while it lives (the parent of the plug-in's dialogs). Alerts are answered
// at once with their first button and logged. Every call of the plug-in
// lands in the call log; breaches of the host's rules land there too, and
// the reference count of every host object can be checked at any time
// (UnbalancedObjects).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shim/host/PlugIn.h"
#include "shim/hostsim/SimBooks.h"
#include "shim/hostsim/SimDocumentSet.h"
#include "shim/hostsim/SimExport.h"
#include "shim/hostsim/SimHostObjects.h"
#include "shim/hostsim/SimHostWindow.h"

struct SimAlert {
    std::string Text;
    std::vector<std::string> Buttons;  // the three button texts, empty for kNullString
    int16_t DefaultButton;
    int16_t CancelButton;
};

// Which boss carries which implementation, and the interface it answers: the
// plug-in's resource definitions, which on the real host come from the
// plug-in's resources.
struct SimBossDefinition {
    std::string Name;
    ImplementationID Implementation;
    PMIID Interface;
};

class SimHost : public IHostServices, public IImplementationRegistry {
public:
    SimHost();
    ~SimHost() override;
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    // ---- The plug-in ------------------------------------------------------------------
    // Loads the library (a Linux path), calls GetPlugIn, connects it and
    // takes its implementation list. False with a reason in GetError (and a
    // breach when an exception left the library's static initialisation).
    bool Load(const std::string& inLibraryPath);
    // Whether the calling thread is inside Load's calls of the plug-in
    // library: the platform's loader, where the library's static
    // initialisation runs, and the library's entry, GetPlugIn (a test fails
    // the allocations made there: HostRuntime::FailAllocationWhile).
    static bool InPlugInLoad();
    // Whether the calling thread is inside a create function of the
    // plug-in's, making one of its implementations (a test fails the
    // allocations made there: HostRuntime::FailAllocationWhile).
    static bool InCreateFunction();
    // Plays the host for a plug-in object of this process (a plug-in whose
    // libraries a test links directly): connects it and takes its list.
    void Adopt(IPlugIn* inPlugIn);
    bool IsLoaded() const { return fPlugIn != nullptr; }
    const std::string& GetError() const { return fError; }
    // The implementation ids in the order the plug-in handed them.
    const std::vector<ImplementationID>& GetRegisteredImplementations() const { return fRegisteredOrder; }
    // The plug-in's own file as its resource access knows it (a Windows
    // path); empty without a plug-in.
    PMString GetPlugInModuleFile() const;
    // The bosses the host makes of the plug-in's implementations.
    static const std::vector<SimBossDefinition>& GetBossDefinitions();

    // Creates every startup service and calls its Startup.
    void RunStartupServices();
    // The action component, created on first need; null when the plug-in has none.
    IActionComponent* GetActionComponent();
    bool HasActionComponent() const;
    // Asks the action component for the states of the actions, in order.
    std::vector<SimActionState> RefreshActionStates(const std::vector<ActionID>& inActions);
    void RunAction(ActionID inAction);
    // Destroys the action component, shuts the startup services down and
    // destroys them, disconnects and frees the library.
    void Unload();

    // ---- The host's world ---------------------------------------------------------------
    void SetDocuments(const SimDocumentSet& inSet);
    void SetFrontDocument(const std::string& inName);  // empty: none
    void SetActiveBook(const std::string& inName);     // empty: none
    // The book whose panel is in front, which the book utility calls the
    // active book; empty: the book manager's active book.
    void SetPanelBook(const std::string& inName) { fPanelBook = inName; }
    void SetHorizontalUnit(ClassID inUnit) { fUnitPreferences.fUnit = inUnit; }
    // Parts of the host that may be missing.
    void SetApplicationPresent(bool inPresent);
    void SetActionManagerPresent(bool inPresent);
    void SetMenuManagerPresent(bool inPresent);
    void SetShortcutManagerPresent(bool inPresent);
    void SetBookManagerPresent(bool inPresent);

    // Failures on demand: a command or object class the host does not have;
    // the result ProcessCommand gives for a class; the package run's and
    // the package report's results.
    void SetClassMissing(ClassID inClass, bool inMissing);
    void SetCommandResult(ClassID inCommand, ErrCode inResult) { fCommandResults[inCommand] = inResult; }
    void SetPackageResult(ErrCode inResult) { fPackageResult = inResult; }
    void SetPackageReportResult(int32_t inResult) { fPackageReportResult = inResult; }
    // An interface the host's commands lack (IID_IPDFEXPORTPREFS, IID_IOUTPUTFILE,
    // IID_IOUTPUTPAGES, IID_IBOOKEXPORTDATA).
    void SetCommandInterfaceMissing(PMIID inInterface, bool inMissing);
    // The PDF export preferences refuse every job-options file.
    void SetJobOptionsRejected(bool inRejected) { fJobOptionsRejected = inRejected; }
    bool AreJobOptionsRejected() const { return fJobOptionsRejected; }

    // ---- What the plug-in did ------------------------------------------------------------
    HostCallLog& GetLog() { return fLog; }
    const std::vector<SimAlert>& GetAlerts() const { return fAlerts; }
    SimActionManager& GetActionManager() { return fActionManager; }
    SimMenuManager& GetMenuManager() { return fMenuManager; }
    SimShortcutManager& GetShortcutManager() { return fShortcutManager; }
    SimModalDialogUtils& GetModalDialogUtils() { return fModalDialogUtils; }
    const SimHostWindow& GetMainWindow() const { return fMainWindow; }
    // Every PDF export command processed, in order.
    const std::vector<SimExportRecord>& GetExports() const { return fExports; }
    // Every package object made, in order.
    std::vector<const SimPackage*> GetPackages() const;
    // "name: count" of every host object whose count is not the host's own
    // single reference, and of every stream not released.
    std::vector<std::string> UnbalancedObjects() const;

    static bool IsKnownInterface(PMIID inInterface);

    // ---- IHostServices ------------------------------------------------------------------
    ISession* GetExecutionContextSession() override;
    IPMUnknown* QueryUtils(PMIID inInterface) override;
    int16_t ModalAlert(const PMString& inText, const PMString& inButton1, const PMString& inButton2,
                       const PMString& inButton3, int16_t inDefaultButton, int16_t inCancelButton) override;
    IPMUnknown* QueryPreferences(PMIID inInterface, IActiveContext* inContext) override;
    IPMStream* CreatePointerReadStream(const void* inBytes, int32_t inLength) override;
    ICommand* CreateCommand(ClassID inCommand) override;
    ErrCode ProcessCommand(ICommand* inCommand) override;
    IDataBase* GetObjectModelInstance() override;
    IPMUnknown* CreateObject(IDataBase* inDataBase, ClassID inClass, PMIID inInterface) override;
    IDataBase* GetDataBase(const IPMUnknown* inObject) override;

    // ---- IImplementationRegistry ---------------------------------------------------------
    void AddImplementation(const ImplementationEntry& inEntry) override;

    // Host objects register themselves for the balance check.
    void Track(SimRefCounted* inObject) { fObjects.insert(inObject); }
    void Untrack(SimRefCounted* inObject) { fObjects.erase(inObject); }
    SimDocument* FindDocument(const std::string& inName) const;
    SimDocument* FindDocumentByFile(const IDFile& inFile) const;
    SimDocument* FindDocumentByUID(UID inUID) const;
    // The document one of whose pages has this id; null when none has.
    SimDocument* FindDocumentByPage(UID inPage) const;
    SimBook* FindBook(const std::string& inName) const;
    SimBook* FindBookByFile(const IDFile& inFile) const;
    SimBook* GetPanelBook() const;
    SimDataBase& GetDataBaseObject() { return fDataBase; }
    SimBookManager& GetBookManagerObject() { return fBookManager; }
    // The object of a UID through a database (a document, a book's content),
    // with a reference; null when there is none.
    IPMUnknown* Instantiate(UID inUID, PMIID inInterface);
    IDocFileHandler* QueryDocFileHandler();
    SimDocument* GetFrontDocument() const { return fFrontDocument; }

private:
    class Boss;
    template <class Call>
    void Guarded(const char* inWhat, Call inCall);
    // A record (or breach) of a step of the unloading, dropped when the log
    // has no room for it: the unloading goes on, also while the host unwinds
    // from running out of memory (its destructor unloads the plug-in).
    template <class Note>
    void RecordQuietly(Note inNote) noexcept;
    Boss* CreateBoss(const SimBossDefinition& inDefinition);
    void DestroyBoss(std::unique_ptr<Boss>& ioBoss);
    void ClearDocuments();
    // ProcessCommand's work, which may throw.
    ErrCode RunCommand(ICommand* inCommand);
    // The one document the pages of an export are of; a page of no open
    // document, or pages of two documents, are breaches and give null.
    SimDocument* DocumentOfPages(const UIDList& inPages);

    // First made and last gone: the window outlives the plug-in.
    SimHostWindow fMainWindow;
    HostCallLog fLog;
    std::set<SimRefCounted*> fObjects;

    SimActionManager fActionManager;
    SimMenuManager fMenuManager;
    SimShortcutManager fShortcutManager;
    SimApplication fApplication;
    SimActiveContext fActiveContext;
    SimSession fSession;
    SimPlainObject fMeasurementSystem;
    SimLayoutUIUtils fLayoutUIUtils;
    SimModalDialogUtils fModalDialogUtils;
    SimShortcutUtils fShortcutUtils;
    SimUnitPreferences fUnitPreferences;
    SimBookManager fBookManager;
    SimDocumentUtils fDocumentUtils;
    SimDataBase fDataBase;
    SimBookUtils fBookUtils;
    SimOpenDocumentUtils fOpenDocumentUtils;
    SimDocFileHandler fDocFileHandler;
    SimPDFExportPrefs fSessionPDFPrefs;  // what the last preferences command processed set
    std::set<PMIID> fMissingCommandInterfaces;
    std::vector<std::unique_ptr<SimPDFPrefsCommand>> fPrefsCommands;
    std::vector<std::unique_ptr<SimBookExportCommand>> fBookCommands;
    std::vector<std::unique_ptr<SimBookContent>> fBookContents;
    std::string fPanelBook;
    bool fJobOptionsRejected = false;
    std::set<ClassID> fMissingClasses;
    std::map<ClassID, ErrCode> fCommandResults;
    ErrCode fPackageResult = kSuccess;
    int32_t fPackageReportResult = 1;
    std::vector<std::unique_ptr<SimPDFExportCommand>> fCommands;
    std::vector<std::unique_ptr<SimPackage>> fPackages;
    std::vector<std::unique_ptr<SimPackageReport>> fReports;
    std::vector<SimExportRecord> fExports;
    std::vector<std::unique_ptr<SimDocument>> fDocuments;
    std::vector<std::unique_ptr<SimBook>> fBooks;
    SimDocument* fFrontDocument = nullptr;

    void* fLibrary = nullptr;  // the loader's handle
    IPlugIn* fPlugIn = nullptr;
    std::string fError;
    std::map<ImplementationID, const ImplementationEntry*> fImplementations;
    std::vector<ImplementationID> fRegisteredOrder;
    std::vector<std::unique_ptr<Boss>> fStartupServices;
    std::unique_ptr<Boss> fActionComponent;
    std::vector<SimAlert> fAlerts;
};
