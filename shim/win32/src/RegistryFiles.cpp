// Where the registry's hives live, how their folders and files are found and
// checked, and how a hive is read, locked and written (RegistryHive.h).
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "FileSystem.h"
#include "FolderListing.h"
#include "HeldRoot.h"
#include "LockWait.h"
#include "NoLocks.h"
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
// A hive's file that is not to be trusted is moved aside: the hive's name,
// this infix and the word for why (DistrustWord), then ".1", ".2", ... where
// that name is taken.
const char cAsideInfix[] = ".untrusted-";
const unsigned cMostAside = 1000;
// In a user's hive: the key (below the top key, where no handle reaches it)
// whose value records the keys of an earlier layer that were last taken
// into the hive (Tree::Digest), so that they are taken once.
const char16_t cTakenKey[] = u"EARLIER LAYER";
const char16_t cTakenValue[] = u"Keys taken";
// Beside a user's hive, where the earlier layer's keys stay in the machine's
// file: the same record (the digest in decimal after this first line),
// which outlives the hive, so that a hive made afresh in place of one moved
// aside takes none of them again (a key the user deleted stays deleted).
const char cTakenRecord[] = "NTUSER.DAT.taken";
const char cTakenRecordHeader[] = "#WIN32SHIM EARLIER KEYS TAKEN 1\n";
const off_t cMostTakenRecordBytes = 64;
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
    // A user's hive: the machine's file as it was when it last held nothing
    // of the user's to take (TakeEarlierKeys); it is looked at again once it
    // changed.
    bool EarlierChecked = false;
    struct stat EarlierStatus {};
};

