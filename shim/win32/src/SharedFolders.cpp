// The shared folders of a layer root: trusted only for their owner and kind.
#include "SharedFolders.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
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

// Why a shared folder, or the user's default root, was refused.
enum class Refusal { Link, NotAFolder, OtherOwner, OthersMayReplace, NotWritable, OthersMayWrite };

// The last refusal of this process, for the error's text. Fixed storage:
// folders are refused where nothing may be allocated.
struct RefusalRecord {
    std::mutex Lock;
    bool Recorded = false;
    Refusal Reason = Refusal::Link;
    char Path[PATH_MAX] = {};
    // A refusal of the user's default root, and the owner of what is there.
    bool DefaultRoot = false;
    uid_t Owner = 0;
};

RefusalRecord& TheRecord()
{
    alignas(RefusalRecord) static unsigned char storage[sizeof(RefusalRecord)];
    static RefusalRecord* record = new (storage) RefusalRecord;
    return *record;
}

DWORD Refuse(const char* inPath, Refusal inReason, bool inDefaultRoot = false, uid_t inOwner = 0)
{
    RefusalRecord& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    record.Recorded = true;
    record.Reason = inReason;
    std::strncpy(record.Path, inPath, sizeof record.Path - 1);
    record.DefaultRoot = inDefaultRoot;
    record.Owner = inOwner;
    return ERROR_UNTRUSTED_MOUNT_POINT;
}

// The status of a folder just opened; false, with outError set and the
// folder closed, where it cannot be had.
bool StatusOf(int inFolder, struct stat& outStatus, DWORD& outError)
{
    if (fstat(inFolder, &outStatus) == 0)
        return true;
    outError = KernelObjects::ErrorFromErrno(errno);
    close(inFolder);
    return false;
}

// The length of the settings' root in inPath where that root is the user's
// default place (Settings::DefaultRootFolder) and inPath is it or lies below
// it; 0 otherwise. Allocates nothing.
size_t DefaultRootLength(const char* inPath)
{
    const Settings& settings = GetSettings();
    const std::string& place = settings.DefaultRootFolder;
    const std::string& root = settings.RootFolder;
    size_t length = place.size();
    while (length > 1 && place[length - 1] == '/')
        --length;
    size_t rootLength = root.size();
    while (rootLength > 1 && root[rootLength - 1] == '/')
        --rootLength;
    if (length <= 1 || rootLength != length || root.compare(0, length, place, 0, length) != 0 ||
        std::strncmp(inPath, place.data(), length) != 0 || (inPath[length] != '\0' && inPath[length] != '/'))
        return 0;
    return length;
}

// Opens the user's default root (ioPath) without following a link, made
// (mode 0700 whatever the umask) where it is missing and inMake is set. It
// is used only where it is the user's own, as another user may have taken
// its place first: a folder of the calling user's that no other user may
// write in; anything else is refused (ERROR_UNTRUSTED_MOUNT_POINT, recorded
// with its owner for the error's text) before anything is read or written
// there. Allocates nothing. A descriptor, or -1 with outError set.
int OpenDefaultRoot(char* ioPath, bool inMake, struct stat& outStatus, DWORD& outError)
{
    const int cFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const uid_t self = geteuid();
    int folder = open(ioPath, cFlags);
    if (folder < 0 && errno == ENOENT && inMake && MakeFolders(ioPath, cPrivateRootMode))
        folder = open(ioPath, cFlags);
    if (folder < 0) {
        // A link fails with ELOOP or ENOTDIR, a file with ENOTDIR, another
        // user's folder that the caller may not read with EACCES.
        const int openError = errno;
        struct stat found {};
        if (openError != ENOENT && lstat(ioPath, &found) == 0 && (!S_ISDIR(found.st_mode) || found.st_uid != self)) {
            const Refusal reason = S_ISLNK(found.st_mode)   ? Refusal::Link
                                   : !S_ISDIR(found.st_mode) ? Refusal::NotAFolder
                                                             : Refusal::OtherOwner;
            outError = Refuse(ioPath, reason, true, found.st_uid);
        } else {
            outError = KernelObjects::ErrorFromErrno(openError);
        }
        return -1;
    }
    if (!StatusOf(folder, outStatus, outError))
        return -1;
    if (outStatus.st_uid != self || (outStatus.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        outError = Refuse(ioPath, outStatus.st_uid != self ? Refusal::OtherOwner : Refusal::OthersMayWrite, true,
                          outStatus.st_uid);
        close(folder);
        return -1;
    }
    return folder;
}

}  // namespace SharedFoldersLocal

