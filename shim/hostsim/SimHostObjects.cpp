/*
 * Plays the host's part for a plug-in: the objects here answer its calls from plain members and
 * report misuse through Breach, so that a run can be judged afterwards from the log and the stored
 * entries. Menu items and shortcuts are checked against the action manager reached through fHost,
 * so an action has to be added before either refers to it. After a breach some methods carry on
 * and store the entry, while others return early with a failure value. The Query methods add a
 * reference before handing out an object. The action-state list writes to the host's log directly,
 * since it does not derive from SimObject.
 */
#include "shim/hostsim/SimHostObjects.h"

#include "shim/hostsim/SimExport.h"

#include <algorithm>

#include "shim/hostsim/SimHost.h"

namespace {
std::string Id(uint32_t inValue)
{
    return std::to_string(inValue);
}
std::string Flag(int32_t inValue)
{
    return std::to_string(inValue);
}
}  // namespace

// ---- Actions, menus and shortcuts ---------------------------------------------

void SimActionManager::AddAction(ImplementationID inComponent, ActionID inAction, const PMString& inName,
                                 const PMString& inShortcutArea, int32_t inKind, bool16 inUserEditable,
                                 int32_t inAttributes, bool16 inEnabled)
{
    // Logged before the checks, so a call that is refused further down still shows up with its
    // arguments.
    Log(3, "AddAction",
        Id(inComponent) + ", " + Id(inAction) + ", " + HostCallLog::Text(inName) + ", " +
            HostCallLog::Text(inShortcutArea) + ", " + Flag(inKind) + ", " + Flag(inUserEditable) + ", " +
            Flag(inAttributes) + ", " + Flag(inEnabled));
    // An unregistered component is reported but does not stop the call; the action is still stored
    // with that component id.
    bool registered = false;
    for (ImplementationID id : fHost.GetRegisteredImplementations())
        registered = registered || id == inComponent;
    if (!registered)
        Breach("AddAction: " + Id(inComponent) + " is no registered implementation");
    // A plain action: kind 0, user-editable, no attributes, enabled.
    if (inKind != 0 || inUserEditable != kTrue || inAttributes != 0 || inEnabled != kTrue)
        Breach("AddAction: action " + Id(inAction) + " with kind, editable, attributes, enabled " + Flag(inKind) + ", " +
               Flag(inUserEditable) + ", " + Flag(inAttributes) + ", " + Flag(inEnabled) + ", not 0, 1, 0, 1");
    if (inShortcutArea.IsEmpty())
        Breach("AddAction: action " + Id(inAction) + " without a shortcut area");
    // The one check that ends the call, so this method adds no second entry for an id. An action
    // put in beforehand by AddKnownAction counts as known too: adding it here is a breach, and its
    // entry keeps component 0 and an empty name and area.
    if (Knows(inAction)) {
        Breach("AddAction: action " + Id(inAction) + " is known already");
        return;
    }
    fActions.push_back(SimAction{inComponent, inAction, inName, inShortcutArea});
}

bool16 SimActionManager::IsKnownAction(const ActionID* inAction) const
{
    if (!inAction) {
        Log(8, "IsKnownAction", "null");
        Breach("IsKnownAction: null action pointer");
        return kFalse;
    }
    Log(8, "IsKnownAction", Id(*inAction));
    return Knows(*inAction) ? kTrue : kFalse;
}

// Linear search that writes no log entry, so the menu and shortcut managers can ask about an
// action without a call the plug-in did not make appearing in the log.
bool SimActionManager::Knows(ActionID inAction) const
{
    for (const SimAction& action : fActions)
        if (action.Action == inAction)
            return true;
    return false;
}

