// Named kernel objects shared between processes: the object namespaces and
// the shared files behind named mutexes and file mappings.
//
// Every named object is one file in the layer's object store (the folder
// "kernel/objects" below the root; the file's name is the object's POSIX
// name): a header of cHeaderSize bytes (the object's kind, the size of a
// mapping, the note a mutex's owner leaves), followed by a mapping's data.
// The store is the layer's own, out of reach of the programs that clean the
// machine's shared memory (/dev/shm), so that a name stays one object for as
// long as a process holds it, as on Windows.
//
// Lifetime: Windows destroys a named object with its last handle; a file
// lives until it is unlinked. Every process that holds an object therefore
// keeps a read lock on the first byte of its file (an
// open-file-description lock, which the kernel drops when the process ends,
// and which no user can forge by writing bytes): an object whose file nobody
// holds so is dead, and counts as absent. The process that leaves last
// unlinks the file; a dead file is unlinked by the next process of its
// user that meets it, and each process unlinks the dead files of its user
// at its first named object (the store keeps them over a restart of the
// machine, and a name may never be opened again).
//
// Where: every user keeps the files of the objects it makes in a folder of
// its own in the store (UserFolders.h), where no other user makes, removes or
// (for an object of that user alone) opens a file. A name is looked up in
// the caller's folder and in every other user's (a name of a session's
// namespace only in those of that session's users), and, as Windows keeps an
// object while any handle to it is open, a file is live while any process
// holds it, whoever made it and whoever holds it: whether it is held is
// asked of the file itself (a lock test), never of the machine's table of
// locks or of other processes. So a program that quits or crashes and
// starts again opens the object that other programs still hold, and a file
// is removed and made anew only when no process holds it. Every holder also
// marks the object in its user's list of holders (HolderLists.h): one that
// another user made for itself alone, which the caller may not open, is
// live while that user's list marks it held, and is refused
// (ERROR_ACCESS_DENIED). Where several held files of one name meet (a
// process locked a dead file after the name was made anew, or another user
// holds a file of her own under it), the one the holders' marks and the
// kernel's birth times tell is the name's object (ObjectChoice.h), never
// one a header or another user's lock tells. An object of another user's
// that is damaged, or whose file another process keeps locked against its
// holders, is not used, and the call fails with ERROR_BUSY, whose system
// text names the file and, once the lock of the objects is let go, the
// program that holds it where it is seen (ObjectBusy.h, LockHolders.h). An object that a program of an
// earlier version keeps in the store itself is found and used as well where
// no object of this layout is held, and a process that uses one makes its
// new objects there, where that program seeks them (EarlierObjects.h).
//
// All of this runs under one lock per layer root (an exclusive flock on
// "kernel/objects.lock" below the root, which the kernel drops when a process
// dies, plus a process-wide mutex for the threads of one process), so
// creation, opening and unlinking never race. It is held for a lookup of a
// few files: nothing machine-wide is read while it is held, and the store,
// which other users may fill, is listed before it is taken (UserFolders.h).
// Every user may take it: a process waits for it at most 3 seconds, then
// fails with ERROR_BUSY, or with ERROR_EXCL_SEM_ALREADY_OWNED when a program
// of its own user keeps it (ObjectBusy.h).
//
// A mutex is a lock the kernel keeps as well: an exclusive flock on the
// object's file, taken by the process of the owning thread (the threads of
// one process take turns in the process). The file of a mutex open to every
// user is writable by its creator alone (0644): others open it read-only,
// which is enough to take the lock, so nobody but the creator's user can
// write a byte of it, and nothing written there decides who owns the mutex.
#pragma once

#include <limits.h>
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

const size_t cHeaderSize = 16384;  // a multiple of every page size in use

// The POSIX name of the Windows object name inName, resolved in its
// namespace; with outEarlierName, also the name an earlier version of the
// layer gave it (EarlierObjects.h). An error code (ERROR_FILENAME_EXCED_RANGE,
// ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME) when the name is not a valid
// object name.
DWORD PosixName(const std::u16string& inName, std::string& outPosixName, std::string* outEarlierName = nullptr);

// One kernel object mapped into this process (its header). All handles and
// views of one object in this process share one instance.
class SharedObject : public std::enable_shared_from_this<SharedObject> {
public:
    ~SharedObject();

