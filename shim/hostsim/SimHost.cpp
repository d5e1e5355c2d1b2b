/*
 * Plays the host for one plug-in inside a test process and notes in the call log what the plug-in
 * does and which host rules it breaks. Load or Adopt connects the plug-in, which hands its
 * implementations back through AddImplementation; RunStartupServices and GetActionComponent then
 * wrap them in Boss objects, and Unload takes everything down in reverse dependency order.
 * SetDocuments fills the documents and books that the lookup functions, commands and package
 * objects work on. The plug-in calls back through the IHostServices functions, whose answers
 * depend on the presence switches and forced results set beforehand. Functions that query or
 * create an object add a reference for the caller, and UnbalancedObjects compares the counts
 * later.
 */
#include "shim/hostsim/SimHost.h"
#include "shim/hostsim/SimPDFFaults.h"
#include "shim/hostsim/SimWorkTime.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>

// A boss of the host: the container object of one plug-in implementation.
// It owns the reference count; QueryInterface for the implementation's
// interface answers the implementation.
class SimHost::Boss : public SimObject<IPMUnknown> {
public:
    // The entry is kept by reference, not copied, so it has to outlive the boss. Unload therefore
    // destroys the bosses before it disconnects the plug-in and clears the implementation map.
    Boss(SimHost& inHost, const SimBossDefinition& inDefinition, const ImplementationEntry& inEntry)
        : SimObject(inHost, inDefinition.Name, inDefinition.Interface), fDefinition(inDefinition), fEntry(inEntry)
    {
    }

    // Three outcomes: an id outside cKnownInterfaces is a breach and gives null; a known id other
    // than the boss's own gives null quietly; the boss's own id gives the implementation. Asking
    // StartupShutdownBoss for IID_IDOCUMENT, for example, is a plain null and no breach.
    IPMUnknown* QueryInterface(PMIID inInterface) const override
    {
        Log(0, "QueryInterface", std::to_string(inInterface));
        if (!SimHost::IsKnownInterface(inInterface)) {
            Breach(fName + ": QueryInterface with the unknown interface id " + std::to_string(inInterface));
            return nullptr;
        }
        if (inInterface != fDefinition.Interface || !fImplementation)
            return nullptr;
        // The reference is counted on the boss, not on the implementation, which is why
        // DestroyBoss can read from the boss alone how many references the plug-in still holds.
        AddRef();
        // A cast from void* moves no address, so the IPMUnknown part has to lie exactly where the
        // pointer answered by the create function points.
        return static_cast<IPMUnknown*>(fImplementation);
    }

    SimBossDefinition fDefinition;
    const ImplementationEntry& fEntry;
    // The implementation as a pointer to the interface the boss answers.
    void* fImplementation = nullptr;
};

namespace {

// IsKnownInterface searches this table, and QueryInterface, QueryUtils and QueryPreferences use it
// to tell a legal question with a null answer from a breach. A new interface id has to be added
// here, or asking for it is logged as a breach.
const PMIID cKnownInterfaces[] = {
    IID_IUNKNOWN,          IID_ISTARTUPSHUTDOWN,  IID_IDOCUMENT,        IID_IOUTPUTFILE,    IID_IPAGELIST,
    IID_IUNITPREFERENCES,  IID_IMEASUREMENTSYSTEM, IID_IPDFEXPORTPREFS, IID_IUSEDFONTLIST, IID_IACTIONCOMPONENT,
    IID_ISHORTCUTMANAGER,  IID_IMENUMANAGER,       IID_IBOOKMANAGER,    IID_IBOOKCONTENTMGR, IID_IBOOKCONTENT,
    IID_IBOOKEXPORTDATA,   IID_IOUTPUTPAGES,       IID_IPACKAGEDATA,    IID_IBOOKPACKAGEDATA, IID_IPACKAGEREPORT,
    IID_IDOCUMENTUTILS,    IID_IMODALDIALOGUTILS,  IID_IBOOKUTILS,      IID_ISHORTCUTUTILS, IID_IOPENDOCUMENTUTILS,
    IID_ILAYOUTUIUTILS,
};

std::string ButtonText(const PMString& inText)
{
    return inText.GetUTF8String();
}

}  // namespace

// The host survives what leaves the plug-in: an exception out of a call is a
// breach, not the host's end.
template <class Call>
void SimHost::Guarded(const char* inWhat, Call inCall)
{
    // The caller learns of a failure only by what inCall left unset, as CreateBoss does with
    // fImplementation. Building the breach text allocates memory and can itself throw out of the
    // handlers, so the unloading wraps Guarded in RecordQuietly.
    try {
        inCall();
    } catch (const std::exception& error) {
        fLog.Breach(std::string("an exception left the plug-in in ") + inWhat + ": " + error.what());
    } catch (...) {
        fLog.Breach(std::string("an exception left the plug-in in ") + inWhat);
    }
}

