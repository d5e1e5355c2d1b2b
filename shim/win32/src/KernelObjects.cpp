// Named and unnamed kernel objects in POSIX shared memory: their names,
// their headers and the registry of the processes that hold them.
#include "KernelObjects.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "HandleTable.h"
#include "ProcFs.h"
#include "ViewFaults.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "shim/winerror.h"
#include "shim/winnls.h"

namespace Win32Shim {
namespace KernelObjects {

// File-local: the layer's sources are compiled together.
namespace KernelObjectsLocal {

const uint32_t cMagic = 0x4B323357;  // "W32K"
const uint32_t cLayoutVersion = 1;

// A process holding the object: References counts this process's
// SharedObject instances of it (normally one).
struct Holder {
    int32_t Pid;
    uint32_t References;
    uint64_t StartTime;
};

const size_t cFixedPart = 128;  // the fields before the holder registry
const size_t cMaxHolders = (cHeaderSize - cFixedPart) / sizeof(Holder);

// The header at the start of every object. Its layout is shared by every
// process of the layer (no pointers in it).
struct Header {
    uint32_t Magic;  // cMagic once the object is complete; 0 once it is unlinked
    uint32_t LayoutVersion;
    uint32_t ObjectKind;
    uint32_t Protection;  // a mapping's page protection
    uint64_t DataSize;    // a mapping's size in bytes
    uint32_t HolderCount;  // Holders[0 .. HolderCount) are in use
    uint32_t Reserved;
    alignas(32) pthread_mutex_t Mutex;  // the mutex of a mutex object
    alignas(8) unsigned char Padding[cFixedPart - 32 - sizeof(pthread_mutex_t)];
    Holder Holders[cMaxHolders];
};
static_assert(offsetof(Header, Holders) == cFixedPart, "the holder registry follows the fixed fields");
static_assert(sizeof(Header) <= cHeaderSize, "the header fits its pages");

Header* HeaderOf(void* inMapping)
{
    return static_cast<Header*>(inMapping);
}

pid_t OwnThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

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
};

LockState& TheLockState()
{
    // Never destroyed (objects may be released during exit), and made in
    // place, so that taking the lock never allocates.
    alignas(LockState) static unsigned char storage[sizeof(LockState)];
    static LockState* state = new (storage) LockState;
    return *state;
}

// Makes the folders of a path in place (its separators are put back), each
// one made here with the modes given, whatever the umask: inLastMode for the
// last, inMode for those above it. Nothing is allocated, since the lock is
// also taken where an exception cannot pass (the last release of an object,
// in a destructor). False with errno set when a folder cannot be made.
bool MakeFolders(char* ioPath, mode_t inMode, mode_t inLastMode)
{
    for (char* separator = std::strchr(ioPath + 1, '/');; separator = std::strchr(separator + 1, '/')) {
        if (separator)
            *separator = '\0';
        const mode_t mode = separator ? inMode : inLastMode;
        const bool made = mkdir(ioPath, mode) == 0;
        const bool there = made || errno == EEXIST;
        if (made)
            chmod(ioPath, mode);
        if (separator)
            *separator = '/';
        if (!there)
            return false;
        if (!separator)
            return true;
    }
}

const char cLockFile[] = "/objects.lock";

// Opens the lock file of the objects, making it when missing; -1 with errno
// set when it can be neither. An existing file is opened without O_CREAT: in
// a folder that is world-writable and sticky, a kernel protecting regular
// files (fs.protected_regular) refuses O_CREAT on another user's file.
int OpenLockFile(const char* inPath)
{
    for (;;) {
        const int descriptor = open(inPath, O_RDWR | O_CLOEXEC);
        if (descriptor >= 0 || errno != ENOENT)
            return descriptor;
        const int made = open(inPath, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (made >= 0) {
            fchmod(made, 0666);  // every local user of the root takes it, whatever the umask
            return made;
        }
        if (errno != EEXIST)
            return -1;
        // Another process made it meanwhile: open that one.
    }
}

class ObjectsLock {
public:
    ObjectsLock() noexcept : fGuard(TheLockState().Local)
    {
        LockState& state = TheLockState();
        if (state.Depth++ > 0) {
            fError = ERROR_SUCCESS;
            return;
        }
        // "<root>/kernel/objects.lock", built without allocating.
        char path[PATH_MAX];
        fError = MakeObjectFolder(path, sizeof cLockFile);
        if (fError != ERROR_SUCCESS)
            return;
        std::strcat(path, cLockFile);
        state.Descriptor = OpenLockFile(path);
        if (state.Descriptor < 0) {
            fError = ErrorFromErrno(errno);
            return;
        }
        while (flock(state.Descriptor, LOCK_EX) != 0) {
            if (errno != EINTR) {
                fError = ErrorFromErrno(errno);
                return;
            }
        }
        fError = ERROR_SUCCESS;
    }

    ~ObjectsLock()
    {
        LockState& state = TheLockState();
        if (--state.Depth == 0 && state.Descriptor >= 0) {
            flock(state.Descriptor, LOCK_UN);
            close(state.Descriptor);
            state.Descriptor = -1;
        }
    }

    DWORD Error() const { return fError; }

private:
    std::lock_guard<std::recursive_mutex> fGuard;
    DWORD fError = ERROR_GEN_FAILURE;
};

// --- The holder registry ---------------------------------------------------

bool IsOwnHolder(const Holder& inHolder)
{
    return inHolder.Pid == static_cast<int32_t>(getpid()) && inHolder.StartTime == ProcFs::OwnStartTime();
}

// Drops the holders whose process has ended; returns the number left.
uint32_t PurgeEndedHolders(Header& ioHeader)
{
    uint32_t kept = 0;
    const uint32_t count = ioHeader.HolderCount < cMaxHolders ? ioHeader.HolderCount : cMaxHolders;
    for (uint32_t i = 0; i < count; ++i) {
        const Holder holder = ioHeader.Holders[i];
        if (IsOwnHolder(holder) || ProcFs::IsRunning(holder.Pid, holder.StartTime))
            ioHeader.Holders[kept++] = holder;
    }
    ioHeader.HolderCount = kept;
    return kept;
}

bool AddOwnHolder(Header& ioHeader)
{
    for (uint32_t i = 0; i < ioHeader.HolderCount; ++i) {
        if (IsOwnHolder(ioHeader.Holders[i])) {
            ++ioHeader.Holders[i].References;
            return true;
        }
    }
    if (ioHeader.HolderCount >= cMaxHolders)
        return false;
    ioHeader.Holders[ioHeader.HolderCount++] = {static_cast<int32_t>(getpid()), 1u, ProcFs::OwnStartTime()};
    return true;
}

// Leaves the registry; true when no live holder is left.
bool RemoveOwnHolder(Header& ioHeader)
{
    for (uint32_t i = 0; i < ioHeader.HolderCount && i < cMaxHolders; ++i) {
        if (IsOwnHolder(ioHeader.Holders[i])) {
            if (--ioHeader.Holders[i].References == 0)
                ioHeader.Holders[i] = ioHeader.Holders[--ioHeader.HolderCount];
            break;
        }
    }
    return PurgeEndedHolders(ioHeader) == 0;
}

void InitializeMutex(pthread_mutex_t* outMutex)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(outMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

// The header's pages, entered in the guard of the layer's mappings: a file
// cut short under them reads as zeros instead of faulting.
void* MapHeader(int inDescriptor)
{
    void* mapping = mmap(nullptr, cHeaderSize, PROT_READ | PROT_WRITE, MAP_SHARED, inDescriptor, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    if (!ViewFaults::Enter(mapping, cHeaderSize, inDescriptor, 0, PROT_READ | PROT_WRITE)) {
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

// The folder of the POSIX shared-memory objects.
const char cObjectFolder[] = "/dev/shm";

// Whether the object's name still names the file open as inDescriptor (the
// name of a file cut short may have been given to an object made anew).
// Allocates nothing: it runs in the last release of an object.
bool NamesFile(const std::string& inPosixName, int inDescriptor)
{
    char path[PATH_MAX];
    if (sizeof cObjectFolder + inPosixName.size() > sizeof path)
        return false;
    std::memcpy(path, cObjectFolder, sizeof cObjectFolder - 1);
    std::memcpy(path + sizeof cObjectFolder - 1, inPosixName.c_str(), inPosixName.size() + 1);
    struct stat named, opened;
    return stat(path, &named) == 0 && fstat(inDescriptor, &opened) == 0 && named.st_dev == opened.st_dev &&
           named.st_ino == opened.st_ino;
}

// --- Names -------------------------------------------------------------------

uint64_t Fnv1a(const std::string& inText, uint64_t inBasis = 0xcbf29ce484222325ull)
{
    uint64_t hash = inBasis;
    for (unsigned char c : inText) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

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

}  // namespace KernelObjectsLocal

DWORD MakeObjectFolder(char (&outPath)[PATH_MAX], size_t inRoomForLeaf)
{
    static const char cFolder[] = "/kernel";
    const std::string& root = GetSettings().RootFolder;
    if (root.empty() || root.size() + sizeof cFolder + inRoomForLeaf > sizeof outPath)
        return ERROR_FILENAME_EXCED_RANGE;
    std::memcpy(outPath, root.data(), root.size());
    std::memcpy(outPath + root.size(), cFolder, sizeof cFolder);
    if (!KernelObjectsLocal::MakeFolders(outPath, 0755, 01777))
        return ErrorFromErrno(errno);
    return ERROR_SUCCESS;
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
    case EROFS:
        return ERROR_ACCESS_DENIED;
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
DWORD PosixName(const std::u16string& inName, std::string& outPosixName)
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
    const std::string prefix = "/w32s" + Hex(Fnv1a(GetSettings().RootFolder)) + "." + space + ".";
    // The leaf is kept readable in /dev/shm; '/' cannot appear in a POSIX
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
    if (prefix.size() + escaped.size() <= NAME_MAX) {
        outPosixName = prefix + escaped;
    } else {
        // Too long for a file name: two independent hashes of the leaf.
        const std::string utf8 = ToUtf8(leaf);
        outPosixName = prefix + "#" + Hex(Fnv1a(utf8)) + Hex(Fnv1a(utf8, 0x84222325cbf29ce4ull));
    }
    return ERROR_SUCCESS;
}

// Builds SharedObject instances (their constructor is private).
struct ObjectFactory {
    static std::shared_ptr<SharedObject> Make(const std::string& inPosixName, int inDescriptor, void* inHeader)
    {
        std::shared_ptr<SharedObject> object(new SharedObject);
        object->fPosixName = inPosixName;
        object->fDescriptor = inDescriptor;
        object->fHeader = inHeader;
        return object;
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
            return errno == EFBIG || errno == ENOSPC || errno == EINVAL ? ERROR_NOT_ENOUGH_MEMORY
                                                                        : ErrorFromErrno(errno);
        // A committed mapping gets its memory now, so that a full /dev/shm is
        // an error here rather than a fault when the memory is first touched.
        if (dataSize != 0 && inRequest.Commit) {
            const int error = posix_fallocate(inDescriptor, static_cast<off_t>(cHeaderSize),
                                              static_cast<off_t>(dataSize));
            if (error != 0 && error != EOPNOTSUPP && error != EINVAL)
                return ERROR_NOT_ENOUGH_MEMORY;
        }
        outHeader = MapHeader(inDescriptor);
        if (!outHeader)
            return ERROR_NOT_ENOUGH_MEMORY;
        Header* header = HeaderOf(outHeader);
        header->LayoutVersion = cLayoutVersion;
        header->ObjectKind = static_cast<uint32_t>(inRequest.ObjectKind);
        header->Protection = inRequest.Protection;
        header->DataSize = dataSize;
        header->HolderCount = 0;
        if (inRequest.ObjectKind == Kind::Mutex)
            InitializeMutex(&header->Mutex);
        return ERROR_SUCCESS;
    }
};

namespace KernelObjectsLocal {

// Makes the new object of that name in the file of the descriptor, empty or
// holding a dead header and no data (inOwnFile: made by this process,
// removed again on failure), under the lock: fills it, enters this process
// as its holder and completes it.
DWORD MakeNew(const std::string& inPosixName, int inDescriptor, bool inOwnFile, const CreateRequest& inRequest,
              std::shared_ptr<SharedObject>& outObject, bool& outExisted)
{
    void* mapping = nullptr;
    const DWORD error = ObjectFactory::Fill(inDescriptor, inRequest, mapping);
    if (error != ERROR_SUCCESS) {
        if (mapping)
            UnmapHeader(mapping);
        if (inOwnFile)
            shm_unlink(inPosixName.c_str());
        close(inDescriptor);
        return error;
    }
    AddOwnHolder(*HeaderOf(mapping));
    outObject = ObjectFactory::Make(inPosixName, inDescriptor, mapping);
    if (inRequest.Initialize)
        inRequest.Initialize(*outObject);
    __atomic_store_n(&HeaderOf(mapping)->Magic, cMagic, __ATOMIC_RELEASE);
    TheLockState().Objects[inPosixName] = outObject;
    outExisted = false;
    return ERROR_SUCCESS;
}

}  // namespace KernelObjectsLocal

DWORD Open(const std::string& inPosixName, const CreateRequest& inRequest, bool inCreate,
           std::shared_ptr<SharedObject>& outObject, bool& outExisted)
{
    using namespace KernelObjectsLocal;
    ObjectsLock lock;
    if (lock.Error() != ERROR_SUCCESS)
        return lock.Error();
    LockState& state = TheLockState();

    // An object this process holds already is alive.
    auto known = state.Objects.find(inPosixName);
    if (known != state.Objects.end()) {
        if (std::shared_ptr<SharedObject> object = known->second.lock()) {
            if (!object->HoldsItsData())
                return ERROR_FILE_INVALID;
            if (object->GetKind() != inRequest.ObjectKind)
                return ERROR_INVALID_HANDLE;
            outObject = object;  // one instance per object in this process
            outExisted = true;
            return ERROR_SUCCESS;
        }
    }

    int descriptor = shm_open(inPosixName.c_str(), O_RDWR, 0);
    if (descriptor >= 0) {
        struct stat status {};
        void* mapping = nullptr;
        if (fstat(descriptor, &status) == 0 && static_cast<size_t>(status.st_size) >= cHeaderSize)
            mapping = MapHeader(descriptor);
        Header* header = HeaderOf(mapping);
        const bool live = header && header->Magic == cMagic && header->LayoutVersion == cLayoutVersion &&
                          PurgeEndedHolders(*header) > 0;
        auto refuse = [&](DWORD inError) {
            UnmapHeader(mapping);
            close(descriptor);
            return inError;
        };
        // Cut short while it was read here: what was read is not the object.
        if (mapping && ViewFaults::WasLost(mapping))
            return refuse(ERROR_FILE_INVALID);
        if (live) {
            if (header->ObjectKind != static_cast<uint32_t>(inRequest.ObjectKind))
                return refuse(ERROR_INVALID_HANDLE);
            if (!HoldsObject(status.st_size, header->DataSize))
                return refuse(ERROR_FILE_INVALID);
            if (!AddOwnHolder(*header))
                return refuse(ERROR_NO_SYSTEM_RESOURCES);
            outObject = ObjectFactory::Make(inPosixName, descriptor, mapping);
            state.Objects[inPosixName] = outObject;
            outExisted = true;
            return ERROR_SUCCESS;
        }
        // Left by processes that have all ended, never completed by a
        // creator that died, or cut short into its header (its holders,
        // which can no longer be read, see the damage and let it go): it no
        // longer exists.
        if (header)
            header->Magic = 0;
        if (mapping)
            UnmapHeader(mapping);
        if (shm_unlink(inPosixName.c_str()) != 0 && errno != ENOENT) {
            // Another user's file, which the sticky /dev/shm keeps from
            // being removed by anyone but its owner: that user's objects
            // shared with every user are left so when another user holds
            // them last. It stands for no object, so a new one is made in
            // it, provided it has the modes the new object gets and its
            // header told that no holder is left: the holders of a file cut
            // into its header may live on, and would share the new object
            // as their own.
            // Its data goes; its header, marked dead above, stays whole until
            // it is filled anew, so that a creator killed meanwhile leaves a
            // file the next one can read as dead and use in turn.
            const bool reusable = inCreate && header && (status.st_mode & 07777) == inRequest.Mode;
            if (!reusable || ftruncate(descriptor, static_cast<off_t>(cHeaderSize)) != 0) {
                close(descriptor);
                return inCreate ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
            }
            return MakeNew(inPosixName, descriptor, false, inRequest, outObject, outExisted);
        }
        close(descriptor);
    } else if (errno != ENOENT) {
        return ErrorFromErrno(errno);
    }
    if (!inCreate)
        return ERROR_FILE_NOT_FOUND;

    descriptor = shm_open(inPosixName.c_str(), O_RDWR | O_CREAT | O_EXCL, inRequest.Mode);
    if (descriptor < 0)
        return errno == EEXIST ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno);
    fchmod(descriptor, inRequest.Mode);  // exactly these modes, whatever the umask
    return MakeNew(inPosixName, descriptor, true, inRequest, outObject, outExisted);
}

DWORD CreateUnnamed(const CreateRequest& inRequest, std::shared_ptr<SharedObject>& outObject)
{
    using namespace KernelObjectsLocal;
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
    outObject = ObjectFactory::Make(std::string(), descriptor, mapping);
    if (inRequest.Initialize)
        inRequest.Initialize(*outObject);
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
        std::string posixName;
        error = PosixName(inName, posixName);
        if (error == ERROR_SUCCESS)
            error = Open(posixName, inRequest, true, object, existed);
    }
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
    }
    HANDLE handle = AddHandle(inMakeHandle(std::move(object)));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenHandle(const std::u16string& inName, Kind inKind, const HandleMaker& inMakeHandle)
{
    if (inName.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string posixName;
    DWORD error = PosixName(inName, posixName);
    CreateRequest request;
    request.ObjectKind = inKind;
    std::shared_ptr<SharedObject> object;
    bool existed = false;
    if (error == ERROR_SUCCESS)
        error = Open(posixName, request, false, object, existed);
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
    if (!fPosixName.empty() && fHeader) {
        ObjectsLock lock;
        LockState& state = TheLockState();
        auto known = state.Objects.find(fPosixName);
        if (known != state.Objects.end() && known->second.expired())
            state.Objects.erase(known);
        // Without the lock the registry is left as it is: this process stays
        // listed until it ends, and the object with it. So it is when the
        // header was cut short: what this process sees of it is zeros, and
        // the name, left to the next opener, may name an object made anew.
        struct stat status;
        if (lock.Error() == ERROR_SUCCESS && !ViewFaults::WasLost(fHeader) && fstat(fDescriptor, &status) == 0 &&
            static_cast<size_t>(status.st_size) >= cHeaderSize && RemoveOwnHolder(*HeaderOf(fHeader)) &&
            !ViewFaults::WasLost(fHeader) && NamesFile(fPosixName, fDescriptor)) {
            HeaderOf(fHeader)->Magic = 0;
            shm_unlink(fPosixName.c_str());
        }
    }
    if (fHeader)
        UnmapHeader(fHeader);
    if (fDescriptor >= 0)
        close(fDescriptor);
}

Kind SharedObject::GetKind() const
{
    return static_cast<Kind>(KernelObjectsLocal::HeaderOf(fHeader)->ObjectKind);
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

uint64_t SharedObject::GetDataSize() const
{
    return KernelObjectsLocal::HeaderOf(fHeader)->DataSize;
}

DWORD SharedObject::GetProtection() const
{
    return KernelObjectsLocal::HeaderOf(fHeader)->Protection;
}

pthread_mutex_t* SharedObject::GetMutex() const
{
    return &KernelObjectsLocal::HeaderOf(fHeader)->Mutex;
}

void SharedObject::NoteAcquired(bool inAbandoned)
{
    const pid_t self = KernelObjectsLocal::OwnThreadId();
    if (!inAbandoned && fOwnerThread == self && fRecursion > 0) {
        ++fRecursion;
        return;
    }
    fOwnerThread = self;
    fRecursion = 1;
    fPinned = shared_from_this();
}

bool SharedObject::NoteReleasing(std::shared_ptr<SharedObject>& outPin)
{
    if (fOwnerThread != KernelObjectsLocal::OwnThreadId() || fRecursion == 0)
        return false;
    if (--fRecursion == 0) {
        fOwnerThread = 0;
        outPin.swap(fPinned);
    }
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

std::string KernelObjectFile(const std::u16string& inName)
{
    std::string name;
    if (KernelObjects::PosixName(inName, name) != ERROR_SUCCESS)
        return std::string();
    return KernelObjects::KernelObjectsLocal::cObjectFolder + name;
}

}  // namespace Win32Shim