    // The kind, size and protection the object had when this process opened
    // it: what another process writes into the header later changes nothing.
    Kind GetKind() const { return fKind; }
    int GetFileDescriptor() const { return fDescriptor; }
    // Whether the object's file still holds its header and data and this
    // process's header pages still show it: false once another process cut
    // the file short (a section never shrinks; the layer refuses to open or
    // map an object whose file did).
    bool HoldsItsData() const;
    uint64_t GetDataSize() const { return fDataSize; }
    DWORD GetProtection() const { return fProtection; }
    // Whether it is an object where an earlier version of the layer keeps
    // objects that this process opened as one a program of its user's holds
    // there (EarlierObjects.h).
    bool IsOfEarlierLayout() const { return fEarlier; }
    // The Linux user who owns the object's file, and its modes.
    bool GetOwner(uid_t& outUser, mode_t& outMode) const;

    // The mutex of a mutex object (ObjectMutex.cpp). Wait returns
    // WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT, or WAIT_FAILED with the
    // last error set; the calling thread owns the mutex after the first two,
    // once more each time (recursive per thread). While a thread owns it the
    // object stays alive, even when every handle was closed.
    DWORD WaitMutex(DWORD inMilliseconds);
    // Releases one ownership: ERROR_NOT_OWNER when the calling thread does
    // not own the mutex.
    DWORD ReleaseMutex();
    // The calling thread takes the new mutex before anyone can see it by its
    // name. ERROR_BUSY (ObjectBusy.h) when another user's process took its
    // file's lock first, by the file's name alone.
    DWORD TakeNewMutex();

private:
    friend struct ObjectFactory;
    friend struct MutexTurns;
    SharedObject() = default;

    // The kernel lock and the note of a mutex (ObjectMutex.cpp).
    LockWaitResult TakeKernelLock(DWORD inMilliseconds);
    bool NoteTaken();
    void NoteReleased(bool inAbandoned);
    // The thread inThread ended while it owned the mutex.
    void OwnerThreadEnded(pid_t inThread);

    std::string fName;  // the POSIX name of the object, empty for an unnamed one
    std::string fPath;  // of its file (the name's slot) in the store
    int fDescriptor = -1;
    // Where this process marks the object in its user's list of holders
    // (HolderLists.h); given back with it.
    int fListDescriptor = -1;
    off_t fListPlace = 0;
    void* fHeader = nullptr;
    bool fWritable = true;
    bool fEarlier = false;
    Kind fKind = Kind::Mutex;
    uint64_t fDataSize = 0;
    DWORD fProtection = 0;

    // The mutex's state in this process: the owning thread and its
    // recursion count, whether a thread is taking the kernel lock, whether
    // the last owner here ended holding it. Guarded by fMutexLock.
    std::mutex fMutexLock;
    std::condition_variable fMutexFree;
    pid_t fOwnerThread = 0;
    uint32_t fRecursion = 0;
    bool fTaking = false;
    bool fAbandonedHere = false;
    uint64_t fToldGeneration = 0;  // the note already told as abandoned here (a file not written here)
    std::shared_ptr<SharedObject> fPinned;
};

struct CreateRequest {
    Kind ObjectKind;
    uint64_t DataSize = 0;  // of a mapping
    DWORD Protection = 0;   // of a mapping
    bool Commit = true;     // reserve a mapping's memory at once
    mode_t Mode = 0600;
    // Runs on a new object before any other process or thread can see it
    // by its name; a Windows error gives the object up.
    std::function<DWORD(SharedObject&)> Initialize;
    // Undoes Initialize on a new object that is given up because its handle
    // could not be made (CreateHandle).
    std::function<void(SharedObject&)> Undo;
};

