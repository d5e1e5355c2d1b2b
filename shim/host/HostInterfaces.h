// The host interfaces the plug-in calls. Each lists its operations in the
// order of the host's virtual table; the comment gives the operation's index
// (0 to 2 are IPMUnknown's). Operations named "Query..." and interfaces
// reached by QueryInterface come with a reference the caller releases; the
// others ("Get...") are borrowed for the current call.
#pragma once

#include <vector>

#include "shim/host/IDFile.h"
#include "shim/host/IPMUnknown.h"
#include "shim/host/PMString.h"

class IApplication;
class IActionManager;
class IDocument;
class IBook;

// A byte stream of the host (here: a reader over a block of bytes).
class IPMStream : public IPMUnknown {
public:
    // Copies up to inCount bytes and returns how many were copied (0 at the end).
    virtual int32_t XferByte(uint8_t* outBuffer, int32_t inCount) = 0;  // 3
    virtual bool16 AtEnd() const = 0;                                    // 4
};

// The context of the user's current work (front view, selection).
class IActiveContext : public IPMUnknown {
public:
    virtual IDocument* GetContextDocument() const = 0;  // 3: borrowed, or null
};

class ISession : public IPMUnknown {
public:
    virtual IActiveContext* GetActiveContext() const = 0;  // 3: borrowed
    virtual int32_t GetSessionNumber() const = 0;          // 4
    virtual bool16 IsShuttingDown() const = 0;             // 5
    virtual IApplication* QueryApplication() const = 0;    // 6: with a reference, or null
    // Interfaces of the session's boss: IID_IBOOKMANAGER, IID_IMEASUREMENTSYSTEM.
};

class IApplication : public IPMUnknown {
public:
    virtual PMString GetApplicationName() const = 0;         // 3
    virtual IActionManager* QueryActionManager() const = 0;  // 14: with a reference, or null
    // Interfaces of the action manager's boss: IID_IMENUMANAGER, IID_ISHORTCUTMANAGER.
};

class IActionManager : public IPMUnknown {
public:
    // Adds an action performed by the component inComponent.
    virtual void AddAction(ImplementationID inComponent, ActionID inAction, const PMString& inName,
                           const PMString& inShortcutArea, int32_t inKind, bool16 inUserEditable,
                           int32_t inAttributes, bool16 inEnabled) = 0;                 // 3
    virtual bool16 IsKnownAction(const ActionID* inAction) const = 0;                     // 8: non-zero when known
};

class IMenuManager : public IPMUnknown {
public:
    virtual void AddMenuItem(ActionID inAction, const PMString& inMenuPath, double inPosition,
                             bool16 inIsDynamic, bool16 inIsSeparator) = 0;  // 3
};

class IShortcutManager : public IPMUnknown {
public:
    virtual void AddShortcut(ActionID inAction, const PMString& inContext, const int16_t* inKey,
                             int32_t inModifiers) = 0;  // 3
};

// The host's list of actions whose states it asks for: a plain host object,
// not reference counted, owned by the host for the duration of the call.
class IActionStateList {
public:
    virtual ~IActionStateList() = default;                                               // 0
    virtual int32_t Length() const = 0;                                                  // 1
    virtual ActionID GetNthAction(ActionID* outAction, int32_t inPosition) const = 0;    // 2
    virtual void SetNthActionState(int32_t inPosition, bool16 inEnabled) = 0;            // 3
    virtual bool16 GetNthActionState(int32_t inPosition) const = 0;                      // 4
    virtual void SetNthActionName(int32_t inPosition, const PMString& inMenuText) = 0;  // 5
};

class IStartupShutdownService : public IPMUnknown {
public:
    virtual void Startup() = 0;   // 3
    virtual void Shutdown() = 0;  // 4
};

class IActionComponent : public IPMUnknown {
public:
    // Of the five arguments the plug-in reads only the second.
    virtual void RefreshActionStates(IActiveContext* inContext, IActionStateList* ioList, SysPoint inMouse,
                                     IPMUnknown* inWidget, int32_t inReserved) = 0;  // 3
    virtual void RunAction(IActiveContext* inContext, ActionID inAction, SysPoint inMouse,
                           IPMUnknown* inWidget, int32_t inReserved) = 0;            // 4
    virtual ~IActionComponent() override = default;                                  // 5
};

// The SDK's base of action components: reference counting goes to the boss.
class CActionComponent : public CPMUnknown<IActionComponent> {
public:
    explicit CActionComponent(IPMUnknown* inBoss) : CPMUnknown<IActionComponent>(inBoss) {}
    void RefreshActionStates(IActiveContext*, IActionStateList*, SysPoint, IPMUnknown*, int32_t) override {}
    void RunAction(IActiveContext*, ActionID, SysPoint, IPMUnknown*, int32_t) override {}
};