// None of the checks below returns early: an item with an unknown action, an empty path or a bad
// position is reported and then stored all the same. An item that fails several checks gives one
// breach for each.
void SimMenuManager::AddMenuItem(ActionID inAction, const PMString& inMenuPath, double inPosition,
                                 bool16 inIsDynamic, bool16 inIsSeparator)
{
    Log(3, "AddMenuItem",
        Id(inAction) + ", " + HostCallLog::Text(inMenuPath) + ", " + HostCallLog::Number(inPosition) + ", " +
            Flag(inIsDynamic) + ", " + Flag(inIsSeparator));
    if (!fHost.GetActionManager().Knows(inAction))
        Breach("AddMenuItem: action " + Id(inAction) + " is unknown");
    if (inMenuPath.IsEmpty())
        Breach("AddMenuItem: empty menu path");
    // Written as a negated comparison so that a NaN is reported as well; a NaN would slip through
    // "inPosition <= 0", because comparisons with it are false.
    if (!(inPosition > 0))
        Breach("AddMenuItem: action " + Id(inAction) + " at position " + HostCallLog::Number(inPosition));
    if (inIsDynamic || inIsSeparator)
        Breach("AddMenuItem: action " + Id(inAction) + " as a dynamic item or separator");
    fItems.push_back(SimMenuItem{inAction, inMenuPath, inPosition});
}

void SimShortcutManager::AddShortcut(ActionID inAction, const PMString& inContext, const int16_t* inKey,
                                     int32_t inModifiers)
{
    // The key is logged through a null test because this line runs before the pointer is checked.
    Log(3, "AddShortcut",
        Id(inAction) + ", " + HostCallLog::Text(inContext) + ", " + (inKey ? Flag(*inKey) : "null") + ", " +
            Flag(inModifiers));
    // Has to end the call, unlike the two checks after it, because the entry stores the value the
    // pointer leads to.
    if (!inKey) {
        Breach("AddShortcut: null key pointer");
        return;
    }
    if (!fHost.GetActionManager().Knows(inAction))
        Breach("AddShortcut: action " + Id(inAction) + " is unknown");
    if (inContext != PMString("DefaultContext"))
        Breach("AddShortcut: unknown shortcut context " + HostCallLog::Text(inContext));
    fShortcuts.push_back(SimShortcut{inAction, inContext, *inKey, inModifiers});
}

// Gives null when the host is set up without an action manager. Otherwise the caller receives a
// reference of its own and has to release it.
IActionManager* SimApplication::QueryActionManager() const
{
    Log(14, "QueryActionManager");
    if (!fActionManager)
        return nullptr;
    fActionManager->AddRef();
    return fActionManager;
}

// ---- Session ------------------------------------------------------------------------

IDocument* SimActiveContext::GetContextDocument() const
{
    Log(3, "GetContextDocument");
    // Asked of the host on every call and not cached here, so the answer follows a change of front
    // document.
    return fHost.GetFrontDocument();
}

// Unlike QueryApplication this adds no reference, so the caller has none to release. The result is
// null until fContext is set.
IActiveContext* SimSession::GetActiveContext() const
{
    Log(3, "GetActiveContext");
    return fContext;
}

IApplication* SimSession::QueryApplication() const
{
    Log(6, "QueryApplication");
    if (!fApplication)
        return nullptr;
    fApplication->AddRef();
    return fApplication;
}

// ---- Utilities and preferences ----------------------------------------------------

int32_t SimModalDialogUtils::ModalDialogOpened()
{
    // The counter only moves forward, so a closed token is not handed out again and a late second
    // close can be told from a valid one. The first two dialogs get 1000 and 1001.
    const int32_t token = fNextToken++;
    Log(6, "ModalDialogOpened", "-> " + std::to_string(token));
    fOpenTokens.insert(token);
    return token;
}

void SimModalDialogUtils::ModalDialogClosed(int32_t inToken)
{
    Log(7, "ModalDialogClosed", std::to_string(inToken));
    // erase returns how many tokens it removed, so 0 means this one was not open. Dialogs may
    // close in any order: with 1000 and 1001 open, closing 1000 first leaves 1001 in the set and
    // IsModal stays true.
    if (fOpenTokens.erase(inToken) == 0)
        Breach("ModalDialogClosed: token " + std::to_string(inToken) + " is not open");
}