// Opens the live object of that POSIX name (inEarlierName: the name an
// earlier version gave it, PosixName), or creates it when inCreate is set
// and no live process holds it. outExisted tells which. A failed
// allocation throws std::bad_alloc once every step made is undone (no
// descriptor, lock, mapping or half-made file left). Errors:
// ERROR_FILE_NOT_FOUND (absent, open only), ERROR_INVALID_HANDLE (an object of
// another kind has the name), ERROR_FILE_INVALID (a live object of the
// caller's user whose file was cut short, or that holds no header of this
// layer), ERROR_ACCESS_DENIED (a live object of another user that the caller
// may not open), ERROR_BUSY (another user holds the lock of the objects past
// the wait for it, a file of the name locked against its holders, or a
// damaged object: ObjectBusy.h),
// ERROR_EXCL_SEM_ALREADY_OWNED (a program of the caller's user keeps the
// lock of the objects past the wait or the file of the name locked against
// its holders, holds a damaged object of the name, or is of an earlier
// version and holds an object of the name beside the one of this version's
// programs: ObjectBusy.h),
// ERROR_COMMITMENT_LIMIT (no room in the store for a new object: every page
// it writes or commits is given its memory before it is mapped),
// ERROR_WRITE_PROTECT (a read-only store), ERROR_NOT_ENOUGH_MEMORY. A file
// too short to hold a header holds no object.
DWORD Open(const std::string& inPosixName, const std::string& inEarlierName, const CreateRequest& inRequest,
           bool inCreate, std::shared_ptr<SharedObject>& outObject, bool& outExisted);
// An object without a name (only this process can reach it).
DWORD CreateUnnamed(const CreateRequest& inRequest, std::shared_ptr<SharedObject>& outObject);

// Makes the handle object for a kernel object just created or opened.
using HandleMaker = std::function<std::shared_ptr<KernelObject>(std::shared_ptr<SharedObject>)>;

// The common part of the Create functions: creates the object (without a name
// when inName is empty) or opens the live one of that name, and returns a new
// handle made by inMakeHandle. The last error is ERROR_ALREADY_EXISTS when
// the named object existed, ERROR_SUCCESS otherwise; nullptr with the last
// error set when the name is invalid or the object cannot be created (see Open).
// A failed allocation throws, a new object given up (its Initialize undone):
// the C function's boundary (CallBoundary.h) tells it.
HANDLE CreateHandle(const std::u16string& inName, const CreateRequest& inRequest, const HandleMaker& inMakeHandle);
// The common part of the Open functions: a new handle, made by inMakeHandle,
// to the live named object of kind inKind; nullptr with the last error set
// when it cannot be opened (ERROR_INVALID_PARAMETER for an empty name).
HANDLE OpenHandle(const std::u16string& inName, Kind inKind, const HandleMaker& inMakeHandle);

// Makes the folder of the machine's kernel state, "<root>/kernel" (the lock
// of the objects, the session list), and the store of the objects in it,
// "kernel/objects", when they are missing, and writes the folder's path
// into outPath with room for inRoomForLeaf more bytes. Every local user of
// the root works in them, so the user who makes them must not lock the
// others out, whatever the umask: they are world-writable with the sticky
// bit, as /dev/shm (no user removes or replaces another's file); a root
// made here is the caller's alone (SharedFolders::cPrivateRootMode) until
// the layer's tool shares it. One found with other modes (as its maker,
// killed before it could set them, left it) keeps them
// (SharedFolders::OpenShared). Each is
// used only when it is trusted as a shared folder (SharedFolders.h): one
// that is not is refused with ERROR_UNTRUSTED_MOUNT_POINT. Nothing is
// allocated. A Windows error.
DWORD MakeObjectFolder(char (&outPath)[PATH_MAX], size_t inRoomForLeaf);

// The Windows error for a failed system call's errno.
DWORD ErrorFromErrno(int inErrno);

// A name of an ANSI function in UTF-16 (the ANSI code page).
std::u16string WideFromAnsi(const char* inText);

// The file modes of a new object from the security descriptor of
// inAttributes (see winipc.h): 0600 for its creator alone; for every user
// 0666 (a mapping, whose data they write) or 0644 (a mutex: they take its
// lock through a read-only descriptor). ERROR_INVALID_SECURITY_DESCR for a
// malformed descriptor.
DWORD ModeFromSecurity(const SECURITY_ATTRIBUTES* inAttributes, Kind inKind, mode_t& outMode);

// The view of a file mapping that holds inAddress: its base, length and page
// protection. False when the address is in no view.
bool FindView(const void* inAddress, void*& outBase, size_t& outLength, DWORD& outProtection);

}  // namespace KernelObjects
}  // namespace Win32Shim