bool OthersMayReplace(const struct stat& inStatus)
{
    return (inStatus.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (inStatus.st_mode & S_ISVTX) == 0;
}

std::string UserText(uid_t inUser)
{
    if (inUser == 0)
        return "root";
    passwd entry {};
    passwd* found = nullptr;
    char buffer[2048];
    if (getpwuid_r(inUser, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return std::string("the user ") + found->pw_name + " (uid " + std::to_string(inUser) + ")";
    return "the user of uid " + std::to_string(inUser);
}

bool TrustedByEveryUser(uid_t inOwner, uid_t inTopOwner)
{
    return inOwner == 0 || inOwner == inTopOwner;
}

bool MakeFolders(char* ioPath, mode_t inLastMode)
{
    for (char* separator = std::strchr(ioPath + 1, '/');; separator = std::strchr(separator + 1, '/')) {
        // A path that ends in a separator ends with the folder before it.
        if (separator && separator[1] == '\0')
            separator = nullptr;
        if (separator)
            *separator = '\0';
        const mode_t mode = separator ? cTopFolderMode : inLastMode;
        const bool made = mkdir(ioPath, mode & 0700) == 0;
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

namespace SharedFoldersLocal {

// Why a folder found (open as inFolder) is not trusted, where inTopOwner
// owns the top folder it is in; false when it is.
bool Refused(int inFolder, const struct stat& inStatus, uid_t inTopOwner, Refusal& outReason)
{
    if (inStatus.st_uid != geteuid() && !TrustedByEveryUser(inStatus.st_uid, inTopOwner)) {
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

int OpenTop(char* ioPath, bool inMake, mode_t inMode, struct stat& outStatus, DWORD& outError)
{
    using namespace SharedFoldersLocal;
    // The user's default root, alone (a trailing separator would follow a
    // link) and on the way to a folder below it.
    const size_t defaultRoot = DefaultRootLength(ioPath);
    if (defaultRoot != 0) {
        const bool below = ioPath[defaultRoot + std::strspn(ioPath + defaultRoot, "/")] != '\0';
        const char separator = ioPath[defaultRoot];
        ioPath[defaultRoot] = '\0';
        const int root = OpenDefaultRoot(ioPath, inMake, outStatus, outError);
        ioPath[defaultRoot] = separator;
        if (root < 0 || !below)
            return root;
        close(root);
    }
    int folder = open(ioPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == ENOENT && inMake && MakeFolders(ioPath, inMode))
        folder = open(ioPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        outError = errno == ENOTDIR ? Refuse(ioPath, Refusal::NotAFolder) : KernelObjects::ErrorFromErrno(errno);
        return -1;
    }
    if (!StatusOf(folder, outStatus, outError))
        return -1;
    if (OthersMayReplace(outStatus)) {
        outError = Refuse(ioPath, Refusal::OthersMayReplace);
        close(folder);
        return -1;
    }
    return folder;
}

bool IsDefaultRoot(const char* inPath)
{
    const size_t length = SharedFoldersLocal::DefaultRootLength(inPath);
    return length != 0 && inPath[length + std::strspn(inPath + length, "/")] == '\0';
}

DWORD CheckDefaultRoot(const char* inPath)
{
    using namespace SharedFoldersLocal;
    const size_t length = DefaultRootLength(inPath);
    if (length == 0 || length >= PATH_MAX)
        return ERROR_SUCCESS;
    // A root once found the user's own stays so: no other user can rename
    // or remove a folder of the user's in a sticky folder or in the user's
    // home. Every path of the root is checked, so the verdict is kept.
    static std::mutex sLock;
    static char sOwnRoot[PATH_MAX] = {};
    std::lock_guard<std::mutex> guard(sLock);
    if (std::strncmp(sOwnRoot, inPath, length) == 0 && sOwnRoot[length] == '\0')
        return ERROR_SUCCESS;
    char root[PATH_MAX];
    std::memcpy(root, inPath, length);
    root[length] = '\0';
    struct stat status {};
    DWORD error = ERROR_SUCCESS;
    const int folder = OpenDefaultRoot(root, false, status, error);
    if (folder >= 0) {
        close(folder);
        std::memcpy(sOwnRoot, root, length + 1);
    }
    return folder < 0 && error == ERROR_UNTRUSTED_MOUNT_POINT ? error : ERROR_SUCCESS;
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
    if (!StatusOf(folder, outStatus, outError))
        return -1;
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

namespace SharedFoldersLocal {

// The text of a refusal of the user's default root: the place, what is
// there and whose it is, and what the user can do, which is not to remove
// another user's entry of the system's temporary folder.
std::string DefaultRootText(const RefusalRecord& inRecord)
{
    const std::string owner = UserText(inRecord.Owner);
    std::string what;
    switch (inRecord.Reason) {
    case Refusal::Link:
        what = "it is a link, which " + owner + " made";
        break;
    case Refusal::NotAFolder:
        what = "it is not a folder, and it belongs to " + owner;
        break;
    case Refusal::OthersMayWrite:
        what = "it belongs to " + owner + ", but other users may write in it";
        break;
    default:
        what = "it belongs to " + owner;
        break;
    }
    // HOME decides the place only for a uid without an entry in the user
    // database.
    passwd entry {};
    passwd* found = nullptr;
    char buffer[2048];
    const bool account = getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found;
    return std::string("The folder ") + inRecord.Path +
           ", where the layer keeps this user's state when no root is set, is not this user's own: " + what +
           ". Nothing of this user's is kept or read there. Set WIN32SHIM_ROOT to a folder of this user's own" +
           (account ? "" : ", or HOME to a folder of this user's own, in which the root is then made") +
           "; or have what is there removed by its owner or an administrator.";
}

}  // namespace SharedFoldersLocal

std::string RefusalText()
{
    using namespace SharedFoldersLocal;
    RefusalRecord& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    if (!record.Recorded)
        return std::string();
    if (record.DefaultRoot)
        return DefaultRootText(record);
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
    case Refusal::OthersMayWrite:
        reason = "other users may write in it";
        break;
    }
    const std::string root = GetSettings().RootFolder;
    return std::string("The folder ") + record.Path +
           ", which the users of this computer share, is not safe to use: " + reason + "." + remedy +
           " A root that several users share gets its shared folders once, from root or " +
           "from the root's owner, with the command: win32shim-share-root " + root;
}

}  // namespace SharedFolders
}  // namespace Win32Shim
