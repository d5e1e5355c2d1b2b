// Named kernel objects shared between processes: the object namespaces and
// the POSIX shared-memory objects behind named mutexes and file mappings.
//
// Every object is one POSIX shared-memory object: a header of cHeaderSize
// bytes (the object's kind, the mutex of a mutex object, the size of a
// mapping and the registry of the processes that hold the object), followed
// by a mapping's data.
//
// Lifetime: Windows destroys a named object with its last handle; POSIX keeps
// a shared-memory object until it is unlinked. The header therefore records
// every process that holds the object (process id, start time and the number
// of in-process references). A process enters itself when it opens or
// creates the object and leaves when its last reference goes; the one that
// leaves last unlinks the object. A process that ended without leaving is
// found dead (gone, ended, or its id reused by a process of another start
// time) whenever the object is opened, created or left: an object with no live
// holder is unlinked at that moment and counts as absent. Only its owner may
// unlink a file of the sticky /dev/shm: an object that other users may open
// (0666) and that another user held last stays as a dead file, and the next
// creator of that name makes the new object in it. All of this runs
// under one lock per layer root (an exclusive flock on "kernel/objects.lock"
// below the root, which the kernel drops when a process dies, plus a
// process-wide mutex for the threads of one process), so creation,
// registration and unlinking never race.
#pragma once

#include <limits.h>
#include <pthread.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shim/wintypes.h"

namespace Win32Shim {

class KernelObject;  // HandleTable.h

namespace KernelObjects {

enum class Kind : uint32_t { Mutex = 1, Mapping = 2 };

const size_t cHeaderSize = 16384;  // a multiple of every page size in use

// The POSIX name of the Windows object name inName, resolved in its
// namespace; an error code (ERROR_FILENAME_EXCED_RANGE, ERROR_PATH_NOT_FOUND,
// ERROR_INVALID_NAME) when the name is not a valid object name.
DWORD PosixName(const std::u16string& inName, std::string& outPosixName);

// One kernel object mapped into this process (its header). All handles and
// views of one object in this process share one instance.
class SharedObject : public std::enable_shared_from_this<SharedObject> {
public:
    ~SharedObject();

    Kind GetKind() const;
    int GetFileDescriptor() const { return fDescriptor; }
    // Whether the object's file still holds its header and data and this
    // process's header pages still show it: false once another process cut
    // the file short (a section never shrinks; the layer refuses to open or
    // map an object whose file did).
    bool HoldsItsData() const;
    uint64_t GetDataSize() const;
    DWORD GetProtection() const;
    // The mutex of a mutex object: robust, recursive and process-shared.
    pthread_mutex_t* GetMutex() const;

    // Ownership of the mutex by threads of this process. While a thread owns
    // the mutex the object stays mapped (the robust-mutex list of the owning
    // thread points into the header), even when every handle was closed.
    void NoteAcquired(bool inAbandoned);
    // Before the calling thread releases the mutex once: false when it does
    // not own it. outPin receives the reference to drop after the release.
    bool NoteReleasing(std::shared_ptr<SharedObject>& outPin);

private:
    friend struct ObjectFactory;
    SharedObject() = default;

    std::string fPosixName;  // empty for an unnamed object
    int fDescriptor = -1;
    void* fHeader = nullptr;
    // Owning thread and its recursion count, touched by the owner only.
    pid_t fOwnerThread = 0;
    uint32_t fRecursion = 0;
    std::shared_ptr<SharedObject> fPinned;
};

struct CreateRequest {
    Kind ObjectKind;
    uint64_t DataSize = 0;  // of a mapping
    DWORD Protection = 0;   // of a mapping
    bool Commit = true;     // reserve a mapping's memory at once
    mode_t Mode = 0600;
    // Runs on a new object before any other process or thread can see it.
    std::function<void(SharedObject&)> Initialize;
};

// Opens the object of that POSIX name, or creates it when inCreate is set and
// no live process holds it. outExisted tells which. Errors:
// ERROR_FILE_NOT_FOUND (absent, open only), ERROR_INVALID_HANDLE (an object of
// another kind has the name), ERROR_FILE_INVALID (a live object whose file
// was cut short), ERROR_ACCESS_DENIED, ERROR_NOT_ENOUGH_MEMORY,
// ERROR_NO_SYSTEM_RESOURCES (too many holders). A file too short to hold a
// header holds no object: it counts as absent.
DWORD Open(const std::string& inPosixName, const CreateRequest& inRequest, bool inCreate,
           std::shared_ptr<SharedObject>& outObject, bool& outExisted);
// An object without a name (only this process can reach it).
DWORD CreateUnnamed(const CreateRequest& inRequest, std::shared_ptr<SharedObject>& outObject);

// Makes the handle object for a kernel object just created or opened.
using HandleMaker = std::function<std::shared_ptr<KernelObject>(std::shared_ptr<SharedObject>)>;

// The common part of the Create functions: creates the object (without a name
// when inName is empty) or opens the live one of that name, and returns a new
// handle made by inMakeHandle. The last error is ERROR_ALREADY_EXISTS when
// the named object existed, ERROR_SUCCESS otherwise; nullptr with the last
// error set when the name is invalid or the object cannot be created (see Open).
HANDLE CreateHandle(const std::u16string& inName, const CreateRequest& inRequest, const HandleMaker& inMakeHandle);
// The common part of the Open functions: a new handle, made by inMakeHandle,
// to the live named object of kind inKind; nullptr with the last error set
// when it cannot be opened (ERROR_INVALID_PARAMETER for an empty name).
HANDLE OpenHandle(const std::u16string& inName, Kind inKind, const HandleMaker& inMakeHandle);

// Makes the folder of the machine's kernel state, "<root>/kernel" (the lock
// of the objects, the session list), when it is missing, and writes its path
// into outPath with room for inRoomForLeaf more bytes. Every local user of
// the root works in it, so the user who makes it must not lock the others
// out, whatever the umask: it is world-writable with the sticky bit, as
// /dev/shm (no user removes or replaces another's file), and a root made here
// is readable by everyone. Nothing is allocated. A Windows error.
DWORD MakeObjectFolder(char (&outPath)[PATH_MAX], size_t inRoomForLeaf);

// The Windows error for a failed system call's errno.
DWORD ErrorFromErrno(int inErrno);

// A name of an ANSI function in UTF-16 (the ANSI code page).
std::u16string WideFromAnsi(const char* inText);

// The file modes of a new object from the security descriptor of
// inAttributes (see winipc.h); ERROR_INVALID_SECURITY_DESCR for a malformed one.
DWORD ModeFromSecurity(const SECURITY_ATTRIBUTES* inAttributes, Kind inKind, mode_t& outMode);

// The view of a file mapping that holds inAddress: its base, length and page
// protection. False when the address is in no view.
bool FindView(const void* inAddress, void*& outBase, size_t& outLength, DWORD& outProtection);

}  // namespace KernelObjects
}  // namespace Win32Shim
