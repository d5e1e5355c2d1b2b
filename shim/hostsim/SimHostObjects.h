// The simulator's host objects: the session with its application, the
// action, menu and shortcut managers, the utilities, the unit preferences,
// documents, books and the action-state list. Each checks its arguments and
// logs its calls (SimObject).
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "shim/host/HostIDs.h"
#include "shim/hostsim/SimObject.h"

class SimDocument;
class SimBook;
class SimPageList;
class SimUsedFontList;

// ---- Actions, menus and shortcuts ---------------------------------------------

struct SimAction {
    ImplementationID Component;
    ActionID Action;
    PMString Name;
    PMString Area;
};

struct SimMenuItem {
    ActionID Action;
    PMString Path;
    double Position;
};

struct SimShortcut {
    ActionID Action;
    PMString Context;
    int16_t Key;
    int32_t Modifiers;
};

class SimActionManager : public SimObject<IActionManager> {
public:
    explicit SimActionManager(SimHost& inHost) : SimObject(inHost, "ActionManager", 0) {}
    void AddAction(ImplementationID inComponent, ActionID inAction, const PMString& inName,
                   const PMString& inShortcutArea, int32_t inKind, bool16 inUserEditable, int32_t inAttributes,
                   bool16 inEnabled) override;
    bool16 IsKnownAction(const ActionID* inAction) const override;

    // The host knows an action without the plug-in adding it (a kept action list).
    void AddKnownAction(ActionID inAction) { fActions.push_back(SimAction{0, inAction, PMString(), PMString()}); }
    bool Knows(ActionID inAction) const;
    const std::vector<SimAction>& GetActions() const { return fActions; }

private:
    std::vector<SimAction> fActions;
};

class SimMenuManager : public SimObject<IMenuManager> {
public:
    explicit SimMenuManager(SimHost& inHost) : SimObject(inHost, "MenuManager", IID_IMENUMANAGER) {}
    void AddMenuItem(ActionID inAction, const PMString& inMenuPath, double inPosition, bool16 inIsDynamic,
                     bool16 inIsSeparator) override;
    const std::vector<SimMenuItem>& GetItems() const { return fItems; }

private:
    std::vector<SimMenuItem> fItems;
};

class SimShortcutManager : public SimObject<IShortcutManager> {
public:
    explicit SimShortcutManager(SimHost& inHost) : SimObject(inHost, "ShortcutManager", IID_ISHORTCUTMANAGER) {}
    void AddShortcut(ActionID inAction, const PMString& inContext, const int16_t* inKey,
                     int32_t inModifiers) override;
    // One entry per registration, repeated ones included.
    const std::vector<SimShortcut>& GetShortcuts() const { return fShortcuts; }

private:
    std::vector<SimShortcut> fShortcuts;
};

class SimApplication : public SimObject<IApplication> {
public:
    explicit SimApplication(SimHost& inHost) : SimObject(inHost, "Application", 0) {}
    PMString GetApplicationName() const override { return PMString("Dravik Host Simulator"); }
    IActionManager* QueryActionManager() const override;
    SimActionManager* fActionManager = nullptr;  // null: the host has none
};

// ---- Session ------------------------------------------------------------------------

class SimActiveContext : public SimObject<IActiveContext> {
public:
    explicit SimActiveContext(SimHost& inHost) : SimObject(inHost, "ActiveContext", 0) {}
    IDocument* GetContextDocument() const override;
};

class SimSession : public SimObject<ISession> {
public:
    explicit SimSession(SimHost& inHost) : SimObject(inHost, "Session", 0) {}
    IActiveContext* GetActiveContext() const override;
    int32_t GetSessionNumber() const override { return 1; }
    bool16 IsShuttingDown() const override { return kFalse; }
    IApplication* QueryApplication() const override;
    SimApplication* fApplication = nullptr;  // null: the host has none
    SimActiveContext* fContext = nullptr;
};

// ---- Utilities and preferences ----------------------------------------------------

class SimLayoutUIUtils : public SimObject<ILayoutUIUtils> {
public:
    explicit SimLayoutUIUtils(SimHost& inHost) : SimObject(inHost, "LayoutUIUtils", IID_ILAYOUTUIUTILS) {}
    IDocument* GetFrontDocument() const override;
};

class SimModalDialogUtils : public SimObject<IModalDialogUtils> {
public:
    explicit SimModalDialogUtils(SimHost& inHost) : SimObject(inHost, "ModalDialogUtils", IID_IMODALDIALOGUTILS) {}
    int32_t ModalDialogOpened() override;
    // A token the host did not hand out, or handed back already, is a breach.
    void ModalDialogClosed(int32_t inToken) override;
    // The host stays modal while a token is out.
    bool IsModal() const { return !fOpenTokens.empty(); }

private:
    int32_t fNextToken = 1000;
    std::set<int32_t> fOpenTokens;
};

class SimShortcutUtils : public SimObject<IShortcutUtils> {
public:
    explicit SimShortcutUtils(SimHost& inHost) : SimObject(inHost, "ShortcutUtils", IID_ISHORTCUTUTILS) {}
    // "Ctrl", "Shift", "Alt" (modifier bits 1, 2, 4) joined by '+' before one
    // key character; the key code is the character's upper-case code.
    bool16 ParseShortcutString(const PMString& inText, int16_t* outKey, int32_t* outModifiers,
                               int16_t* outFlag) const override;
    enum { kControl = 1, kShift = 2, kAlt = 4 };
};

