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
    int folder = open(ioPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == ENOENT && inMake && MakeFolders(ioPath, inMode))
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

}  // namespace SharedFolders
}  // namespace Win32Shim