// ---- Utilities ---------------------------------------------------------------

// IID_ILAYOUTUIUTILS
class ILayoutUIUtils : public IPMUnknown {
public:
    virtual IDocument* GetFrontDocument() const = 0;  // 4: borrowed, or null
};

// IID_IMODALDIALOGUTILS
class IModalDialogUtils : public IPMUnknown {
public:
    virtual int32_t ModalDialogOpened() = 0;              // 6: a token for the closing call
    virtual void ModalDialogClosed(int32_t inToken) = 0;  // 7
};

// IID_ISHORTCUTUTILS
class IShortcutUtils : public IPMUnknown {
public:
    // Parses "Alt+Shift+E" and the like; false for a text that names no key.
    virtual bool16 ParseShortcutString(const PMString& inText, int16_t* outKey, int32_t* outModifiers,
                                       int16_t* outFlag) const = 0;  // 5
};

// ---- Preferences ---------------------------------------------------------------

// IID_IUNITPREFERENCES
class IUnitPreferences : public IPMUnknown {
public:
    virtual ClassID GetHorizontalUnit() const = 0;  // 5: kPointsBoss ... kCentimetersBoss
};

// ---- Documents and books ---------------------------------------------------------

class IDocument : public IPMUnknown {
public:
    virtual bool16 IsSaved() const = 0;                      // 7: false when it must be saved first
    virtual void GetName(PMString* outName) const = 0;       // 15
};

class IBookManager : public IPMUnknown {
public:
    virtual int32_t GetBookCount() const = 0;              // 10
    virtual IBook* GetCurrentActiveBook() const = 0;       // 11: borrowed, or null
    virtual void SetActiveBook(IBook* inBook) = 0;         // 12
    virtual IBook* FindBook(const IDFile& inFile) const = 0;  // 13: borrowed, or null
};

class IBook : public IPMUnknown {
public:
    virtual ErrCode SaveBookTo(const IDFile& inFile) = 0;   // 5: 0 on success
    virtual bool16 IsSaveNeeded() const = 0;                // 6: true when it must be saved before an export
    virtual void GetBookFile(IDFile* outFile) const = 0;    // 11
    virtual void GetBookName(PMString* outName) const = 0;  // 13
    // Interfaces of the book's boss: IID_IBOOKCONTENTMGR.
};

// IID_IBOOKCONTENTMGR
class IBookContentMgr : public IPMUnknown {
public:
    virtual void GetNthContent(UID* outContent, int32_t inIndex) const = 0;  // 6: kInvalidUID when none
    virtual int32_t GetContentCount() const = 0;                              // 8
};

// IID_IBOOKCONTENT: one entry of a book, instantiated through the book's database.
class IBookContent : public IPMUnknown {
public:
    virtual void GetContentFile(IDFile* outFile) const = 0;  // 15: the entry's document file
};

// IID_IBOOKUTILS
class IBookUtils : public IPMUnknown {
public:
    virtual int32_t GetDocumentCount(IBook* inBook) const = 0;  // 3
    // Puts a new list (the runtime's operator new; the caller deletes it) of
    // the book's documents chosen for output at *ioDocuments and returns
    // their count; 0 when none is chosen, which means all of them. The
    // scratch vector is the host's working space.
    virtual int32_t GetOutputDocuments(std::vector<IDFile>* ioScratch, UIDList** ioDocuments,
                                       IBook* inBook) const = 0;  // 4
    // The file of the book of inFile, or of the active book when inFile is null.
    virtual void GetBookFile(IDFile* outFile, const IDFile* inFile) const = 0;  // 5
    virtual IBook* GetBookOfFile(const IDFile& inFile) const = 0;               // 6: borrowed, or null
    virtual IBook* GetActiveBook() const = 0;                                    // 7: borrowed, or null
};

// The host's handler of a document's file (IDocumentUtils::QueryDocFileHandler).
class IDocFileHandler : public IPMUnknown {
public:
    virtual void Close(const UIDRef& inDocument, int32_t inUIFlags, bool16 inAllowCancel,
                       bool16 inSkipSave) = 0;  // 12
};

// IID_IOPENDOCUMENTUTILS
class IOpenDocumentUtils : public IPMUnknown {
public:
    // Opens the document file; 0 on success with the document at outDocument.
    virtual ErrCode OpenDocument(UIDRef* outDocument, const IDFile& inFile, int32_t inUIFlags, int32_t inOpenFlags,
                                 int32_t inLockPolicy, int32_t inWindowFlags, int32_t inReserved) = 0;  // 4
};

class IDataBase : public IPMUnknown {
public:
    // The object of a UID through one of its interfaces (IID_IBOOKCONTENT, IID_IDOCUMENT).
    virtual IPMUnknown* Instantiate(UID inUID, PMIID inInterface) const = 0;  // 3: with a reference
};

