// The registry functions over the layer's registry hives (RegistryHive.h).
//
// A key handle is an object of the layer's handle table holding its hive, the
// key's id and the access granted; the predefined roots are resolved on every
// call (HKEY_CURRENT_USER follows the layer's user name): HKEY_LOCAL_MACHINE,
// HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG and HKEY_USERS in the machine's
// hive, HKEY_CURRENT_USER and HKEY_USERS\<the user> in the user's. The keys
// of the top two levels (HKEY_LOCAL_MACHINE, HKEY_USERS and their direct
// sub-keys, the hives) are fixed: no key is created directly below
// HKEY_LOCAL_MACHINE or HKEY_USERS, and the hive keys cannot be deleted
// (ERROR_ACCESS_DENIED). A caller who may not write the machine's hive is
// refused every change there and every handle asking for a right to change
// (ERROR_ACCESS_DENIED), as Windows refuses an ordinary user.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "CallBoundary.h"
#include "FileSystem.h"
#include "HandleTable.h"
#include "RegistryHive.h"
#include "SystemTime.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"
#include "shim/winfile.h"
#include "shim/winnls.h"
#include "shim/winreg.h"

// File-local: the layer's sources are compiled together.
namespace RegistryApi {

using Win32Shim::Registry::Edit;
using Win32Shim::Registry::HiveKind;
using Win32Shim::Registry::Key;
using Win32Shim::Registry::Tree;
using Win32Shim::Registry::Value;

// Longest single name in a sub-key path, in UTF-16 units without a NUL. CreateKey checks every
// name of the path before it touches the tree, so one name of 256 units refuses the whole path and
// no key above it is made.
const size_t cMaxKeyNameLength = 255;
// In UTF-16 units without a NUL; checked in SetValue, where a new value's name enters a key.
const size_t cMaxValueNameLength = 16383;

// The rights that change a key (DELETE, WRITE_DAC and WRITE_OWNER among
// them), which a caller who may not write a hive is not granted there.
const REGSAM cChangeRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x00010000u | 0x00040000u |
                             0x00080000u;

// What a handle from OpenKey or CreateKey refers to. It keeps no pointer into a tree: each call
// finds the key again by fId in the hive that fHive and fWhere name, which is how Resolve notices
// that the key was deleted meanwhile (ERROR_KEY_DELETED). The predefined roots have no such
// object.
class KeyHandle : public Win32Shim::KernelObject {
public:
    KeyHandle(HiveKind inHive, const std::string& inWhere, uint64_t inId, REGSAM inAccess)
        : fHive(inHive), fWhere(inWhere), fId(inId), fAccess(inAccess)
    {
    }
    HiveKind fHive;
    std::string fWhere;  // which hive of its kind (Registry::WhereOf)
    // Looked up with Tree::FindById, in the tree of this handle's own hive only.
    uint64_t fId;
    // The rights as GrantAccess left them when the handle was made. Later calls test these and not
    // the rights first asked for.
    REGSAM fAccess;
};

// Turns the access mask of a caller into plain key rights. The generic bits only add rights here;
// the mask at the end takes the bits themselves out again, so that GENERIC_READ alone ends as
// exactly KEY_READ.
REGSAM MapAccess(REGSAM inAccess)
{
    // The WOW64 view flags choose a registry view on Windows and are no rights; they must not
    // reach the rights stored in a handle.
    REGSAM result = inAccess & ~static_cast<REGSAM>(KEY_WOW64_RES);
    if (inAccess & 0x80000000u)  // GENERIC_READ
        result |= KEY_READ;
    if (inAccess & 0x40000000u)  // GENERIC_WRITE
        result |= KEY_WRITE;
    if (inAccess & 0x20000000u)  // GENERIC_EXECUTE
        result |= KEY_EXECUTE;
    // MAXIMUM_ALLOWED is taken as a request for everything; GrantAccess then takes away what the
    // hive does not allow, and looks at the original mask to tell it from an explicit request.
    if (inAccess & (0x10000000u | 0x02000000u))  // GENERIC_ALL, MAXIMUM_ALLOWED
        result |= KEY_ALL_ACCESS;
    // Bits outside KEY_ALL_ACCESS are dropped without an error, so an unknown bit never makes an
    // open fail.
    return result & KEY_ALL_ACCESS;
}

// A null pointer and an empty string become the same text: the key itself as a sub-key path, the
// unnamed default value as a value name. Callers for which null means something else must test it
// before this call.
std::u16string Text(LPCWSTR inText)
{
    return inText ? std::u16string(inText) : std::u16string();
}

// ANSI text of the registry's A functions to UTF-16.
bool FromAnsi(const char* inText, int inLength, std::u16string& outText)
{
    // A negative length means NUL-terminated text, whose terminator is not kept; with an explicit
    // length every NUL inside is kept, as REG_MULTI_SZ data needs. Null or empty input gives an
    // empty text and true, so false means only a failed conversion.
    outText.clear();
    // Length 0 has to be caught here, since MultiByteToWideChar treats it as an error and empty
    // string data would be refused.
    if (!inText || inLength == 0 || (inLength < 0 && !*inText))
        return true;
    // The first call only measures. For "Run" with length -1 it returns 4, the NUL counted; the
    // text is filled with 4 units and the pop below leaves 3.
    const int units = MultiByteToWideChar(CP_ACP, 0, inText, inLength, nullptr, 0);
    if (units <= 0)
        return false;
    outText.resize(static_cast<size_t>(units));
    MultiByteToWideChar(CP_ACP, 0, inText, inLength, &outText[0], units);
    if (inLength < 0 && !outText.empty() && outText.back() == 0)
        outText.pop_back();
    return true;
}

// The types whose data is text: the A functions convert it between the ANSI code page and UTF-16,
// and RegGetValue terminates it. Data of other types passes as raw bytes.
bool IsStringType(DWORD inType)
{
    return inType == REG_SZ || inType == REG_EXPAND_SZ || inType == REG_MULTI_SZ;
}

// Value data is kept as bytes, the low byte of each unit first whatever the host's byte order: 'A'
// (0x0041) becomes 41 00. BytesToUnits is the inverse and must keep the same order.
std::vector<BYTE> UnitsToBytes(const std::u16string& inText)
{
    std::vector<BYTE> data;
    data.reserve(inText.size() * 2);
    for (char16_t unit : inText) {
        data.push_back(static_cast<BYTE>(unit & 0xFF));
        data.push_back(static_cast<BYTE>(unit >> 8));
    }
    return data;
}

// The division drops an odd last byte: 5 bytes give 2 units. A caller that wants to keep that byte
// has to pad the data first, as RegGetValueW does.
std::u16string BytesToUnits(const std::vector<BYTE>& inData)
{
    std::u16string text(inData.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(inData[2 * i] | (inData[2 * i + 1] << 8));
    return text;
}

// String data as the A functions show it: the UTF-16 units (an odd last byte
// is dropped) in the ANSI code page, embedded NULs included.
std::vector<BYTE> StringDataToAnsi(const std::vector<BYTE>& inData)
{
    const std::u16string text = BytesToUnits(inData);
    // Returns before the conversion, because WideCharToMultiByte fails on a length of 0.
    if (text.empty())
        return std::vector<BYTE>();
    // Measured with the explicit unit count, so the result holds a terminator only if the stored
    // data does. A failed conversion gives empty data and not an error.
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::vector<BYTE> result(length > 0 ? static_cast<size_t>(length) : 0);
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                            reinterpret_cast<char*>(result.data()), length, nullptr, nullptr);
    return result;
}

// Splits a sub-key path at '\'. An empty path names the key itself; a path
// starting with '\' or with an empty name inside is refused.
LONG SplitPath(const std::u16string& inPath, std::vector<std::u16string>& outNames)
{
    // Examples: "a\b" and "a\b\" both give {a, b}; "\a", "a\\b" and "a\\" give ERROR_BAD_PATHNAME.
    // On an error outNames may hold the names found so far, so callers use it only after success.
    outNames.clear();
    if (inPath.empty())
        return ERROR_SUCCESS;
    if (inPath[0] == u'\\')
        return ERROR_BAD_PATHNAME;
    size_t from = 0;
    while (from < inPath.size()) {
        const size_t separator = inPath.find(u'\\', from);
        const std::u16string name =
            inPath.substr(from, separator == std::u16string::npos ? std::u16string::npos : separator - from);
        if (name.empty())
            return ERROR_BAD_PATHNAME;
        outNames.push_back(name);
        if (separator == std::u16string::npos)
            break;
        // After "a\" this equals the size of the path, so the loop ends without reading an empty
        // name; after "a\\" one more separator is left, its name is empty and the path is refused.
        from = separator + 1;  // a single trailing '\' ends the loop
    }
    return ERROR_SUCCESS;
}

// The rights a new handle gets for the rights asked: in a hive the caller may
// not write, a right to change is refused (ERROR_ACCESS_DENIED), as Windows
// refuses it to an ordinary user, and MAXIMUM_ALLOWED gives the other rights.
LONG GrantAccess(REGSAM inAccess, bool inWritable, REGSAM& outGranted)
{
    // Example for a hive the caller may not write: KEY_READ passes unchanged, KEY_WRITE is refused
    // because it holds KEY_SET_VALUE, and MAXIMUM_ALLOWED alone becomes KEY_ALL_ACCESS less the
    // change rights, which is KEY_READ.
    outGranted = MapAccess(inAccess);
    if (inWritable || !(outGranted & cChangeRights))
        return ERROR_SUCCESS;
    if (!(inAccess & 0x02000000u))  // MAXIMUM_ALLOWED
        return ERROR_ACCESS_DENIED;
    outGranted &= ~cChangeRights;
    return ERROR_SUCCESS;
}

// The key of the top two levels: the top key, MACHINE, USER and the hives.
bool IsFixedKey(const Key& inKey)
{
    // Counts the parents, and the order of the tests keeps each step from following a null
    // pointer. MACHINE\SOFTWARE has MACHINE and the top key above it and no more, so it is fixed;
    // MACHINE\SOFTWARE\Classes has a third parent, so it is not.
    return !inKey.Parent || !inKey.Parent->Parent || !inKey.Parent->Parent->Parent;
}

// The hive and the path below its top key of the key a predefined handle
// stands for; false for any other handle.
bool PredefinedKey(HKEY inHandle, HiveKind& outHive, std::vector<std::u16string>& outPath)
{
    // Set before the handle is known to be a predefined one, so outHive is changed even when the
    // result is false; TargetOf then overwrites it from the handle's object. A root added here
    // must also be added to the list in EnsurePaths, or Resolve may not find its key.
    outHive = HiveKind::Machine;
    if (inHandle == HKEY_LOCAL_MACHINE)
        outPath = {u"MACHINE"};
    else if (inHandle == HKEY_USERS)
        outPath = {u"USER"};
    else if (inHandle == HKEY_CLASSES_ROOT)
        outPath = {u"MACHINE", u"SOFTWARE", u"Classes"};
    else if (inHandle == HKEY_CURRENT_CONFIG)
        outPath = {u"MACHINE", u"SYSTEM", u"CurrentControlSet", u"Hardware Profiles", u"Current"};
    else if (inHandle == HKEY_CURRENT_USER)
        outPath = {u"USER", Win32Shim::ToUtf16(Win32Shim::GetSettings().UserName)};
    else
        return false;
    // The user's hive repeats the upper levels of the tree: its keys lie below USER\<the user>, so
    // a path from the top key has the same form in both hives.
    if (inHandle == HKEY_CURRENT_USER)
        outHive = HiveKind::User;
    return true;
}

// Where a call on a handle works: the hive and the handle's key in it.
struct Target {
    HiveKind Hive = HiveKind::Machine;
    std::string Where;                  // of a handle's hive; empty for a predefined handle
    std::shared_ptr<KeyHandle> Handle;  // null for a predefined handle
    // Counted from the hive's top key. The sub-key path of the call is not part of it; FindBelow
    // or CreateKey goes on from there.
    std::vector<std::u16string> Path;   // of a predefined handle's key
};

// The target of a call on a handle with a sub-key path. HKEY_USERS holds the
// machine's .DEFAULT and, by its name, the caller's own hive.
LONG TargetOf(HKEY inHandle, const std::vector<std::u16string>& inSubPath, Target& outTarget)
{
    // Chooses the hive before any tree is at hand, from the handle and the first name of the
    // sub-key path alone. For a predefined handle it fills Path, for another one Handle and Where,
    // and Resolve later turns these into a key.
    if (!inHandle)
        return ERROR_INVALID_HANDLE;
    if (PredefinedKey(inHandle, outTarget.Hive, outTarget.Path)) {
        // HKEY_USERS is one root over two hives. With the sub-key "<the user>\Software" the call
        // goes to the user's hive, with ".DEFAULT" or no sub-key to the machine's. Path stays
        // {USER} in both cases, since the user's hive has a USER key as well. The names are folded
        // so that case does not decide the hive.
        if (inHandle == HKEY_USERS && !inSubPath.empty() &&
            Win32Shim::Registry::FoldName(inSubPath[0]) ==
                Win32Shim::Registry::FoldName(Win32Shim::ToUtf16(Win32Shim::GetSettings().UserName)))
            outTarget.Hive = HiveKind::User;
        return ERROR_SUCCESS;
    }
    // The shared pointer in the target keeps the object alive until the call ends, even if another
    // thread closes the handle meanwhile.
    outTarget.Handle = Win32Shim::FindHandleOf<KeyHandle>(inHandle);
    if (!outTarget.Handle)
        return ERROR_INVALID_HANDLE;
    outTarget.Hive = outTarget.Handle->fHive;
    outTarget.Where = outTarget.Handle->fWhere;
    return ERROR_SUCCESS;
}

using TargetAction = std::function<LONG(Tree& ioTree, Edit& ioEdit, const Target& inTarget)>;

// Runs inAction on the tree of the hive that a call on the handle with the
// sub-key path works in (Registry::Run); inWrites for a call that may change
// the tree.
LONG RunOn(HKEY inHandle, const std::vector<std::u16string>& inSubPath, bool inWrites, const TargetAction& inAction)
{
    // Lives on this frame and is captured by reference, so inAction must not keep it, nor any key
    // pointer, beyond the call.
    Target target;
    const LONG error = TargetOf(inHandle, inSubPath, target);
    if (error != ERROR_SUCCESS)
        return error;
    // The path has served only to choose the hive; inAction has to walk it itself.
    return Win32Shim::Registry::Run(target.Hive, target.Where, inWrites,
                                    [&](Tree& ioTree, Edit& ioEdit) { return inAction(ioTree, ioEdit, target); });
}

// The key and the access of a target; inNeeded are the rights the call needs.
LONG Resolve(Tree& ioTree, const Target& inTarget, const Edit& inEdit, REGSAM inNeeded, Key*& outKey,
             REGSAM* outAccess = nullptr)
{
    // Null on the two errors that find no key. ERROR_ACCESS_DENIED leaves the key set, so a caller
    // goes by the result and not by the pointer.
    outKey = nullptr;
    REGSAM access = 0;
    if (!inTarget.Handle) {
        // Every tree of its hive holds it (EnsurePaths).
        outKey = ioTree.Find(ioTree.Top(), inTarget.Path);
        if (!outKey)
            return ERROR_FILE_NOT_FOUND;
        // A predefined root was never opened with rights, so it gets all that the hive allows at
        // the time of this call. A handle keeps the rights granted at its opening, which is why
        // the changing functions also test Writable themselves.
        access = inEdit.Writable ? KEY_ALL_ACCESS : KEY_ALL_ACCESS & ~cChangeRights;
    } else {
        // The id finds the key wherever it stands in the tree; failure therefore means that the
        // key is gone, which is told apart from a path that does not exist.
        outKey = ioTree.FindById(inTarget.Handle->fId);
        if (!outKey)
            return ERROR_KEY_DELETED;
        access = inTarget.Handle->fAccess;
    }
    // All needed rights must be there, not just one of them; inNeeded 0 always passes.
    if ((access & inNeeded) != inNeeded)
        return ERROR_ACCESS_DENIED;
    if (outAccess)
        *outAccess = access;
    return ERROR_SUCCESS;
}

using KeyAction = std::function<LONG(Key& ioKey, Edit& ioEdit)>;

// Runs inAction on the key of a handle (RunOn with no sub-key path, then
// Resolve); inNeeded are the rights the call needs.
LONG RunOnKey(HKEY inHandle, bool inWrites, REGSAM inNeeded, const KeyAction& inAction)
{
    // Passes an empty sub-key path, so HKEY_USERS itself always means the machine's hive here.
    return RunOn(inHandle, {}, inWrites, [&](Tree& ioTree, Edit& ioEdit, const Target& inTarget) -> LONG {
        Key* key = nullptr;
        const LONG error = Resolve(ioTree, inTarget, ioEdit, inNeeded, key);
        if (error != ERROR_SUCCESS)
            return error;
        return inAction(*key, ioEdit);
    });
}

// The existing key at a sub-key path below a target's key.
LONG FindBelow(Tree& ioTree, const Target& inTarget, const Edit& inEdit, REGSAM inNeeded,
               const std::vector<std::u16string>& inPath, Key*& outKey)
{
    // inNeeded is asked of the handle's key and not of the key found below it. An empty path gives
    // the handle's key itself.
    Key* parent = nullptr;
    const LONG error = Resolve(ioTree, inTarget, inEdit, inNeeded, parent);
    if (error != ERROR_SUCCESS)
        return error;
    outKey = ioTree.Find(*parent, inPath);
    return outKey ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

// Makes a new object and a new table entry on each call, so two opens of one key give two handles
// with rights of their own, each to be closed with RegCloseKey.
HKEY NewHandle(HiveKind inHive, const std::string& inWhere, uint64_t inId, REGSAM inAccess)
{
    return static_cast<HKEY>(Win32Shim::AddHandle(std::make_shared<KeyHandle>(inHive, inWhere, inId, inAccess)));
}

// The action in the tree only notes the key's id, hive and rights; the handle is made after RunOn
// has succeeded. No handle exists on an error, and the caller's variable then holds null.
LONG OpenKey(HKEY inKey, const std::u16string& inSubKey, REGSAM inAccess, PHKEY outResult)
{
    if (!outResult)
        return ERROR_INVALID_PARAMETER;
    *outResult = nullptr;
    std::vector<std::u16string> path;
    const LONG pathError = SplitPath(inSubKey, path);
    if (pathError != ERROR_SUCCESS)
        return pathError;
    uint64_t id = 0;
    REGSAM granted = 0;
    HiveKind hive = HiveKind::Machine;
    std::string where;
    const LONG result = RunOn(inKey, path, false, [&](Tree& ioTree, Edit& ioEdit, const Target& inTarget) -> LONG {
        Key* key = nullptr;
        // No right of the parent handle is needed to open a key below it; what the new handle may
        // do is decided by GrantAccess alone.
        const LONG error = FindBelow(ioTree, inTarget, ioEdit, 0, path, key);
        if (error != ERROR_SUCCESS)
            return error;
        // The pointer to the key is not kept after the action; the id is what the handle will
        // hold. Where comes from the Edit and not from the target, whose Where is empty for a
        // predefined handle.
        id = key->Id;
        hive = inTarget.Hive;
        where = ioEdit.Where;
        return GrantAccess(inAccess, ioEdit.Writable, granted);
    });
    if (result == ERROR_SUCCESS)
        *outResult = NewHandle(hive, where, id, granted);
    return result;
}

// Opens the path and makes the names that are missing, from left to right. The disposition is
// REG_CREATED_NEW_KEY as soon as one key was made: for "a\b\c" with only "a" there, "b" and "c"
// are made, both with the given class.
LONG CreateKey(HKEY inKey, const std::u16string& inSubKey, const std::u16string& inClass, DWORD inOptions,
               REGSAM inAccess, PHKEY outResult, LPDWORD outDisposition)
{
    if (!outResult)
        return ERROR_INVALID_PARAMETER;
    *outResult = nullptr;
    // An option bit outside these three is refused before anything is looked up.
    if (inOptions & ~static_cast<DWORD>(REG_OPTION_VOLATILE | REG_OPTION_BACKUP_RESTORE | REG_OPTION_OPEN_LINK))
        return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> path;
    const LONG pathError = SplitPath(inSubKey, path);
    if (pathError != ERROR_SUCCESS)
        return pathError;
    for (const std::u16string& name : path)
        if (name.size() > cMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
    uint64_t id = 0;
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    REGSAM granted = 0;
    HiveKind hive = HiveKind::Machine;
    std::string where;
    // Runs as a writing call even if all keys turn out to exist, because that is known only inside
    // the tree. Changed stays false in that case.
    const LONG result = RunOn(inKey, path, true, [&](Tree& ioTree, Edit& ioEdit, const Target& inTarget) -> LONG {
        Key* key = nullptr;
        REGSAM access = 0;
        // No right is demanded yet, because a path that exists in full is only opened. The access
        // is fetched for the test at the first missing name.
        LONG error = Resolve(ioTree, inTarget, ioEdit, 0, key, &access);
        if (error != ERROR_SUCCESS)
            return error;
        // Taken once, so that all keys made by this call and their parents carry the same time.
        const uint64_t now = Win32Shim::SystemTime::Now();
        for (const std::u16string& name : path) {
            Key* sub = key->FindSubKey(name);
            if (!sub) {
                // A missing name directly below the top key, MACHINE or USER is refused, whatever
                // the rights. Only the first missing name can fail here: after it the hive is
                // known to be writable, the access is full and the level is deep enough. So a
                // refusal never leaves half of a path behind.
                if (!key->Parent || !key->Parent->Parent || !(access & KEY_CREATE_SUB_KEY) || !ioEdit.Writable)
                    return ERROR_ACCESS_DENIED;
                // The new key becomes the parent for the next name of the path, so its own
                // LastWrite is set again when a key is made below it.
                sub = &ioTree.AddSubKey(*key, name, now);
                sub->Class = inClass;
                key->LastWrite = now;
                disposition = REG_CREATED_NEW_KEY;
                ioEdit.Changed = true;
                access = KEY_ALL_ACCESS;  // the caller owns the keys it made
            }
            key = sub;
        }
        id = key->Id;
        hive = inTarget.Hive;
        where = ioEdit.Where;
        // Cannot fail after a key was made, since the hive is then writable. For an existing path
        // in a hive the caller may not write, it refuses change rights just as OpenKey does.
        return GrantAccess(inAccess, ioEdit.Writable, granted);
    });
    if (result == ERROR_SUCCESS) {
        *outResult = NewHandle(hive, where, id, granted);
        if (outDisposition)
            *outDisposition = disposition;
    }
    return result;
}

// Copies data into a caller's buffer by the rules of RegQueryValueEx: a null
// buffer asks for the size; a small one gives ERROR_MORE_DATA and the size.
LONG CopyData(const std::vector<BYTE>& inData, LPBYTE outData, LPDWORD ioSize)
{
    // Callers have already refused a buffer without a size, so here nobody wants the data: success
    // without any output.
    if (!ioSize)
        return ERROR_SUCCESS;
    const DWORD size = static_cast<DWORD>(inData.size());
    // Nothing is copied in part. With 6 bytes of data, a buffer of 4 stays as it is, the size
    // becomes 6 and the result is ERROR_MORE_DATA; a null buffer gets the same size with
    // ERROR_SUCCESS.
    if (outData && *ioSize < size) {
        *ioSize = size;
        return ERROR_MORE_DATA;
    }
    if (outData && size)
        std::memcpy(outData, inData.data(), size);
    *ioSize = size;
    return ERROR_SUCCESS;
}

// Shared by the W and A functions. The value is copied out of the tree first; conversion and the
// writes to the caller's memory follow after RunOnKey has returned.
LONG QueryValue(HKEY inKey, const std::u16string& inName, LPDWORD lpReserved, LPDWORD outType, LPBYTE outData,
                LPDWORD ioSize, bool inAnsi)
{
    if (lpReserved || (outData && !ioSize))
        return ERROR_INVALID_PARAMETER;
    Value found;
    const LONG result = RunOnKey(inKey, false, KEY_QUERY_VALUE, [&](Key& ioKey, Edit&) -> LONG {
        Value* value = ioKey.FindValue(inName);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        found = *value;
        return ERROR_SUCCESS;
    });
    if (result != ERROR_SUCCESS)
        return result;
    // Set before the data is copied, so the caller learns the type even with ERROR_MORE_DATA.
    if (outType)
        *outType = found.Type;
    // The size reported is that of the converted data: a stored "AB" with its NUL is 6 bytes for
    // the W function and 3 for the A function in a single-byte code page.
    return CopyData(inAnsi && IsStringType(found.Type) ? StringDataToAnsi(found.Data) : found.Data, outData, ioSize);
}

// Takes data that is already in its stored form, with strings in UTF-16, and does not check it
// against the type: a REG_DWORD of 3 bytes is stored as given, and only RegGetValueW objects when
// it reads it.
LONG SetValue(HKEY inKey, const std::u16string& inName, DWORD inType, const std::vector<BYTE>& inData)
{
    if (inName.size() > cMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    return RunOnKey(inKey, true, KEY_SET_VALUE, [&](Key& ioKey, Edit& ioEdit) -> LONG {
        if (!ioKey.Parent || !ioKey.Parent->Parent || !ioEdit.Writable)
            return ERROR_ACCESS_DENIED;  // HKEY_LOCAL_MACHINE and HKEY_USERS hold no values
        // An existing value keeps its place and the spelling of its name, only type and data are
        // replaced. A new one goes to the end, so the indexes RegEnumValueW uses for the others do
        // not move.
        if (Value* value = ioKey.FindValue(inName)) {
            value->Type = inType;
            value->Data = inData;
        } else {
            ioKey.Values.push_back({inName, inType, inData});
        }
        ioKey.LastWrite = Win32Shim::SystemTime::Now();
        ioEdit.Changed = true;
        return ERROR_SUCCESS;
    });
}

// Removes the one value whose folded name matches; an empty name means the default value. Later
// values move down by one, so a caller who deletes while enumerating has to ask for the same index
// again.
LONG DeleteValue(HKEY inKey, const std::u16string& inName)
{
    return RunOnKey(inKey, true, KEY_SET_VALUE, [&](Key& ioKey, Edit& ioEdit) -> LONG {
        // KEY_SET_VALUE was checked already, but a handle keeps it from its opening; this asks
        // whether the hive can be written now.
        if (!ioEdit.Writable)
            return ERROR_ACCESS_DENIED;
        const std::u16string folded = Win32Shim::Registry::FoldName(inName);
        for (auto value = ioKey.Values.begin(); value != ioKey.Values.end(); ++value) {
            if (Win32Shim::Registry::FoldName(value->Name) == folded) {
                // Returns right after this, because erasing makes the loop's iterator invalid.
                ioKey.Values.erase(value);
                ioKey.LastWrite = Win32Shim::SystemTime::Now();
                ioEdit.Changed = true;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

// Serves RegDeleteKey and RegDeleteTree. inTree allows sub-keys to go along; inNoSubKey empties
// the handle's key and keeps it. An empty path without inNoSubKey deletes the handle's own key,
// and handles still open on it then get ERROR_KEY_DELETED.
LONG DeleteKey(HKEY inKey, const std::u16string& inSubKey, bool inTree, bool inNoSubKey)
{
    std::vector<std::u16string> path;
    const LONG pathError = SplitPath(inSubKey, path);
    if (pathError != ERROR_SUCCESS)
        return pathError;
    return RunOn(inKey, path, true, [&](Tree& ioTree, Edit& ioEdit, const Target& inTarget) -> LONG {
        Key* key = nullptr;
        // No right is asked of the handle; deleting depends on whether the hive is writable. A
        // missing key is reported first, so it gives ERROR_FILE_NOT_FOUND even in a hive that may
        // not be written.
        const LONG error = FindBelow(ioTree, inTarget, ioEdit, 0, path, key);
        if (error != ERROR_SUCCESS)
            return error;
        if (!ioEdit.Writable)
            return ERROR_ACCESS_DENIED;
        const uint64_t now = Win32Shim::SystemTime::Now();
        if (inNoSubKey) {
            // RegDeleteTree without a sub-key: empty the key itself.
            std::vector<Key*> children;
            // Collected first, because removing a child changes SubKeys and would upset a loop
            // running over it.
            for (auto& entry : key->SubKeys)
                children.push_back(entry.second.get());
            for (Key* child : children)
                ioTree.Remove(*child);
            key->Values.clear();
            key->LastWrite = now;
            ioEdit.Changed = true;
            return ERROR_SUCCESS;
        }
        // IsFixedKey also makes sure that the key has a parent, which the next step uses. Without
        // inTree a key that still has sub-keys is refused and stays whole.
        if (IsFixedKey(*key) || (!inTree && !key->SubKeys.empty()))
            return ERROR_ACCESS_DENIED;
        // Must come before Remove: afterwards the key, and the way to its parent through it, are
        // gone.
        key->Parent->LastWrite = now;
        ioTree.Remove(*key);
        ioEdit.Changed = true;
        return ERROR_SUCCESS;
    });
}

// Copies a name by the rules of the enumerations: ioLength in characters,
// with the NUL on the way in, without it on the way out.
LONG CopyName(const std::u16string& inName, LPWSTR outName, LPDWORD ioLength)
{
    // The name needs one unit more than its size, for the NUL: "Run" needs a length of at least 4
    // and comes back with 3. On failure neither buffer nor length is changed. Both pointers must
    // be valid.
    if (*ioLength <= inName.size())
        return ERROR_MORE_DATA;
    std::memcpy(outName, inName.data(), inName.size() * sizeof(WCHAR));
    outName[inName.size()] = 0;
    *ioLength = static_cast<DWORD>(inName.size());
    return ERROR_SUCCESS;
}

// Splits the 64-bit time into the halves of a FILETIME: 0x01D9000012345678 gives low 0x12345678
// and high 0x01D90000. A null pointer means that the caller does not want the time.
void StoreLastWrite(const Key& inKey, struct _FILETIME* outTime)
{
    if (outTime) {
        outTime->dwLowDateTime = static_cast<DWORD>(inKey.LastWrite);
        outTime->dwHighDateTime = static_cast<DWORD>(inKey.LastWrite >> 32);
    }
}

// The calling user's profile, where it is or is to be made.
std::u16string UserProfile()
{
    std::u16string profile = u"C:\\Users\\" + Win32Shim::ToUtf16(Win32Shim::GetSettings().UserName);
    bool missing = false;
    Win32Shim::FileSystem::FindUserProfile(profile, missing);
    return profile;
}

// Environment-style references of REG_EXPAND_SZ values that the layer knows.
std::u16string Expand(const std::u16string& inText)
{
    const Win32Shim::Settings& settings = Win32Shim::GetSettings();
    // The names are compared with ==, so they must be written exactly as FoldName returns them.
    // The table is built on each call, since the names and the profile come from the current
    // settings.
    const std::pair<std::u16string, std::u16string> cVariables[] = {
        {u"SYSTEMROOT", u"C:\\Windows"},
        {u"WINDIR", u"C:\\Windows"},
        {u"SYSTEMDRIVE", u"C:"},
        {u"PROGRAMFILES", u"C:\\Program Files"},
        {u"USERNAME", Win32Shim::ToUtf16(settings.UserName)},
        {u"COMPUTERNAME", Win32Shim::ToUtf16(settings.ComputerName)},
        {u"USERPROFILE", UserProfile()},
    };
    std::u16string result;
    size_t pos = 0;
    while (pos < inText.size()) {
        const size_t open = inText.find(u'%', pos);
        // A reference needs two percent signs. With none, or a single one as in "50%", the rest is
        // copied as it stands.
        const size_t close = open == std::u16string::npos ? open : inText.find(u'%', open + 1);
        if (close == std::u16string::npos) {
            result += inText.substr(pos);
            break;
        }
        // "%SystemRoot%\system32" has its signs at 0 and 11: nothing precedes it, "C:\Windows" is
        // put in, and the scan goes on at 12 with "\system32". Inserted text is not scanned again.
        result += inText.substr(pos, open - pos);
        const std::u16string name = Win32Shim::Registry::FoldName(inText.substr(open + 1, close - open - 1));
        bool known = false;
        for (const auto& variable : cVariables) {
            if (variable.first == name) {
                result += variable.second;
                known = true;
                break;
            }
        }
        if (known) {
            pos = close + 1;
        } else {
            // Only the first sign is copied, because the second may begin a reference of its own:
            // "%FOO%WINDIR%" becomes "%FOOC:\Windows".
            result += u'%';
            pos = open + 1;
        }
    }
    return result;
}

// The RegGetValue restriction flag that admits a value type (0: none does).
DWORD RestrictionBit(DWORD inType)
{
    switch (inType) {
    case REG_NONE:
        return RRF_RT_REG_NONE;
    case REG_SZ:
        return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ:
        return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY:
        return RRF_RT_REG_BINARY;
    case REG_DWORD:
        return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ:
        return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD:
        return RRF_RT_REG_QWORD;
    // A type without a flag of its own can be read only with RRF_RT_ANY, for which RegGetValueW
    // skips this test.
    default:
        return 0;
    }
}

}  // namespace RegistryApi

// Adds the keys the predefined handles stand for, as far as they belong to this kind of hive, so
// that Resolve finds them in a new hive too. The machine's hive gets MACHINE, USER, and the paths
// of the classes and the current hardware profile; the user's gets USER\<the user>. Existing keys
// are left as they are, so running it again adds nothing.
void Win32Shim::Registry::EnsurePaths(HiveKind inKind, Tree& ioTree)
{
    for (HKEY handle : {HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER}) {
        HiveKind hive = HiveKind::Machine;
        std::vector<std::u16string> path;
        RegistryApi::PredefinedKey(handle, hive, path);
        if (hive != inKind)
            continue;
        Key* key = &ioTree.Top();
        for (const std::u16string& name : path) {
            Key* sub = key->FindSubKey(name);
            // Stamped as its parent, so that every reader of a file makes it alike.
            key = sub ? sub : &ioTree.AddSubKey(*key, name, key->LastWrite);
        }
    }
}

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    return Win32Shim::ErrorWithoutExceptions(
        [&]() -> LONG { return RegistryApi::OpenKey(hKey, RegistryApi::Text(lpSubKey), samDesired, phkResult); });
}

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        std::u16string subKey;
        if (!RegistryApi::FromAnsi(lpSubKey, -1, subKey))
            return ERROR_INVALID_PARAMETER;
        return RegistryApi::OpenKey(hKey, subKey, samDesired, phkResult);
    });
}

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                               PHKEY phkResult, LPDWORD lpdwDisposition)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        // Null is refused here, while an empty string passes and opens the handle's own key.
        if (!lpSubKey)
            return ERROR_INVALID_PARAMETER;
        return RegistryApi::CreateKey(hKey, lpSubKey, RegistryApi::Text(lpClass), dwOptions, samDesired, phkResult,
                                      lpdwDisposition);
    });
}

LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                               PHKEY phkResult, LPDWORD lpdwDisposition)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        std::u16string subKey, className;
        if (!lpSubKey)
            return ERROR_INVALID_PARAMETER;
        // A null class is allowed and becomes an empty one.
        if (!RegistryApi::FromAnsi(lpSubKey, -1, subKey) || !RegistryApi::FromAnsi(lpClass, -1, className))
            return ERROR_INVALID_PARAMETER;
        return RegistryApi::CreateKey(hKey, subKey, className, dwOptions, samDesired, phkResult, lpdwDisposition);
    });
}

LSTATUS WINAPI RegCloseKey(HKEY hKey)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        // The predefined roots have no entry in the handle table; closing one succeeds and changes
        // nothing, so it can still be used afterwards.
        if (hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE ||
            hKey == HKEY_USERS || hKey == HKEY_CURRENT_CONFIG || hKey == HKEY_PERFORMANCE_DATA)
            return ERROR_SUCCESS;
        // The type is checked first, so that a handle of another kind, such as a file's, is not
        // removed from the table by this call. A second close of the same key handle gives
        // ERROR_INVALID_HANDLE.
        if (!Win32Shim::FindHandleOf<RegistryApi::KeyHandle>(hKey) || !Win32Shim::RemoveHandle(hKey))
            return ERROR_INVALID_HANDLE;
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegFlushKey(HKEY hKey)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        // Every change is written when it is made.
        return RegistryApi::RunOnKey(hKey, false, 0,
                                     [](RegistryApi::Key&, RegistryApi::Edit&) { return ERROR_SUCCESS; });
    });
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        return RegistryApi::QueryValue(hKey, RegistryApi::Text(lpValueName), lpReserved, lpType, lpData, lpcbData,
                                       false);
    });
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        std::u16string name;
        if (!RegistryApi::FromAnsi(lpValueName, -1, name))
            return ERROR_INVALID_PARAMETER;
        return RegistryApi::QueryValue(hKey, name, lpReserved, lpType, lpData, lpcbData, true);
    });
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        // Null data is accepted only with size 0 and then stores an empty value.
        if (!lpData && cbData)
            return ERROR_NOACCESS;
        return RegistryApi::SetValue(hKey, RegistryApi::Text(lpValueName), dwType,
                                     std::vector<BYTE>(lpData, lpData + (lpData ? cbData : 0)));
    });
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        if (!lpData && cbData)
            return ERROR_NOACCESS;
        std::u16string name;
        if (!RegistryApi::FromAnsi(lpValueName, -1, name))
            return ERROR_INVALID_PARAMETER;
        std::vector<BYTE> data(lpData, lpData + (lpData ? cbData : 0));
        // Converted with its explicit length, so the NULs inside lists and at the end stay: "ab"
        // with its NUL, 3 bytes, is stored as 6. Text given without a NUL is stored without one.
        if (RegistryApi::IsStringType(dwType)) {
            // String data is stored in UTF-16, as the W functions store it.
            std::u16string text;
            if (!RegistryApi::FromAnsi(reinterpret_cast<const char*>(lpData), static_cast<int>(cbData), text))
                return ERROR_INVALID_PARAMETER;
            data = RegistryApi::UnitsToBytes(text);
        }
        return RegistryApi::SetValue(hKey, name, dwType, data);
    });
}

