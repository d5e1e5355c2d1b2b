// The shared folders of a layer root: trusted only for their owner and kind,
// and made for every user of a shared root by the layer's tool.
#include "SharedFolders.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <new>

#include "FileSystem.h"
#include "KernelObjects.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace SharedFolders {

namespace SharedFoldersLocal {

// Why a shared folder was refused.
enum class Refusal { Link, NotAFolder, OtherOwner, OthersMayReplace, NotWritable };

// The last refusal of this process, for the error's text. Fixed storage:
// folders are refused where nothing may be allocated.
struct RefusalRecord {
    std::mutex Lock;
    bool Recorded = false;
    Refusal Reason = Refusal::Link;
    char Path[PATH_MAX] = {};
};

RefusalRecord& TheRecord()
{
    alignas(RefusalRecord) static unsigned char storage[sizeof(RefusalRecord)];
    static RefusalRecord* record = new (storage) RefusalRecord;
    return *record;
}

DWORD Refuse(const char* inPath, Refusal inReason)
{
    RefusalRecord& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    record.Recorded = true;
    record.Reason = inReason;
    std::strncpy(record.Path, inPath, sizeof record.Path - 1);
    return ERROR_UNTRUSTED_MOUNT_POINT;
}

// Whether users other than its owner may write in the folder: its group or
// everyone.
bool OthersWrite(const struct stat& inStatus)
{
    return (inStatus.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Whether others may replace the folder's entries: they write in it, and
// the sticky bit does not keep each entry its owner's.
bool OthersMayReplace(const struct stat& inStatus)
{
    return OthersWrite(inStatus) && (inStatus.st_mode & S_ISVTX) == 0;
}

// Makes the folders of a path in place (its separators are put back), each
// missing one with mode 0755 whatever the umask. Allocates nothing. False
// with errno set when one cannot be made.
bool MakeFolders(char* ioPath)
{
    for (char* separator = std::strchr(ioPath + 1, '/');; separator = std::strchr(separator + 1, '/')) {
        if (separator)
            *separator = '\0';
        const bool made = mkdir(ioPath, 0755) == 0;
        const bool there = made || errno == EEXIST;
        if (made)
            chmod(ioPath, 0755);
        if (separator)
            *separator = '/';
        if (!there)
            return false;
        if (!separator)
            return true;
    }
}

// Why a folder found (open as inFolder) is not trusted, where inTopOwner
// owns the top folder it is in; false when it is.
bool Refused(int inFolder, const struct stat& inStatus, uid_t inTopOwner, Refusal& outReason)
{
    const uid_t caller = geteuid();
    if (inStatus.st_uid != 0 && inStatus.st_uid != caller && inStatus.st_uid != inTopOwner) {
        outReason = Refusal::OtherOwner;
        return true;
    }
    if (OthersMayReplace(inStatus)) {
        outReason = Refusal::OthersMayReplace;
        return true;
    }
    // A folder on a read-only medium is not refused here: making an entry in
    // it fails with the medium's own error.
    if (faccessat(inFolder, ".", W_OK | X_OK, AT_EACCESS) != 0 && errno == EACCES) {
        outReason = Refusal::NotWritable;
        return true;
    }
    return false;
}

}  // namespace SharedFoldersLocal

int OpenTop(char* ioPath, bool inMake, struct stat& outStatus, DWORD& outError)
{
    using namespace SharedFoldersLocal;
    int folder = open(ioPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == ENOENT && inMake && MakeFolders(ioPath))
        folder = open(ioPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        outError = errno == ENOTDIR ? Refuse(ioPath, Refusal::NotAFolder) : KernelObjects::ErrorFromErrno(errno);
        return -1;
    }
    if (fstat(folder, &outStatus) != 0) {
        outError = KernelObjects::ErrorFromErrno(errno);
        close(folder);
        return -1;
    }
    if (OthersMayReplace(outStatus)) {
        outError = Refuse(ioPath, Refusal::OthersMayReplace);
        close(folder);
        return -1;
    }
    return folder;
}

int OpenShared(int inParent, uid_t inTopOwner, const char* inLeaf, const char* inPath, mode_t inMode, bool inMake,
               struct stat& outStatus, DWORD& outError)
{
    using namespace SharedFoldersLocal;
    const int cFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int folder = openat(inParent, inLeaf, cFlags);
    if (folder < 0 && errno == ENOENT && inMake) {
        if (mkdirat(inParent, inLeaf, inMode) != 0 && errno != EEXIST) {
            outError = KernelObjects::ErrorFromErrno(errno);
            return -1;
        }
        folder = openat(inParent, inLeaf, cFlags);
    }
    if (folder < 0) {
        // A link fails with ELOOP, or with ENOTDIR as anything else than a
        // folder does.
        const int openError = errno;
        struct stat found;
        const bool link = openError == ELOOP ||
                          (openError == ENOTDIR && fstatat(inParent, inLeaf, &found, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISLNK(found.st_mode));
        if (link)
            outError = Refuse(inPath, Refusal::Link);
        else if (openError == ENOTDIR)
            outError = Refuse(inPath, Refusal::NotAFolder);
        else
            outError = KernelObjects::ErrorFromErrno(openError);
        return -1;
    }
    if (fstat(folder, &outStatus) != 0) {
        outError = KernelObjects::ErrorFromErrno(errno);
        close(folder);
        return -1;
    }
    // Made here, or left by the caller's process that was killed before it
    // could give it its modes (made under the umask, it may keep the other
    // users out).
    if (inMake && outStatus.st_uid == geteuid() && (outStatus.st_mode & 07777) != inMode && fchmod(folder, inMode) == 0)
        outStatus.st_mode = (outStatus.st_mode & ~07777) | inMode;
    Refusal reason = Refusal::Link;
    if (Refused(folder, outStatus, inTopOwner, reason)) {
        outError = Refuse(inPath, reason);
        close(folder);
        return -1;
    }
    return folder;
}

std::string RefusalText()
{
    using namespace SharedFoldersLocal;
    RefusalRecord& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    if (!record.Recorded)
        return std::string();
    const char* reason = "";
    const char* remedy = "";
    switch (record.Reason) {
    case Refusal::Link:
        reason = "it is a link";
        remedy = " Remove the link: the folder is made again.";
        break;
    case Refusal::NotAFolder:
        reason = "it is not a folder";
        remedy = " Remove what is there: the folder is made again.";
        break;
    case Refusal::OtherOwner:
        reason = "it belongs to another user, who could remove what every other user keeps in it";
        break;
    case Refusal::OthersMayReplace:
        reason = "other users may write in it without the sticky bit, so they could remove or replace what it holds";
        break;
    case Refusal::NotWritable:
        reason = "this user may not make entries in it";
        break;
    }
    const std::string root = GetSettings().RootFolder;
    return std::string("The folder ") + record.Path +
           ", which the users of this computer share, is not safe to use: " + reason + "." + remedy +
           " A root that several users share gets its shared folders once, from root or " +
           "from the root's owner, with the command: win32shim-share-root " + root;
}

namespace SharedFoldersLocal {

// One shared folder that PrepareRoot makes: inLeaf in the folder open as
// inParent, owned by the caller (root takes over one another user made),
// with the modes given. A descriptor, or -1 with outMessage set.
int PrepareFolder(int inParent, const std::string& inLeaf, const std::string& inPath, mode_t inMode,
                  std::string& outMessage)
{
    const int cFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (mkdirat(inParent, inLeaf.c_str(), 0700) != 0 && errno != EEXIST) {
        outMessage += inPath + ": cannot be made: " + std::strerror(errno) + "\n";
        return -1;
    }
    const int folder = openat(inParent, inLeaf.c_str(), cFlags);
    if (folder < 0) {
        outMessage += inPath + (errno == ELOOP || errno == ENOTDIR
                                    ? ": is a link or not a folder; remove it and run the command again\n"
                                    : std::string(": cannot be opened: ") + std::strerror(errno) + "\n");
        return -1;
    }
    struct stat status {};
    const uid_t caller = geteuid();
    bool done = fstat(folder, &status) == 0;
    if (done && status.st_uid != caller) {
        if (caller != 0) {
            outMessage += inPath + ": belongs to another user; remove it as root, or run the command as root\n";
            close(folder);
            return -1;
        }
        done = fchown(folder, 0, 0) == 0;
    }
    if (!done || fchmod(folder, inMode) != 0) {
        outMessage += inPath + ": cannot be given its owner and modes: " + std::strerror(errno) + "\n";
        close(folder);
        return -1;
    }
    outMessage += inPath + ": ready\n";
    return folder;
}

// The lock of the objects, made by the caller for every user: no user but
// root and the root's owner may then remove it (two lock files would let
// two users' processes change the store at once). One with another name
// elsewhere (a hard link another user made) is refused: its owner and
// modes are those of that other file.
bool PrepareLock(int inKernel, const std::string& inPath, std::string& outMessage)
{
    const char* leaf = "objects.lock";
    // Opened without O_CREAT first: in a world-writable sticky folder a
    // kernel protecting regular files refuses O_CREAT on another user's file.
    int lock = openat(inKernel, leaf, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0 && errno == ENOENT)
        lock = openat(inKernel, leaf, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat status {};
    bool done = lock >= 0 && fstat(lock, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 1;
    if (done && status.st_uid != geteuid())
        done = geteuid() == 0 && fchown(lock, 0, 0) == 0;
    done = done && fchmod(lock, 0666) == 0;
    if (lock >= 0)
        close(lock);
    outMessage += inPath + (done ? ": ready\n"
                                 : ": cannot be made the lock of every user's objects; remove it and "
                                   "run the command again\n");
    return done;
}

}  // namespace SharedFoldersLocal

bool PrepareRoot(std::string& outMessage)
{
    using namespace SharedFoldersLocal;
    const Settings& settings = GetSettings();
    std::string root = settings.RootFolder;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty() || root[0] != '/') {
        outMessage = "the root must be an absolute path\n";
        return false;
    }
    std::string drive;
    for (const Drive& mapping : settings.Drives)
        if (mapping.Letter == 'C')
            drive = mapping.LinuxFolder;

    // The root, made when missing; its owner and root alone make its shared
    // folders, and no other user may replace them in it.
    std::string path = root;
    struct stat rootStatus {};
    DWORD error = ERROR_SUCCESS;
    int top = OpenTop(&path[0], true, rootStatus, error);
    if (top < 0 && error == ERROR_UNTRUSTED_MOUNT_POINT) {
        top = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (top >= 0 && fstat(top, &rootStatus) == 0 && (rootStatus.st_uid == geteuid() || geteuid() == 0) &&
            fchmod(top, (rootStatus.st_mode & 07777) | S_ISVTX) == 0) {
            outMessage += root + ": given the sticky bit\n";
        } else if (top >= 0) {
            close(top);
            top = -1;
        }
    }
    if (top < 0) {
        outMessage += root + ": cannot be opened as a folder\n";
        return false;
    }
    if (geteuid() != 0 && geteuid() != rootStatus.st_uid) {
        outMessage += root + ": only root or the owner of the root may make its shared folders\n";
        close(top);
        return false;
    }
    bool done = true;
    const int kernel = PrepareFolder(top, "kernel", root + "/kernel", 01777, outMessage);
    close(top);
    if (kernel < 0)
        return false;
    const int store = PrepareFolder(kernel, "objects", root + "/kernel/objects", 01777, outMessage);
    done = store >= 0 && PrepareLock(kernel, root + "/kernel/objects.lock", outMessage);
    if (store >= 0)
        close(store);
    close(kernel);

    // Drive C:'s shared folders, under the names they have there in any case.
    if (drive.empty())
        return done;
    path = drive;
    struct stat driveStatus {};
    const int driveFolder = OpenTop(&path[0], true, driveStatus, error);
    if (driveFolder < 0) {
        outMessage += drive + ": cannot be opened as a folder without other users replacing what it holds\n";
        return false;
    }
    for (const char16_t* name : {u"Users", u"ProgramData"}) {
        std::string leaf;
        struct stat found {};
        if (FileSystem::FindEntry(drive, name, leaf, found) != 0)
            leaf = ToUtf8(name);
        const int folder = PrepareFolder(driveFolder, leaf, drive + "/" + leaf, 01777, outMessage);
        if (folder < 0)
            done = false;
        else
            close(folder);
    }
    close(driveFolder);
    return done;
}

}  // namespace SharedFolders

bool PrepareSharedRoot(std::string& outMessage)
{
    return SharedFolders::PrepareRoot(outMessage);
}

}  // namespace Win32Shim
