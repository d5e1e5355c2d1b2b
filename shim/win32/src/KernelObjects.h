// Kernel objects shared between processes: named and unnamed mutexes and
// paging-file mappings.
//
// A named object lives in the object service of the layer's root
// (shim/win32/objects), as Windows keeps named objects in its kernel: each
// process that holds an object holds one connection to the service for it,
// through which it asks to own a mutex and lets it go, and through which it
// got a mapping's memory; the service knows who asks, counts the holds, and
// an object goes with its last hold (the last handle closed, or the last
// holder's process ended). Nothing of a named object lies in a file of the
// root, so nothing another user writes, locks, renames or fills there
// decides anything about it.
//
// An object without a name is this process's alone: a mapping is memory of
// its own (memfd), a mutex a lock on such memory.
//
// All handles and views of one named object in a process share one instance
// (SharedObject), so a thread that waits on two handles of one mutex owns it
// recursively, as on Windows.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "LockWait.h"
#include "shim/wintypes.h"

namespace Win32Shim {

class KernelObject;  // HandleTable.h

namespace KernelObjects {

enum class Kind : uint32_t { Mutex = 1, Mapping = 2 };

// A Windows object name resolved in its namespace: session 0 for "Global\"
// (and for the names of session 0), the session of "Session\<n>\", the
// caller's for "Local\" and a plain name; the rest of the name in UTF-8.
struct ObjectName {
    uint32_t Session = 0;
    std::string Leaf;
};

// Resolves a Windows object name. ERROR_FILENAME_EXCED_RANGE,
// ERROR_PATH_NOT_FOUND (a "Session\" name without its number, a name with
// another backslash: there are no object folders) or ERROR_INVALID_NAME
// (nothing after the namespace) when it is not a valid object name.
DWORD ResolveName(const std::u16string& inName, ObjectName& outName);

// One kernel object held by this process.
class SharedObject : public std::enable_shared_from_this<SharedObject> {
public:
    ~SharedObject();

    Kind GetKind() const { return fKind; }
    // A mapping's memory, from its first byte; -1 for a named mutex.
    int GetFileDescriptor() const { return fMemory; }
    uint64_t GetDataSize() const { return fDataSize; }
    DWORD GetProtection() const { return fProtection; }
    // Whether this process's descriptor of a mapping's memory writes it.
    bool IsWritable() const { return fWritable; }
    // The Linux user who made the object, and whether every user may open it.
    uid_t GetMaker() const { return fMaker; }
    bool IsForEveryUser() const { return fForEveryUser; }

    // The mutex of a mutex object (ObjectMutex.cpp). Wait returns
    // WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT, or WAIT_FAILED with the
    // last error set; the calling thread owns the mutex after the first two,
    // once more each time (recursive per thread). While a thread owns it the
    // object stays alive, even when every handle was closed.
    DWORD WaitMutex(DWORD inMilliseconds);
    // Releases one ownership: ERROR_NOT_OWNER when the calling thread does
    // not own the mutex.
    DWORD ReleaseMutex();

private:
    friend struct ObjectFactory;
    friend struct MutexTurns;
    SharedObject() = default;

    // The process's hold on the mutex: the service's grant for a named one,
    // the lock on its memory for one without a name. outAbandoned where the
    // last owner ended holding it.
    LockWaitResult TakeKernelLock(DWORD inMilliseconds, bool& outAbandoned, DWORD& outError);
    void LetKernelLockGo(bool inAbandoned);
    // The calling thread owns the mutex the service gave this process with
    // the object (a new mutex made owned).
    void OwnGiven();
    // The thread inThread ended while it owned the mutex.
    void OwnerThreadEnded(pid_t inThread);

    std::string fKey;        // of a named object: the process's map of objects
    int fConnection = -1;    // of a named object: its hold at the service
    int fMemory = -1;        // a mapping's memory, an unnamed mutex's lock
    bool fWritable = true;
    Kind fKind = Kind::Mutex;
    uint64_t fDataSize = 0;
    DWORD fProtection = 0;
    uid_t fMaker = 0;
    bool fForEveryUser = false;