class ICommand : public IPMUnknown {
public:
    virtual ClassID GetCommandClass() const = 0;  // 3
};

// ---- Export: commands, preferences, pages, fonts, packages -------------------------

// IID_IPAGELIST of a document.
class IPageList : public IPMUnknown {
public:
    virtual int32_t GetPageCount() const = 0;                                  // 3
    virtual void GetNthPageUID(UID* outPage, int32_t inIndex) const = 0;       // 4
    // The pages of a range text ("1-5,8"); 0 on success, non-zero for a
    // range the document cannot give.
    virtual ErrCode ParsePageRange(const PMString& inRange, UIDList* outPages, int32_t inFlags) const = 0;  // 12
};

// IID_IUSEDFONTLIST of a document.
class IUsedFontList : public IPMUnknown {
public:
    virtual int32_t GetMissingFontCount() const = 0;           // 3
    virtual PMString GetMissingFontName(int32_t inIndex) const = 0;  // 4
    virtual void BuildFontList() = 0;                           // 17: first
};

// IID_IDOCUMENTUTILS
class IDocumentUtils : public IPMUnknown {
public:
    virtual ErrCode SaveDocument(IDocument* inDocument) = 0;  // 5: 0 on success
    // The handler of the document's file, with a reference, or null.
    virtual IDocFileHandler* QueryDocFileHandler(const UIDRef& inDocument) = 0;  // 13
};

// IID_IPDFEXPORTPREFS: the PDF export preferences of an export command.
class IPDFExportPrefs : public IPMUnknown {
public:
    virtual void SetPrintSpreads(bool16 inOn) = 0;                 // 5
    virtual void SetBleedMarks(bool16 inOn) = 0;                   // 29
    virtual void SetCropMarks(bool16 inOn) = 0;                    // 30
    virtual void SetRegistrationMarks(bool16 inOn) = 0;            // 31
    virtual void SetColorBars(bool16 inOn) = 0;                    // 32
    virtual void SetPageInformation(bool16 inOn) = 0;              // 33
    virtual void SetMarkOffset(double inOffset) = 0;               // 34
    virtual int32_t GetSpreads() const = 0;                        // 42: 1 = spreads
    virtual void SetMarkWeight(const double* inWeight) = 0;        // 88
    virtual void SetBleedTop(const double* inValue) = 0;           // 91
    virtual void SetBleedInside(const double* inValue) = 0;        // 93
    virtual void SetBleedBottom(const double* inValue) = 0;        // 95
    virtual void SetBleedOutside(const double* inValue) = 0;       // 97
    virtual void SetUseDocumentBleed(bool16 inOn) = 0;             // 141
    virtual void SetIncludeSlug(bool16 inOn) = 0;                  // 143
    virtual ErrCode LoadJobOptions(const IDFile& inFile) = 0;      // 157: 0 on success
};

// IID_IOUTPUTFILE of an export command.
class IOutputFile : public IPMUnknown {
public:
    virtual void SetOutputFile(const IDFile& inFile) = 0;  // 3
};

// IID_IOUTPUTPAGES of an export command.
class IOutputPages : public IPMUnknown {
public:
    virtual void SetOutputPages(const UIDList& inPages, bool16 inSpreads) = 0;  // 10
    virtual void SetDocumentName(const PMString& inName) = 0;                   // 27
};

// IID_IBOOKEXPORTDATA of the book export command.
class IBookExportData : public IPMUnknown {
public:
    // The book and its documents to export; inAllDocuments: every document.
    virtual void SetBook(const IDFile& inBookFile, const UIDList* inDocuments, bool16 inAllDocuments) = 0;  // 3
    virtual void SetUIFlags(int32_t inFlags) = 0;                                                        // 9
    // inUseFile: the file names a file (its name is not empty).
    virtual void SetOutputFile(const IDFile& inFile, bool16 inUseFile) = 0;                            // 11
    virtual void SetExportStyle(const int32_t* inStyle) = 0;                                             // 13
};

// IID_IPACKAGEDATA (document) and IID_IBOOKPACKAGEDATA (book): one package run.
class IPackageData : public IPMUnknown {
public:
    virtual void SetTarget(IPMUnknown* inDocumentOrBook) = 0;  // 3
    // The options of operations 6 to 20 by their operation number.
    virtual void SetOption(int32_t inOperation, bool16 inOn) = 0;
    virtual void SetPackageFolder(const IDFile& inFolder) = 0;  // 22
    virtual ErrCode Run() = 0;                                  // 23: 0 on success
};

// IID_IPACKAGEREPORT
class IPackageReport : public IPMUnknown {
public:
    virtual int32_t WriteReport(IPMUnknown* inPackage, int32_t inReserved1, int32_t inReserved2) = 0;  // 4: 1 on success
};
