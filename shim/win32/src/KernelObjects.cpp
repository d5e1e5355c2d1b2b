// Kernel objects (KernelObjects.h): their names, the named ones held at the
// root's object service, the unnamed ones in memory of the process's own.
#include "KernelObjects.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <new>

#include "HandleTable.h"
#include "ObjectClient.h"
#include "ScopedDescriptor.h"
#include "SealedMemory.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"
#include "shim/winnls.h"

namespace Win32Shim {
namespace KernelObjects {

// File-local: the layer's sources are compiled together.
namespace KernelObjectsLocal {

// The named objects this process holds, by root and name: a second open of
// a name the process holds gets the same instance. The lock is held for a
// whole open, so that two threads opening one name meet one instance.
struct Known {
    std::recursive_mutex Lock;
    std::map<std::string, std::weak_ptr<SharedObject>> Objects;
};

Known& TheKnown()
{
    static Known* known = new Known;  // never destroyed: objects may be released during exit
    return *known;
}

std::string KeyOf(const ObjectName& inName)
{
    return GetSettings().RootFolder + '\n' + std::to_string(inName.Session) + '\n' + inName.Leaf;
}

bool StartsWithIgnoringCase(const std::u16string& inText, const std::u16string& inPrefix)
{
    if (inText.size() < inPrefix.size())
        return false;
    for (size_t i = 0; i < inPrefix.size(); ++i) {
        char16_t a = inText[i], b = inPrefix[i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z')
            b = static_cast<char16_t>(b - u'A' + u'a');
        if (a != b)
            return false;
    }
    return true;
}

}  // namespace KernelObjectsLocal

DWORD ErrorFromErrno(int inErrno)
{
    switch (inErrno) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// The namespace of a name: "Global\" is the global one; "Session\<n>\" that
// of session n; "Local\" and a plain name the caller's session. Session 0
// uses the global namespace (its objects and the "Global\" ones are the same,
// as on Windows since version 6). The rest of the name may not contain a
// backslash: it would name an object folder, and there are none.
DWORD ResolveName(const std::u16string& inName, ObjectName& outName)
{
    using namespace KernelObjectsLocal;
    if (inName.size() > MAX_PATH)
        return ERROR_FILENAME_EXCED_RANGE;
    std::u16string leaf = inName;
    DWORD session = GetSettings().SessionId;
    if (StartsWithIgnoringCase(inName, u"Global\\")) {
        leaf = inName.substr(7);
        session = 0;
    } else if (StartsWithIgnoringCase(inName, u"Local\\")) {
        leaf = inName.substr(6);
    } else if (StartsWithIgnoringCase(inName, u"Session\\")) {
        size_t position = 8;
        uint64_t number = 0;
        while (position < inName.size() && inName[position] >= u'0' && inName[position] <= u'9' &&
               number <= 0xFFFFFFFFull) {
            number = number * 10 + static_cast<uint64_t>(inName[position] - u'0');
            ++position;
        }
        if (position == 8 || number > 0xFFFFFFFFull || position >= inName.size() || inName[position] != u'\\')
            return ERROR_PATH_NOT_FOUND;
        session = static_cast<DWORD>(number);
        leaf = inName.substr(position + 1);
    }
    if (leaf.empty())
        return ERROR_INVALID_NAME;
    if (leaf.find(u'\\') != std::u16string::npos)
        return ERROR_PATH_NOT_FOUND;
    outName.Session = session;
    outName.Leaf = ToUtf8(leaf);
    return ERROR_SUCCESS;
}

// Builds SharedObject instances (their constructor is private).
struct ObjectFactory {
    static std::shared_ptr<SharedObject> Make() { return std::shared_ptr<SharedObject>(new SharedObject); }

    // The object takes the connection and the memory; it closes them when
    // it goes.
    static void Attach(SharedObject& ioObject, ScopedDescriptor& ioConnection, ScopedDescriptor& ioMemory,
                       const ObjectService::Reply& inReply) noexcept
    {
        ioObject.fConnection = ioConnection.Release();
        ioObject.fMemory = ioMemory.Release();
        ioObject.fKind = static_cast<Kind>(inReply.ObjectKind);
        ioObject.fDataSize = inReply.Size;
        ioObject.fProtection = inReply.Protection;
        ioObject.fMaker = inReply.Maker;
        ioObject.fForEveryUser = (inReply.Flags & ObjectService::cObjectForEveryUser) != 0;
        ioObject.fWritable = (inReply.Flags & ObjectService::cWritable) != 0;
    }

    static void SetKey(SharedObject& ioObject, const std::string& inKey) { ioObject.fKey = inKey; }
    static void OwnGiven(SharedObject& ioObject) { ioObject.OwnGiven(); }
    static bool HasEnded(const SharedObject& inObject) { return ObjectService::HasEnded(inObject.fConnection); }
};

DWORD Open(const ObjectName& inName, const CreateRequest& inRequest, bool inCreate, bool inWrite,
           std::shared_ptr<SharedObject>& outObject, bool& outExisted)
{
    using namespace KernelObjectsLocal;
    Known& known = TheKnown();
    const std::string key = KeyOf(inName);
    std::lock_guard<std::recursive_mutex> guard(known.Lock);
    // An object this process holds is the name's object, as long as its
    // service lives; one of a service that ended is held no more. (That one
    // goes only once the new one is in the map: its end takes out an entry
    // that holds nothing.)
    std::shared_ptr<SharedObject> held;
    auto found = known.Objects.find(key);
    if (found != known.Objects.end())
        held = found->second.lock();
    if (held && !ObjectFactory::HasEnded(*held)) {
        if (held->GetKind() != inRequest.ObjectKind)
            return ERROR_INVALID_HANDLE;
        // A mapping held only to read its data serves no handle that writes
        // it: that one asks the service anew, and its instance serves every
        // later handle (the first keeps its own handles and views).
        const bool readOnly = held->GetKind() == Kind::Mapping && !held->IsWritable() &&
                              ObjectService::IsWritableProtection(held->GetProtection());
        if (!inWrite || !readOnly) {
            outObject = std::move(held);
            outExisted = true;
            return ERROR_SUCCESS;
        }
    }
    std::shared_ptr<SharedObject> object = ObjectFactory::Make();
    ObjectService::OpenRequest request;
    request.ObjectKind = static_cast<ObjectService::Kind>(inRequest.ObjectKind);
    request.Session = inName.Session;
    request.Name = inName.Leaf;
    request.Size = inRequest.DataSize;
    request.Protection = inRequest.Protection;
    request.Flags = (inCreate ? ObjectService::cCreate : 0) |
                    (inRequest.ForEveryUser ? ObjectService::cForEveryUser : 0) |
                    (inRequest.Commit ? ObjectService::cCommit : 0) |
                    (inRequest.InitialOwner ? ObjectService::cInitialOwner : 0) |
                    (inWrite ? ObjectService::cWrite : 0);
    ScopedDescriptor connection, memory;
    ObjectService::Reply reply;
    const DWORD error = ObjectService::OpenObject(request, connection, reply, memory);
    if (error != ERROR_SUCCESS)
        return error;
    ObjectFactory::Attach(*object, connection, memory, reply);
    ObjectFactory::SetKey(*object, key);
    known.Objects[key] = object;
    if (reply.Flags & ObjectService::cOwned)
        ObjectFactory::OwnGiven(*object);
    outExisted = (reply.Flags & ObjectService::cExisted) != 0;
    outObject = std::move(object);
    return ERROR_SUCCESS;
}

DWORD CreateUnnamed(const CreateRequest& inRequest, std::shared_ptr<SharedObject>& outObject)
{
    using namespace KernelObjectsLocal;
    std::shared_ptr<SharedObject> object = ObjectFactory::Make();
    ScopedDescriptor memory, none;
    if (inRequest.ObjectKind == Kind::Mapping) {
        int made = -1;
        if (const DWORD error = ObjectService::MakeSealedMemory(inRequest.DataSize, inRequest.Commit, made))
            return error;
        memory.Reset(made);
    }
    ObjectService::Reply made;
    made.ObjectKind = static_cast<ObjectService::Kind>(inRequest.ObjectKind);
    made.Size = inRequest.ObjectKind == Kind::Mapping ? inRequest.DataSize : 0;
    made.Protection = inRequest.Protection;
    made.Maker = geteuid();
    made.Flags = ObjectService::cWritable;
    ObjectFactory::Attach(*object, none, memory, made);
    if (inRequest.InitialOwner)
        ObjectFactory::OwnGiven(*object);
    outObject = std::move(object);
    return ERROR_SUCCESS;
}

HANDLE CreateHandle(const std::u16string& inName, const CreateRequest& inRequest, const HandleMaker& inMakeHandle)
{
    std::shared_ptr<SharedObject> object;
    bool existed = false;
    DWORD error = ERROR_SUCCESS;
    if (inName.empty()) {
        error = CreateUnnamed(inRequest, object);
    } else {
        ObjectName name;
        error = ResolveName(inName, name);
        if (error == ERROR_SUCCESS)
            error = Open(name, inRequest, true, true, object, existed);
    }
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }
    HANDLE handle = nullptr;
    try {
        handle = AddHandle(inMakeHandle(object));
    } catch (...) {
        // A new mutex taken at once is let go first, or its pin would keep it.
        if (!existed && inRequest.InitialOwner)
            object->ReleaseMutex();
        throw;
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenHandle(const std::u16string& inName, Kind inKind, bool inWrite, const HandleMaker& inMakeHandle)
{
    if (inName.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ObjectName name;
    DWORD error = ResolveName(inName, name);
    CreateRequest request;
    request.ObjectKind = inKind;
    std::shared_ptr<SharedObject> object;
    bool existed = false;
    if (error == ERROR_SUCCESS)
        error = Open(name, request, false, inWrite, object, existed);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return AddHandle(inMakeHandle(std::move(object)));
}

SharedObject::~SharedObject()
{
    using namespace KernelObjectsLocal;
    if (!fKey.empty()) {
        Known& known = TheKnown();
        std::lock_guard<std::recursive_mutex> guard(known.Lock);
        auto entry = known.Objects.find(fKey);
        if (entry != known.Objects.end() && entry->second.expired())
            known.Objects.erase(entry);
    }
    // The connection's end is the process's hold let go.
    if (fConnection >= 0)
        close(fConnection);
    if (fMemory >= 0)
        close(fMemory);
}

std::u16string WideFromAnsi(const char* inText)
{
    if (!inText || !*inText)
        return std::u16string();
    const int length = MultiByteToWideChar(CP_ACP, 0, inText, -1, nullptr, 0);
    if (length <= 0)
        return ToUtf16(inText);
    std::u16string result(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, inText, -1, &result[0], length);
    result.resize(static_cast<size_t>(length - 1));
    return result;
}

}  // namespace KernelObjects
}  // namespace Win32Shim