// Takes modifier names off the front, one per '+', and treats the rest as the key. "Ctrl+Shift+a"
// gives modifiers 1 | 2 = 3 and key 97 - 97 + 65 = 65. The outputs are written only on success;
// text that does not parse returns kFalse without a breach and leaves them untouched.
bool16 SimShortcutUtils::ParseShortcutString(const PMString& inText, int16_t* outKey, int32_t* outModifiers,
                                             int16_t* outFlag) const
{
    Log(5, "ParseShortcutString", HostCallLog::Text(inText));
    if (!outKey || !outModifiers || !outFlag) {
        Breach("ParseShortcutString: null output pointer");
        return kFalse;
    }
    const std::string text = inText.GetUTF8String();
    int32_t modifiers = 0;
    size_t start = 0;
    for (;;) {
        const size_t plus = text.find('+', start);
        if (plus == std::string::npos)
            break;
        const std::string name = text.substr(start, plus - start);
        // Names must match exactly, case included, so "ctrl+A" and "Ctrl +A" both fail, as does
        // "+A" with its empty name. A repeated modifier sets the same bit again and does no harm.
        if (name == "Ctrl")
            modifiers |= kControl;
        else if (name == "Shift")
            modifiers |= kShift;
        else if (name == "Alt")
            modifiers |= kAlt;
        else
            return kFalse;
        start = plus + 1;
    }
    // The key: an ASCII letter or digit, letters given in capitals. Cased
    // here, not by the C library, whose case follows the user's locale
    // (under a Turkish one "i" has no ASCII capital).
    const std::string key = text.substr(start);
    // The size is counted in UTF-8 bytes, so a single non-ASCII character is longer than 1 and is
    // refused. The '\0' used for any wrong length lies outside all three ranges below, which also
    // turns down an empty key as in "Ctrl+".
    const char letter = key.size() == 1 ? key[0] : '\0';
    const bool lower = letter >= 'a' && letter <= 'z';
    if (!lower && !(letter >= 'A' && letter <= 'Z') && !(letter >= '0' && letter <= '9'))
        return kFalse;
    *outKey = static_cast<int16_t>(lower ? letter - 'a' + 'A' : letter);
    *outModifiers = modifiers;
    *outFlag = kFalse;
    return kTrue;
}

// Uses the same source as SimActiveContext::GetContextDocument, so both routes lead to the host's
// front document.
IDocument* SimLayoutUIUtils::GetFrontDocument() const
{
    Log(4, "GetFrontDocument");
    return fHost.GetFrontDocument();
}

ClassID SimUnitPreferences::GetHorizontalUnit() const
{
    Log(5, "GetHorizontalUnit", "-> " + std::to_string(fUnit));
    return fUnit;
}

// ---- Documents and books ------------------------------------------------------------

SimDocument::SimDocument(SimHost& inHost, const std::string& inName, bool inSaved)
    : SimObject(inHost, "Document " + inName, IID_IDOCUMENT),
      fDocumentName(inName),
      fSaved(inSaved),
      fPageList(new SimPageList(inHost, *this)),
      fFontList(new SimUsedFontList(inHost, *this))
{
    // Only plain pointers are passed on here; the unique_ptr members remain the owners, and the
    // two lists end with the document.
    SetSibling(IID_IPAGELIST, fPageList.get());
    SetSibling(IID_IUSEDFONTLIST, fFontList.get());
}

// Defined here and not in the header, which only forward-declares SimPageList and SimUsedFontList:
// destroying the unique_ptr members needs the complete types.
SimDocument::~SimDocument() = default;

// Inverse of PageUID for the pages in fPages. With a first id of 500 and three pages, 502 gives 3,
// while 503 gives 0 because 503 - 500 is not below 3. The lower bound is tested before the
// subtraction, so the offset cannot drop below zero.
int32_t SimDocument::PageNumberOf(UID inPage) const
{
    if (fFirstPageUID == kInvalidUID || inPage < fFirstPageUID || inPage - fFirstPageUID >= fPages.size())
        return 0;
    return static_cast<int32_t>(inPage - fFirstPageUID) + 1;
}

IDFile SimDocument::GetFile() const
{
    // Built from the name on each call, so changing fDocumentName changes the path as well.
    return IDFile(PMString(PMStringUTF16("C:\\Documents\\" + fDocumentName)));
}

bool16 SimDocument::IsSaved() const
{
    Log(7, "IsSaved");
    return fSaved ? kTrue : kFalse;
}

void SimDocument::GetName(PMString* outName) const
{
    Log(15, "GetName");
    if (!outName) {
        Breach("GetName: null output pointer");
        return;
    }
    *outName = PMString(PMStringUTF16(fDocumentName));
}