LSTATUS WINAPI RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType,
                            PVOID pvData, LPDWORD pcbData)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        using RegistryApi::Key;
        // Reads a value below the handle in one call, checks its type and repairs the termination
        // of strings. The order matters: expansion turns REG_EXPAND_SZ into REG_SZ before the
        // types are compared, and the size is reported only after the termination was added.
        const DWORD restriction = dwFlags & RRF_RT_ANY;
        // At least one type must be admitted. Asking for REG_EXPAND_SZ in particular makes sense
        // only with RRF_NOEXPAND, because otherwise such a value has become REG_SZ when its type
        // is tested.
        if (!restriction || (pvData && !pcbData) ||
            ((restriction & RRF_RT_REG_EXPAND_SZ) && restriction != RRF_RT_ANY && !(dwFlags & RRF_NOEXPAND)))
            return ERROR_INVALID_PARAMETER;
        // The buffer's size is saved now, since CopyData overwrites *pcbData with the size needed
        // when the buffer is too small; clearing that many bytes would run past its end.
        const DWORD zeroSize = pcbData && pvData ? *pcbData : 0;
        auto fail = [&](LONG inError) {
            if ((dwFlags & RRF_ZEROONFAILURE) && pvData && zeroSize)
                std::memset(pvData, 0, zeroSize);
            return inError;
        };
        std::vector<std::u16string> path;
        const LONG pathError = RegistryApi::SplitPath(RegistryApi::Text(lpSubKey), path);
        if (pathError != ERROR_SUCCESS)
            return fail(pathError);
        const std::u16string name = RegistryApi::Text(lpValue);
        RegistryApi::Value found;
        const LONG result = RegistryApi::RunOn(
            hkey, path, false,
            [&](RegistryApi::Tree& ioTree, RegistryApi::Edit& ioEdit, const RegistryApi::Target& inTarget) -> LONG {
                Key* key = nullptr;
                const LONG error =
                    RegistryApi::FindBelow(ioTree, inTarget, ioEdit, path.empty() ? KEY_QUERY_VALUE : 0, path, key);
                if (error != ERROR_SUCCESS)
                    return error;
                RegistryApi::Value* value = key->FindValue(name);
                if (!value)
                    return ERROR_FILE_NOT_FOUND;
                found = *value;
                return ERROR_SUCCESS;
            });
        if (result != ERROR_SUCCESS)
            return fail(result);
        if (found.Type == REG_EXPAND_SZ && !(dwFlags & RRF_NOEXPAND)) {
            // The whole data is expanded, with any NULs stored in it; the termination follows
            // further down.
            found.Data = RegistryApi::UnitsToBytes(RegistryApi::Expand(RegistryApi::BytesToUnits(found.Data)));
            found.Type = REG_SZ;
        }
        const DWORD typeBit = RegistryApi::RestrictionBit(found.Type);
        if (restriction != RRF_RT_ANY && !(restriction & typeBit))
            return fail(ERROR_UNSUPPORTED_TYPE);
        // RRF_RT_DWORD and RRF_RT_QWORD admit REG_BINARY as well, but only with 4 or 8 bytes, so
        // that the caller can read the data as a number. With another restriction binary data may
        // have any size.
        if ((found.Type == REG_DWORD && found.Data.size() != 4) ||
            (found.Type == REG_QWORD && found.Data.size() != 8) ||
            (found.Type == REG_BINARY && restriction == RRF_RT_DWORD && found.Data.size() != 4) ||
            (found.Type == REG_BINARY && restriction == RRF_RT_QWORD && found.Data.size() != 8))
            return fail(ERROR_DATATYPE_MISMATCH);
        if (RegistryApi::IsStringType(found.Type)) {
            // Strings come back terminated (lists by two NULs), whatever was stored.
            if (found.Data.size() % 2)
                found.Data.push_back(0);
            std::u16string text = RegistryApi::BytesToUnits(found.Data);
            if (text.empty() || text.back() != 0)
                text += u'\0';
            // The last unit is a NUL by now, so only the one before it is in question. Stored "a"
            // has become "a" and a NUL and gets a second one; an empty list had no unit, got one
            // NUL and gets another.
            if (found.Type == REG_MULTI_SZ && (text.size() < 2 || text[text.size() - 2] != 0))
                text += u'\0';
            found.Data = RegistryApi::UnitsToBytes(text);
        }
        // Given even if the buffer proves too small; a value that was expanded is reported as
        // REG_SZ.
        if (pdwType)
            *pdwType = found.Type;
        const LONG copied = RegistryApi::CopyData(found.Data, static_cast<LPBYTE>(pvData), pcbData);
        // ERROR_MORE_DATA also goes through fail, so with RRF_ZEROONFAILURE the small buffer is
        // cleared while *pcbData keeps the size needed.
        return copied == ERROR_SUCCESS ? copied : fail(copied);
    });
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    return Win32Shim::ErrorWithoutExceptions(
        [&]() -> LONG { return RegistryApi::DeleteValue(hKey, RegistryApi::Text(lpValueName)); });
}

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        std::u16string name;
        if (!RegistryApi::FromAnsi(lpValueName, -1, name))
            return ERROR_INVALID_PARAMETER;
        return RegistryApi::DeleteValue(hKey, name);
    });
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        // An empty string is not refused: it names the handle's own key, which is then deleted if
        // it has no sub-keys and is not fixed.
        if (!lpSubKey)
            return ERROR_INVALID_PARAMETER;
        return RegistryApi::DeleteKey(hKey, lpSubKey, false, false);
    });
}

LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        std::u16string subKey;
        if (!lpSubKey || !RegistryApi::FromAnsi(lpSubKey, -1, subKey))
            return ERROR_INVALID_PARAMETER;
        return RegistryApi::DeleteKey(hKey, subKey, false, false);
    });
}

LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey)
{
    // Text makes null and "" alike, so the difference is passed on separately: null empties the
    // handle's key, "" deletes that key with all below it.
    return Win32Shim::ErrorWithoutExceptions(
        [&]() -> LONG { return RegistryApi::DeleteKey(hKey, RegistryApi::Text(lpSubKey), true, lpSubKey == nullptr); });
}

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPWSTR lpClass, LPDWORD lpcchClass, struct _FILETIME* lpftLastWriteTime)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass))
            return ERROR_INVALID_PARAMETER;
        return RegistryApi::RunOnKey(
            hKey, false, KEY_ENUMERATE_SUB_KEYS, [&](RegistryApi::Key& ioKey, RegistryApi::Edit&) -> LONG {
                // The index counts the present sub-keys in the order of the container. Making or
                // deleting keys between two calls can shift it, so a caller deleting all sub-keys
                // one by one asks for index 0 each time.
                if (dwIndex >= ioKey.SubKeys.size())
                    return ERROR_NO_MORE_ITEMS;
                auto entry = ioKey.SubKeys.begin();
                std::advance(entry, dwIndex);
                const RegistryApi::Key& sub = *entry->second;
                // The sub-key is a reference into the tree, so the caller's buffers are filled
                // before the action ends. If the name fits but the class does not, the name and
                // its length have already been written.
                if (RegistryApi::CopyName(sub.Name, lpName, lpcchName) != ERROR_SUCCESS)
                    return ERROR_MORE_DATA;
                if (lpClass && RegistryApi::CopyName(sub.Class, lpClass, lpcchClass) != ERROR_SUCCESS)
                    return ERROR_MORE_DATA;
                // Without a class buffer the length alone is returned, not counting a NUL.
                if (!lpClass && lpcchClass)
                    *lpcchClass = static_cast<DWORD>(sub.Class.size());
                RegistryApi::StoreLastWrite(sub, lpftLastWriteTime);
                return ERROR_SUCCESS;
            });
    });
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData))
            return ERROR_INVALID_PARAMETER;
        RegistryApi::Value found;
        const LONG result = RegistryApi::RunOnKey(hKey, false, KEY_QUERY_VALUE,
                                                  [&](RegistryApi::Key& ioKey, RegistryApi::Edit&) -> LONG {
                                                      if (dwIndex >= ioKey.Values.size())
                                                          return ERROR_NO_MORE_ITEMS;
                                                      // Copied out, so the caller's buffers are written
                                                      // after the tree is done with. The index is the
                                                      // value's place in the list, which is the order in
                                                      // which values were added.
                                                      found = ioKey.Values[dwIndex];
                                                      return ERROR_SUCCESS;
                                                  });
        if (result != ERROR_SUCCESS)
            return result;
        if (RegistryApi::CopyName(found.Name, lpValueName, lpcchValueName) != ERROR_SUCCESS)
            return ERROR_MORE_DATA;
        if (lpType)
            *lpType = found.Type;
        // A too small data buffer: the name and type are given, the data is not.
        return RegistryApi::CopyData(found.Data, lpData, lpcbData);
    });
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, struct _FILETIME* lpftLastWriteTime)
{
    return Win32Shim::ErrorWithoutExceptions([&]() -> LONG {
        if (lpReserved || (lpClass && !lpcchClass))
            return ERROR_INVALID_PARAMETER;
        return RegistryApi::RunOnKey(
            hKey, false, KEY_QUERY_VALUE, [&](RegistryApi::Key& ioKey, RegistryApi::Edit&) -> LONG {
                // Handled before all other results: if the class does not fit, the call ends here
                // and none of the counts is written. A class of 5 characters needs a length of 6,
                // and with less the length is set to 5.
                if (lpClass) {
                    if (*lpcchClass <= ioKey.Class.size()) {
                        *lpcchClass = static_cast<DWORD>(ioKey.Class.size());
                        return ERROR_MORE_DATA;
                    }
                    RegistryApi::CopyName(ioKey.Class, lpClass, lpcchClass);
                } else if (lpcchClass) {
                    *lpcchClass = static_cast<DWORD>(ioKey.Class.size());
                }
                // All start at 0, which is also the answer for a key without sub-keys or values.
                // Name and class lengths count characters without a NUL, the value length counts
                // bytes as stored, so a string's UTF-16 size with any NUL stored in it.
                DWORD maxSubKey = 0, maxClass = 0, maxValueName = 0, maxValue = 0;
                for (const auto& entry : ioKey.SubKeys) {
                    maxSubKey = std::max(maxSubKey, static_cast<DWORD>(entry.second->Name.size()));
                    maxClass = std::max(maxClass, static_cast<DWORD>(entry.second->Class.size()));
                }
                for (const RegistryApi::Value& value : ioKey.Values) {
                    maxValueName = std::max(maxValueName, static_cast<DWORD>(value.Name.size()));
                    maxValue = std::max(maxValue, static_cast<DWORD>(value.Data.size()));
                }
                if (lpcSubKeys)
                    *lpcSubKeys = static_cast<DWORD>(ioKey.SubKeys.size());
                if (lpcbMaxSubKeyLen)
                    *lpcbMaxSubKeyLen = maxSubKey;
                if (lpcbMaxClassLen)
                    *lpcbMaxClassLen = maxClass;
                if (lpcValues)
                    *lpcValues = static_cast<DWORD>(ioKey.Values.size());
                if (lpcbMaxValueNameLen)
                    *lpcbMaxValueNameLen = maxValueName;
                if (lpcbMaxValueLen)
                    *lpcbMaxValueLen = maxValue;
                if (lpcbSecurityDescriptor)
                    *lpcbSecurityDescriptor = 0;  // the layer keeps no security descriptors for keys
                RegistryApi::StoreLastWrite(ioKey, lpftLastWriteTime);
                return ERROR_SUCCESS;
            });
    });
}
