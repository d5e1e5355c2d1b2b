// The shared folders of a layer root: trusted only for their owner and kind.
#include "SharedFolders.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "FileSystem.h"
#include "GroupMembers.h"
#include "KernelObjects.h"
#include "ScopedDescriptor.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace SharedFolders {

namespace SharedFoldersLocal {

// Why a shared folder, or the user's default root, was refused. The ones
// after NotWritable are the default root's own: what is at the place is the
// user's, and the text says what keeps it from being used.
enum class Refusal {
    Link,
    NotAFolder,
    OtherOwner,
    OthersMayReplace,
    NotWritable,
    OthersMayWrite,
    // The user's link in a folder that other users may write in.
    LinkInOpenFolder,
    // The user's link, in a folder only she may write in, leading to no
    // folder, to another user's, to one of hers that others may write in,
    // or to one that others may replace.
    LinkToNothing,
    LinkToOthers,
    LinkToOpenFolder,
    LinkToReplaceable,
    // The place is missing, and the folder it lies in is not the user's to
    // make entries in.
    CannotMake,
};

// Who other than the calling user may write in a folder: every user, or its
// group, where another user is in it or where a group is not taken as the
// user's alone (see WritersOf).
struct Writers {
    bool Everyone = false;
    bool Group = false;
    // Where its group may write in it: whether another user is in that
    // group, the group's number and that user's name (empty where the
    // databases could not be read whole).
    bool GroupOthers = false;
    gid_t GroupId = 0;
    char Member[64] = {};

    explicit operator bool() const { return Everyone || Group; }
};

// What else a refusal of the user's default root tells.
struct RootDetails {
    // Where the user's link leads.
    char Target[PATH_MAX] = {};
    // The folder the place lies in (CannotMake, OthersMayWrite,
    // LinkInOpenFolder), or the one the link's folder lies in
    // (LinkToReplaceable); its owner, or that of the folder the link leads
    // to (LinkToOthers).
    char Folder[PATH_MAX] = {};
    uid_t OtherOwner = 0;
    bool FolderMissing = false;
    // Who else may write in the folder found (the place's, or the link's).
    Writers Found;
    // A link of the user's in a folder others may write in leads to a
    // folder that would be the user's own root (Target).
    bool TargetOwn = false;
};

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
    RootDetails Details;
    // A folder below the user's default root, and who else may write in it.
    bool BelowDefaultRoot = false;
    Writers InRoot;
};

RefusalRecord& TheRecord()
{
    alignas(RefusalRecord) static unsigned char storage[sizeof(RefusalRecord)];
    static RefusalRecord* record = new (storage) RefusalRecord;
    return *record;
}