void SimBookContentMgr::GetNthContent(UID* outContent, int32_t inIndex) const
{
    Log(6, "GetNthContent", std::to_string(inIndex));
    if (!outContent) {
        Breach("GetNthContent: null output pointer");
        return;
    }
    // The bound comes from GetContentCount, which logs itself, so a call with a non-negative index
    // leaves a GetContentCount entry after its own. On a bad index the output is set to
    // kInvalidUID, so the caller is not left with an old value.
    if (inIndex < 0 || inIndex >= GetContentCount()) {
        Breach("GetNthContent: index " + std::to_string(inIndex) + " out of range");
        *outContent = kInvalidUID;
        return;
    }
    *outContent = fContents[static_cast<size_t>(inIndex)];
}

int32_t SimBookContentMgr::GetContentCount() const
{
    Log(8, "GetContentCount");
    return static_cast<int32_t>(fContents.size());
}

SimBook::SimBook(SimHost& inHost, const std::string& inName)
    : SimObject(inHost, "Book " + inName, 0), fBookName(inName), fContentMgr(inHost, inName)
{
    // Links the two objects in both directions: the content manager is entered under its interface
    // id, and the book is entered with the manager under 0, the id it passes to its own SimObject
    // base. The manager is a member of the book, so neither pointer outlives its target.
    SetSibling(IID_IBOOKCONTENTMGR, &fContentMgr);
    fContentMgr.SetSibling(0, this);
}

// Accepts only the path that GetFile derives from the book's name. A refused save leaves
// fSaveNeeded and fSaveCount as they were; an accepted one just updates them, and no file is
// written.
ErrCode SimBook::SaveBookTo(const IDFile& inFile)
{
    Log(5, "SaveBookTo", HostCallLog::Text(inFile.GetPath()));
    if (!(inFile == GetFile())) {
        Breach("SaveBookTo: not the book's own file");
        return kFailure;
    }
    fSaveNeeded = false;
    ++fSaveCount;
    return kSuccess;
}

bool16 SimBook::IsSaveNeeded() const
{
    Log(6, "IsSaveNeeded");
    return fSaveNeeded ? kTrue : kFalse;
}

// Does not log, so SaveBookTo, GetBookFile and FindBook can use it without extra entries.
IDFile SimBook::GetFile() const
{
    return IDFile(PMString(PMStringUTF16("C:\\Books\\" + fBookName)));
}

void SimBook::GetBookFile(IDFile* outFile) const
{
    Log(11, "GetBookFile");
    if (outFile)
        *outFile = GetFile();
    else
        Breach("GetBookFile: null output pointer");
}

void SimBook::GetBookName(PMString* outName) const
{
    Log(13, "GetBookName");
    if (outName)
        *outName = PMString(PMStringUTF16(fBookName));
    else
        Breach("GetBookName: null output pointer");
}

int32_t SimBookManager::GetBookCount() const
{
    Log(10, "GetBookCount");
    return static_cast<int32_t>(fBooks.size());
}

IBook* SimBookManager::GetCurrentActiveBook() const
{
    Log(11, "GetCurrentActiveBook");
    return fActiveBook;
}

void SimBookManager::SetActiveBook(IBook* inBook)
{
    Log(12, "SetActiveBook");
    // Compares addresses only, so a foreign pointer is not dereferenced, and a match supplies the
    // SimBook pointer without a cast. If nothing matches, the active book stays as it was.
    for (SimBook* book : fBooks)
        if (book == inBook) {
            fActiveBook = book;
            return;
        }
    Breach("SetActiveBook: not a book of this host");
}

// Finding nothing is an ordinary result: null, without a breach. Paths derive from book names, so
// of two books with the same name the earlier in fBooks is returned.
IBook* SimBookManager::FindBook(const IDFile& inFile) const
{
    Log(13, "FindBook", HostCallLog::Text(inFile.GetPath()));
    for (SimBook* book : fBooks)
        if (book->GetFile() == inFile)
            return book;
    return nullptr;
}

// ---- Streams ----------------------------------------------------------------------------

SimPointerStream::SimPointerStream(SimHost& inHost, const void* inBytes, int32_t inLength)
    : SimObject(inHost, "PointerStream", 0), fBytes(static_cast<const uint8_t*>(inBytes)), fLength(inLength)
{
}

