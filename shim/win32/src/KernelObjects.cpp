// Named and unnamed kernel objects in the layer's object store: their names
// and files, their headers and the locks that tell who holds them.
#include "KernelObjects.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "EarlierObjects.h"
#include "FolderListing.h"
#include "HandleTable.h"
#include "HolderLists.h"
#include "ListingRecord.h"
#include "LockHolders.h"
#include "NameHash.h"
#include "NoLocks.h"
#include "ObjectBusy.h"
#include "ObjectChoice.h"
#include "ObjectFiles.h"
#include "ObjectHeader.h"
#include "ScopedDescriptor.h"
#include "SharedFolders.h"
#include "UserFolders.h"
#include "ViewFaults.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "shim/winerror.h"
#include "shim/winnls.h"

namespace Win32Shim {
namespace KernelObjects {

// File-local: the layer's sources are compiled together.
namespace KernelObjectsLocal {

// --- The lock of the layer's objects ------------------------------------

// The threads of this process are serialised by a recursive mutex; processes
// by an exclusive flock that the outermost level of one thread takes. (A
// second flock of the same process on another descriptor would wait for the
// first, hence the depth.)
struct LockState {
    std::recursive_mutex Local;
    int Depth = 0;
    int Descriptor = -1;
    std::map<std::string, std::weak_ptr<SharedObject>> Objects;  // by POSIX name
    // Whether this process cleared the dead files of its folder in the store,
    // and its user's of the root where an earlier version keeps objects:
    // those its first listing of the store found (EarlierFound) in
    // EarlierLeft.
    bool StoreCleared = false;
    bool EarlierCleared = false;
    bool EarlierFound = false;
    std::vector<std::string> EarlierLeft;
    // Whether the last wait for the lock ran out (ObjectsLock).
    bool KeptByAnother = false;
    // How many of the objects this process holds are its user's where an
    // earlier version keeps them (EarlierObjects.h): while it holds any, it
    // makes its new objects there too.
    int EarlierHeld = 0;
    // The store, open while the lock is held, and the kernel folder's path.
    int Store = -1;
    char Kernel[PATH_MAX] = {};
    // When the outermost level took the lock (TakeLongestObjectsLockHold).
    std::chrono::steady_clock::time_point TakenAt;
};

// The longest the process held the lock at a stretch since it was last
// asked, in nanoseconds.
std::atomic<long long> gLongestHold{0};

// How deep the calling thread holds the lock (LockState::Depth counts the
// process's holder, whichever thread that is).
thread_local int tHeldHere = 0;

LockState& TheLockState()
{
    // Never destroyed (objects may be released during exit), and made in
    // place, so that taking the lock never allocates.
    alignas(LockState) static unsigned char storage[sizeof(LockState)];
    static LockState* state = new (storage) LockState;
    return *state;
}

// Gives a folder or file of the caller's the modes it is made with, when a
// process that made it ended before it could (made under the umask, it may
// keep the other users of the root out). Allocates nothing.
void MendOwnModes(const struct stat& inStatus, mode_t inMode, const char* inPath, int inDescriptor = -1)
{
    if (inStatus.st_uid != geteuid() || (inStatus.st_mode & 07777) == inMode)
        return;
    if (inDescriptor >= 0)
        fchmod(inDescriptor, inMode);
    else
        chmod(inPath, inMode);
}

const char cLockFile[] = "/objects.lock";

// How long a process waits for the lock of the objects (LockWait.h): a
// process holds it for a few milliseconds (to look a name up, make an object
// or remove its file); every user may take it, so a user whose programs keep
// it longer keeps the others from every named object, and they are told so.

// Whether a file of that status may be the lock of the objects: a regular
// file of root, of the caller or of the root's owner (inRootOwner), the
// users who may make the kernel folder's shared files. Another user's could
// be removed and made anew by that user at any time, so that two processes
// took two locks.
bool IsTrustedLock(const struct stat& inStatus, uid_t inRootOwner)
{
    const uid_t owner = inStatus.st_uid;
    return S_ISREG(inStatus.st_mode) && (owner == 0 || owner == geteuid() || owner == inRootOwner);
}

// Opens the lock file of the objects, making it when missing: without
// following a link, and without waiting (a pipe another user put there is
// opened and refused). -1 with outError set when it can be neither or is no
// lock of the objects that the caller trusts. An existing file is opened
// without O_CREAT: in a folder that is world-writable and sticky, a kernel
// protecting regular files (fs.protected_regular) refuses O_CREAT on another
// user's file. One of the caller's that has another name elsewhere (a hard
// link another user made to a file of the caller's) keeps its modes: they
// are that file's. Allocates nothing.
int OpenLockFile(const char* inPath, uid_t inRootOwner, DWORD& outError)
{
    const int cFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (;;) {
        int descriptor = open(inPath, cFlags);
        struct stat status;
        if (descriptor >= 0) {
            if (fstat(descriptor, &status) != 0) {
                outError = ErrorFromErrno(errno);
                close(descriptor);
                return -1;
            }
        } else if (errno != ENOENT) {
            // A link, a folder, or a file the caller may not open.
            const int openError = errno;
            outError = lstat(inPath, &status) == 0 && !IsTrustedLock(status, inRootOwner)
                           ? ObjectBusy::Refuse(inPath, ObjectBusy::Cause::ForeignLock)
                           : ErrorFromErrno(openError);
            return -1;
        } else {
            descriptor = open(inPath, cFlags | O_CREAT | O_EXCL, 0666);
            if (descriptor < 0 && errno == EEXIST)
                continue;  // another process made it meanwhile: open that one
            if (descriptor < 0) {
                outError = ErrorFromErrno(errno);
                return -1;
            }
            fchmod(descriptor, 0666);  // every local user of the root takes it, whatever the umask
            return descriptor;
        }
        if (!IsTrustedLock(status, inRootOwner)) {
            close(descriptor);
            outError = ObjectBusy::Refuse(inPath, ObjectBusy::Cause::ForeignLock);
            return -1;
        }
        if (status.st_nlink == 1)
            MendOwnModes(status, 0666, inPath, descriptor);
        return descriptor;
    }
}

// The kernel folder's path (with room for inRoomForLeaf more bytes) and the
// root's owner, the folder and the store in it made when missing and each
// trusted (MakeObjectFolder); with outStore, the store is left open there.
DWORD OpenObjectFolder(char (&outPath)[PATH_MAX], size_t inRoomForLeaf, uid_t& outRootOwner,
                       int* outStore = nullptr);

class ObjectsLock {
public:
    ObjectsLock() noexcept : fGuard(TheLockState().Local)
    {
        ++tHeldHere;
        LockState& state = TheLockState();
        if (state.Depth++ > 0) {
            fError = ERROR_SUCCESS;
            return;
        }
        // "<root>/kernel/objects.lock", built without allocating; the store
        // stays open for the holder.
        uid_t rootOwner = 0;
        fError = OpenObjectFolder(state.Kernel, sizeof cLockFile, rootOwner, &state.Store);
        if (fError != ERROR_SUCCESS)
            return;
        char path[PATH_MAX];
        std::strcpy(path, state.Kernel);
        std::strcat(path, cLockFile);
        state.Descriptor = OpenLockFile(path, rootOwner, fError);
        if (state.Descriptor < 0)
            return;
        switch (TakeLockWithin(state.Descriptor, state.KeptByAnother ? cSharedLockWaitWhileKept : SharedLockWait())) {
        case LockWaitResult::Taken:
            state.KeptByAnother = false;
            state.TakenAt = std::chrono::steady_clock::now();
            fError = ERROR_SUCCESS;
            return;
        case LockWaitResult::TimedOut:
            state.KeptByAnother = true;
            fError = ObjectBusy::Refuse(path, ObjectBusy::Cause::ObjectsLock, LockHolders::FindOf(state.Descriptor));
            break;
        case LockWaitResult::Failed: {
            const int failure = errno;
            fError = NoLocks::ErrorOf(path, failure, ErrorFromErrno(failure));
            break;
        }
        }
        close(state.Descriptor);
        state.Descriptor = -1;
    }