DWORD Refuse(const char* inPath, Refusal inReason, bool inDefaultRoot = false, uid_t inOwner = 0,
             const RootDetails* inDetails = nullptr, const Writers* inInRoot = nullptr)
{
    RefusalRecord& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    record.Recorded = true;
    record.Reason = inReason;
    std::strncpy(record.Path, inPath, sizeof record.Path - 1);
    record.DefaultRoot = inDefaultRoot;
    record.Owner = inOwner;
    record.Details = inDetails ? *inDetails : RootDetails();
    record.BelowDefaultRoot = inInRoot != nullptr;
    record.InRoot = inInRoot ? *inInRoot : Writers();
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

// Who other than the calling user may write in a folder (its status): every
// user, or its group. Its group is the user's alone where no other user is
// in it; it counts as such only where inGroupMayBeHers (the folder lies where
// only the user may write). In a place that others may write in, a folder
// is the user's only where no one but its owner may write in it.
Writers WritersOf(const struct stat& inStatus, bool inGroupMayBeHers)
{
    Writers writers;
    writers.Everyone = (inStatus.st_mode & S_IWOTH) != 0;
    writers.GroupId = inStatus.st_gid;
    if ((inStatus.st_mode & S_IWGRP) != 0) {
        writers.GroupOthers = GroupMembers::OthersIn(inStatus.st_gid, writers.Member, sizeof writers.Member);
        writers.Group = writers.GroupOthers || !inGroupMayBeHers;
    }
    return writers;
}

// Whether a folder (its status) is one that only the calling user may write
// in, as her home: hers (or root's), and nobody else may write in it.
bool OnlyHersToWrite(const struct stat& inFolder)
{
    const uid_t self = geteuid();
    return (inFolder.st_uid == self || inFolder.st_uid == 0) && !WritersOf(inFolder, true);
}

// The path of the folder that the path's last entry lies in (outFolder:
// PATH_MAX); false, and empty, where it has none or it does not fit.
bool FolderOf(const char* inPath, char* outFolder)
{
    outFolder[0] = '\0';
    const char* slash = std::strrchr(inPath, '/');
    if (!slash)
        return false;
    const size_t length = slash == inPath ? 1 : static_cast<size_t>(slash - inPath);
    if (length >= PATH_MAX)
        return false;
    std::memcpy(outFolder, inPath, length);
    outFolder[length] = '\0';
    return true;
}

// The path of an open file as the kernel has it (outPath: PATH_MAX); empty
// where it cannot be had.
void PathOf(int inFile, char* outPath)
{
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", inFile);
    const ssize_t length = readlink(link, outPath, PATH_MAX - 1);
    outPath[length > 0 ? length : 0] = '\0';
}

// Where a link at inPath with the text inText leads, as the link says it, a
// relative one taken from the folder the link lies in (outPath: PATH_MAX);
// empty where there is no text or it does not fit.
void LinkText(const char* inPath, const char* inText, char* outPath)
{
    outPath[0] = '\0';
    const size_t length = std::strlen(inText);
    if (length == 0)
        return;
    const char* slash = std::strrchr(inPath, '/');
    const size_t folder = inText[0] == '/' || !slash ? 0 : static_cast<size_t>(slash - inPath) + 1;
    if (folder + length >= PATH_MAX)
        return;
    std::memcpy(outPath, inPath, folder);
    std::memcpy(outPath + folder, inText, length + 1);
}

// Whether a user other than the calling one could put another folder in the
// place of the open folder: the folder it lies in is another user's (root
// aside), or others may write in it without the sticky bit. Where they
// could, that folder's path (PATH_MAX) and owner are given.
bool OthersMayReplaceOpen(int inFolder, char* outParent, uid_t& outOwner)
{
    const ScopedDescriptor parent(openat(inFolder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    const bool known = parent && fstat(parent.Get(), &status) == 0;
    const uid_t self = geteuid();
    const bool others = known && ((status.st_uid != self && status.st_uid != 0) ||
                                  (WritersOf(status, true) && (status.st_mode & S_ISVTX) == 0));
    if (others) {
        PathOf(parent.Get(), outParent);
        outOwner = status.st_uid;
    }
    return others;
}

// Refuses to make the user's default root at ioPath, whose folder she may
// not make entries in: the text names that folder and whose it is.
DWORD RefuseMaking(const char* inPath)
{
    RootDetails details;
    FolderOf(inPath, details.Folder);
    struct stat folder {};
    details.FolderMissing = stat(details.Folder, &folder) != 0;
    details.OtherOwner = folder.st_uid;
    return Refuse(inPath, Refusal::CannotMake, true, geteuid(), &details);
}

// The user's default root at inPath is a link: inLink, found in inFolder,
// both open only to be looked at (O_PATH), with their statuses. It is
// followed only where it is the user's own: her link (which no other user
// can have made or change) in a folder only she may write in, leading to a
// folder of hers that no other user may write in and in whose place no
// other user can put another. Anything else is refused, the text naming
// where the link leads and what keeps it from being used. Another user's
// link is not followed even for the text: it could lead where an open
// waits for that user (a file system of its own). Hers is followed as the
// text read from the link looked at says, from the folder it was found in.
int OpenOwnLink(const char* inPath, int inFolder, const struct stat& inFolderStatus, int inLink,
                const struct stat& inLinkStatus, struct stat& outStatus, DWORD& outError)
{
    const uid_t self = geteuid();
    RootDetails details;
    if (inLinkStatus.st_uid != self) {
        outError = Refuse(inPath, Refusal::Link, true, inLinkStatus.st_uid, &details);
        return -1;
    }
    char text[PATH_MAX];
    const ssize_t length = readlinkat(inLink, "", text, sizeof text - 1);
    text[length > 0 ? length : 0] = '\0';
    ScopedDescriptor target(length > 0 ? openat(inFolder, text, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
    struct stat status {};
    if (target && fstat(target.Get(), &status) != 0)
        target.Reset();
    if (target)
        PathOf(target.Get(), details.Target);
    else
        LinkText(inPath, text, details.Target);
    const bool ownTarget = target && status.st_uid == self && !WritersOf(status, true);
    FolderOf(inPath, details.Folder);
    Refusal reason;
    if (!OnlyHersToWrite(inFolderStatus)) {
        reason = Refusal::LinkInOpenFolder;
        char parent[PATH_MAX];
        uid_t parentOwner = 0;
        details.TargetOwn = ownTarget && !OthersMayReplaceOpen(target.Get(), parent, parentOwner);
    } else if (!target) {
        reason = Refusal::LinkToNothing;
    } else if (status.st_uid != self) {
        reason = Refusal::LinkToOthers;
        details.OtherOwner = status.st_uid;
    } else if ((details.Found = WritersOf(status, true))) {
        reason = Refusal::LinkToOpenFolder;
    } else if (OthersMayReplaceOpen(target.Get(), details.Folder, details.OtherOwner)) {
        reason = Refusal::LinkToReplaceable;
    } else {
        outStatus = status;
        return target.Release();
    }
    outError = Refuse(inPath, reason, true, inLinkStatus.st_uid, &details);
    return -1;
}

// Opens the user's default root (ioPath), made (mode 0700 whatever the
// umask) where it is missing and inMake is set. It is used only where it is
// the user's own, judged by who else could have put it there or can change
// it, as another user may have taken its place first: a folder of the
// calling user's that no other user may write in, its group counting as
// hers where no other user is in it and the place lies in a folder only she
// may write in (her home), where her own link to such a folder is followed
// too (OpenOwnLink); in a folder that others may write in (the system's
// temporary folder), only a real folder that no one but its owner may write
// in. The folder the place lies in is held open while what is there is
// opened in it and judged, so both are the ones looked at. Anything else is
// refused (ERROR_UNTRUSTED_MOUNT_POINT, recorded with its owner and what
// keeps it from being used for the error's text) before anything is read or
// written there, as is a place whose folder the user may not make it in.
// Allocates nothing of the layer's. A descriptor, or -1 with outError set.
int OpenDefaultRoot(char* ioPath, bool inMake, struct stat& outStatus, DWORD& outError)
{
    const int cFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int cLookFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    const uid_t self = geteuid();
    // The default place is a path of a folder (DefaultRootFolder).
    char folderPath[PATH_MAX];
    if (!FolderOf(ioPath, folderPath)) {
        outError = KernelObjects::ErrorFromErrno(ENAMETOOLONG);
        return -1;
    }
    const char* leaf = std::strrchr(ioPath, '/') + 1;
    ScopedDescriptor place(open(folderPath, cLookFlags));
    int folder = place ? openat(place.Get(), leaf, cFlags) : -1;
    int openError = folder < 0 ? errno : 0;
    if (folder < 0 && openError == ENOENT && inMake) {
        if (!MakeFolders(ioPath, cPrivateRootMode)) {
            const int makeError = errno;
            outError = makeError == EACCES || makeError == EPERM ? RefuseMaking(ioPath)
                                                                 : KernelObjects::ErrorFromErrno(makeError);
            return -1;
        }
        if (!place)
            place.Reset(open(folderPath, cLookFlags));
        folder = place ? openat(place.Get(), leaf, cFlags) : -1;
        openError = folder < 0 ? errno : 0;
    }
    struct stat placeStatus {};
    if (place && fstat(place.Get(), &placeStatus) != 0)
        place.Reset();
    if (folder < 0) {
        // A link fails with ELOOP or ENOTDIR, a file with ENOTDIR, another
        // user's folder that the caller may not read with EACCES. What is
        // there is looked at without following it or opening it for reading.
        const ScopedDescriptor entry(
            openError != ENOENT && place ? openat(place.Get(), leaf, O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1);
        struct stat found {};
        if (!entry || fstat(entry.Get(), &found) != 0 || (S_ISDIR(found.st_mode) && found.st_uid == self)) {
            outError = KernelObjects::ErrorFromErrno(openError);
            return -1;
        }
        if (S_ISLNK(found.st_mode))
            return OpenOwnLink(ioPath, place.Get(), placeStatus, entry.Get(), found, outStatus, outError);
        outError =
            Refuse(ioPath, S_ISDIR(found.st_mode) ? Refusal::OtherOwner : Refusal::NotAFolder, true, found.st_uid);
        return -1;
    }
    if (!StatusOf(folder, outStatus, outError))
        return -1;
    if (outStatus.st_uid == self && (outStatus.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return folder;
    RootDetails details;
    if (outStatus.st_uid == self) {
        std::memcpy(details.Folder, folderPath, sizeof details.Folder);
        details.Found = WritersOf(outStatus, place && OnlyHersToWrite(placeStatus));
        if (!details.Found)
            return folder;
    }
    outError = Refuse(ioPath, outStatus.st_uid != self ? Refusal::OtherOwner : Refusal::OthersMayWrite, true,
                      outStatus.st_uid, &details);
    close(folder);
    return -1;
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
    // Below the user's own default root, which only she may write in, a
    // group of hers alone is hers.
    const Writers inRoot = defaultRoot != 0 ? WritersOf(outStatus, true) : Writers();
    if (defaultRoot != 0 ? inRoot && (outStatus.st_mode & S_ISVTX) == 0 : OthersMayReplace(outStatus)) {
        outError = Refuse(ioPath, Refusal::OthersMayReplace, false, outStatus.st_uid, nullptr,
                          defaultRoot != 0 ? &inRoot : nullptr);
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

// "the group staff (gid 50)", or "the group of gid 50" without an entry in
// the group database.
std::string GroupText(gid_t inGroup)
{
    group entry {};
    group* found = nullptr;
    char buffer[4096];
    if (getgrgid_r(inGroup, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return std::string("the group ") + found->gr_name + " (gid " + std::to_string(inGroup) + ")";
    return "the group of gid " + std::to_string(inGroup);
}

// Who other than the user may write in a folder, as the texts say it.
std::string WritersText(const Writers& inWriters)
{
    if (inWriters.Everyone)
        return "every user";
    std::string text = "its group, " + GroupText(inWriters.GroupId) + ",";
    if (inWriters.GroupOthers)
        text += inWriters.Member[0] ? std::string(" which the user ") + inWriters.Member + " is in too,"
                                    : std::string(" whose members could not be read,");
    return text;
}

// The command that keeps those others from writing in the folder, and
// keeps what it holds.
std::string ChmodText(const Writers& inWriters, const std::string& inFolder)
{
    return std::string("chmod ") + (inWriters.Group ? "g" : "") + (inWriters.Everyone ? "o" : "") + "-w " + inFolder;
}

// The text of a refusal of the user's default root: the place, what is
// there and whose it is, and the one step that mends it. What is the
// user's own (her folder, her link and where it leads) is mended in place,
// never removed: it holds her state. What another user put there is not
// hers to remove from the system's temporary folder: the user is told to
// keep her root elsewhere.
std::string DefaultRootText(const RefusalRecord& inRecord)
{
    const RootDetails& details = inRecord.Details;
    const std::string owner = UserText(inRecord.Owner);
    const std::string target = details.Target[0] ? std::string(details.Target) : std::string("a place it cannot tell");
    const std::string place =
        std::string("The folder ") + inRecord.Path + ", where the layer keeps this user's state when no root is set, ";
    const std::string ownLink = "is a link that this user, " + owner + ", made";
    const std::string nothingUntil = ". Nothing of this user's is kept or read there until ";
    const std::string keeps = " does that and keeps what it holds.";
    // HOME decides the place only for a uid without an entry in the user
    // database.
    passwd entry {};
    passwd* found = nullptr;
    char buffer[2048];
    const bool account = getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found;
    const std::string home = account ? "" : ", or HOME to a folder of this user's own, in which the root is then made";
    const std::string ownRoot = "Set WIN32SHIM_ROOT to a folder of this user's own" + home;
    const std::string leadElsewhere =
        "Let the link lead to a folder of this user's own that no other user may write in, or set WIN32SHIM_ROOT "
        "to one.";
    switch (inRecord.Reason) {
    case Refusal::OthersMayWrite: {
        std::string why = "belongs to this user, " + owner + ", but " + WritersText(details.Found) + " may write in it";
        if (!details.Found.Everyone && !details.Found.GroupOthers)
            why += "; its group is this user's alone, but the folder it lies in, " + std::string(details.Folder) +
                   ", is one that other users may write in, and there only a folder that no one but its owner may " +
                   "write in is taken as this user's";
        return place + why + nothingUntil +
               "no other user may write in it: " + ChmodText(details.Found, inRecord.Path) + keeps;
    }
    case Refusal::LinkInOpenFolder:
        return place + ownLink + ", leading to " + target + "; it lies in " + details.Folder +
               ", a folder that other users may write in, where no link is followed. Nothing of this user's is " +
               "kept or read there. " +
               (details.TargetOwn
                    ? "Set WIN32SHIM_ROOT to " + target + ", where the link leads: what it holds is used there."
                    : ownRoot + ".");
    case Refusal::LinkToNothing:
        return place + ownLink + ", leading to " + target + ", which is not a folder this user may open. Nothing of " +
               "this user's is kept or read there. " + leadElsewhere;
    case Refusal::LinkToOthers:
        return place + ownLink + ", leading to " + target + ", which belongs to " + UserText(details.OtherOwner) +
               ". Nothing of this user's is kept or read there. " + leadElsewhere;
    case Refusal::LinkToOpenFolder:
        return place + ownLink + ", leading to " + target + ", a folder of this user's in which " +
               WritersText(details.Found) + " may write" + nothingUntil +
               "no other user may write in it: " + ChmodText(details.Found, target) + keeps;
    case Refusal::LinkToReplaceable: {
        // The folder it lies in is another user's, or one that others may
        // write in without the sticky bit.
        const uid_t folderOwner = details.OtherOwner;
        const bool othersFolder = folderOwner != inRecord.Owner && folderOwner != 0;
        const std::string folder = details.Folder;
        return place + ownLink + ", leading to " + target + ", a folder of this user's in " + folder + ", which " +
               (othersFolder ? "belongs to " + UserText(folderOwner)
                             : "belongs to " + UserText(folderOwner) +
                                   " and which other users may write in without the sticky bit") +
               ", so that another user could put a folder in its place" + nothingUntil +
               (folderOwner == inRecord.Owner
                    ? "they cannot: chmod +t " + folder + keeps
                    : std::string("it lies where no other user can replace it: move it into a folder of this ") +
                          "user's own and let the link lead there.");
    }
    case Refusal::CannotMake: {
        const std::string folder = details.Folder;
        if (details.FolderMissing)
            return place + "cannot be made: the folder " + folder + " does not exist, and this user may not make it. " +
                   ownRoot + ".";
        const bool ownFolder = details.OtherOwner == inRecord.Owner;
        return place + "cannot be made: this user may not make entries in " + folder + ", which belongs to " +
               UserText(details.OtherOwner) + (account ? "" : " and which HOME names") + ". " +
               (ownFolder ? "chmod u+w " + folder + " lets this user make it there at the next start; or set " +
                                "WIN32SHIM_ROOT to a folder this user may write in."
                          : ownRoot + ".");
    }
    default:
        break;
    }
    std::string what;
    switch (inRecord.Reason) {
    case Refusal::Link:
        what = "it is a link, which " + owner + " made";
        break;
    case Refusal::NotAFolder:
        what = "it is not a folder, and it belongs to " + owner;
        break;
    default:
        what = "it belongs to " + owner;
        break;
    }
    return place + "is not this user's own: " + what + ". Nothing of this user's is kept or read there. " + ownRoot +
           "; or have what is there removed by its owner or an administrator.";
}

// The text of a refusal of a folder below the user's own default root,
// which no other user uses: the folder, whose it is, who else may write in
// it, and the command that keeps them out; never the tool that shares a
// root among users.
std::string BelowDefaultRootText(const RefusalRecord& inRecord)
{
    return std::string("The folder ") + inRecord.Path + ", of " + UserText(inRecord.Owner) +
           ", in the layer's root of this user's own, is not safe to use: " + WritersText(inRecord.InRoot) +
           " may write in it without the sticky bit, so they could remove or replace what it holds. " +
           ChmodText(inRecord.InRoot, inRecord.Path) + " keeps them out and keeps what it holds.";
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
    if (record.BelowDefaultRoot)
        return BelowDefaultRootText(record);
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
    default:
        break;
    }
    const std::string root = GetSettings().RootFolder;
    const std::string text = std::string("The folder ") + record.Path +
                             ", which the users of this computer share, is not safe to use: " + reason + "." + remedy;
    // The user's default root is hers alone: no tool shares it.
    if (DefaultRootLength(record.Path) != 0)
        return text;
    return text + " A root that several users share gets its shared folders once, from root or " +
           "from the root's owner, with the command: win32shim-share-root " + root;
}

}  // namespace SharedFolders
}  // namespace Win32Shim