struct HiveStates {
    std::mutex Lock;
    HiveState Machine;
    HiveState User;
    uint64_t FreshTrees = 0;
    // The name of the caller's Linux account, as the user database gives it
    // for AccountUid (empty for a uid without one), once looked up.
    bool AccountKnown = false;
    uid_t AccountUid = 0;
    std::u16string AccountName;
    // What the process has told on its standard error (TellOnce), under its
    // own lock: a user's profile made the user's alone tells from outside
    // the registry's calls (MoveAsideReachedHive).
    std::mutex ToldLock;
    std::set<std::string> Told;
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
    ioHive.EarlierChecked = false;
    ioHive.EarlierStatus = {};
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
    const std::string text = "win32shim: " + HeldRoot::Shown(inPath) + " is not read as this computer's registry: " +
                             inWhy +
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

// Writes the text on the standard error, the user's default root named as
// the settings spell it.
void Tell(const std::string& inText)
{
    const std::string text = HeldRoot::Shown(inText);
    const ssize_t written = write(2, text.data(), text.size());
    (void)written;
}

// Tells the text once in the process for the key given (a file and what
// became of it).
void TellOnce(const std::string& inKey, const std::string& inText)
{
    HiveStates& states = TheStates();
    std::lock_guard<std::mutex> guard(states.ToldLock);
    if (states.Told.insert(inKey).second)
        Tell(inText);
}

// Finds the machine's folder below the root (made there, for every user to
// read, when the caller owns the root): trusted only as a real folder of
// root or of the root's owner that no one else may write in. The owner
// gives its own folder the modes it is made with (an earlier layer made it
// under the umask). A Windows error only when the root cannot be had
// (ERROR_UNTRUSTED_MOUNT_POINT for one at the user's default place that is
// not the user's own).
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
    ScopedDescriptor rootFolder(SharedFolders::OpenTop(top, true, SharedFolders::cPrivateRootMode, rootStatus, error));
    if (!rootFolder) {
        // A root at the user's default place that is not the user's own
        // holds no keys of the machine's: the call fails, its text naming it.
        if (error == ERROR_UNTRUSTED_MOUNT_POINT && SharedFolders::IsDefaultRoot(top))
            return error;
        if (error != ERROR_UNTRUSTED_MOUNT_POINT)
            return ERROR_REGISTRY_IO_FAILED;
        PassOver(ioHive, "users other than its owner may replace what the layer's root holds");
        return ERROR_SUCCESS;
    }
    // The user's default root is reached through its folder held.
    if (SharedFolders::ReachRoot(ioHive.FolderPath) != ERROR_SUCCESS)
        return ERROR_UNTRUSTED_MOUNT_POINT;
    const uid_t self = geteuid();
    ScopedDescriptor folder(openat(rootFolder.Get(), cMachineFolder, cFolderFlags));
    bool made = false;
    if (!folder && errno == ENOENT && self == rootStatus.st_uid) {
        // The machine's keys of a root that no administrator prepared are its
        // owner's to keep.
        made = mkdirat(rootFolder.Get(), cMachineFolder, 0700) == 0;
        if (!made && errno != EEXIST)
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
    // Made here, the folder gets the modes that let every user of the root
    // read the machine's keys. Found, it is opened to nobody: its owner may
    // keep it to herself (another user is then told it cannot be read);
    // only the writes of other users that an earlier layer let in under the
    // umask are taken away.
    const mode_t wanted = made ? cMachineFolderMode : (status.st_mode & 07777 & ~mode_t(022));
    if (status.st_uid == self && (status.st_mode & 07777) != wanted && fchmod(folder.Get(), wanted) == 0)
        status.st_mode = (status.st_mode & ~07777) | wanted;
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

// Why a hive's file is not taken as its keeper's.
enum class Distrust {
    None,
    Link,              // a link, which leads where anyone may point it
    NotAFile,          // a pipe, a device, a socket or a folder
    AnotherOwner,      // another user than the folder's owner made it
    WritableByOthers,  // users other than its owner may write in it and reach it
    TooLong,           // longer than a registry's file is
};

// What the process tells of a file not trusted (Text), and the word its
// moved-aside name ends in (Word), in the order of Distrust from Link on.
struct DistrustNames {
    const char* Text;
    const char* Word;
};
const DistrustNames cDistrustNames[] = {
    {"it is a link", "link"},
    {"it is not a file (a pipe, a device or a folder)", "not-a-file"},
    {"another user than the folder's owner made it", "another-owner"},
    {"users other than its owner may write in it and reach it: no folder on its way keeps them out, or it has "
     "other names",
     "writable-by-others"},
    {"it is longer than a registry's file is", "too-long"},
};
static_assert(sizeof cDistrustNames / sizeof cDistrustNames[0] == static_cast<size_t>(Distrust::TooLong),
              "a name for each distrust");

const DistrustNames& NamesOf(Distrust inWhy)
{
    static const DistrustNames cNone = {"", ""};
    const size_t index = static_cast<size_t>(inWhy);
    return index == 0 || index > sizeof cDistrustNames / sizeof cDistrustNames[0] ? cNone : cDistrustNames[index - 1];
}

const char* DistrustText(Distrust inWhy)
{
    return NamesOf(inWhy).Text;
}

const char* DistrustWord(Distrust inWhy)
{
    return NamesOf(inWhy).Word;
}

// The most folders looked at from a hive's folder up to the system's root.
const int cMostFoldersUp = 256;

// Whether users other than the caller may reach what the folder holds, by
// the modes of POSIX (no access lists): every folder from it up to the
// system's root lets them search it, none being a folder of the caller's
// that neither its group nor other users may enter. inStatus is the
// folder's status (its modes those it is taken to have). A folder that
// cannot be looked at counts as one that lets them in.
bool OthersReach(int inFolder, struct stat inStatus)
{
    const uid_t self = geteuid();
    ScopedDescriptor above;
    int folder = inFolder;
    for (int depth = 0; depth < cMostFoldersUp; ++depth) {
        if (inStatus.st_uid == self && (inStatus.st_mode & 011) == 0)
            return false;
        ScopedDescriptor parent(openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat status {};
        if (!parent || fstat(parent.Get(), &status) != 0)
            return true;
        if (status.st_dev == inStatus.st_dev && status.st_ino == inStatus.st_ino)
            return true;  // the system's root
        above = std::move(parent);
        folder = above.Get();
        inStatus = status;
    }
    return true;
}

// Why a file of that status, found in the hive's folder, is not one the
// folder's readers may take as its owner's (None when it is). The owner
// itself (the keeper, who writes the hive) gives a file of its own the
// modes it is made with where that group may write it (an earlier layer
// made it under the umask), and where every user may write it but no other
// user reaches it (a restore, a copy from a stick that keeps no modes): a
// folder of the keeper's on its way that others may not enter, and no other
// name of it elsewhere. One that other users may both write and reach may
// hold what any of them put in it.
Distrust DistrustOf(const struct stat& inStatus, const HiveState& inHive)
{
    if (S_ISLNK(inStatus.st_mode))
        return Distrust::Link;
    if (!S_ISREG(inStatus.st_mode))
        return Distrust::NotAFile;
    if (inStatus.st_uid != inHive.FolderStatus.st_uid)
        return Distrust::AnotherOwner;
    if ((inStatus.st_mode & (inHive.Writable ? 002 : 022)) != 0 &&
        (!inHive.Writable || inStatus.st_nlink != 1 || OthersReach(inHive.Folder.Get(), inHive.FolderStatus)))
        return Distrust::WritableByOthers;
    if (inStatus.st_size > cMaxHiveBytes)
        return Distrust::TooLong;
    return Distrust::None;
}

// Tells, once in the process for each file, that the hive's file cannot be
// read: its keys stay in it, and the calls that need them fail until it can
// be read again (as Windows never writes over a hive it cannot load).
LONG CannotRead(const HiveState& ioHive, int inError)
{
    const std::string path = ioHive.FolderPath + "/" + ioHive.HiveLeaf;
    std::string text = "win32shim: the registry's file " + path + " cannot be read: " + std::strerror(inError) +
                       ". Its keys stay in it as they are, and the registry's calls that need them fail until it " +
                       "can be read again";
    if (ioHive.Writable) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(ioHive.HiveMode));
        text += std::string(" (its owner gives it back its modes: chmod ") + mode + " " + path + ")";
    }
    TellOnce("cannot read " + path, text + ".\n");
    return ERROR_REGISTRY_IO_FAILED;
}

// Tells, once in the process for each file, that the hive's file is
// damaged: it is not read in part, nor written over, and the calls that
// need it fail until it is mended or moved away.
LONG Damaged(const HiveState& inHive, size_t inLine)
{
    const std::string path = inHive.FolderPath + "/" + inHive.HiveLeaf;
    TellOnce("damaged " + path, "win32shim: the registry's file " + path + " is damaged: its line " +
                                    std::to_string(inLine) + " is not as the registry writes it. Its keys stay in " +
                                    "it as they are, and the registry's calls that need them fail until it is " +
                                    "mended or moved away (the registry then starts afresh there).\n");
    return ERROR_REGISTRY_CORRUPT;
}

// What became of the hive's file.
enum class FileFound { Missing, Read, NotTrusted };

// Reads the hive's file into the hive's tree, where it is the folder
// owner's (the owner gives its own the modes it is made with): opened
// without following a link and without waiting, then looked at for its
// kind, owner and size. outWhy says why a file was not trusted. A file of
// the folder's owner that the caller cannot open or read is no file not
// to be trusted: ERROR_REGISTRY_IO_FAILED, told once (CannotRead), and the
// file stays as it is. ERROR_REGISTRY_CORRUPT for a file that is no
// registry as this layer writes it, told once (Damaged), kept as it is.
LONG ReadHive(HiveKind inKind, HiveState& ioHive, FileFound& outFound, Distrust& outWhy)
{
    struct stat status {};
    ScopedDescriptor file(openat(ioHive.Folder.Get(), ioHive.HiveLeaf, O_RDONLY | cFileFlags));
    if (!file) {
        const int openError = errno;
        if (openError == ENOENT) {
            outFound = FileFound::Missing;
            return ERROR_SUCCESS;
        }
        // What is there decides: a link, or what is not the owner's own file,
        // is not trusted; the owner's file that cannot be opened is kept.
        if (openError == ELOOP) {
            outFound = FileFound::NotTrusted;
            outWhy = Distrust::Link;
            return ERROR_SUCCESS;
        }
        if (fstatat(ioHive.Folder.Get(), ioHive.HiveLeaf, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            outWhy = DistrustOf(status, ioHive);
            if (outWhy != Distrust::None) {
                outFound = FileFound::NotTrusted;
                return ERROR_SUCCESS;
            }
        }
        return CannotRead(ioHive, openError);
    }
    if (fstat(file.Get(), &status) != 0)
        return CannotRead(ioHive, errno);
    outWhy = DistrustOf(status, ioHive);
    if (outWhy != Distrust::None) {
        outFound = FileFound::NotTrusted;
        return ERROR_SUCCESS;
    }
    if (status.st_uid == geteuid() && (status.st_mode & 07777) != ioHive.HiveMode &&
        fchmod(file.Get(), ioHive.HiveMode) == 0)
        status.st_mode = (status.st_mode & ~07777) | ioHive.HiveMode;
    std::string text;
    if (!ReadWhole(file.Get(), status.st_size, text) || fstat(file.Get(), &status) != 0)
        return CannotRead(ioHive, errno);
    std::unique_ptr<Tree> tree(new Tree);
    ioHive.Current.reset();
    size_t damagedLine = 0;
    if (!tree->Parse(text, &damagedLine))
        return Damaged(ioHive, damagedLine);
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

// Moves the hive's file that is not to be trusted out of the hive's name,
// as it is, under a name beside it that says why (never over another item),
// and tells so, with inWhyText when given; the caller then makes a fresh
// hive in its place. Under the hive's lock, in the caller's own folder.
// ERROR_REGISTRY_IO_FAILED when it cannot be moved: nothing is then written
// over it.
LONG MoveAside(HiveState& ioHive, Distrust inWhy, const std::string& inWhyText = std::string())
{
    const std::string why = inWhyText.empty() ? DistrustText(inWhy) : inWhyText;
    const std::string hivePath = ioHive.FolderPath + "/" + ioHive.HiveLeaf;
    const std::string base = hivePath + cAsideInfix + DistrustWord(inWhy);
    int moved = EEXIST;
    std::string aside;
    for (unsigned number = 0; moved == EEXIST && number < cMostAside; ++number) {
        aside = number == 0 ? base : base + "." + std::to_string(number);
        moved = FileSystem::RenameNoReplace(hivePath, aside);
    }
    if (moved != 0) {
        TellOnce("cannot move " + hivePath, "win32shim: " + hivePath + " is not taken as the registry's file (" + why +
                                                "), and it cannot be moved aside: " + std::strerror(moved) +
                                                ". It stays as it is, and the registry's " +
                                                "calls that need it fail until an administrator moves it.\n");
        return ERROR_REGISTRY_IO_FAILED;
    }
    Tell("win32shim: " + hivePath + " is not taken as the registry's file: " + why +
         ". It is moved aside as it is, to " + aside + ", where an administrator finds the keys it holds; " +
         "the registry's keys there start afresh.\n");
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
        const std::string path = ioHive.FolderPath + "/" + ioHive.LockLeaf;
        if (inKind == HiveKind::User && !inAtOnce) {
            while (NoLocks::Flock(lock, LOCK_EX) != 0) {
                if (errno != EINTR)
                    return NoLocks::ErrorOf(path.c_str(), errno, ERROR_REGISTRY_IO_FAILED);
            }
            fDescriptor = lock;
            return ERROR_SUCCESS;
        }
        const std::chrono::milliseconds wait(inAtOnce ? std::chrono::milliseconds(0)
                                             : ioHive.KeptByAnother ? cSharedLockWaitWhileKept
                                                                    : SharedLockWait());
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
            return ObjectBusy::Refuse(path.c_str(), ObjectBusy::Cause::RegistryLock, LockHolders::FindOf(lock));
        case LockWaitResult::Failed:
            break;
        }
        return NoLocks::ErrorOf(path.c_str(), errno, ERROR_REGISTRY_IO_FAILED);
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

// Writes the text beside the file inLeaf of the hive's folder (under the
// hive's temporary name) and puts it in the file's place, on the disk before
// it takes the name (FileSystem::ReplaceWithWritten): readers see the old or
// the new text, and so does the next start after a power cut. Under the
// hive's lock. The new file, open; none when it could not be written. What
// it allocates it allocates before it makes the temporary file.
ScopedDescriptor WriteBeside(HiveState& ioHive, const char* inLeaf, const std::string& inText)
{
    const std::string temporary = std::string(ioHive.HiveLeaf) + cTemporarySuffix + std::to_string(getpid());
    const std::string temporaryPath = ioHive.FolderPath + "/" + temporary;
    const std::string filePath = ioHive.FolderPath + "/" + inLeaf;
    const int folder = ioHive.Folder.Get();
    unlinkat(folder, temporary.c_str(), 0);  // left by a killed writer of this process id
    const int fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          ioHive.HiveMode);
    if (fd < 0)
        return ScopedDescriptor();
    bool written = fchmod(fd, ioHive.HiveMode) == 0;  // whatever the umask
    for (size_t done = 0; written && done < inText.size();) {
        const ssize_t count = write(fd, inText.data() + done, inText.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        done += written ? static_cast<size_t>(count) : 0;
    }
    ScopedDescriptor kept(written ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1);
    if (!kept) {
        close(fd);
        unlinkat(folder, temporary.c_str(), 0);
        return ScopedDescriptor();
    }
    if (FileSystem::ReplaceWithWritten(fd, temporaryPath, filePath) != 0)
        kept.Reset();
    return kept;
}

// Writes the tree in the hive's file (WriteBeside). The new file stays open
// as the one the tree is.
bool WriteHive(HiveState& ioHive)
{
    ScopedDescriptor kept = WriteBeside(ioHive, ioHive.HiveLeaf, ioHive.Current->Serialize());
    if (!kept || fstat(kept.Get(), &ioHive.FileStatus) != 0)
        return false;
    ioHive.File = std::move(kept);
    ioHive.Fresh = 0;
    return true;
}

// Under the hive's lock: the tree read again where the file changed, or
// made anew (outMade, to be written) where the file is missing or not to be
// trusted, which is first moved aside (MoveAside). A file of the caller's
// that cannot be read fails the call and stays as it is.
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
        Distrust why = Distrust::None;
        const LONG error = ReadHive(inKind, ioHive, found, why);
        if (error != ERROR_SUCCESS || found == FileFound::Read)
            return error;
        if (found == FileFound::NotTrusted) {
            const LONG moved = MoveAside(ioHive, why);
            if (moved != ERROR_SUCCESS)
                return moved;
        }
    }
    std::unique_ptr<Tree> tree(new Tree);
    if (inKind == HiveKind::Machine)
        SeedMachine(*tree);
    else
        SeedUser(*tree);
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
        Distrust why = Distrust::None;
        const LONG error = ReadHive(inKind, ioHive, found, why);
        if (error != ERROR_SUCCESS || found == FileFound::Read)
            return error;
        if (!ioHive.Writable) {
            if (found == FileFound::NotTrusted)
                TellPassedOver(ioHive.FolderPath + "/" + ioHive.HiveLeaf, DistrustText(why));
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

// Whether the name is the name of the caller's Linux account (effective
// uid) in the user database, which the earlier layer took as the user's
// name unless the settings said another: only under that name did it keep
// keys that are provably the caller's. A uid without an account has none.
bool IsCallersAccount(HiveStates& ioStates, const std::u16string& inName)
{
    const uid_t self = geteuid();
    if (!ioStates.AccountKnown || ioStates.AccountUid != self) {
        passwd entry{};
        passwd* found = nullptr;
        char buffer[4096];
        ioStates.AccountName = getpwuid_r(self, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name
                                   ? FoldName(ToUtf16(found->pw_name))
                                   : std::u16string();
        ioStates.AccountUid = self;
        ioStates.AccountKnown = true;
    }
    return !ioStates.AccountName.empty() && FoldName(inName) == ioStates.AccountName;
}

// The digest of the earlier layer's keys last taken into a user's tree; 0
// when none were.
uint64_t TakenDigest(Tree& ioTree)
{
    Key* record = ioTree.Top().FindSubKey(cTakenKey);
    Value* value = record ? record->FindValue(cTakenValue) : nullptr;
    if (!value || value->Data.size() != 8)
        return 0;
    uint64_t digest = 0;
    for (int i = 7; i >= 0; --i)
        digest = (digest << 8) | value->Data[static_cast<size_t>(i)];
    return digest;
}

void RecordTaken(Tree& ioTree, uint64_t inDigest)
{
    Key* record = ioTree.Top().FindSubKey(cTakenKey);
    if (!record)
        record = &ioTree.AddSubKey(ioTree.Top(), cTakenKey, SystemTime::Now());
    std::vector<BYTE> data(8);
    for (size_t i = 0; i < 8; ++i)
        data[i] = static_cast<BYTE>(inDigest >> (8 * i));
    if (Value* value = record->FindValue(cTakenValue)) {
        value->Type = 11;  // REG_QWORD
        value->Data = std::move(data);
    } else {
        record->Values.push_back({cTakenValue, 11, std::move(data)});
    }
}

// The digest of the earlier layer's keys last taken that the record beside
// the user's hive holds; 0 where there is none to go by (missing, damaged,
// not a file of the user's or of root's, who restores it).
uint64_t TakenBeside(const HiveState& inUser)
{
    ScopedDescriptor file(openat(inUser.Folder.Get(), cTakenRecord, O_RDONLY | cFileFlags));
    struct stat status {};
    std::string text;
    if (!file || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        (status.st_uid != geteuid() && status.st_uid != 0) || status.st_size > cMostTakenRecordBytes ||
        !ReadWhole(file.Get(), status.st_size, text))
        return 0;
    const size_t header = sizeof cTakenRecordHeader - 1;
    if (text.size() < header + 2 || text.compare(0, header, cTakenRecordHeader) != 0 || text.back() != '\n')
        return 0;
    const char* const last = text.data() + text.size() - 1;
    uint64_t digest = 0;
    const std::from_chars_result read = std::from_chars(text.data() + header, last, digest);
    return read.ec == std::errc() && read.ptr == last ? digest : 0;
}

// Records beside the user's hive that the earlier layer's keys of that
// digest were taken, where it holds another record: under the hive's lock,
// written as the hive is. Nothing is told when it cannot be written: the
// hive's own record still holds.
void RecordTakenBeside(HiveState& ioUser, uint64_t inDigest)
{
    HeldLock held;
    if (held.Take(HiveKind::User, ioUser) != ERROR_SUCCESS || TakenBeside(ioUser) == inDigest)
        return;
    WriteBeside(ioUser, cTakenRecord, cTakenRecordHeader + std::to_string(inDigest) + "\n");
}

// Takes into the user's hive the keys that an earlier layer, which kept
// every key in the machine's file, keeps there for the caller: whenever
// that file holds them (an earlier layer's program may write them after
// the first call), where it is read as the machine's keys (trusted as the
// machine's hive is), and only under the name of the caller's own Linux
// account (IsCallersAccount), never under a name that the settings alone
// give. Keys under the settings' name that are not the account's stay
// where they are, which is told once. The keys are merged into the user's
// tree together with the digest of what was taken, in one write; where the
// caller keeps the machine's file, they then leave it, and only as they
// were taken. A process ended between the two writes, or kept from the
// machine's lock, leaves them in both, and a later call removes them
// without taking them again; keys written there meanwhile are taken first.
// A user who does not keep the machine's file takes them once (they stay
// there, out of every user's reach). Where they stay, the record is kept
// beside the hive too (RecordTakenBeside): a hive made afresh in place of
// one moved aside takes them no more. The user's hive's error when it
// cannot be written; anything amiss with the machine's file (told where it
// is found) takes nothing now.
LONG TakeEarlierKeys(HiveStates& ioStates)
{
    HiveState& user = ioStates.User;
    // Made on the stack: once nothing is left to take, a call costs a look
    // at the file's name and nothing else.
    const std::string& root = GetSettings().RootFolder;
    char path[PATH_MAX];
    const size_t folderLength = sizeof cMachineFolder - 1, hiveLength = sizeof cMachineHive - 1;
    if (root.empty() || root.size() + folderLength + hiveLength + 3 > sizeof path)
        return ERROR_SUCCESS;
    char* end = path;
    end = static_cast<char*>(std::memcpy(end, root.data(), root.size())) + root.size();
    *end++ = '/';
    end = static_cast<char*>(std::memcpy(end, cMachineFolder, folderLength)) + folderLength;
    *end++ = '/';
    end = static_cast<char*>(std::memcpy(end, cMachineHive, hiveLength)) + hiveLength;
    *end = '\0';
    if (!SharedFolders::ReachRootInPlace(path, sizeof path))
        return ERROR_SUCCESS;
    struct stat named {};
    if (lstat(path, &named) != 0)
        return ERROR_SUCCESS;  // nothing kept there now
    if (user.EarlierChecked && SameFile(named, user.EarlierStatus))
        return ERROR_SUCCESS;

    HiveState& machine = ioStates.Machine;
    if (Prepare(HiveKind::Machine, machine) != ERROR_SUCCESS || machine.Found != Place::Trusted ||
        LoadForReading(HiveKind::Machine, machine) != ERROR_SUCCESS || !machine.Current || machine.Fresh)
        return ERROR_SUCCESS;
    const struct stat seen = machine.FileStatus;
    const auto checked = [&user](const struct stat& inStatus) {
        user.EarlierChecked = true;
        user.EarlierStatus = inStatus;
    };
    const std::u16string name = ToUtf16(GetSettings().UserName);
    const std::vector<std::u16string> branchPath = {u"USER", name};
    const Key* branch = machine.Current->FindHidden(branchPath);
    if (!branch) {
        checked(seen);
        return ERROR_SUCCESS;
    }
    if (!IsCallersAccount(ioStates, name)) {
        const std::string file = machine.FolderPath + "/" + machine.HiveLeaf;
        TellOnce("left " + file + "\n" + GetSettings().UserName,
                 "win32shim: the keys of the user " + GetSettings().UserName + " that an earlier layer kept in " +
                     file + " stay there: they are taken only into the hive of the Linux account of that name, " +
                     "and this process runs as " + SharedFolders::UserText(geteuid()) + ".\n");
        checked(seen);
        return ERROR_SUCCESS;
    }
    const uint64_t digest = Tree::Digest(*branch);
    // An earlier layer's program makes the user's key bare at each call of
    // its own on HKEY_CURRENT_USER: a bare key holds nothing to take.
    const bool bare = branch->Values.empty() && branch->SubKeys.empty();
    const Action take = [&](Tree& ioTree, Edit& ioEdit) -> LONG {
        // Taken before: only their removal was cut, or the hive that took
        // them was moved aside since.
        if (TakenDigest(ioTree) == digest || TakenBeside(user) == digest)
            return ERROR_SUCCESS;
        Key* own = ioTree.Find(ioTree.Top(), branchPath);
        if (!own)
            return ERROR_REGISTRY_CORRUPT;  // every user's tree has it (EnsurePaths)
        ioTree.Merge(*own, *branch);
        RecordTaken(ioTree, digest);
        ioEdit.Changed = true;
        return ERROR_SUCCESS;
    };
    Edit taking;
    const LONG taken = bare ? ERROR_SUCCESS : RunLocked(HiveKind::User, user, std::string(), &take, taking);
    if (taken != ERROR_SUCCESS)
        return taken;
    if (!machine.Writable) {
        if (!bare)
            RecordTakenBeside(user, digest);
        checked(seen);
        return ERROR_SUCCESS;
    }
    bool left = true;
    const Action remove = [&](Tree& ioTree, Edit& ioEdit) -> LONG {
        const Key* there = ioTree.FindHidden(branchPath);
        if (there && Tree::Digest(*there) == digest) {
            ioTree.TakeHidden(branchPath);
            ioEdit.Changed = true;
            left = false;
        } else {
            left = there != nullptr;  // written again meanwhile: the next call takes them
        }
        return ERROR_SUCCESS;
    };
    Edit removal;
    if (RunLocked(HiveKind::Machine, machine, std::string(), &remove, removal, true) == ERROR_SUCCESS && !left)
        checked(machine.FileStatus);
    else if (!bare)
        RecordTakenBeside(user, digest);  // they stay there for now
    return ERROR_SUCCESS;
}

// The user's hive in the profile, found open to other users (inFound) and
// about to be made the user's alone: one that other users may write and
// could reach until now (OthersReach, with the profile's modes as found)
// may hold what any of them put in it, and is moved aside as it is, under
// its lock (waited for as long as a lock of another user's; where it stays
// taken, nothing is moved). False while such a hive stays in the profile
// (it could not be moved aside): closed to others, its folder would pass
// it for the user's own.
bool MoveAsideReachedHive(const std::string& inProfile, const struct stat& inFound)
{
    const uid_t self = geteuid();
    HiveState hive;
    hive.Folder.Reset(open(inProfile.c_str(), cFolderFlags));
    struct stat& folder = hive.FolderStatus;
    if (!hive.Folder || fstat(hive.Folder.Get(), &folder) != 0 || folder.st_dev != inFound.st_dev ||
        folder.st_ino != inFound.st_ino || folder.st_uid != self)
        return true;
    const auto reachable = [&hive, self]() {
        struct stat file {};
        return fstatat(hive.Folder.Get(), cUserHive, &file, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(file.st_mode) &&
               file.st_uid == self && (file.st_mode & 002) != 0;
    };
    struct stat asFound = folder;
    asFound.st_mode = inFound.st_mode;
    if (!reachable() || !OthersReach(hive.Folder.Get(), asFound))
        return true;
    hive.FolderPath = inProfile;
    hive.HiveLeaf = cUserHive;
    hive.LockLeaf = cUserLock;
    hive.HiveMode = cUserHiveMode;
    hive.Writable = true;
    if (OpenLock(hive) != ERROR_SUCCESS || TakeLockWithin(hive.Lock.Get(), SharedLockWait()) != LockWaitResult::Taken)
        return false;
    bool moved = true;
    if (reachable()) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(inFound.st_mode & 07777));
        moved = MoveAside(hive, Distrust::WritableByOthers,
                          std::string("users other than its owner may write in it, and its folder lets them reach "
                                      "it (mode ") +
                              mode + ") until the folder is made its owner's alone, once the file is moved aside") ==
                ERROR_SUCCESS;
    }
    flock(hive.Lock.Get(), LOCK_UN);
    return moved;
}

}  // namespace HiveStore

bool MoveAsideReachedHive(const std::string& inProfile, const struct stat& inFound)
{
    return HiveStore::MoveAsideReachedHive(inProfile, inFound);
}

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
    if (inKind == HiveKind::User) {
        const LONG taken = TakeEarlierKeys(states);
        if (taken != ERROR_SUCCESS)
            return taken;
    }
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