    // The mutex's state in this process: the owning thread and its
    // recursion count, whether a thread is taking the process's hold,
    // whether the last owner here ended holding it (an unnamed mutex).
    // Guarded by fMutexLock.
    std::mutex fMutexLock;
    std::condition_variable fMutexFree;
    pid_t fOwnerThread = 0;
    uint32_t fRecursion = 0;
    bool fTaking = false;
    bool fAbandonedHere = false;
    std::shared_ptr<SharedObject> fPinned;
};

struct CreateRequest {
    Kind ObjectKind;
    uint64_t DataSize = 0;  // of a mapping
    DWORD Protection = 0;   // of a mapping
    bool Commit = true;     // take a mapping's memory at once
    bool ForEveryUser = false;
    // A new mutex owned by its maker's calling thread before anyone else can
    // open it.
    bool InitialOwner = false;
};

// Opens the live object of that name, or makes it when inCreate is set and
// no live object has it; outExisted tells which. inWrite: the handle writes
// a mapping's data. A failed allocation throws std::bad_alloc once every
// step made is undone. Errors: those of ObjectService::OpenObject
// (ERROR_FILE_NOT_FOUND for an open of a name nobody holds,
// ERROR_INVALID_HANDLE for an object of another kind,
// ERROR_ACCESS_DENIED for one another user made for herself alone,
// ERROR_NOT_ENOUGH_QUOTA, ERROR_COMMITMENT_LIMIT, ERROR_NOT_ENOUGH_MEMORY,
// ERROR_SERVICE_NOT_ACTIVE, ...).
DWORD Open(const ObjectName& inName, const CreateRequest& inRequest, bool inCreate, bool inWrite,
           std::shared_ptr<SharedObject>& outObject, bool& outExisted);
// An object without a name (only this process can reach it).
DWORD CreateUnnamed(const CreateRequest& inRequest, std::shared_ptr<SharedObject>& outObject);

// Makes the handle object for a kernel object just created or opened.
using HandleMaker = std::function<std::shared_ptr<KernelObject>(std::shared_ptr<SharedObject>)>;

// The common part of the Create functions: creates the object (without a name
// when inName is empty) or opens the live one of that name, and returns a new
// handle made by inMakeHandle. The last error is ERROR_ALREADY_EXISTS when
// the named object existed, ERROR_SUCCESS otherwise; nullptr with the last
// error set when the name is invalid or the object cannot be created (see
// Open). A failed allocation throws, a mutex taken at once let go first:
// the C function's boundary (CallBoundary.h) tells it.
HANDLE CreateHandle(const std::u16string& inName, const CreateRequest& inRequest, const HandleMaker& inMakeHandle);
// The common part of the Open functions: a new handle, made by inMakeHandle,
// to the live named object of kind inKind; nullptr with the last error set
// when it cannot be opened (ERROR_INVALID_PARAMETER for an empty name).
HANDLE OpenHandle(const std::u16string& inName, Kind inKind, bool inWrite, const HandleMaker& inMakeHandle);

// The Windows error for a failed system call's errno.
DWORD ErrorFromErrno(int inErrno);

// A name of an ANSI function in UTF-16 (the ANSI code page).
std::u16string WideFromAnsi(const char* inText);

// Whether the security descriptor of inAttributes (see winipc.h) opens a
// new object to every user: it grants one of the groups that stand for any
// other local user a right that the kind of object uses; otherwise only its
// maker may open it. ERROR_INVALID_SECURITY_DESCR for a malformed
// descriptor.
DWORD ForEveryUserFromSecurity(const SECURITY_ATTRIBUTES* inAttributes, Kind inKind, bool& outForEveryUser);

// The view of a file mapping that holds inAddress: its base, length and page
// protection. False when the address is in no view.
bool FindView(const void* inAddress, void*& outBase, size_t& outLength, DWORD& outProtection);

}  // namespace KernelObjects
}  // namespace Win32Shim
