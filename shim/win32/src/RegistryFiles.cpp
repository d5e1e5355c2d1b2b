// Where the registry's hives live, how their folders and files are found and
// checked, and how a hive is read, locked and written (RegistryHive.h).
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "FileSystem.h"
#include "FolderListing.h"
#include "LockWait.h"
#include "ObjectBusy.h"
#include "RegistryHive.h"
#include "ScopedDescriptor.h"
#include "SharedFolders.h"
#include "SystemTime.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace Registry {

// File-local: the layer's sources are compiled together.
namespace HiveStore {

// The machine's hive: its folder below the root and the files in it.
const char cMachineFolder[] = "registry";
const char cMachineHive[] = "hive.txt";
const char cMachineLock[] = "hive.lock";
// A user's hive and its lock, in the user's profile.
const char cUserHive[] = "NTUSER.DAT";
const char cUserLock[] = "NTUSER.DAT.lock";
// The temporary file a writer makes beside a hive: the hive's name, this
// suffix and the writer's process id.
const char cTemporarySuffix[] = ".tmp";
// The most a hive's file holds: far more than the keys of a system take.
const off_t cMaxHiveBytes = off_t(256) << 20;

// The machine's folder and hive are every user's to read; a user's hive and
// every lock are their owner's alone (no other user holds a lock it cannot
// open).
const mode_t cMachineFolderMode = 0755;
const mode_t cMachineHiveMode = 0644;
const mode_t cUserHiveMode = 0600;
const mode_t cLockMode = 0600;

const int cFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A file is opened without following a link, without waiting for a peer
// (a pipe) and without becoming a terminal.
const int cFileFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// What became of a hive's folder.
enum class Place {
    Unknown,     // not looked for yet
    Missing,     // the machine's folder, not made (only the root's owner makes it)
    Trusted,     // open as Folder
    PassedOver,  // the machine's folder, not trusted: a fresh system's keys are used
};

using Action = std::function<LONG(Tree& ioTree, Edit& ioEdit)>;

struct HiveState {
    std::string Where;  // WhereOf for the settings it was found with
    pid_t Pid = 0;
    Place Found = Place::Unknown;
    std::string FolderPath;
    ScopedDescriptor Folder;
    struct stat FolderStatus {};  // as found, looked at again at each call
    bool Writable = false;        // the caller owns the folder
    const char* HiveLeaf = cMachineHive;
    const char* LockLeaf = cMachineLock;
    mode_t HiveMode = cMachineHiveMode;
    // The tree, the file it was read from (kept open, so that its inode is
    // no other file's while the tree is kept) and that file's status. A
    // tree of a fresh system made in memory has no file and a number of its
    // own (Fresh), so that its handles are no handles of another tree.
    std::unique_ptr<Tree> Current;
    ScopedDescriptor File;
    struct stat FileStatus {};
    uint64_t Fresh = 0;
    ScopedDescriptor Lock;
    bool TemporariesCleared = false;  // those of the writer's killed processes
    bool KeptByAnother = false;       // the last wait for the machine's lock ran out
    // A user's hive: none of the user's keys of an earlier layer are left in
    // the machine's hive that the caller keeps (RemoveFromMachine).
    bool LeftKeysRemoved = false;
};

struct HiveStates {
    std::mutex Lock;
    HiveState Machine;
    HiveState User;
    uint64_t FreshTrees = 0;
};

HiveStates& TheStates()
{
    static HiveStates* states = new HiveStates;  // never destroyed: the registry may be used during exit
    return *states;
}

// Drops what the process knew of the hive's folder and file.
void Forget(HiveState& ioHive)
{
    ioHive.Found = Place::Unknown;
    ioHive.Folder.Reset();
    ioHive.FolderStatus = {};
    ioHive.Writable = false;
    ioHive.Current.reset();
    ioHive.File.Reset();
    ioHive.FileStatus = {};
    ioHive.Fresh = 0;
    ioHive.Lock.Reset();
    ioHive.TemporariesCleared = false;
    ioHive.KeptByAnother = false;
    ioHive.LeftKeysRemoved = false;
}

std::string EffectiveWhere(const HiveState& inHive)
{
    return inHive.Fresh ? inHive.Where + "\n#" + std::to_string(inHive.Fresh) : inHive.Where;
}

bool SameFolder(const struct stat& inLeft, const struct stat& inRight)
{
    return inLeft.st_dev == inRight.st_dev && inLeft.st_ino == inRight.st_ino && inLeft.st_uid == inRight.st_uid &&
           inLeft.st_mode == inRight.st_mode;
}

// Whether the name leads to the file that was read, as it was: the file is
// kept open, so another file never has its inode; the writers replace it,
// and what writes into it changes its size or times.
bool SameFile(const struct stat& inNamed, const struct stat& inRead)
{
    return inNamed.st_dev == inRead.st_dev && inNamed.st_ino == inRead.st_ino && inNamed.st_size == inRead.st_size &&
           inNamed.st_mtim.tv_sec == inRead.st_mtim.tv_sec && inNamed.st_mtim.tv_nsec == inRead.st_mtim.tv_nsec &&
           inNamed.st_ctim.tv_sec == inRead.st_ctim.tv_sec && inNamed.st_ctim.tv_nsec == inRead.st_ctim.tv_nsec;
}

// Tells, once in the process, why the machine's registry of the root was
// not read: its keys are then a fresh system's, so that nothing another
// user made there decides them.
void TellPassedOver(const std::string& inPath, const std::string& inWhy)
{
    static std::atomic<bool> sTold{false};
    if (sTold.exchange(true))
        return;
    const std::string text = "win32shim: " + inPath + " is not read as this computer's registry: " + inWhy +
                             ". The machine's keys are taken to be those of a fresh system. Only root or the owner " +
                             "of the layer's root keeps them there; an administrator removes what is there and runs " +
                             "the command win32shim-share-root " + GetSettings().RootFolder + ".\n";
    const ssize_t written = write(2, text.data(), text.size());
    (void)written;
}

void PassOver(HiveState& ioHive, const std::string& inWhy)
{
    ioHive.Found = Place::PassedOver;
    ioHive.Folder.Reset();
    ioHive.Writable = false;
    TellPassedOver(ioHive.FolderPath, inWhy);
}

// Finds the machine's folder below the root (made there, for every user to
// read, when the caller owns the root): trusted only as a real folder of
// root or of the root's owner that no one else may write in. The owner
// gives its own folder the modes it is made with (an earlier layer made it
// under the umask). A Windows error only when the root cannot be had.
DWORD LocateMachine(HiveState& ioHive)
{
    const std::string& root = GetSettings().RootFolder;
    ioHive.FolderPath = root + "/" + cMachineFolder;
    ioHive.HiveLeaf = cMachineHive;
    ioHive.LockLeaf = cMachineLock;
    ioHive.HiveMode = cMachineHiveMode;
    if (root.empty() || root.size() >= PATH_MAX)
        return ERROR_REGISTRY_IO_FAILED;
    char top[PATH_MAX];
    std::memcpy(top, root.c_str(), root.size() + 1);
    struct stat rootStatus {};
    DWORD error = ERROR_SUCCESS;
    ScopedDescriptor rootFolder(SharedFolders::OpenTop(top, true, rootStatus, error));
    if (!rootFolder) {
        if (error != ERROR_UNTRUSTED_MOUNT_POINT)
            return ERROR_REGISTRY_IO_FAILED;
        PassOver(ioHive, "users other than its owner may replace what the layer's root holds");
        return ERROR_SUCCESS;
    }
    const uid_t self = geteuid();
    ScopedDescriptor folder(openat(rootFolder.Get(), cMachineFolder, cFolderFlags));
    if (!folder && errno == ENOENT && self == rootStatus.st_uid) {
        // The machine's keys of a root that no administrator prepared are its
        // owner's to keep.
        if (mkdirat(rootFolder.Get(), cMachineFolder, 0700) != 0 && errno != EEXIST)
            return ERROR_REGISTRY_IO_FAILED;
        folder.Reset(openat(rootFolder.Get(), cMachineFolder, cFolderFlags));
    }
    if (!folder) {
        const int openError = errno;
        if (openError == ENOENT) {
            ioHive.Found = Place::Missing;
            return ERROR_SUCCESS;
        }
        // A link fails with ELOOP, or with ENOTDIR as anything else than a
        // folder does.
        const bool found = fstatat(rootFolder.Get(), cMachineFolder, &ioHive.FolderStatus, AT_SYMLINK_NOFOLLOW) == 0;
        const bool link = openError == ELOOP || (found && S_ISLNK(ioHive.FolderStatus.st_mode));
        PassOver(ioHive, link                   ? "it is a link"
                         : openError == ENOTDIR ? "it is not a folder"
                                                : std::string("it cannot be opened: ") + std::strerror(openError));
        return ERROR_SUCCESS;
    }
    struct stat& status = ioHive.FolderStatus;
    if (fstat(folder.Get(), &status) != 0)
        return ERROR_REGISTRY_IO_FAILED;
    if (status.st_uid == self && (status.st_mode & 07777) != cMachineFolderMode &&
        fchmod(folder.Get(), cMachineFolderMode) == 0)
        status.st_mode = (status.st_mode & ~07777) | cMachineFolderMode;
    if (!SharedFolders::TrustedByEveryUser(status.st_uid, rootStatus.st_uid)) {
        PassOver(ioHive, "it belongs to " + SharedFolders::UserText(status.st_uid) +
                             ", neither root nor the owner of the layer's root");
        return ERROR_SUCCESS;
    }
    if ((status.st_mode & 022) != 0) {
        PassOver(ioHive, "users other than its owner may write in it");
        return ERROR_SUCCESS;
    }
    ioHive.Found = Place::Trusted;
    ioHive.Folder = std::move(folder);
    ioHive.Writable = status.st_uid == self;
    return ERROR_SUCCESS;
}

// Finds the user's profile, made when it is missing, as the profile's
// folders are found: the first of its names that is a folder of the calling
// Linux user's alone. The profile's error (ERROR_USER_PROFILE_LOAD, ...)
// when there is none.
DWORD LocateUser(HiveState& ioHive)
{
    ioHive.HiveLeaf = cUserHive;
    ioHive.LockLeaf = cUserLock;
    ioHive.HiveMode = cUserHiveMode;
    std::u16string profile;
    DWORD error = FileSystem::MakeUserProfile(profile);
    FileSystem::PathInfo info;
    if (error == ERROR_SUCCESS)
        error = FileSystem::ResolvePath(profile.c_str(), info);
    if (error != ERROR_SUCCESS)
        return error;
    ScopedDescriptor folder(open(info.LinuxPath.c_str(), cFolderFlags));
    struct stat& status = ioHive.FolderStatus;
    if (!folder || fstat(folder.Get(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
        return ERROR_USER_PROFILE_LOAD;  // no longer the profile that was found
    ioHive.FolderPath = info.LinuxPath;
    ioHive.Found = Place::Trusted;
    ioHive.Folder = std::move(folder);
    ioHive.Writable = true;
    return ERROR_SUCCESS;
}

// The hive of the current settings: found again when the settings, the
// process (a child made by fork takes locks of its own) or the folder found
// changed. A Windows error when the hive cannot be had.
DWORD Prepare(HiveKind inKind, HiveState& ioHive)
{
    const std::string where = WhereOf(inKind);
    if (ioHive.Pid != getpid() || ioHive.Where != where) {
        Forget(ioHive);
        ioHive.Pid = getpid();
        ioHive.Where = where;
    }
    if (ioHive.Found != Place::Unknown) {
        struct stat now {};
        const bool there = lstat(ioHive.FolderPath.c_str(), &now) == 0;
        const bool missing = !there && errno == ENOENT;
        if (ioHive.Found == Place::Missing ? missing : there && SameFolder(now, ioHive.FolderStatus))
            return ERROR_SUCCESS;
        Forget(ioHive);
    }
    return inKind == HiveKind::Machine ? LocateMachine(ioHive) : LocateUser(ioHive);
}

// Makes the hive's tree a fresh system's, in memory.
void MakeFresh(HiveKind inKind, HiveState& ioHive)
{
    std::unique_ptr<Tree> tree(new Tree);
    if (inKind == HiveKind::Machine)
        SeedMachine(*tree);
    else
        SeedUser(*tree);
    EnsurePaths(inKind, *tree);
    ioHive.Current = std::move(tree);
    ioHive.File.Reset();
    ioHive.FileStatus = {};
    ioHive.Fresh = ++TheStates().FreshTrees;
}

// Reads the whole of a file of that size; false when it cannot be read.
bool ReadWhole(int inFile, off_t inSize, std::string& outText)
{
    outText.resize(static_cast<size_t>(inSize));
    size_t done = 0;
    while (done < outText.size()) {
        const ssize_t got = read(inFile, &outText[done], outText.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    outText.resize(done);
    return true;
}

// Why a file of that status, found in a folder that inOwner owns, is not
// one the folder's readers may take as that owner's; null when it is.
const char* WhyNotOwners(const struct stat& inStatus, uid_t inOwner)
{
    if (!S_ISREG(inStatus.st_mode))
        return "it is not a file (a pipe, a device or a folder)";
    if (inStatus.st_uid != inOwner)
        return "another user than the folder's owner made it";
    if ((inStatus.st_mode & 022) != 0)
        return "users other than its owner may write in it";
    if (inStatus.st_size > cMaxHiveBytes)
        return "it is longer than a registry's file is";
    return nullptr;
}

// What became of the hive's file.
enum class FileFound { Missing, Read, NotTrusted };

// Reads the hive's file into the hive's tree, where it is the folder
// owner's (the owner gives its own the modes it is made with): opened
// without following a link and without waiting, then looked at for its
// kind, owner and size. outWhy says why a file was not trusted.
// ERROR_REGISTRY_CORRUPT for a file that is no registry of this layer.
LONG ReadHive(HiveKind inKind, HiveState& ioHive, FileFound& outFound, std::string& outWhy)
{
    ScopedDescriptor file(openat(ioHive.Folder.Get(), ioHive.HiveLeaf, O_RDONLY | cFileFlags));
    if (!file) {
        const int openError = errno;
        outFound = openError == ENOENT ? FileFound::Missing : FileFound::NotTrusted;
        outWhy = openError == ELOOP ? std::string("it is a link")
                                    : std::string("it cannot be opened: ") + std::strerror(openError);
        return ERROR_SUCCESS;
    }
    struct stat status {};
    if (fstat(file.Get(), &status) != 0)
        return ERROR_REGISTRY_IO_FAILED;
    if (S_ISREG(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 07777) != ioHive.HiveMode &&
        fchmod(file.Get(), ioHive.HiveMode) == 0)
        status.st_mode = (status.st_mode & ~07777) | ioHive.HiveMode;
    if (const char* why = WhyNotOwners(status, ioHive.FolderStatus.st_uid)) {
        outFound = FileFound::NotTrusted;
        outWhy = why;
        return ERROR_SUCCESS;
    }
    std::string text;
    if (!ReadWhole(file.Get(), status.st_size, text) || fstat(file.Get(), &status) != 0)
        return ERROR_REGISTRY_IO_FAILED;
    std::unique_ptr<Tree> tree(new Tree);
    ioHive.Current.reset();
    if (!tree->Parse(text))
        return ERROR_REGISTRY_CORRUPT;
    EnsurePaths(inKind, *tree);
    if (inKind == HiveKind::Machine) {
        // What an earlier layer kept there of each user is no key of the
        // machine's: out of reach, kept for its user to take.
        if (Key* users = tree->Top().FindSubKey(u"USER"))
            tree->Hide(*users, u".DEFAULT");
    }
    ioHive.Current = std::move(tree);
    ioHive.File = std::move(file);
    ioHive.FileStatus = status;
    ioHive.Fresh = 0;
    outFound = FileFound::Read;
    return ERROR_SUCCESS;
}

// Opens the hive's lock file, made when missing (mode 0600 whatever the
// umask; one of an earlier layer is given that mode). One that is not a
// file of the caller's is not used: ERROR_BUSY (ObjectBusy.h).
DWORD OpenLock(HiveState& ioHive)
{
    const int folder = ioHive.Folder.Get();
    const std::string path = ioHive.FolderPath + "/" + ioHive.LockLeaf;
    for (;;) {
        ScopedDescriptor lock(openat(folder, ioHive.LockLeaf, O_RDWR | cFileFlags));
        if (!lock && errno == ENOENT) {
            lock.Reset(openat(folder, ioHive.LockLeaf, O_RDWR | O_CREAT | O_EXCL | cFileFlags, cLockMode));
            if (!lock && errno == EEXIST)
                continue;  // made meanwhile by another process
            if (!lock || fchmod(lock.Get(), cLockMode) != 0)
                return ERROR_REGISTRY_IO_FAILED;
            ioHive.Lock = std::move(lock);
            return ERROR_SUCCESS;
        }
        struct stat status {};
        const bool found = lock ? fstat(lock.Get(), &status) == 0
                                : fstatat(folder, ioHive.LockLeaf, &status, AT_SYMLINK_NOFOLLOW) == 0;
        if (!found)
            return ERROR_REGISTRY_IO_FAILED;
        if (!S_ISREG(status.st_mode) || status.st_uid != geteuid())
            return ObjectBusy::Refuse(path.c_str(), ObjectBusy::Cause::ForeignRegistryLock);
        if (!lock)
            return ERROR_REGISTRY_IO_FAILED;
        if ((status.st_mode & 07777) != cLockMode)
            fchmod(lock.Get(), cLockMode);
        ioHive.Lock = std::move(lock);
        return ERROR_SUCCESS;
    }
}

// The hive's lock, held until the end of the scope.
class HeldLock {
public:
    HeldLock() = default;
    ~HeldLock()
    {
        if (fDescriptor >= 0)
            flock(fDescriptor, LOCK_UN);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    // Takes the lock of the hive. The machine's is waited for as long as a
    // lock another user's programs may hold (LockWait.h), then told as busy
    // (ERROR_BUSY), its text naming the program that holds it, of another
    // user's or the caller's own (only the caller's user opens a lock of
    // this layer); a user's, which no other user can open, as long as the
    // user's other processes hold it. With inAtOnce, the lock is asked for
    // once (ERROR_BUSY when it is held).
    DWORD Take(HiveKind inKind, HiveState& ioHive, bool inAtOnce = false)
    {
        if (!ioHive.Lock) {
            const DWORD opened = OpenLock(ioHive);
            if (opened != ERROR_SUCCESS)
                return opened;
        }
        const int lock = ioHive.Lock.Get();
        if (inKind == HiveKind::User && !inAtOnce) {
            while (flock(lock, LOCK_EX) != 0) {
                if (errno != EINTR)
                    return ERROR_REGISTRY_IO_FAILED;
            }
            fDescriptor = lock;
            return ERROR_SUCCESS;
        }
        const std::chrono::milliseconds wait(inAtOnce ? std::chrono::milliseconds(0)
                                             : ioHive.KeptByAnother ? cSharedLockWaitWhileKept
                                                                    : cSharedLockWait);
        switch (TakeLockWithin(lock, wait)) {
        case LockWaitResult::Taken:
            if (!inAtOnce)
                ioHive.KeptByAnother = false;
            fDescriptor = lock;
            return ERROR_SUCCESS;
        case LockWaitResult::TimedOut:
            if (inAtOnce)
                return ERROR_BUSY;
            ioHive.KeptByAnother = true;
            return ObjectBusy::Refuse((ioHive.FolderPath + "/" + ioHive.LockLeaf).c_str(),
                                      ObjectBusy::Cause::RegistryLock, LockHolders::FindOf(lock));
        case LockWaitResult::Failed:
            break;
        }
        return ERROR_REGISTRY_IO_FAILED;
    }

private:
    int fDescriptor = -1;
};

// Removes from the hive's folder the temporary files that the caller's
// writers killed before their rename left: under the lock, where no live
// writer has one. Other files stay.
void ClearTemporaries(HiveState& ioHive)
{
    ioHive.TemporariesCleared = true;
    const std::string prefix = std::string(ioHive.HiveLeaf) + cTemporarySuffix;
    FolderListing listing(ioHive.Folder.Get());
    if (!listing)
        return;
    while (const dirent* entry = listing.Next()) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        const char* id = entry->d_name + prefix.size();
        struct stat status {};
        if (*id != '\0' && id[std::strspn(id, "0123456789")] == '\0' &&
            fstatat(ioHive.Folder.Get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            status.st_uid == geteuid())
            unlinkat(ioHive.Folder.Get(), entry->d_name, 0);
    }
}

// Writes the tree beside the file and puts it in the file's place, on the
// disk before it takes the name (FileSystem::ReplaceWithWritten): readers
// see the old or the new tree, and so does the next start after a power
// cut. The new file stays open as the one the tree is. What it allocates it
// allocates before it makes the temporary file.
bool WriteHive(HiveState& ioHive)
{
    const std::string text = ioHive.Current->Serialize();
    const std::string temporary = std::string(ioHive.HiveLeaf) + cTemporarySuffix + std::to_string(getpid());
    const std::string temporaryPath = ioHive.FolderPath + "/" + temporary;
    const std::string hivePath = ioHive.FolderPath + "/" + ioHive.HiveLeaf;
    const int folder = ioHive.Folder.Get();
    unlinkat(folder, temporary.c_str(), 0);  // left by a killed writer of this process id
    const int fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          ioHive.HiveMode);
    if (fd < 0)
        return false;
    bool written = fchmod(fd, ioHive.HiveMode) == 0;  // whatever the umask
    for (size_t done = 0; written && done < text.size();) {
        const ssize_t count = write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        done += written ? static_cast<size_t>(count) : 0;
    }
    ScopedDescriptor kept(written ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1);
    if (!kept) {
        close(fd);
        unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    if (FileSystem::ReplaceWithWritten(fd, temporaryPath, hivePath) != 0 || fstat(kept.Get(), &ioHive.FileStatus) != 0)
        return false;
    ioHive.File = std::move(kept);
    ioHive.Fresh = 0;
    return true;
}

// Takes into a new user's tree the user's keys that an earlier layer kept
// in the machine's file of the root, where that file is the caller's own or
// the administrator's (root's or the root owner's, in their folder):
// opened without following a link and without waiting, and looked at for
// its kind, owner and size first. Where that hive is the caller's, they
// are then removed from it (RemoveFromMachine).
bool TakeOldUserKeys(Tree& ioTree)
{
    const std::string& root = GetSettings().RootFolder;
    if (root.empty() || root.size() >= PATH_MAX)
        return false;
    char top[PATH_MAX];
    std::memcpy(top, root.c_str(), root.size() + 1);
    struct stat rootStatus {}, folderStatus {}, status {};
    DWORD error = ERROR_SUCCESS;
    ScopedDescriptor rootFolder(SharedFolders::OpenTop(top, false, rootStatus, error));
    ScopedDescriptor folder(rootFolder ? openat(rootFolder.Get(), cMachineFolder, cFolderFlags) : -1);
    ScopedDescriptor file(folder ? openat(folder.Get(), cMachineHive, O_RDONLY | cFileFlags) : -1);
    if (!file || fstat(folder.Get(), &folderStatus) != 0 || fstat(file.Get(), &status) != 0)
        return false;
    // The user's own file was written by the user's processes alone (made
    // under the umask, it may be open to the user's group); the
    // administrator's is read as every user reads it.
    const uid_t self = geteuid();
    const bool administrators = status.st_uid == folderStatus.st_uid && status.st_nlink == 1 &&
                                SharedFolders::TrustedByEveryUser(folderStatus.st_uid, rootStatus.st_uid) &&
                                !WhyNotOwners(status, status.st_uid);
    std::string text;
    Tree old;
    if (!S_ISREG(status.st_mode) || status.st_size > cMaxHiveBytes || (status.st_uid != self && !administrators) ||
        !ReadWhole(file.Get(), status.st_size, text) || !old.Parse(text))
        return false;
    Key* users = old.Top().FindSubKey(u"USER");
    Key* keys = users ? users->FindSubKey(ToUtf16(GetSettings().UserName)) : nullptr;
    if (!keys)
        return false;
    Key* newUsers = ioTree.Top().FindSubKey(u"USER");
    if (!newUsers)
        newUsers = &ioTree.AddSubKey(ioTree.Top(), u"USER", SystemTime::Now());
    ioTree.Graft(*newUsers, *keys);
    return true;
}

// Under the hive's lock: the tree read again where the file changed, or
// made anew where the file is missing or not the folder owner's (outMade,
// to be written). A new user's tree takes the user's keys that an earlier
// layer kept in the machine's file.
LONG LoadLocked(HiveKind inKind, HiveState& ioHive, bool& outMade)
{
    struct stat named {};
    const bool there = fstatat(ioHive.Folder.Get(), ioHive.HiveLeaf, &named, AT_SYMLINK_NOFOLLOW) == 0;
    if (!there && errno != ENOENT)
        return ERROR_REGISTRY_IO_FAILED;
    if (there) {
        if (ioHive.Current && !ioHive.Fresh && SameFile(named, ioHive.FileStatus))
            return ERROR_SUCCESS;
        FileFound found = FileFound::Missing;
        std::string why;
        const LONG error = ReadHive(inKind, ioHive, found, why);
        if (error != ERROR_SUCCESS || found == FileFound::Read)
            return error;
    }
    std::unique_ptr<Tree> tree(new Tree);
    if (inKind == HiveKind::Machine) {
        SeedMachine(*tree);
    } else {
        if (!there)
            TakeOldUserKeys(*tree);
        SeedUser(*tree);
    }
    EnsurePaths(inKind, *tree);
    ioHive.Current = std::move(tree);
    ioHive.File.Reset();
    ioHive.FileStatus = {};
    ioHive.Fresh = 0;
    outMade = true;
    return ERROR_SUCCESS;
}

// Runs the action (none: only loads) on the hive that the caller writes,
// under its lock (with inAtOnce, only when it is free), and writes what
// changed.
LONG RunLocked(HiveKind inKind, HiveState& ioHive, const std::string& inWhere, const Action* inAction, Edit& ioEdit,
               bool inAtOnce = false)
{
    HeldLock held;
    const DWORD taken = held.Take(inKind, ioHive, inAtOnce);
    if (taken != ERROR_SUCCESS)
        return static_cast<LONG>(taken);
    if (!ioHive.TemporariesCleared)
        ClearTemporaries(ioHive);
    bool made = false;
    const LONG error = LoadLocked(inKind, ioHive, made);
    if (error != ERROR_SUCCESS)
        return error;
    LONG result = ERROR_SUCCESS;
    ioEdit.Where = EffectiveWhere(ioHive);
    try {
        if (inAction)
            result =
                !inWhere.empty() && inWhere != ioEdit.Where ? ERROR_KEY_DELETED : (*inAction)(*ioHive.Current, ioEdit);
        if ((ioEdit.Changed || made) && !WriteHive(ioHive)) {
            ioHive.Current.reset();  // the change is lost: read the file again next time
            return ERROR_REGISTRY_IO_FAILED;
        }
    } catch (...) {
        // A change half made, or not written (no memory): the tree is read
        // from the file again next time, so the process sees what it holds.
        ioHive.Current.reset();
        throw;
    }
    return result;
}

// The hive's tree for a call that changes nothing, read without a lock: a
// fresh system's where the machine's keys are not to be read, or none are
// there that the caller may not write. Where the caller writes a hive whose
// file is missing (or not the caller's), the fresh tree is written under
// the lock; when another user keeps that lock, it serves from memory.
LONG LoadForReading(HiveKind inKind, HiveState& ioHive)
{
    const bool keepFresh = ioHive.Current && ioHive.Fresh;
    if (ioHive.Found != Place::Trusted) {
        if (!keepFresh)
            MakeFresh(inKind, ioHive);
        return ERROR_SUCCESS;
    }
    if (ioHive.Writable && !ioHive.TemporariesCleared) {
        // A killed writer's temporary file goes at the next start, also of a
        // process that only reads; another process of the writer's holding
        // the lock is left to it.
        HeldLock held;
        if (held.Take(inKind, ioHive, true) == ERROR_SUCCESS)
            ClearTemporaries(ioHive);
    }
    struct stat named {};
    if (fstatat(ioHive.Folder.Get(), ioHive.HiveLeaf, &named, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return ERROR_REGISTRY_IO_FAILED;
        if (!ioHive.Writable) {
            if (!keepFresh)
                MakeFresh(inKind, ioHive);
            return ERROR_SUCCESS;
        }
    } else if (ioHive.Current && !ioHive.Fresh && SameFile(named, ioHive.FileStatus)) {
        return ERROR_SUCCESS;
    } else {
        FileFound found = FileFound::Missing;
        std::string why;
        const LONG error = ReadHive(inKind, ioHive, found, why);
        if (error != ERROR_SUCCESS || found == FileFound::Read)
            return error;
        if (!ioHive.Writable) {
            TellPassedOver(ioHive.FolderPath + "/" + ioHive.HiveLeaf, why);
            if (!keepFresh)
                MakeFresh(inKind, ioHive);
            return ERROR_SUCCESS;
        }
    }
    Edit none;
    const LONG made = RunLocked(inKind, ioHive, std::string(), nullptr, none);
    if (made != ERROR_BUSY)
        return made;
    // The tree made in memory at an earlier call stays, with the handles
    // opened in it.
    if (!keepFresh)
        MakeFresh(inKind, ioHive);
    return ERROR_SUCCESS;
}

// Removes the user's keys that an earlier layer kept in the machine's hive
// that the caller keeps, once the user's own hive has its file: they were
// taken into it when it was made. A process ended between the two steps, or
// kept from the machine's lock at that moment (by another process of the
// caller's), left them in both; a later call, or the next process, removes
// them. False when the machine's lock was held: they stay there, out of
// reach, until a later call.
bool RemoveFromMachine(HiveStates& ioStates, const std::string& inUser)
{
    // Without a file that could keep them, the machine's folder is neither
    // looked for nor made.
    struct stat named {};
    if (lstat((GetSettings().RootFolder + "/" + cMachineFolder + "/" + cMachineHive).c_str(), &named) != 0)
        return true;
    HiveState& machine = ioStates.Machine;
    if (Prepare(HiveKind::Machine, machine) != ERROR_SUCCESS || machine.Found != Place::Trusted ||
        !machine.Writable)
        return true;
    const std::vector<std::u16string> path = {u"USER", ToUtf16(inUser)};
    const Action remove = [&path](Tree& ioTree, Edit& ioEdit) -> LONG {
        ioEdit.Changed = ioTree.TakeHidden(path) != nullptr;
        return ERROR_SUCCESS;
    };
    Edit edit;
    return RunLocked(HiveKind::Machine, machine, std::string(), &remove, edit, true) != ERROR_BUSY;
}

}  // namespace HiveStore

std::string WhereOf(HiveKind inKind)
{
    const Settings& settings = GetSettings();
    if (inKind == HiveKind::Machine)
        return "M" + settings.RootFolder;
    std::string drive;
    for (const Drive& mapping : settings.Drives)
        if (mapping.Letter == 'C')
            drive = mapping.LinuxFolder;
    return "U" + settings.RootFolder + "\n" + drive + "\n" + settings.ComputerName + "\n" + settings.UserName;
}

LONG Run(HiveKind inKind, const std::string& inWhere, bool inWrites,
         const std::function<LONG(Tree& ioTree, Edit& ioEdit)>& inAction)
{
    using namespace HiveStore;
    HiveStates& states = TheStates();
    std::lock_guard<std::mutex> guard(states.Lock);
    HiveState& hive = inKind == HiveKind::Machine ? states.Machine : states.User;
    const DWORD located = Prepare(inKind, hive);
    if (located != ERROR_SUCCESS)
        return static_cast<LONG>(located);
    Edit edit;
    edit.Writable = hive.Writable;
    LONG result = ERROR_SUCCESS;
    if (inWrites && hive.Writable) {
        result = RunLocked(inKind, hive, inWhere, &inAction, edit);
    } else {
        result = LoadForReading(inKind, hive);
        edit.Where = EffectiveWhere(hive);
        if (result == ERROR_SUCCESS && !inWhere.empty() && inWhere != edit.Where)
            result = ERROR_KEY_DELETED;
        else if (result == ERROR_SUCCESS)
            result = inAction(*hive.Current, edit);
        if (edit.Changed)
            hive.Current.reset();  // a call that changes nothing did: read the file again
    }
    if (inKind == HiveKind::User && !hive.LeftKeysRemoved && hive.File && !hive.Fresh)
        hive.LeftKeysRemoved = RemoveFromMachine(states, GetSettings().UserName);
    return result;
}

std::string HiveFilePath(HiveKind inKind)
{
    using namespace HiveStore;
    HiveStates& states = TheStates();
    std::lock_guard<std::mutex> guard(states.Lock);
    HiveState& hive = inKind == HiveKind::Machine ? states.Machine : states.User;
    if (Prepare(inKind, hive) != ERROR_SUCCESS)
        return std::string();
    if (inKind == HiveKind::Machine && hive.Found == Place::Missing)
        return hive.FolderPath + "/" + cMachineHive;
    return hive.Found == Place::Trusted ? hive.FolderPath + "/" + hive.HiveLeaf : std::string();
}

}  // namespace Registry

std::string RegistryHiveFile(bool inUsersOwn)
{
    return Registry::HiveFilePath(inUsersOwn ? Registry::HiveKind::User : Registry::HiveKind::Machine);
}

}  // namespace Win32Shim