    ~ObjectsLock()
    {
        --tHeldHere;
        LockState& state = TheLockState();
        if (--state.Depth > 0)
            return;
        if (state.Descriptor >= 0) {
            const long long held =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - state.TakenAt)
                    .count();
            flock(state.Descriptor, LOCK_UN);
            close(state.Descriptor);
            state.Descriptor = -1;
            long long longest = gLongestHold.load();
            while (held > longest && !gLongestHold.compare_exchange_weak(longest, held)) {
            }
        }
        if (state.Store >= 0) {
            close(state.Store);
            state.Store = -1;
        }
    }

    // ERROR_SUCCESS once the lock is held; else the reason, ERROR_BUSY when
    // another user keeps it (ObjectBusy.h).
    DWORD Error() const { return fError; }

private:
    std::lock_guard<std::recursive_mutex> fGuard;
    DWORD fError = ERROR_GEN_FAILURE;
};

// --- Who holds an object ------------------------------------------------

// Every holder keeps a read lock on the first byte of the object's file,
// through the descriptor it holds the object by: an open-file-description
// lock, dropped by the kernel when the descriptor goes, with the process.
// ERROR_SUCCESS; ERROR_BUSY (recorded for the file at inPath) when another
// process keeps a write lock there, which no holder takes: whoever keeps it
// keeps every process from the object, and the caller is told at once;
// ERROR_LOCK_FAILED (recorded for the file) on a file system that keeps no
// locks; ERROR_NOT_ENOUGH_MEMORY when the kernel has no room for another lock.
DWORD EnterAsHolder(int inDescriptor, const char* inPath)
{
    struct flock range = FirstByte(F_RDLCK);
    if (NoLocks::RecordLock(inDescriptor, F_OFD_SETLK, range) == 0)
        return ERROR_SUCCESS;
    if (errno == EAGAIN || errno == EACCES)
        return ObjectBusy::RefuseHeld(inPath, ObjectBusy::Cause::LockedFile, inDescriptor, true);
    return NoLocks::ErrorOf(inPath, errno, ERROR_NOT_ENOUGH_MEMORY);
}

// The header's pages, entered in the guard of the layer's mappings: a file
// cut short under them reads as zeros instead of faulting.
void* MapHeader(int inDescriptor, bool inWritable = true)
{
    const int protection = inWritable ? PROT_READ | PROT_WRITE : PROT_READ;
    void* mapping = mmap(nullptr, cHeaderSize, protection, MAP_SHARED, inDescriptor, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    if (!ViewFaults::Enter(mapping, cHeaderSize, inDescriptor, 0, protection)) {
        munmap(mapping, cHeaderSize);
        return nullptr;
    }
    return mapping;
}

void UnmapHeader(void* inMapping)
{
    ViewFaults::Leave(inMapping);
    munmap(inMapping, cHeaderSize);
}

// Whether a file of inFileSize bytes holds the header and inDataSize bytes
// of data: a section never shrinks, and an object whose file another
// process cut short is no longer one the layer hands out.
bool HoldsObject(off_t inFileSize, uint64_t inDataSize)
{
    return inFileSize >= static_cast<off_t>(cHeaderSize) &&
           static_cast<uint64_t>(inFileSize) - cHeaderSize >= inDataSize;
}

// The store of the named objects' files, "<root>/kernel/objects": a folder of
// the layer's own, which nothing but the layer writes. The machine's shared
// memory (/dev/shm) is not used for them: other programs clean it (a removal
// of its files, a logout's removal of a user's shared memory), and a name
// whose file another program removed would count as free while processes
// still hold the removed object, so that a second object of the name, and a
// second owner of a mutex, would come up beside the live one. On Windows a
// named object lives while a handle to it is open. Like /dev/shm, the folder
// is world-writable with the sticky bit: every user of the root keeps the
// files of its objects in a folder of its own there (UserFolders.h), and no
// user removes or replaces another's; and it is used only when no user but
// root, the caller and the root's owner owns it (the sticky bit does not bind
// the folder's owner). It is made with the kernel folder (MakeObjectFolder).
const char cStoreLeaf[] = "/objects";

// Opens the store, made when it is missing, with its path. A Windows error.
DWORD OpenStore(std::string& outFolder, ScopedDescriptor& outStore)
{
    char path[PATH_MAX];
    uid_t rootOwner = 0;
    int store = -1;
    const DWORD error = OpenObjectFolder(path, sizeof cStoreLeaf, rootOwner, &store);
    if (error != ERROR_SUCCESS)
        return error;
    outStore.Reset(store);
    std::strcat(path, cStoreLeaf);
    outFolder = path;
    return ERROR_SUCCESS;
}

// The Windows error for a failure of the store of the objects. The store is
// what the paging file is on Windows: one without room for another object or
// page fails a creation as Windows fails a section that would pass the
// system's commit limit ("The paging file is too small for this operation
// to complete.").
DWORD StoreError(int inErrno)
{
    return inErrno == ENOSPC || inErrno == EDQUOT ? ERROR_COMMITMENT_LIMIT : ErrorFromErrno(inErrno);
}

// The same for the size of a new object's file: a size that no file may
// have is more memory than there is.
DWORD SizeError(int inErrno)
{
    return inErrno == EFBIG || inErrno == EINVAL ? ERROR_NOT_ENOUGH_MEMORY : StoreError(inErrno);
}

// Whether the object's path still names the file open as inDescriptor (the
// name of a file cut short may have been given to an object made anew).
// Allocates nothing: it runs in the last release of an object.
bool NamesFile(const std::string& inPath, int inDescriptor)
{
    struct stat named, opened;
    return stat(inPath.c_str(), &named) == 0 && fstat(inDescriptor, &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

// --- Names -------------------------------------------------------------------

std::string Hex(uint64_t inValue)
{
    static const char cDigits[] = "0123456789abcdef";
    std::string result(16, '0');
    for (int i = 15; i >= 0; --i, inValue >>= 4)
        result[static_cast<size_t>(i)] = cDigits[inValue & 0xF];
    return result;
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

// The beginning of the names of the objects of the settings' root, after the
// '/' of a POSIX name: "w32s<hash of the root>.".
std::string RootNamePrefix()
{
    return "w32s" + Hex(Fnv1a(GetSettings().RootFolder)) + ".";
}

DWORD OpenObjectFolder(char (&outPath)[PATH_MAX], size_t inRoomForLeaf, uid_t& outRootOwner, int* outStore)
{
    static const char cFolder[] = "/kernel";
    const std::string& root = GetSettings().RootFolder;
    const size_t room = inRoomForLeaf > sizeof cStoreLeaf ? inRoomForLeaf : sizeof cStoreLeaf;
    if (root.empty() || root.size() + sizeof cFolder + room > sizeof outPath)
        return ERROR_FILENAME_EXCED_RANGE;
    std::memcpy(outPath, root.data(), root.size());
    outPath[root.size()] = '\0';
    // Each step is opened from the one above it, without following a link,
    // and is used only when it is trusted: the folders below the root are
    // shared by every user of the root (SharedFolders.h).
    DWORD error = ERROR_SUCCESS;
    struct stat rootStatus, kernelStatus, storeStatus;
    const int top = SharedFolders::OpenTop(outPath, true, SharedFolders::cPrivateRootMode, rootStatus, error);
    if (top < 0)
        return error;
    // The user's default root is reached through its folder held, not by
    // its path again.
    if (!SharedFolders::ReachRootInPlace(outPath, sizeof outPath - sizeof cFolder - room)) {
        close(top);
        return ERROR_FILENAME_EXCED_RANGE;
    }
    const size_t rootLength = std::strlen(outPath);
    outRootOwner = rootStatus.st_uid;
    std::memcpy(outPath + rootLength, cFolder, sizeof cFolder);
    const int kernel =
        SharedFolders::OpenShared(top, rootStatus.st_uid, cFolder + 1, outPath, 01777, true, kernelStatus, error);
    close(top);
    if (kernel < 0)
        return error;
    // The store of the objects, in the same step.
    const size_t length = rootLength + sizeof cFolder - 1;
    std::memcpy(outPath + length, cStoreLeaf, sizeof cStoreLeaf);
    const int store =
        SharedFolders::OpenShared(kernel, rootStatus.st_uid, cStoreLeaf + 1, outPath, 01777, true, storeStatus, error);
    close(kernel);
    if (store < 0)
        return error;
    if (outStore)
        *outStore = store;
    else
        close(store);
    outPath[length] = '\0';
    return ERROR_SUCCESS;
}

}  // namespace KernelObjectsLocal

DWORD MakeObjectFolder(char (&outPath)[PATH_MAX], size_t inRoomForLeaf)
{
    uid_t rootOwner = 0;
    return KernelObjectsLocal::OpenObjectFolder(outPath, inRoomForLeaf, rootOwner);
}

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
DWORD PosixName(const std::u16string& inName, std::string& outPosixName, std::string* outEarlierName)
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

    const std::string space = session == 0 ? "G" : "S" + std::to_string(session);
    const std::string prefix = "/" + RootNamePrefix() + space + ".";
    // The leaf is kept readable in the store; '/' cannot appear in a POSIX
    // name and '%' introduces the escapes.
    std::string escaped;
    for (char c : ToUtf8(leaf)) {
        if (c == '/')
            escaped += "%2F";
        else if (c == '%')
            escaped += "%25";
        else
            escaped += c;
    }
    // Too long for a file name: two independent hashes of the leaf. An
    // earlier version kept room for the mark of a slot beside the name
    // (EarlierObjects.h), and hashed the names that did not leave it.
    const std::string utf8 = ToUtf8(leaf);
    const std::string hashed = prefix + "#" + Hex(Fnv1a(utf8)) + Hex(Fnv1a(utf8, 0x84222325cbf29ce4ull));
    outPosixName = prefix.size() + escaped.size() <= NAME_MAX ? prefix + escaped : hashed;
    if (outEarlierName)
        *outEarlierName =
            prefix.size() + escaped.size() + EarlierObjects::cSlotMarkSize <= NAME_MAX ? prefix + escaped : hashed;
    return ERROR_SUCCESS;
}

namespace KernelObjectsLocal {

// The stamp of a new object's header (Header::MadeAt), which earlier builds
// read: the system's clock in nanoseconds, never 0.
uint64_t MadeNow()
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const uint64_t stamp = static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
    return stamp != 0 ? stamp : 1;
}

}  // namespace KernelObjectsLocal

// Builds SharedObject instances (their constructor is private).
struct ObjectFactory {
    // An object of that name and file, not yet holding either: all the
    // memory it needs, taken before the file is opened or made, so that a
    // failed allocation leaves nothing to undo.
    static std::shared_ptr<SharedObject> Prepare(const std::string& inName, const std::string& inPath)
    {
        std::shared_ptr<SharedObject> object(new SharedObject);
        object->fName = inName;
        object->fPath = inPath;
        return object;
    }

    // The prepared object takes the descriptor and mapped header; it closes
    // and unmaps them when it goes.
    // With inEarlier, it is where an earlier version keeps objects, and the
    // process counts it among those (LockState::EarlierHeld).
    // With inList, this process's mark of the object in its user's list of
    // holders (HolderLists.h).
    static void Attach(SharedObject& ioObject, int inDescriptor, void* inHeader, bool inWritable,
                       bool inEarlier, const HolderLists::Place& inList = HolderLists::Place()) noexcept
    {
        using namespace KernelObjectsLocal;
        ioObject.fDescriptor = inDescriptor;
        ioObject.fListDescriptor = inList.List;
        ioObject.fListPlace = inList.Offset;
        ioObject.fHeader = inHeader;
        ioObject.fWritable = inWritable;
        ioObject.fEarlier = inEarlier;
        if (inEarlier)
            ++TheLockState().EarlierHeld;
        const Header* header = HeaderOf(inHeader);
        ioObject.fKind = static_cast<Kind>(header->ObjectKind);
        ioObject.fDataSize = header->DataSize;
        ioObject.fProtection = header->Protection;
    }

    // Fills a new object's header and data; the object is not yet visible
    // to anyone else.
    static DWORD Fill(int inDescriptor, const CreateRequest& inRequest, void*& outHeader)
    {
        using namespace KernelObjectsLocal;
        const uint64_t dataSize = inRequest.ObjectKind == Kind::Mapping ? inRequest.DataSize : 0;
        if (dataSize > static_cast<uint64_t>(INT64_MAX) - cHeaderSize)
            return ERROR_NOT_ENOUGH_MEMORY;
        if (ftruncate(inDescriptor, static_cast<off_t>(cHeaderSize + dataSize)) != 0)
            return SizeError(errno);
        // The pages of the header, written through its mapping below, and a
        // committed mapping's data get their memory now: a store without
        // room for them fails the creation here, where a page first touched
        // through a mapping would fault (SIGBUS) and end the process. A
        // reserved mapping's data takes its memory as its pages are touched.
        const uint64_t committed = cHeaderSize + (inRequest.Commit ? dataSize : 0);
        if (const int error = posix_fallocate(inDescriptor, 0, static_cast<off_t>(committed)))
            return SizeError(error);
        outHeader = MapHeader(inDescriptor);
        if (!outHeader)
            return ERROR_NOT_ENOUGH_MEMORY;
        Header* header = HeaderOf(outHeader);
        header->LayoutVersion = cLayoutVersion;
        header->ObjectKind = static_cast<uint32_t>(inRequest.ObjectKind);
        header->Protection = inRequest.Protection;
        header->DataSize = dataSize;
        header->Note = MutexNote{0, MutexNote::cFree, 0, 0};
        header->MadeAt = MadeNow();
        return ERROR_SUCCESS;
    }
};

namespace KernelObjectsLocal {

// Whether the file open as inDescriptor, of that status, holds an object a
// process holds: a regular file of at least a header's size, which a
// descriptor of another process holds (the lock test of HeldByOthers).
bool IsLive(int inDescriptor, const struct stat& inStatus)
{
    return S_ISREG(inStatus.st_mode) && static_cast<size_t>(inStatus.st_size) >= cHeaderSize &&
           HeldByOthers(inDescriptor);
}

// Looks at the file of the name (inLeaf) in the caller's folder (open as
// inFolder): outLive while any process holds it, whoever made it and
// whoever holds it (an object lives while a process holds it, as on
// Windows: the maker's restart opens the object that others still hold).
// Whatever else is there goes: a file no process holds, one cut into its
// header (it holds no object, even while the holders of the old one live
// on: the name is free once its file is gone), anything but a regular file,
// a file the caller may not open (only root could have put one there).
// Only the caller's user makes entries in its folder, so all of them may
// go; one that cannot (a read-only store) keeps the name from a new object,
// and outLeft is the reason, 0 when nothing is left. A Windows error when
// the file cannot be told.
DWORD ProbeOwn(int inFolder, const std::string& inLeaf, const std::string& inPath, Found& outFound, bool& outLive,
               int& outLeft)
{
    outLive = false;
    outLeft = 0;
    ScopedDescriptor file(openat(inFolder, inLeaf.c_str(), O_RDWR | cOpenFlags));
    struct stat status {};
    if (file) {
        if (fstat(file.Get(), &status) != 0)
            return ErrorFromErrno(errno);
        if (IsLive(file.Get(), status)) {
            outFound.Path = inPath;
            outFound.Descriptor = std::move(file);
            outFound.Writable = true;
            outFound.Own = true;
            outFound.Status = status;
            outLive = true;
            return ERROR_SUCCESS;
        }
    } else {
        const int openError = errno;
        if (openError == ENOENT)
            return ERROR_SUCCESS;
        if (fstatat(inFolder, inLeaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? ERROR_SUCCESS : ErrorFromErrno(errno);
        // A file of a read-only store is not to be written.
        if (S_ISREG(status.st_mode) && openError != EACCES)
            return StoreError(openError);
    }
    if (unlinkat(inFolder, inLeaf.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
        outLeft = errno;
    return ERROR_SUCCESS;
}

// Looks at the file of the name (inLeaf) in another user's folder: outLive
// while any process holds it (a lock test on the file), an object of that
// user's. Dead files are left as they are (only their owner may remove
// them), as is anything in the folder that holds no object of that user's:
// something else than a regular file of the folder's user, or a file cut
// into its header. A mapping the caller may open to read only is tested
// through a descriptor to read (and then refused: Adopt). A file the
// caller may not open at all (one its user made for itself alone) is live
// while its user's list of holders marks it held (HolderLists.h), and is
// then found without a descriptor. A Windows error when it cannot be told.
DWORD ProbeOther(const UserFolders::Folder& inFolder, const std::string& inLeaf, Kind inKind,
                 const std::string& inPath, Found& outFound, bool& outLive)
{
    outLive = false;
    // A mutex of another user's is taken through a descriptor to read: only
    // its maker's user writes its note.
    const int folder = inFolder.Descriptor.Get();
    bool writable = inKind == Kind::Mapping;
    ScopedDescriptor file(openat(folder, inLeaf.c_str(), (writable ? O_RDWR : O_RDONLY) | cOpenFlags));
    if (!file && errno == EACCES && writable) {
        writable = false;
        file.Reset(openat(folder, inLeaf.c_str(), O_RDONLY | cOpenFlags));
    }
    struct stat status {};
    if (file) {
        if (fstat(file.Get(), &status) != 0)
            return ErrorFromErrno(errno);
    } else if (errno == EACCES) {
        // Not to be opened, or in a folder not to be looked into.
        if (fstatat(folder, inLeaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return ERROR_SUCCESS;
    } else {
        // Missing, a link, a folder, a device without its driver: no object.
        const int error = errno;
        return error == ENOENT || error == ELOOP || error == EISDIR || error == ENXIO || error == ENODEV ||
                       error == ETXTBSY || error == EWOULDBLOCK
                   ? ERROR_SUCCESS
                   : ErrorFromErrno(error);
    }
    if (!S_ISREG(status.st_mode) || status.st_uid != inFolder.User ||
        static_cast<size_t>(status.st_size) < cHeaderSize)
        return ERROR_SUCCESS;
    if (!(file ? HeldByOthers(file.Get()) : HolderLists::Marks(folder, inFolder.User, status)))
        return ERROR_SUCCESS;
    outFound.Path = inPath;
    outFound.Descriptor = std::move(file);
    outFound.Writable = writable;
    outFound.Own = false;
    outFound.Status = status;
    outLive = true;
    return ERROR_SUCCESS;
}

// This process's entry of an object's name, made before the object's file
// is opened or made (the entry is what may fail to be allocated); Forget
// takes it out again when no object came of it.
std::weak_ptr<SharedObject>& KnownEntry(const std::string& inName)
{
    return TheLockState().Objects[inName];
}

void Forget(const std::string& inName) noexcept
{
    LockState& state = TheLockState();
    auto known = state.Objects.find(inName);
    if (known != state.Objects.end() && known->second.expired())
        state.Objects.erase(known);
}

// Opens the live object of a file found: its header must be whole and of
// this layer, of the kind asked for, and its file must hold its data.
// Another user's object that fails so is damaged by that user's doing while
// it is held, which keeps the name from everyone until its holders let it go
// (ERROR_BUSY); the caller's own is refused as invalid. With the caller's
// folder (open as inOwnFolder), the process marks the object held in its
// user's list of holders (HolderLists.h), or, where another user's lock on
// that list keeps it from its mark, opens nothing (ERROR_BUSY); not one
// where an earlier version keeps objects, whose programs read no marks.
DWORD Adopt(const std::string& inName, Found& ioFound, Kind inKind, std::shared_ptr<SharedObject>& outObject,
            int inOwnFolder = -1, const char* inOwnFolderPath = "")
{
    if (!ioFound.Descriptor)
        return ERROR_ACCESS_DENIED;  // another user's object, kept from this one
    if (inKind == Kind::Mapping && !ioFound.Writable)
        return ERROR_ACCESS_DENIED;
    std::shared_ptr<SharedObject> object = ObjectFactory::Prepare(inName, ioFound.Path);
    std::weak_ptr<SharedObject>& known = KnownEntry(inName);
    const int descriptor = ioFound.Descriptor.Get();
    void* mapping = MapHeader(descriptor, ioFound.Writable);
    if (!mapping) {
        Forget(inName);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    const auto damaged = [&ioFound, descriptor] {
        return ioFound.Own ? ERROR_FILE_INVALID
                           : ObjectBusy::RefuseHeld(ioFound.Path.c_str(), ObjectBusy::Cause::DamagedObject,
                                                    descriptor);
    };
    const Header* header = HeaderOf(mapping);
    DWORD error = ERROR_SUCCESS;
    if (header->Magic != cMagic || header->LayoutVersion != cLayoutVersion)
        error = damaged();
    else if (header->ObjectKind != static_cast<uint32_t>(inKind))
        error = ERROR_INVALID_HANDLE;
    else if (!HoldsObject(ioFound.Status.st_size, header->DataSize))
        error = damaged();
    else
        error = EnterAsHolder(descriptor, ioFound.Path.c_str());
    // Cut short while it was read here: what was read is not the object.
    if (error == ERROR_SUCCESS && ViewFaults::WasLost(mapping))
        error = damaged();
    HolderLists::Place list;
    if (error == ERROR_SUCCESS && inOwnFolder >= 0 && !ioFound.Earlier)
        error = HolderLists::Enter(inOwnFolder, inOwnFolderPath, ioFound.Status, list);
    if (error != ERROR_SUCCESS) {
        UnmapHeader(mapping);
        Forget(inName);
        return error;
    }
    ObjectFactory::Attach(*object, ioFound.Descriptor.Release(), mapping, ioFound.Writable, ioFound.Earlier, list);
    known = object;
    outObject = std::move(object);
    return ERROR_SUCCESS;
}

// Removes the dead files of the caller's folder in the store: nobody holds
// them (their processes ended, killed or with the machine), and a name that
// nobody opens again (a queue named after an ended process) would keep them
// for good. The machine's shared memory lost them when the machine
// restarted; each process clears them once, at its first named object.
// Under the lock, where every live object has its holders.
void ClearDeadFiles(int inFolder)
{
    FolderListing folder(inFolder);
    if (!folder)
        return;
    while (const dirent* entry = folder.Next()) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 ||
            std::strcmp(entry->d_name, HolderLists::cListLeaf) == 0 ||
            std::strcmp(entry->d_name, UserFolders::cRecordLeaf) == 0)
            continue;
        ScopedDescriptor file(openat(inFolder, entry->d_name, O_RDONLY | cOpenFlags));
        struct stat status;
        if (file && fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) && !HeldByOthers(file.Get()))
            unlinkat(inFolder, entry->d_name, 0);
    }
}

// Makes the new object of that name in the caller's folder, or with
// inEarlier where an earlier version keeps it (the folder open as inFolder,
// the file inLeaf there, at inPath), under the lock: enters this process as
// its holder, marks it in its user's list of holders (HolderLists.h), fills
// it and completes it. What allocates comes before the file is made; a step
// that fails after it (another user's lock on the list that keeps the
// process from its mark among them) removes the file and lets go of its
// descriptor, lock and mapping.
DWORD MakeNew(const std::string& inName, int inFolder, const std::string& inLeaf, const std::string& inPath,
              const CreateRequest& inRequest, std::shared_ptr<SharedObject>& outObject, bool inEarlier = false)
{
    std::shared_ptr<SharedObject> object = ObjectFactory::Prepare(inName, inPath);
    std::weak_ptr<SharedObject>& known = KnownEntry(inName);
    const std::string folderPath = inPath.substr(0, inPath.size() - inLeaf.size() - 1);
    const int descriptor =
        openat(inFolder, inLeaf.c_str(), O_RDWR | O_CREAT | O_EXCL | cOpenFlags, inRequest.Mode);
    if (descriptor < 0) {
        const DWORD error = errno == EEXIST ? ERROR_ACCESS_DENIED : StoreError(errno);
        Forget(inName);
        return error;
    }
    fchmod(descriptor, inRequest.Mode);  // exactly these modes, whatever the umask
    void* mapping = nullptr;
    DWORD error = EnterAsHolder(descriptor, inPath.c_str());
    if (error == ERROR_SUCCESS)
        error = ObjectFactory::Fill(descriptor, inRequest, mapping);
    struct stat made {};
    HolderLists::Place list;
    if (error == ERROR_SUCCESS && !inEarlier && fstat(descriptor, &made) == 0)
        error = HolderLists::Enter(inFolder, folderPath.c_str(), made, list);
    if (error != ERROR_SUCCESS) {
        if (mapping)
            UnmapHeader(mapping);
        unlinkat(inFolder, inLeaf.c_str(), 0);
        close(descriptor);
        Forget(inName);
        return error;
    }
    // From here the object owns the file: should Initialize fail or throw,
    // the object's end removes the file, unfinished and held by nobody else.
    ObjectFactory::Attach(*object, descriptor, mapping, true, inEarlier, list);
    if (inRequest.Initialize) {
        error = inRequest.Initialize(*object);
        if (error != ERROR_SUCCESS)
            return error;
    }
    __atomic_store_n(&HeaderOf(mapping)->Magic, cMagic, __ATOMIC_RELEASE);
    known = object;
    outObject = std::move(object);
    return ERROR_SUCCESS;
}

// The object of the name where an earlier version keeps it that a process
// holds (EarlierObjects::FindLive), of the caller's or of a user inWhose
// names, its file opened as an opener of an object of kind inKind opens
// another user's; with inOnlyIfUsed, not sought in a store that holds
// nothing but users' folders, as a store no earlier program uses does.
DWORD FindEarlier(int inStore, const std::string& inStorePath, const std::string& inEarlierName, Kind inKind,
                  bool inOnlyIfUsed, const UserFolders::Whose& inWhose, EarlierObjects::EarlierFile& outFile)
{
    if (inOnlyIfUsed && UserFolders::HoldsOnlyUserFolders(inStore))
        return ERROR_SUCCESS;
    return EarlierObjects::FindLive(inStore, inStorePath, inEarlierName, inKind == Kind::Mapping, inWhose, outFile);
}

// Makes the new object of that name where an earlier version of the layer
// makes it: the first of the name's places in the store that is free
// (EarlierObjects.h). ERROR_ACCESS_DENIED when each is another user's.
DWORD MakeEarlier(const std::string& inName, const std::string& inEarlierName, int inStore,
                  const std::string& inStorePath, const CreateRequest& inRequest,
                  std::shared_ptr<SharedObject>& outObject)
{
    std::string slot;
    if (!EarlierObjects::FreeSlot(inStore, inEarlierName, slot))
        return ERROR_ACCESS_DENIED;
    return MakeNew(inName, inStore, slot, inStorePath + "/" + slot, inRequest, outObject, true);
}

// A live object of this version's layout and one where an earlier version
// keeps them, both held under one name: the programs of the two versions
// do not meet. Which of them the caller's user's programs hold is read
// outside the lock of the objects (it reads the machine's processes), and
// the lookup then runs again with what was told.
struct Beside {
    bool Asked = false;
    std::string EarlierPath;
    struct stat Earlier {};
    struct stat Today {};
    bool TodayHere = false;  // this process holds the object of this version
};

struct Told {
    bool Looked = false;
    dev_t Device = 0;  // of the earlier file looked at
    ino_t Inode = 0;
    bool EarlierByUser = false;  // a process of the caller's user holds it
    bool TodayByUser = false;    // and the object of this version
    // Asked about another file on the second lookup (the earlier file
    // changed meanwhile): nothing more is asked, as if nothing was seen.
    bool Final = false;

    bool About(const struct stat& inEarlier) const
    {
        return Final || (Looked && inEarlier.st_dev == Device && inEarlier.st_ino == Inode);
    }
};

// Which of the two a program of the caller's user takes: the one her
// programs hold; where they hold both, the name is refused (the look told
// it, with ERROR_EXCL_SEM_ALREADY_OWNED); where her programs are not seen holding
// either, her own earlier program's file before another user's object of
// this version, else the object of this version. True for the earlier file.
bool TakesEarlier(const Found& inToday, const Found& inEarlier, const Told& inTold)
{
    if (inTold.About(inEarlier.Status) && (inTold.EarlierByUser || inTold.TodayByUser))
        return inTold.EarlierByUser;
    return inEarlier.Own && !inToday.Own;
}

// Whose folders the name (a POSIX name) is looked up in besides the
// caller's (UserFolders::Whose): for a name of a session's namespace
// ("S<session>." after the root's prefix), only those of that session's
// users; for any other, every user's.
UserFolders::Whose WhoseName(const std::string& inPosixName)
{
    UserFolders::Whose whose;
    const std::string prefix = "/" + RootNamePrefix() + "S";
    if (inPosixName.compare(0, prefix.size(), prefix) != 0)
        return whose;
    uint64_t session = 0;
    size_t position = prefix.size();
    for (; position < inPosixName.size() && inPosixName[position] >= '0' && inPosixName[position] <= '9' &&
           session <= 0xFFFFFFFFull;
         ++position)
        session = session * 10 + static_cast<uint64_t>(inPosixName[position] - '0');
    whose.InSession = true;
    whose.Session = static_cast<DWORD>(session);
    return whose;
}

// Looks the name up, and makes it where inCreate asks and no process holds
// it, under the lock of the objects. Where the users' folders are to be
// taken from a listing of the store that the process does not have as
// fresh as the lookup needs (UserFolders::OpenOthers), or the dead files
// that its user left where an earlier version keeps objects are not yet
// known, nothing is done and outListFirst is set: the caller lists the
// store outside the lock (ListStore) and asks again. With inAtHand (the
// caller holds the lock already, or listed often enough meanwhile), the
// process's last listing is taken as it is, fresh or not, and the dead
// files wait; outListFirst is then set only where the process has no
// listing of the store at all. The store is never listed here: the lock is
// held for the name's own files alone, whatever another user puts in the
// store or writes in the lock's file.
DWORD OpenLocked(const std::string& inPosixName, const std::string& inEarlierName, const CreateRequest& inRequest,
                 bool inCreate, const Told& inTold, bool inAtHand, Beside& outBeside, bool& outListFirst,
                 std::shared_ptr<SharedObject>& outObject, bool& outExisted)
{
    ObjectsLock lock;
    if (lock.Error() != ERROR_SUCCESS)
        return lock.Error();
    LockState& state = TheLockState();
    const bool earlierOnly = GetSettings().EarlierObjectLayout;
    const UserFolders::Whose whose = WhoseName(inPosixName);
    const auto listFirst = [&outListFirst] {
        outListFirst = true;
        return ERROR_SUCCESS;
    };

    // The store the lock's holder opened.
    std::string store;
    ScopedDescriptor opened;
    if (state.Store < 0) {
        if (const DWORD error = OpenStore(store, opened))
            return error;
    } else {
        store = std::string(state.Kernel) + cStoreLeaf;
    }
    const int storeFolder = opened ? opened.Get() : state.Store;
    const auto took = [&outExisted](DWORD inError, bool inExisted) {
        if (inError == ERROR_SUCCESS)
            outExisted = inExisted;
        return inError;
    };
    const auto ask = [&outBeside](const Found& inEarlier, const struct stat& inToday, bool inTodayHere) {
        outBeside.Asked = true;
        outBeside.EarlierPath = inEarlier.Path;
        outBeside.Earlier = inEarlier.Status;
        outBeside.Today = inToday;
        outBeside.TodayHere = inTodayHere;
        return ERROR_SUCCESS;
    };

    // An object this process holds already is alive, and is the name's
    // object; an earlier program of the user's that holds another under it
    // meanwhile cannot meet this one.
    auto known = state.Objects.find(inPosixName);
    if (known != state.Objects.end()) {
        if (std::shared_ptr<SharedObject> object = known->second.lock()) {
            if (!object->HoldsItsData())
                return ERROR_FILE_INVALID;
            if (object->GetKind() != inRequest.ObjectKind)
                return ERROR_INVALID_HANDLE;
            if (!earlierOnly && !object->IsOfEarlierLayout()) {
                EarlierObjects::EarlierFile earlier;
                if (const DWORD error =
                        FindEarlier(storeFolder, store, inEarlierName, inRequest.ObjectKind, true, whose, earlier))
                    return error;
                struct stat today {};
                if (earlier.Live && !inTold.About(earlier.File.Status) && fstat(object->GetFileDescriptor(), &today) == 0)
                    return ask(earlier.File, today, true);
            }
            outObject = object;  // one instance per object in this process
            return took(ERROR_SUCCESS, true);
        }
    }

    // The users' folders come from the process's listing of the store, made
    // outside the lock: listed again first where it is not fresh (a process
    // made a user's folder since, say), before anything else is looked at;
    // with inAtHand, taken as it is.
    const UserFolders::FoldersMade made = UserFolders::ReadFoldersMade(state.Descriptor);
    const bool listedNow = earlierOnly || inAtHand || UserFolders::Listed(storeFolder, made);
    if (!listedNow)
        return listFirst();

    // The object of the name where an earlier version keeps it that a
    // process holds (EarlierObjects.h): a program of that version seeks and
    // makes its objects there alone. The dead files the caller's user left
    // there, which the process's first listing of the store found, go first.
    if (!state.EarlierCleared && state.EarlierFound) {
        state.EarlierCleared = true;
        EarlierObjects::ClearDeadFiles(storeFolder, state.EarlierLeft, RootNamePrefix());
        std::vector<std::string>().swap(state.EarlierLeft);
    } else if (!state.EarlierFound && !inAtHand) {
        return listFirst();
    }
    EarlierObjects::EarlierFile earlier;
    if (const DWORD error =
            FindEarlier(storeFolder, store, inEarlierName, inRequest.ObjectKind, !earlierOnly, whose, earlier))
        return error;
    if (earlierOnly) {
        if (earlier.Live)
            return took(Adopt(inPosixName, earlier.File, inRequest.ObjectKind, outObject), true);
        if (!inCreate)
            return ERROR_FILE_NOT_FOUND;
        return took(MakeEarlier(inPosixName, inEarlierName, storeFolder, store, inRequest, outObject), false);
    }

    ScopedDescriptor own;
    std::string ownLeaf;
    bool ownListFirst = false;
    if (const DWORD error = UserFolders::OpenOwn(storeFolder, state.Descriptor, inAtHand, own, ownLeaf, ownListFirst))
        return error;
    if (ownListFirst)
        return listFirst();
    if (!state.StoreCleared) {
        state.StoreCleared = true;
        ClearDeadFiles(own.Get());
    }
    const std::string leaf = inPosixName.substr(1);
    const std::string ownPath = store + "/" + ownLeaf;

    // The live object of the name in the caller's folder, and in the folder
    // of every other user whose object it may be (for a name of a session,
    // that session's users), as the process's listing of the store tells
    // them: fresh, so that a new object is never made beside one in a
    // folder the listing lacks.
    Found mine;
    bool found = false;
    int left = 0;
    if (const DWORD error = ProbeOwn(own.Get(), leaf, ownPath + "/" + leaf, mine, found, left))
        return error;
    const bool mineLive = found;
    std::vector<UserFolders::Folder> others;
    bool listed = false;
    if (const DWORD error = UserFolders::OpenOthers(storeFolder, made, whose, listedNow, others, listed))
        return error;
    if (!listed)
        return listFirst();
    std::vector<Found> live;
    live.reserve(others.size());
    std::vector<ObjectChoice::List> lists{{own.Get(), geteuid()}};
    for (const UserFolders::Folder& folder : others) {
        lists.push_back({folder.Descriptor.Get(), folder.User});
        live.emplace_back();
        if (const DWORD error = ProbeOther(folder, leaf, inRequest.ObjectKind, store + "/" + folder.Leaf + "/" + leaf,
                                           live.back(), found))
            return error;
        if (!found)
            live.pop_back();
    }
    std::vector<Found*> held;
    if (mineLive)
        held.push_back(&mine);
    for (Found& file : live)
        held.push_back(&file);

    // The name's object of this version's layout (ObjectChoice.h), and where
    // an earlier version keeps it: where both are held, the one the caller's
    // user's programs hold.
    if (Found* today = ObjectChoice::Choose(held, lists)) {
        if (earlier.Live && !inTold.About(earlier.File.Status))
            return ask(earlier.File, today->Status, false);
        if (!earlier.Live || !TakesEarlier(*today, earlier.File, inTold))
            return took(Adopt(inPosixName, *today, inRequest.ObjectKind, outObject, own.Get(), ownPath.c_str()), true);
    }
    if (earlier.Live)
        return took(Adopt(inPosixName, earlier.File, inRequest.ObjectKind, outObject), true);

    // No process holds the name: the new object goes into the caller's
    // folder; while this process uses objects of an earlier program, where
    // that program seeks it, unless each place there is another user's.
    if (!inCreate)
        return ERROR_FILE_NOT_FOUND;
    if (state.EarlierHeld > 0) {
        const DWORD error = MakeEarlier(inPosixName, inEarlierName, storeFolder, store, inRequest, outObject);
        if (error != ERROR_ACCESS_DENIED)
            return took(error, false);
    }
    if (left != 0)
        return StoreError(left);
    return took(MakeNew(inPosixName, own.Get(), leaf, ownPath + "/" + leaf, inRequest, outObject), false);
}

// How often one lookup lists the store outside the lock of the objects
// before it takes the last of those listings as it is: a listing holds for
// the next lookup unless a process made a user's folder meanwhile, or the
// lock's file was written, which any user may do without end. The listing
// taken then was made just before the lock was taken; what it may lack is
// a folder that a user new to the store made during it (UserFolders.h).
const int cListingsOutside = 3;

// Lists the store, outside the lock of the objects (UserFolders::List), the
// count of users' folders made read first; the process's first listing also
// finds the caller's user's files where an earlier version keeps objects,
// of which the next lookup removes those no process holds under the lock
// (EarlierObjects::ClearDeadFiles). A Windows error when the store cannot
// be listed.
DWORD ListStore()
{
    char kernel[PATH_MAX];
    uid_t rootOwner = 0;
    int opened = -1;
    if (const DWORD error = OpenObjectFolder(kernel, sizeof cLockFile, rootOwner, &opened))
        return error;
    const ScopedDescriptor store(opened);
    char path[PATH_MAX];
    std::strcpy(path, kernel);
    std::strcat(path, cLockFile);
    DWORD error = ERROR_SUCCESS;
    const ScopedDescriptor lockFile(OpenLockFile(path, rootOwner, error));
    if (!lockFile)
        return error;
    LockState& state = TheLockState();
    bool earlierFound = false;
    {
        std::lock_guard<std::recursive_mutex> guard(state.Local);
        earlierFound = state.EarlierFound;
    }
    std::vector<std::string> earlier;
    if (!UserFolders::List(store.Get(), UserFolders::ReadFoldersMade(lockFile.Get()), RootNamePrefix(),
                           earlierFound ? nullptr : &earlier))
        return ErrorFromErrno(errno);
    if (!earlierFound) {
        std::lock_guard<std::recursive_mutex> guard(state.Local);
        if (!state.EarlierFound) {
            state.EarlierFound = true;
            state.EarlierLeft.swap(earlier);
        }
    }
    return ERROR_SUCCESS;
}

// Tells, outside the lock of the objects, which of the two objects of a
// name (Beside) programs of the caller's user hold; refuses the name where
// they hold both, naming the program that holds the earlier one.
DWORD LookBeside(const Beside& inBeside, Told& outTold)
{
    outTold.Looked = true;
    outTold.Device = inBeside.Earlier.st_dev;
    outTold.Inode = inBeside.Earlier.st_ino;
    const LockHolders::Holder earlier = LockHolders::Find(inBeside.Earlier, false, true);
    outTold.EarlierByUser = earlier.Known();
    outTold.TodayByUser = inBeside.TodayHere || LockHolders::Find(inBeside.Today, false, true).Known();
    if (outTold.EarlierByUser && outTold.TodayByUser)
        return ObjectBusy::Refuse(inBeside.EarlierPath.c_str(), ObjectBusy::Cause::EarlierVersionObject, earlier);
    return ERROR_SUCCESS;
}

}  // namespace KernelObjectsLocal

DWORD Open(const std::string& inPosixName, const std::string& inEarlierName, const CreateRequest& inRequest,
           bool inCreate, std::shared_ptr<SharedObject>& outObject, bool& outExisted)
{
    using namespace KernelObjectsLocal;
    // What is read of the machine's processes is read here, and the store
    // listed, once the lock of the objects is let go. A thread that holds
    // that lock already (a call made under it) takes the process's listing
    // as it is, and reads nothing of the machine.
    const bool unlocked = tHeldHere == 0;
    Told told;
    int listings = 0;
    for (;;) {
        Beside beside;
        bool listFirst = false;
        const DWORD error = OpenLocked(inPosixName, inEarlierName, inRequest, inCreate, told,
                                       !unlocked || listings >= cListingsOutside, beside, listFirst, outObject,
                                       outExisted);
        if (listFirst) {
            // Under the lock, without a listing of the store at hand: the
            // users' folders are not known, and are not to be listed there.
            if (!unlocked)
                return ERROR_NOT_READY;
            ++listings;
            if (const DWORD failed = ListStore())
                return failed;
            continue;
        }
        if (!beside.Asked)
            return unlocked ? ObjectBusy::Settle(error) : error;
        if (told.Looked || !unlocked) {
            // Asked again about another file (the earlier one changed
            // meanwhile), or not to be looked at here: as if not seen.
            told.Final = true;
            told.EarlierByUser = told.TodayByUser = false;
            continue;
        }
        if (const DWORD refused = LookBeside(beside, told))
            return refused;
    }
}

DWORD CreateUnnamed(const CreateRequest& inRequest, std::shared_ptr<SharedObject>& outObject)
{
    using namespace KernelObjectsLocal;
    std::shared_ptr<SharedObject> object = ObjectFactory::Prepare(std::string(), std::string());
    const int descriptor = memfd_create("win32shim-object", MFD_CLOEXEC);
    if (descriptor < 0)
        return ErrorFromErrno(errno);
    void* mapping = nullptr;
    const DWORD error = ObjectFactory::Fill(descriptor, inRequest, mapping);
    if (error != ERROR_SUCCESS) {
        if (mapping)
            UnmapHeader(mapping);
        close(descriptor);
        return error;
    }
    HeaderOf(mapping)->Magic = cMagic;
    ObjectFactory::Attach(*object, descriptor, mapping, true, false);
    if (inRequest.Initialize) {
        const DWORD initialized = inRequest.Initialize(*object);
        if (initialized != ERROR_SUCCESS)
            return initialized;
    }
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
        std::string posixName, earlierName;
        error = PosixName(inName, posixName, &earlierName);
        if (error == ERROR_SUCCESS)
            error = Open(posixName, earlierName, inRequest, true, object, existed);
    }
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }
    HANDLE handle = nullptr;
    try {
        handle = AddHandle(inMakeHandle(object));
    } catch (...) {
        // A new object goes with this last reference (its file removed); a
        // mutex it took at once is let go first, or its pin would keep it.
        if (!existed && inRequest.Undo)
            inRequest.Undo(*object);
        throw;
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenHandle(const std::u16string& inName, Kind inKind, const HandleMaker& inMakeHandle)
{
    if (inName.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string posixName, earlierName;
    DWORD error = PosixName(inName, posixName, &earlierName);
    CreateRequest request;
    request.ObjectKind = inKind;
    std::shared_ptr<SharedObject> object;
    bool existed = false;
    if (error == ERROR_SUCCESS)
        error = Open(posixName, earlierName, request, false, object, existed);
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
    if (!fName.empty() && fHeader) {
        ObjectsLock lock;
        LockState& state = TheLockState();
        auto known = state.Objects.find(fName);
        if (known != state.Objects.end() && known->second.expired())
            state.Objects.erase(known);
        if (fEarlier)
            --state.EarlierHeld;
        // The last holder removes the file, unless the name was given to an
        // object made anew meanwhile (its file was cut into its header) or
        // the file is another user's. Without the lock (another user keeps it
        // past its wait, which is bounded) the file stays: it is dead once
        // this process lets it go, and its user's next process removes it.
        if (lock.Error() == ERROR_SUCCESS && !HeldByOthers(fDescriptor) && NamesFile(fPath, fDescriptor))
            unlink(fPath.c_str());
        // The mark in the list of holders goes with the last object of the
        // process that has it (two names may share one).
        if (fListDescriptor >= 0) {
            bool shared = false;
            for (const auto& entry : state.Objects) {
                const std::shared_ptr<SharedObject> other = entry.second.lock();
                shared = shared || (other && other.get() != this && other->fListDescriptor == fListDescriptor &&
                                    other->fListPlace == fListPlace);
            }
            HolderLists::Leave(HolderLists::Place{fListDescriptor, fListPlace}, shared);
            fListDescriptor = -1;
        }
    }
    if (fHeader)
        UnmapHeader(fHeader);
    if (fDescriptor >= 0)
        close(fDescriptor);
}

bool SharedObject::HoldsItsData() const
{
    using namespace KernelObjectsLocal;
    struct stat status;
    if (ViewFaults::WasLost(fHeader) || fstat(fDescriptor, &status) != 0)
        return false;
    const bool holds = HoldsObject(status.st_size, GetDataSize());
    return holds && !ViewFaults::WasLost(fHeader);  // not cut while the size was read
}

bool SharedObject::GetOwner(uid_t& outUser, mode_t& outMode) const
{
    struct stat status;
    if (fstat(fDescriptor, &status) != 0)
        return false;
    outUser = status.st_uid;
    outMode = status.st_mode & 07777;
    return true;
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

namespace KernelObjects {
namespace KernelObjectsLocal {

// The file the object of that name has, or would have, in the folder of the
// user inUser (made or not; "u<uid>" where the store cannot be opened);
// empty for a name the layer refuses.
std::string ObjectFileOf(const std::u16string& inName, uid_t inUser)
{
    std::string name, store;
    ScopedDescriptor storeFolder;
    if (PosixName(inName, name) != ERROR_SUCCESS)
        return std::string();
    if (OpenStore(store, storeFolder) != ERROR_SUCCESS)
        return GetSettings().RootFolder + "/kernel" + cStoreLeaf + "/u" + std::to_string(inUser) + name;
    return store + "/" + UserFolders::LeafOf(storeFolder.Get(), inUser) + name;
}

}  // namespace KernelObjectsLocal
}  // namespace KernelObjects

std::string KernelObjectFile(const std::u16string& inName)
{
    return KernelObjects::KernelObjectsLocal::ObjectFileOf(inName, geteuid());
}

std::string KernelObjectFileOf(const std::u16string& inName, uid_t inUser)
{
    return KernelObjects::KernelObjectsLocal::ObjectFileOf(inName, inUser);
}

std::string KernelObjectStore()
{
    std::string folder;
    ScopedDescriptor store;
    if (KernelObjects::KernelObjectsLocal::OpenStore(folder, store) != ERROR_SUCCESS)
        return std::string();
    return folder;
}

std::string KernelObjectFolder()
{
    using namespace KernelObjects::KernelObjectsLocal;
    ListStore();
    ObjectsLock lock;
    std::string store, leaf;
    ScopedDescriptor storeFolder, own;
    bool listFirst = false;
    if (lock.Error() != ERROR_SUCCESS || OpenStore(store, storeFolder) != ERROR_SUCCESS ||
        UserFolders::OpenOwn(storeFolder.Get(), TheLockState().Descriptor, true, own, leaf, listFirst) !=
            ERROR_SUCCESS)
        return std::string();
    return store + "/" + leaf;
}

std::chrono::nanoseconds TakeLongestObjectsLockHold()
{
    return std::chrono::nanoseconds(KernelObjects::KernelObjectsLocal::gLongestHold.exchange(0));
}

}  // namespace Win32Shim