template <class Note>
void SimHost::RecordQuietly(Note inNote) noexcept
{
    // Only std::bad_alloc is swallowed. Since the function is noexcept, another exception out of
    // inNote would end the process, so calls into the plug-in have to go through Guarded inside
    // the note.
    try {
        inNote();
    } catch (const std::bad_alloc&) {
        // The log has no room for the record: it is dropped.
    }
}

const std::vector<SimBossDefinition>& SimHost::GetBossDefinitions()
{
    // The plug-in's id prefix is 0x198C00: its startup service is
    // implementation 1674243, its action component 1674240.
    static const std::vector<SimBossDefinition> cDefinitions = {
        {"StartupShutdownBoss", 1674243, IID_ISTARTUPSHUTDOWN},
        {"ActionComponentBoss", 1674240, IID_IACTIONCOMPONENT},
    };
    return cDefinitions;
}

bool SimHost::IsKnownInterface(PMIID inInterface)
{
    return std::find(std::begin(cKnownInterfaces), std::end(cKnownInterfaces), inInterface) !=
           std::end(cKnownInterfaces);
}

// The host objects get *this while the host is still being built. The log and the set of tracked
// objects are declared before them in the class, so both exist by the time an object registers
// itself, and both outlive these objects at destruction; keep that declaration order.
SimHost::SimHost()
    : fActionManager(*this),
      fMenuManager(*this),
      fShortcutManager(*this),
      fApplication(*this),
      fActiveContext(*this),
      fSession(*this),
      fMeasurementSystem(*this, "MeasurementSystem", IID_IMEASUREMENTSYSTEM),
      fLayoutUIUtils(*this),
      fModalDialogUtils(*this),
      fShortcutUtils(*this),
      fUnitPreferences(*this),
      fBookManager(*this),
      fDocumentUtils(*this),
      fDataBase(*this),
      fBookUtils(*this),
      fOpenDocumentUtils(*this),
      fDocFileHandler(*this),
      fSessionPDFPrefs(*this)
{
    // These links are the paths by which one host object leads to another: session to application
    // to action manager, and from there to the menu and shortcut managers. The Set...Present
    // functions later cut or restore single links of this wiring.
    fSession.fApplication = &fApplication;
    fSession.fContext = &fActiveContext;
    fSession.SetSibling(IID_IBOOKMANAGER, &fBookManager);
    fSession.SetSibling(IID_IMEASUREMENTSYSTEM, &fMeasurementSystem);
    fApplication.fActionManager = &fActionManager;
    fActionManager.SetSibling(IID_IMENUMANAGER, &fMenuManager);
    fActionManager.SetSibling(IID_ISHORTCUTMANAGER, &fShortcutManager);
    fMenuManager.SetSibling(IID_ISHORTCUTMANAGER, &fShortcutManager);
    fShortcutManager.SetSibling(IID_IMENUMANAGER, &fMenuManager);
}

SimHost::~SimHost()
{
    // The plug-in goes first, because its Shutdown and destroy functions may still call the host
    // and reach documents and books.
    Unload();
    ClearDocuments();
}

// ---- The plug-in ------------------------------------------------------------------

namespace {

// The thread inside the loader for a plug-in library, or inside the
// library's entry, while it is; the thread inside a create function of the
// plug-in's, while it is.
std::atomic<std::thread::id> sLoaderThread{};
std::atomic<std::thread::id> sCreatingThread{};

// Marks the calling thread as the one inside such a call for the scope.
class PlugInCallScope {
public:
    explicit PlugInCallScope(std::atomic<std::thread::id>& ioMark) : fMark(ioMark)
    {
        fMark = std::this_thread::get_id();
    }
    // Runs on unwinding too, so an exception does not leave the mark set. It resets the mark to
    // the empty id rather than to the former value, so two scopes on the same mark must not nest
    // or overlap.
    ~PlugInCallScope() { fMark = std::thread::id(); }
    PlugInCallScope(const PlugInCallScope&) = delete;
    PlugInCallScope& operator=(const PlugInCallScope&) = delete;

private:
    std::atomic<std::thread::id>& fMark;
};

}  // namespace

bool SimHost::InPlugInLoad()
{
    // Outside a scope the mark holds the default id, which equals the id of no running thread, so
    // the answer is then false on every thread.
    return sLoaderThread.load() == std::this_thread::get_id();
}

bool SimHost::InCreateFunction()
{
    return sCreatingThread.load() == std::this_thread::get_id();
}