class SimUnitPreferences : public SimObject<IUnitPreferences> {
public:
    explicit SimUnitPreferences(SimHost& inHost) : SimObject(inHost, "UnitPreferences", IID_IUNITPREFERENCES) {}
    ClassID GetHorizontalUnit() const override;
    ClassID fUnit = kPointsBoss;
};

// ---- Documents and books ------------------------------------------------------------

class SimDocument : public SimObject<IDocument> {
public:
    SimDocument(SimHost& inHost, const std::string& inName, bool inSaved);
    ~SimDocument() override;
    bool16 IsSaved() const override;
    void GetName(PMString* outName) const override;
    std::string fDocumentName;
    bool fSaved;
    UID fUID = kInvalidUID;
    std::vector<std::pair<double, double>> fPages;  // width, height in points
    double fBleed = 0;                               // its own bleed, in points on every side
    std::vector<std::string> fMissingFonts;
    bool fSaveFails = false;
    bool fOpenFails = false;   // opening its file fails
    bool fInvalid = false;     // the database gives no document interface for it
    int32_t fOpenCount = 0;    // opened through the host's open utility and not closed yet
    // Its file: C:\Documents\<name>.
    IDFile GetFile() const;
    // Its pages' ids: page n is fFirstPageUID + n - 1. The host gives each
    // document a block of ids of its own, so no two pages of the open
    // documents share an id whatever their numbers.
    UID fFirstPageUID = kInvalidUID;
    // The page of a page id; 0 when not of this document.
    int32_t PageNumberOf(UID inPage) const;
    UID PageUID(int32_t inNumber) const { return fFirstPageUID + static_cast<UID>(inNumber - 1); }
    std::unique_ptr<SimPageList> fPageList;
    std::unique_ptr<SimUsedFontList> fFontList;
};

class SimBookContentMgr : public SimObject<IBookContentMgr> {
public:
    SimBookContentMgr(SimHost& inHost, const std::string& inBookName)
        : SimObject(inHost, "BookContentMgr " + inBookName, IID_IBOOKCONTENTMGR)
    {
    }
    void GetNthContent(UID* outContent, int32_t inIndex) const override;
    int32_t GetContentCount() const override;
    std::vector<UID> fContents;
};

class SimBook : public SimObject<IBook> {
public:
    SimBook(SimHost& inHost, const std::string& inName);
    ErrCode SaveBookTo(const IDFile& inFile) override;
    bool16 IsSaveNeeded() const override;
    void GetBookFile(IDFile* outFile) const override;
    void GetBookName(PMString* outName) const override;
    std::string fBookName;
    SimBookContentMgr fContentMgr;
    // Its file: C:\Books\<name>.
    IDFile GetFile() const;
    std::vector<SimDocument*> fDocuments;  // in book order, one per content
    std::vector<SimDocument*> fOutput;     // chosen for output; empty: none chosen
    bool fSaveNeeded = false;
    int32_t fSaveCount = 0;
};

class SimBookManager : public SimObject<IBookManager> {
public:
    explicit SimBookManager(SimHost& inHost) : SimObject(inHost, "BookManager", IID_IBOOKMANAGER) {}
    int32_t GetBookCount() const override;
    IBook* GetCurrentActiveBook() const override;
    void SetActiveBook(IBook* inBook) override;
    IBook* FindBook(const IDFile& inFile) const override;
    std::vector<SimBook*> fBooks;
    SimBook* fActiveBook = nullptr;
};

// ---- Streams ----------------------------------------------------------------------------

// A reader over the caller's bytes. Made with the caller's reference; the
// last release deletes it.
class SimPointerStream : public SimObject<IPMStream> {
public:
    SimPointerStream(SimHost& inHost, const void* inBytes, int32_t inLength);
    int32_t XferByte(uint8_t* outBuffer, int32_t inCount) override;
    bool16 AtEnd() const override;
    void Release() const override;

private:
    const uint8_t* fBytes;
    int32_t fLength;
    int32_t fPosition = 0;
};

// ---- The action-state list --------------------------------------------------------

struct SimActionState {
    ActionID Action = 0;
    bool Enabled = false;
    PMString MenuText;
    bool MenuTextSet = false;
};

class SimActionStateList : public IActionStateList {
public:
    SimActionStateList(SimHost& inHost, const std::vector<ActionID>& inActions);
    int32_t Length() const override;
    ActionID GetNthAction(ActionID* outAction, int32_t inPosition) const override;
    void SetNthActionState(int32_t inPosition, bool16 inEnabled) override;
    bool16 GetNthActionState(int32_t inPosition) const override;
    void SetNthActionName(int32_t inPosition, const PMString& inMenuText) override;
    const std::vector<SimActionState>& GetStates() const { return fStates; }

private:
    bool CheckPosition(const char* inOperation, int32_t inPosition) const;
    SimHost& fHost;
    std::vector<SimActionState> fStates;
};
