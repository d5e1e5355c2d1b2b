// The host interfaces the plug-in calls. Each lists its operations in the
// order of the host's virtual table; the comment gives the operation's index
// (0 to 2 are IPMUnknown's). Operations named "Query..." and interfaces
// reached by QueryInterface come with a reference the caller releases; the
// others ("Get...") are borrowed for the current call.
#pragma once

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
    virtual bool16 IsSaveNeeded() const = 0;                // 6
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

class IDataBase : public IPMUnknown {
public:
    // The object of a UID through one of its interfaces (IID_IBOOKCONTENT, IID_IDOCUMENT).
    virtual IPMUnknown* Instantiate(UID inUID, PMIID inInterface) const = 0;  // 3: with a reference
};

class ICommand : public IPMUnknown {
public:
    virtual ClassID GetCommandClass() const = 0;  // 3
};