// Each failure returns before fPlugIn is set, so IsLoaded stays false. A success does not clear
// fError, so its text has a meaning only right after a false result.
bool SimHost::Load(const std::string& inLibraryPath)
{
    if (fPlugIn) {
        fError = "a plug-in is loaded already";
        return false;
    }
    // The host loads its plug-ins as the platform's loader does; the library
    // finds its own module through the Windows layer (GetModuleHandleExW).
    // An exception out of the library's static initialisation crosses the
    // loader, which cannot unwind: a breach, and no plug-in (the loader's
    // state is then not to be trusted, and the host is to end). The loader
    // is called through a pointer the compiler cannot see through, of a
    // type that may throw: its declaration says it throws nothing, and the
    // handler would be dropped.
    void* (*volatile open)(const char*, int) = &dlopen;
    void* library = nullptr;
    try {
        const PlugInCallScope loader(sLoaderThread);
        // RTLD_NOW resolves all undefined symbols here, so a missing function shows as a failed
        // load and not in the middle of a later call. RTLD_LOCAL keeps the plug-in's symbols out
        // of the lookup for other libraries; the entry is found through the handle instead.
        library = open(inLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    } catch (const std::exception& error) {
        fLog.Breach(std::string("an exception left the plug-in's loading: ") + error.what());
        fError = "cannot load " + inLibraryPath + ": an exception left its static initialisation";
        return false;
    } catch (...) {
        fLog.Breach("an exception left the plug-in's loading");
        fError = "cannot load " + inLibraryPath + ": an exception left its static initialisation";
        return false;
    }
    if (!library) {
        // dlerror clears its state when it is read, so it is called once and the pointer kept. It
        // may be null, and a std::string must not be built from null.
        const char* reason = dlerror();
        fError = "cannot load " + inLibraryPath + ": " + (reason ? reason : "unknown reason");
        return false;
    }
    typedef IPlugIn* (*GetPlugInFunction)();
    GetPlugInFunction getPlugIn = reinterpret_cast<GetPlugInFunction>(dlsym(library, "GetPlugIn"));
    IPlugIn* plugIn = nullptr;
    if (getPlugIn) {
        const PlugInCallScope loader(sLoaderThread);
        plugIn = getPlugIn();
    }
    // Covers both a missing export and an entry that answers null; getPlugIn tells them apart for
    // the message. The library is closed here because Unload does nothing while fPlugIn is null.
    if (!plugIn) {
        fError = getPlugIn ? "GetPlugIn returned null" : "the library exports no GetPlugIn";
        dlclose(library);
        return false;
    }
    fLibrary = library;
    fLog.Record("Host", 0, 0, "GetPlugIn");
    Adopt(plugIn);
    return true;
}

// Shared by Load and by tests with a linked plug-in. In the second case fLibrary stays null, and
// Unload skips the dlclose.
void SimHost::Adopt(IPlugIn* inPlugIn)
{
    fPlugIn = inPlugIn;
    // Connecting comes before registering, so that the plug-in has the host's services when it
    // hands over its list. A refusal is logged as a breach, but the registration still runs; it
    // calls back into AddImplementation once for each entry.
    if (!fPlugIn->Connect(this))
        fLog.Breach("the plug-in refused the host's services");
    fPlugIn->RegisterImplementations(this);
}

PMString SimHost::GetPlugInModuleFile() const
{
    return fPlugIn ? fPlugIn->GetModuleFile() : PMString();
}

void SimHost::AddImplementation(const ImplementationEntry& inEntry)
{
    fLog.Record("Host", 0, 0, "AddImplementation", std::to_string(inEntry.fID));
    if (!inEntry.fCreate || !inEntry.fDestroy || !inEntry.fSize)
        fLog.Breach("AddImplementation: entry " + std::to_string(inEntry.fID) + " lacks a function");
    if (inEntry.fReserved1 != 0 || inEntry.fReserved2 != 0 || inEntry.fReserved3 != 0)
        fLog.Breach("AddImplementation: entry " + std::to_string(inEntry.fID) + " has non-zero reserved values");
    // The map keeps the address of the plug-in's entry, so the entry has to stay alive until
    // Unload clears the map. emplace does not replace: if 1674243 comes twice, the first entry
    // stays in use and a breach is logged, while fRegisteredOrder lists the id twice.
    if (!fImplementations.emplace(inEntry.fID, &inEntry).second)
        fLog.Breach("AddImplementation: implementation " + std::to_string(inEntry.fID) + " registered twice");
    fRegisteredOrder.push_back(inEntry.fID);
}

// The caller owns the boss returned. Null means either that the plug-in registered no such
// implementation, which is not logged, or that its creation failed, which is.
SimHost::Boss* SimHost::CreateBoss(const SimBossDefinition& inDefinition)
{
    auto entry = fImplementations.find(inDefinition.Implementation);
    if (entry == fImplementations.end())
        return nullptr;
    std::unique_ptr<Boss> boss(new Boss(*this, inDefinition, *entry->second));
    // If the create function throws, Guarded logs it and fImplementation stays null, so a throw
    // and a null answer take the same path below. The unique_ptr then frees the boss.
    Guarded("the create function", [&] {
        const PlugInCallScope creating(sCreatingThread);
        // The boss has to exist first because the create function receives it. Until that function
        // returns, fImplementation is null, and the boss answers null even for its own interface.
        boss->fImplementation = entry->second->fCreate(boss.get());
    });
    fLog.Record("Host", 0, 0, "CreateImplementation", std::to_string(inDefinition.Implementation));
    if (!boss->fImplementation) {
        // A create function may answer null when its implementation cannot
        // be made; the host then goes on without it.
        fLog.Record("Host", 0, 0, "CreateImplementationFailed", std::to_string(inDefinition.Implementation));
        return nullptr;
    }
    return boss.release();
}

void SimHost::DestroyBoss(std::unique_ptr<Boss>& ioBoss)
{
    if (!ioBoss)
        return;
    // Logged before the call, so that calls the plug-in makes while being destroyed come after
    // this record in the log.
    RecordQuietly([&] {
        fLog.Record("Host", 0, 0, "DestroyImplementation", std::to_string(ioBoss->fDefinition.Implementation));
    });
    // Guarded turns an exception of the destroy function into a breach, and RecordQuietly drops
    // that breach if there is no memory for it. Either way the steps below still run.
    RecordQuietly([&] { Guarded("the destroy function", [&] { ioBoss->fEntry.fDestroy(ioBoss->fImplementation); }); });
    // From here on QueryInterface on the boss answers null instead of a pointer to a destroyed
    // object.
    ioBoss->fImplementation = nullptr;
    // One reference is the host's own; the rest were not released by the plug-in. A count of 3 is
    // reported as 2 references left. The check has to come after the destroy function, which may
    // release some, and before the boss is freed.
    if (ioBoss->GetRefCount() != 1)
        RecordQuietly([&] {
            fLog.Breach(ioBoss->GetName() + ": " + std::to_string(ioBoss->GetRefCount() - 1) +
                        " references left when the implementation was destroyed");
        });
    ioBoss.reset();
}

void SimHost::RunStartupServices()
{
    for (const SimBossDefinition& definition : GetBossDefinitions()) {
        if (definition.Interface != IID_ISTARTUPSHUTDOWN)
            continue;
        std::unique_ptr<Boss> boss(CreateBoss(definition));
        if (!boss)
            continue;
        // A service whose Startup throws is still kept below, so Unload calls its Shutdown and
        // destroys it like the others.
        Guarded("Startup", [&] { static_cast<IStartupShutdownService*>(boss->fImplementation)->Startup(); });
        fStartupServices.push_back(std::move(boss));
    }
}

// A failed creation leaves fActionComponent null, so the next call tries again. A boss that is
// kept has an implementation, since CreateBoss returns none without one.
IActionComponent* SimHost::GetActionComponent()
{
    if (!fActionComponent) {
        for (const SimBossDefinition& definition : GetBossDefinitions())
            if (definition.Interface == IID_IACTIONCOMPONENT)
                fActionComponent.reset(CreateBoss(definition));
    }
    return fActionComponent ? static_cast<IActionComponent*>(fActionComponent->fImplementation) : nullptr;
}

// Looks without creating, so a test can tell whether an action has been needed yet.
bool SimHost::HasActionComponent() const
{
    return fActionComponent != nullptr;
}

std::vector<SimActionState> SimHost::RefreshActionStates(const std::vector<ActionID>& inActions)
{
    // The list lives on the stack, so the plug-in may use its pointer only during the call.
    // Without a component the states come back as the list was built; after an exception they hold
    // whatever was set before it.
    SimActionStateList list(*this, inActions);
    if (IActionComponent* component = GetActionComponent())
        Guarded("RefreshActionStates",
                [&] { component->RefreshActionStates(&fActiveContext, &list, SysPoint(), nullptr, 0); });
    return list.GetStates();
}

void SimHost::RunAction(ActionID inAction)
{
    if (IActionComponent* component = GetActionComponent())
        Guarded("RunAction", [&] { component->RunAction(&fActiveContext, inAction, SysPoint(), nullptr, 0); });
}

// The order matters: the bosses use entries and code of the library, so they go first, then the
// connection, then the library itself. A second call returns at once because fPlugIn is null,
// which lets the destructor call it after an explicit Unload.
void SimHost::Unload()
{
    if (!fPlugIn)
        return;
    DestroyBoss(fActionComponent);
    for (std::unique_ptr<Boss>& service : fStartupServices) {
        // A service that throws in Shutdown is logged and still destroyed, and the services after
        // it still get their turn.
        RecordQuietly([&] {
            Guarded("Shutdown", [&] { static_cast<IStartupShutdownService*>(service->fImplementation)->Shutdown(); });
        });
        DestroyBoss(service);
    }
    fStartupServices.clear();
    // Checked after the last plug-in object is gone, since a Shutdown or destroy function may
    // still close its dialog token.
    if (fModalDialogUtils.IsModal())
        RecordQuietly([&] { fLog.Breach("Unload: the host is still modal (a modal-dialog token was never closed)"); });
    // The last call into the plug-in object. It has to come before dlclose, after which the
    // object's code is no longer there to run.
    fPlugIn->Disconnect();
    fPlugIn = nullptr;
    fImplementations.clear();
    fRegisteredOrder.clear();
    if (fLibrary) {
        RecordQuietly([&] { fLog.Record("Host", 0, 0, "FreeLibrary"); });
        dlclose(fLibrary);
        fLibrary = nullptr;
    }
}

// ---- The host's world ---------------------------------------------------------------

void SimHost::ClearDocuments()
{
    // Plain pointers are dropped before the objects they point to. The book contents are built on
    // books and documents, and the books point to documents, so the owners are emptied in the
    // order contents, books, documents.
    fFrontDocument = nullptr;
    fBookManager.fBooks.clear();
    fBookManager.fActiveBook = nullptr;
    fPanelBook.clear();
    fBookContents.clear();
    fBooks.clear();
    fDocuments.clear();
}

void SimHost::SetDocuments(const SimDocumentSet& inSet)
{
    ClearDocuments();
    // Documents from 100, book contents from 5000, pages from a million:
    // each document's pages one block after the previous document's, so a
    // page id names one page of one document whatever the page count.
    UID nextUID = 100;
    UID nextPageUID = 1000000;
    for (const SimDocumentSpec& spec : inSet.Documents) {
        fDocuments.emplace_back(new SimDocument(*this, spec.Name, spec.Saved));
        fDocuments.back()->fUID = nextUID++;
        fDocuments.back()->fPages = spec.Pages;
        fDocuments.back()->fFirstPageUID = nextPageUID;
        // The next block starts right after this one: with 3 pages in the first document its ids
        // are 1000000 to 1000002, and the second document starts at 1000003. A document without
        // pages takes up no ids.
        nextPageUID += static_cast<UID>(spec.Pages.size());
        fDocuments.back()->fBleed = spec.Bleed;
        fDocuments.back()->fMissingFonts = spec.MissingFonts;
        fDocuments.back()->fSaveFails = spec.SaveFails;
        fDocuments.back()->fOpenFails = spec.OpenFails;
        fDocuments.back()->fInvalid = spec.Invalid;
    }
    UID nextContentUID = 5000;
    for (const SimBookSpec& spec : inSet.Books) {
        fBooks.emplace_back(new SimBook(*this, spec.Name));
        SimBook& book = *fBooks.back();
        for (const std::string& content : spec.Contents) {
            // The documents are built before the books for this lookup. Each content has to name a
            // document of the same set, since the content object takes a reference to it.
            SimDocument* document = FindDocument(content);
            fBookContents.emplace_back(new SimBookContent(*this, book, *document, nextContentUID++));
            // The UID list and the document list grow together, so the same index means the same
            // content in both. The content object itself is owned by fBookContents.
            book.fContentMgr.fContents.push_back(fBookContents.back()->fUID);
            book.fDocuments.push_back(document);
        }
        for (const std::string& output : spec.Output)
            book.fOutput.push_back(FindDocument(output));
        book.fSaveNeeded = spec.SaveNeeded;
        fBookManager.fBooks.push_back(&book);
    }
    // Both look names up in what was filled above, so they come last. The panel book was cleared
    // at the start, so SetPanelBook has to be called again after each SetDocuments.
    SetFrontDocument(inSet.Front);
    SetActiveBook(inSet.ActiveBook);
}

// The first document made with the name wins; an unknown name gives null.
SimDocument* SimHost::FindDocument(const std::string& inName) const
{
    for (const auto& document : fDocuments)
        if (document->fDocumentName == inName)
            return document.get();
    return nullptr;
}

SimDocument* SimHost::FindDocumentByFile(const IDFile& inFile) const
{
    for (const auto& document : fDocuments)
        if (document->GetFile() == inFile)
            return document.get();
    return nullptr;
}

SimDocument* SimHost::FindDocumentByUID(UID inUID) const
{
    for (const auto& document : fDocuments)
        if (document->fUID == inUID)
            return document.get();
    return nullptr;
}

SimDocument* SimHost::FindDocumentByPage(UID inPage) const
{
    // PageNumberOf answers 0 for a page that is not the document's, so any other number marks the
    // owner.
    for (const auto& document : fDocuments)
        if (document->PageNumberOf(inPage) != 0)
            return document.get();
    return nullptr;
}

SimBook* SimHost::FindBook(const std::string& inName) const
{
    for (const auto& book : fBooks)
        if (book->fBookName == inName)
            return book.get();
    return nullptr;
}

SimBook* SimHost::FindBookByFile(const IDFile& inFile) const
{
    for (const auto& book : fBooks)
        if (book->GetFile() == inFile)
            return book.get();
    return nullptr;
}

SimBook* SimHost::GetPanelBook() const
{
    // The panel book is kept by name and looked up at each call. A name that no book has gives
    // null and does not fall back on the active book.
    return fPanelBook.empty() ? fBookManager.fActiveBook : FindBook(fPanelBook);
}

// The caller has to release the object. A document marked invalid is treated as if its UID did not
// exist: null and no breach. An interface other than the document's or the book content's is a
// breach.
IPMUnknown* SimHost::Instantiate(UID inUID, PMIID inInterface)
{
    SimRefCounted* object = nullptr;
    if (inInterface == IID_IDOCUMENT) {
        SimDocument* document = FindDocumentByUID(inUID);
        if (document && !document->fInvalid)
            object = document;
    } else if (inInterface == IID_IBOOKCONTENT) {
        for (const auto& content : fBookContents)
            if (content->fUID == inUID)
                object = content.get();
    } else {
        fLog.Breach("Instantiate: interface " + std::to_string(inInterface) + " is not instantiated by UID");
    }
    if (!object)
        return nullptr;
    object->AsUnknown()->AddRef();
    return object->AsUnknown();
}

IDocFileHandler* SimHost::QueryDocFileHandler()
{
    fDocFileHandler.AddRef();
    return &fDocFileHandler;
}

// Read by CreateCommand when it makes a command, so a change affects only commands created
// afterwards.
void SimHost::SetCommandInterfaceMissing(PMIID inInterface, bool inMissing)
{
    if (inMissing)
        fMissingCommandInterfaces.insert(inInterface);
    else
        fMissingCommandInterfaces.erase(inInterface);
}

void SimHost::SetFrontDocument(const std::string& inName)
{
    fFrontDocument = FindDocument(inName);
}

void SimHost::SetActiveBook(const std::string& inName)
{
    // Cleared first, so a name that no book has leaves no active book.
    fBookManager.fActiveBook = nullptr;
    for (SimBook* book : fBookManager.fBooks)
        if (book->fBookName == inName)
            fBookManager.fActiveBook = book;
}

// Only the link from the session is cut; the application object stays alive with its state and can
// be put back. The switches below work the same way on other links.
void SimHost::SetApplicationPresent(bool inPresent)
{
    fSession.fApplication = inPresent ? &fApplication : nullptr;
}

void SimHost::SetActionManagerPresent(bool inPresent)
{
    fApplication.fActionManager = inPresent ? &fActionManager : nullptr;
}

void SimHost::SetMenuManagerPresent(bool inPresent)
{
    // Affects the way through the action manager only. The shortcut manager keeps the link to the
    // menu manager that the constructor gave it.
    fActionManager.SetSibling(IID_IMENUMANAGER, inPresent ? &fMenuManager : nullptr);
}

void SimHost::SetShortcutManagerPresent(bool inPresent)
{
    fActionManager.SetSibling(IID_ISHORTCUTMANAGER, inPresent ? &fShortcutManager : nullptr);
}

void SimHost::SetBookManagerPresent(bool inPresent)
{
    fSession.SetSibling(IID_IBOOKMANAGER, inPresent ? &fBookManager : nullptr);
}

std::vector<std::string> SimHost::UnbalancedObjects() const
{
    std::vector<std::string> result;
    // An ordinary host object rests at 1, the host's own reference. A pointer stream has no host
    // reference, since its creator's caller holds the only one, so a stream that still exists is
    // reported even at 1.
    for (SimRefCounted* object : fObjects)
        if (object->GetRefCount() != 1 || dynamic_cast<SimPointerStream*>(object))
            result.push_back(object->GetName() + ": " + std::to_string(object->GetRefCount()));
    for (const auto& document : fDocuments)
        if (document->fOpenCount != 0)
            result.push_back(document->SimRefCounted::GetName() + ": left open " + std::to_string(document->fOpenCount));
    // The set is ordered by address, which differs from run to run; sorting by text gives tests a
    // stable result.
    std::sort(result.begin(), result.end());
    return result;
}

// ---- IHostServices ------------------------------------------------------------------

ISession* SimHost::GetExecutionContextSession()
{
    return &fSession;
}

IPMUnknown* SimHost::QueryUtils(PMIID inInterface)
{
    fLog.Record("Utils", inInterface, 0, "QueryUtils", std::to_string(inInterface));
    SimRefCounted* utility = nullptr;
    switch (inInterface) {
    case IID_ILAYOUTUIUTILS:
        utility = &fLayoutUIUtils;
        break;
    case IID_IMODALDIALOGUTILS:
        utility = &fModalDialogUtils;
        break;
    case IID_ISHORTCUTUTILS:
        utility = &fShortcutUtils;
        break;
    case IID_IDOCUMENTUTILS:
        utility = &fDocumentUtils;
        break;
    case IID_IBOOKUTILS:
        utility = &fBookUtils;
        break;
    case IID_IOPENDOCUMENTUTILS:
        utility = &fOpenDocumentUtils;
        break;
    default:
        // A known interface that is no utility gives null without a breach; only an id outside the
        // table is the plug-in's error.
        if (!IsKnownInterface(inInterface))
            fLog.Breach("QueryUtils with the unknown interface id " + std::to_string(inInterface));
        return nullptr;
    }
    utility->AsUnknown()->AddRef();
    return utility->AsUnknown();
}

int16_t SimHost::ModalAlert(const PMString& inText, const PMString& inButton1, const PMString& inButton2,
                            const PMString& inButton3, int16_t inDefaultButton, int16_t inCancelButton)
{
    fLog.Record("Alert", 0, 0, "ModalAlert",
                HostCallLog::Text(inText) + ", " + HostCallLog::Text(inButton1) + ", " + HostCallLog::Text(inButton2) +
                    ", " + HostCallLog::Text(inButton3) + ", " + std::to_string(inDefaultButton) + ", " +
                    std::to_string(inCancelButton));
    if (inButton1.IsEmpty())
        fLog.Breach("ModalAlert: the first button has no text");
    // The buttons with texts come first; the default and cancel buttons are among them.
    const int16_t buttons = inButton1.IsEmpty() ? 0 : inButton2.IsEmpty() ? 1 : inButton3.IsEmpty() ? 2 : 3;
    if (inButton2.IsEmpty() && !inButton3.IsEmpty())
        fLog.Breach("ModalAlert: a third button without a second");
    // With the texts "OK", "Cancel" and an empty third, buttons is 2, so 1 and 2 are valid and 3
    // is a breach. With an empty first text buttons is 0, and any default or cancel number is a
    // breach as well.
    if (inDefaultButton < 1 || inDefaultButton > buttons)
        fLog.Breach("ModalAlert: default button " + std::to_string(inDefaultButton) + " of " +
                    std::to_string(buttons));
    if (inCancelButton < 1 || inCancelButton > buttons)
        fLog.Breach("ModalAlert: cancel button " + std::to_string(inCancelButton) + " of " +
                    std::to_string(buttons));
    // Answered at once, as if the user pressed the default button.
    fAlerts.push_back(SimAlert{inText.GetUTF8String(),
                               {ButtonText(inButton1), ButtonText(inButton2), ButtonText(inButton3)},
                               inDefaultButton,
                               inCancelButton});
    return inDefaultButton;
}

IPMUnknown* SimHost::QueryPreferences(PMIID inInterface, IActiveContext* inContext)
{
    fLog.Record("Preferences", inInterface, 0, "QueryPreferences", std::to_string(inInterface));
    // The wrong context is logged, but the query is still answered, so the plug-in's run continues
    // past the breach.
    if (inContext != &fActiveContext)
        fLog.Breach("QueryPreferences: not the session's active context");
    if (inInterface != IID_IUNITPREFERENCES) {
        if (!IsKnownInterface(inInterface))
            fLog.Breach("QueryPreferences with the unknown interface id " + std::to_string(inInterface));
        return nullptr;
    }
    fUnitPreferences.AddRef();
    return &fUnitPreferences;
}

IPMStream* SimHost::CreatePointerReadStream(const void* inBytes, int32_t inLength)
{
    fLog.Record("Host", 0, 0, "CreatePointerReadStream", std::to_string(inLength));
    // Null bytes are accepted with length 0, as an empty stream; null with a positive length, or
    // any negative length, is refused.
    if ((!inBytes && inLength != 0) || inLength < 0) {
        fLog.Breach("CreatePointerReadStream: bad byte block");
        return nullptr;
    }
    // The host keeps no owning pointer: the stream belongs to the caller, and its release is what
    // UnbalancedObjects checks for.
    return new SimPointerStream(*this, inBytes, inLength);
}

// The commands of the export: a document's PDF export, the PDF-preferences
// command and a book's PDF export. Each is kept until the host ends, with
// the interfaces the host was told to leave out missing.
ICommand* SimHost::CreateCommand(ClassID inCommand)
{
    fLog.Record("Host", 0, 0, "CreateCommand", std::to_string(inCommand));
    // A class a test has declared missing is a simulated failure and not the plug-in's error, so
    // null comes back without a breach.
    if (fMissingClasses.count(inCommand))
        return nullptr;
    SimRefCounted* command = nullptr;
    ICommand* answer = nullptr;
    if (inCommand == kPDFExportCmdBoss) {
        fCommands.emplace_back(new SimPDFExportCommand(*this));
        // Two pointers to one object: the SimRefCounted side is needed for SetSibling below, the
        // ICommand side is what the plug-in gets.
        command = fCommands.back().get();
        answer = fCommands.back().get();
    } else if (inCommand == kPDFExportPrefsCmdBoss) {
        fPrefsCommands.emplace_back(new SimPDFPrefsCommand(*this));
        command = fPrefsCommands.back().get();
        answer = fPrefsCommands.back().get();
    } else if (inCommand == kBookExportCmdBoss) {
        fBookCommands.emplace_back(new SimBookExportCommand(*this));
        command = fBookCommands.back().get();
        answer = fBookCommands.back().get();
    } else {
        fLog.Breach("CreateCommand: unknown command " + std::to_string(inCommand));
        return nullptr;
    }
    for (PMIID missing : fMissingCommandInterfaces)
        command->SetSibling(missing, nullptr);
    // This reference is the caller's to release. The host's own stays with the list, so RunCommand
    // can still find the command and a test can check its count.
    answer->AddRef();
    return answer;
}

// A failure of the host's own inside a command (memory running out
// included) fails the command with the host's error code, as a host command
// fails: no exception of the host's reaches the plug-in.
ErrCode SimHost::ProcessCommand(ICommand* inCommand)
{
    const SimWorkTime::Scope work;
    try {
        return RunCommand(inCommand);
    } catch (...) {
        return kFailure;
    }
}

ErrCode SimHost::RunCommand(ICommand* inCommand)
{
    fLog.Record("Host", 0, 0, "ProcessCommand");
    if (!inCommand) {
        fLog.Breach("ProcessCommand: null command");
        return kFailure;
    }
    // A result set for this command class is handed to the command as its outcome; without one it
    // is kSuccess.
    auto forced = fCommandResults.find(inCommand->GetCommandClass());
    const ErrCode forcedResult = forced == fCommandResults.end() ? kSuccess : forced->second;
    // The command is recognised by its address in the three lists of commands made by
    // CreateCommand. One that is in none of them ends at the breach below.
    for (auto& command : fCommands) {
        if (command.get() != inCommand)
            continue;
        const SimPDFFaultScope faults;
        command->fPrefs.CheckComplete("PDFExportCommand");
        // May be null, for an export without pages or after a breach in the page list; Process is
        // still called and receives the null.
        SimDocument* document = DocumentOfPages(command->fOutputPages.fPages);
        // The record is added before the run, so an export that fails or throws still appears in
        // GetExports.
        fExports.emplace_back();
        return command->Process(document, forcedResult, fExports.back());
    }
    for (auto& command : fPrefsCommands) {
        if (command.get() != inCommand)
            continue;
        command->fPrefs.CheckComplete("PDFPrefsCommand");
        // The session's preferences change only on success. A later book export reads them, so a
        // forced failure here leaves it with the settings of the last command that succeeded.
        if (forcedResult == kSuccess)
            fSessionPDFPrefs.CopySettingsFrom(command->fPrefs);
        return forcedResult;
    }
    for (auto& command : fBookCommands) {
        if (command.get() != inCommand)
            continue;
        const SimPDFFaultScope faults;
        fExports.emplace_back();
        return command->Process(fSessionPDFPrefs, forcedResult, fExports.back());
    }
    fLog.Breach("ProcessCommand: a command the host did not make");
    return kFailure;
}

// An empty list gives null without a breach. If the first document has 3 pages, ids 1000000 and
// 1000003 belong to different documents: the second page finds another owner, and the result is a
// breach and null.
SimDocument* SimHost::DocumentOfPages(const UIDList& inPages)
{
    SimDocument* document = nullptr;
    for (int32_t i = 0; i < inPages.Length(); ++i) {
        SimDocument* owner = FindDocumentByPage(inPages[i]);
        if (!owner) {
            fLog.Breach("PDFExportCommand: page id " + std::to_string(inPages[i]) + " is no page of an open document");
            return nullptr;
        }
        if (document && owner != document) {
            fLog.Breach("PDFExportCommand: pages of more than one document (\"" + document->fDocumentName +
                        "\" and \"" + owner->fDocumentName + "\")");
            return nullptr;
        }
        document = owner;
    }
    return document;
}

IDataBase* SimHost::GetObjectModelInstance()
{
    fLog.Record("Host", 0, 0, "GetObjectModelInstance");
    // Handed out without an added reference, unlike the results of the Query and Create functions,
    // so the caller has none to release.
    return &fDataBase;
}

IPMUnknown* SimHost::CreateObject(IDataBase* inDataBase, ClassID inClass, PMIID inInterface)
{
    fLog.Record("Host", 0, 0, "CreateObject", std::to_string(inClass) + ", " + std::to_string(inInterface));
    if (inDataBase != &fDataBase)
        fLog.Breach("CreateObject: not the object model's database");
    if (fMissingClasses.count(inClass))
        return nullptr;
    // Class and interface have to match as a pair: the document package with the book's interface
    // is a breach, just like an unknown class.
    if ((inClass == kDocumentPackageBoss && inInterface == IID_IPACKAGEDATA)
        || (inClass == kBookPackageBoss && inInterface == IID_IBOOKPACKAGEDATA)) {
        fPackages.emplace_back(new SimPackage(*this, inInterface));
        // The result is copied when the package is made, so SetPackageResult has to be called
        // before the plug-in creates it. The same holds for the report's result below.
        fPackages.back()->fForcedResult = fPackageResult;
        fPackages.back()->AddRef();
        return fPackages.back().get();
    }
    if (inClass == kPackageReportBoss && inInterface == IID_IPACKAGEREPORT) {
        fReports.emplace_back(new SimPackageReport(*this));
        fReports.back()->fResult = fPackageReportResult;
        fReports.back()->AddRef();
        return fReports.back().get();
    }
    fLog.Breach("CreateObject: unknown class " + std::to_string(inClass) + " / interface " +
                std::to_string(inInterface));
    return nullptr;
}

// One set serves both CreateCommand and CreateObject, and it is read at each call, so a class can
// be made missing and brought back at any time.
void SimHost::SetClassMissing(ClassID inClass, bool inMissing)
{
    if (inMissing)
        fMissingClasses.insert(inClass);
    else
        fMissingClasses.erase(inClass);
}

std::vector<const SimPackage*> SimHost::GetPackages() const
{
    std::vector<const SimPackage*> result;
    for (const auto& package : fPackages)
        result.push_back(package.get());
    return result;
}

IDataBase* SimHost::GetDataBase(const IPMUnknown* inObject)
{
    fLog.Record("Host", 0, 0, "GetDataBase");
    // There is one database for the whole host, so any object leads to it; only null gives null.
    return inObject ? &fDataBase : nullptr;
}