// Reads straight from the caller's memory, which the constructor did not copy, so those bytes must
// stay valid as long as the stream is read.
int32_t SimPointerStream::XferByte(uint8_t* outBuffer, int32_t inCount)
{
    if (!outBuffer || inCount < 0) {
        Breach("XferByte: bad buffer");
        return 0;
    }
    // A request past the end is cut short, not refused: with length 10 and position 8, asking for
    // 4 copies 2 and moves to 10, and the next call returns 0.
    const int32_t count = std::min(inCount, fLength - fPosition);
    for (int32_t i = 0; i < count; ++i)
        outBuffer[i] = fBytes[fPosition + i];
    fPosition += count;
    return count;
}

// Turns true as soon as the last byte has been read, without a further read that comes back empty.
bool16 SimPointerStream::AtEnd() const
{
    return fPosition >= fLength ? kTrue : kFalse;
}

void SimPointerStream::Release() const
{
    // A count of 1 means the caller is giving up the last reference. The stream must therefore
    // have been made with new, and nothing may touch its members after the delete, hence the
    // immediate return.
    if (fRefCount == 1) {
        delete this;
        return;
    }
    SimObject<IPMStream>::Release();
}

// ---- The action-state list --------------------------------------------------------

SimActionStateList::SimActionStateList(SimHost& inHost, const std::vector<ActionID>& inActions) : fHost(inHost)
{
    // Entries keep the order of inActions, repeats included, and start disabled with no menu text.
    for (ActionID action : inActions)
    {
        fStates.emplace_back();
        fStates.back().Action = action;
    }
}

// Shared guard of the positional methods: they may index fStates only when it returns true. The
// operation name is put in front of the breach text so the report shows which call was wrong.
bool SimActionStateList::CheckPosition(const char* inOperation, int32_t inPosition) const
{
    if (inPosition >= 0 && inPosition < Length())
        return true;
    fHost.GetLog().Breach(std::string(inOperation) + ": position " + std::to_string(inPosition) + " out of range");
    return false;
}

int32_t SimActionStateList::Length() const
{
    return static_cast<int32_t>(fStates.size());
}

// Gives the id both through the pointer and as the result. A position out of range sets both to 0;
// a null pointer returns 0 before the position is looked at, so it causes a single breach.
ActionID SimActionStateList::GetNthAction(ActionID* outAction, int32_t inPosition) const
{
    fHost.GetLog().Record("ActionStateList", 0, 2, "GetNthAction", std::to_string(inPosition));
    if (!outAction) {
        fHost.GetLog().Breach("GetNthAction: null output pointer");
        return 0;
    }
    *outAction = CheckPosition("GetNthAction", inPosition) ? fStates[static_cast<size_t>(inPosition)].Action : 0;
    return *outAction;
}

void SimActionStateList::SetNthActionState(int32_t inPosition, bool16 inEnabled)
{
    fHost.GetLog().Record("ActionStateList", 0, 3, "SetNthActionState",
                          std::to_string(inPosition) + ", " + std::to_string(inEnabled));
    // Any value other than kFalse enables the action, while the log entry above keeps the number
    // as it was passed.
    if (CheckPosition("SetNthActionState", inPosition))
        fStates[static_cast<size_t>(inPosition)].Enabled = inEnabled != kFalse;
}

// Leaves no log entry unless the position is bad. The && keeps a bad position from indexing the
// vector; the result is then false, the same as for a disabled action.
bool16 SimActionStateList::GetNthActionState(int32_t inPosition) const
{
    return CheckPosition("GetNthActionState", inPosition) && fStates[static_cast<size_t>(inPosition)].Enabled;
}

void SimActionStateList::SetNthActionName(int32_t inPosition, const PMString& inMenuText)
{
    fHost.GetLog().Record("ActionStateList", 0, 5, "SetNthActionName",
                          std::to_string(inPosition) + ", " + HostCallLog::Text(inMenuText));
    if (CheckPosition("SetNthActionName", inPosition)) {
        fStates[static_cast<size_t>(inPosition)].MenuText = inMenuText;
        // Tells a text that was set to an empty string from one that was not set at all.
        fStates[static_cast<size_t>(inPosition)].MenuTextSet = true;
    }
}
