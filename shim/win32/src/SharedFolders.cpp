// The shared folders of a layer root: trusted only for their owner and kind.
#include "SharedFolders.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "FileSystem.h"
#include "FolderWay.h"
#include "HeldRoot.h"
#include "KernelObjects.h"
#include "ScopedDescriptor.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace SharedFolders {

namespace SharedFoldersLocal {

using FolderWay::Writers;
using FolderWay::WritersOf;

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
    // or along a way that another user could change.
    LinkToNothing,
    LinkToOthers,
    LinkToOpenFolder,
    LinkWay,
    // The way to the place (the folders it lies in) has a step that another
    // user could change.
    Way,
    // The place is missing, and the folder it lies in is not the user's to
    // make entries in.
    CannotMake,
};

// What else a refusal of the user's default root tells.
struct RootDetails {
    // Where the user's link leads.
    char Target[PATH_MAX] = {};
    // The folder the place lies in (CannotMake, OthersMayWrite,
    // LinkInOpenFolder, LinkWay); its owner, or that of the folder the link
    // leads to (LinkToOthers).
    char Folder[PATH_MAX] = {};
    uid_t OtherOwner = 0;
    bool FolderMissing = false;
    // Who else may write in the folder found (the place's, or the link's).
    Writers Found;
    // A link of the user's in a folder others may write in leads to a
    // folder that would be the user's own root (Target).
    bool TargetOwn = false;
    // The step of the way that another user could change (Way, LinkWay),
    // and whether the sticky bit on it would make the place pass.
    FolderWay::Step Way;
    bool WayMends = false;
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
    // A folder below the user's default root, who else may write in it, and
    // whether the sticky bit keeps each entry its owner's.
    bool BelowDefaultRoot = false;
    Writers InRoot;
    bool InRootSticky = false;
};

RefusalRecord& TheRecord()
{
    alignas(RefusalRecord) static unsigned char storage[sizeof(RefusalRecord)];
    static RefusalRecord* record = new (storage) RefusalRecord;
    return *record;
}

// Details that tell nothing yet.
void Clean(RootDetails& outDetails)
{
    static const RootDetails cNoDetails;
    outDetails = cNoDetails;
}

DWORD Refuse(const char* inPath, Refusal inReason, bool inDefaultRoot = false, uid_t inOwner = 0,
             const RootDetails* inDetails = nullptr, const Writers* inInRoot = nullptr, bool inSticky = false)
{
    RefusalRecord& record = TheRecord();
    std::lock_guard<std::mutex> guard(record.Lock);
    record.Recorded = true;
    record.Reason = inReason;
    std::strncpy(record.Path, inPath, sizeof record.Path - 1);
    record.DefaultRoot = inDefaultRoot;
    record.Owner = inOwner;
    if (inDetails)
        record.Details = *inDetails;
    else
        Clean(record.Details);
    record.BelowDefaultRoot = inInRoot != nullptr;
    record.InRoot = inInRoot ? *inInRoot : Writers();
    record.InRootSticky = inSticky;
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

// The path without separators at its end, nor "." names there (outPath:
// PATH_MAX); false where it does not fit.
bool Trimmed(const char* inPath, char* outPath)
{
    size_t length = std::strlen(inPath);
    if (length >= PATH_MAX)
        return false;
    std::memcpy(outPath, inPath, length + 1);
    for (;;) {
        while (length > 1 && outPath[length - 1] == '/')
            outPath[--length] = '\0';
        const bool dot = length >= 2 && outPath[length - 1] == '.' && outPath[length - 2] == '/';
        if (!dot || length == 2)
            return true;
        outPath[--length] = '\0';
    }
}

// Whether two paths name one place: the same name in the same folder (its
// device and inode, however the way to it is spelled).
bool SamePlace(const char* inFirst, const char* inSecond)
{
    char first[PATH_MAX];
    char second[PATH_MAX];
    if (inSecond[0] == '\0' || !Trimmed(inFirst, first) || !Trimmed(inSecond, second))
        return false;
    if (std::strcmp(first, second) == 0)
        return true;
    char* firstSlash = std::strrchr(first, '/');
    char* secondSlash = std::strrchr(second, '/');
    const char* firstLeaf = firstSlash ? firstSlash + 1 : first;
    const char* secondLeaf = secondSlash ? secondSlash + 1 : second;
    if (std::strcmp(firstLeaf, secondLeaf) != 0 || firstLeaf[0] == '\0' || std::strcmp(firstLeaf, "..") == 0 ||
        std::strcmp(firstLeaf, ".") == 0)
        return false;
    // The folders the names lie in: "." without a separator, "/" for one
    // at the beginning.
    const auto folderOf = [](char* ioPath, char* inSlash) -> const char* {
        if (!inSlash)
            return ".";
        if (inSlash == ioPath)
            return "/";
        *inSlash = '\0';
        return ioPath;
    };
    struct stat firstFolder {};
    struct stat secondFolder {};
    return stat(folderOf(first, firstSlash), &firstFolder) == 0 &&
           stat(folderOf(second, secondSlash), &secondFolder) == 0 && firstFolder.st_dev == secondFolder.st_dev &&
           firstFolder.st_ino == secondFolder.st_ino;
}

// Whether the settings' root is the user's default place
// (Settings::DefaultRootFolder) in any spelling. The answer is kept for the
// settings it was given for. Allocates nothing.
bool RootIsDefaultPlace()
{
    struct Answer {
        std::mutex Lock;
        bool Known = false;
        bool Same = false;
        char Root[PATH_MAX] = {};
        char Place[PATH_MAX] = {};
    };
    alignas(Answer) static unsigned char storage[sizeof(Answer)];
    static Answer* answer = new (storage) Answer;
    const Settings& settings = GetSettings();
    const std::string& root = settings.RootFolder;
    const std::string& place = settings.DefaultRootFolder;
    std::lock_guard<std::mutex> guard(answer->Lock);
    if (answer->Known && root == answer->Root && place == answer->Place)
        return answer->Same;
    const bool same = SamePlace(root.c_str(), place.c_str());
    answer->Known = root.size() < PATH_MAX && place.size() < PATH_MAX;
    if (answer->Known) {
        std::memcpy(answer->Root, root.c_str(), root.size() + 1);
        std::memcpy(answer->Place, place.c_str(), place.size() + 1);
        answer->Same = same;
    }
    return same;
}

// The settings' root as this process spells it: without separators or "."
// names at its end (outRoot: PATH_MAX); false where it does not fit.
bool SpelledRoot(char* outRoot)
{
    return Trimmed(GetSettings().RootFolder.c_str(), outRoot);
}

// The length of the settings' root in inPath where that root is the user's
// default place and inPath is it or lies below it, spelled as the settings
// spell it or through the folder this process holds (HeldRoot); 0
// otherwise. Allocates nothing.
size_t DefaultRootLength(const char* inPath)
{
    if (!RootIsDefaultPlace())
        return 0;
    const size_t held = HeldRoot::NameLength(inPath);
    if (held != 0)
        return held;
    char root[PATH_MAX];
    if (!SpelledRoot(root))
        return 0;
    const size_t length = std::strlen(root);
    if (length == 0 || std::strncmp(inPath, root, length) != 0 ||
        (inPath[length] != '\0' && inPath[length] != '/' && !(length == 1 && root[0] == '/')))
        return 0;
    return length;
}

// Whether a folder (open as inFolder, with its status) is one that only the
// calling user may write in, as her home: hers (or root's), and nobody else
// may write in it.
bool OnlyHersToWrite(int inFolder, const struct stat& inStatus)
{
    const uid_t self = geteuid();
    return (inStatus.st_uid == self || inStatus.st_uid == 0) && !WritersOf(inFolder, inStatus, true);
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

// Where a link in the folder inFolder with the text inText leads, as the
// link says it, a relative one taken from that folder (outPath: PATH_MAX);
// empty where there is no text or it does not fit.
void LinkText(const char* inFolder, const char* inText, char* outPath)
{
    outPath[0] = '\0';
    const size_t length = std::strlen(inText);
    if (length == 0)
        return;
    const size_t folder = inText[0] == '/' ? 0 : std::strlen(inFolder);
    const bool separator = folder > 0 && inFolder[folder - 1] != '/';
    if (folder + separator + length >= PATH_MAX)
        return;
    std::memcpy(outPath, inFolder, folder);
    if (separator)
        outPath[folder] = '/';
    std::memcpy(outPath + folder + separator, inText, length + 1);
}

// Refuses to make the user's default root at inPath, whose folder
// (inFolderMissing, else of inFolderOwner) she may not make entries in: the
// text names that folder and whose it is (told in ioDetails).
DWORD RefuseMaking(RootDetails& ioDetails, const char* inPath, bool inFolderMissing, uid_t inFolderOwner)
{
    RootDetails& details = ioDetails;
    FolderOf(inPath, details.Folder);
    details.FolderMissing = inFolderMissing;
    details.OtherOwner = inFolderOwner;
    return Refuse(inPath, Refusal::CannotMake, true, geteuid(), &details);
}

// Where the user's default place lies: the folder it lies in, open and
// judged as a step of the way to it, with its status and path, and the
// place's name in it.
struct Place {
    int Folder;
    const struct stat& FolderStatus;
    const char* FolderPath;
    const char* Leaf;
};

// The room the judgement of the user's default root works in: fixed
// storage, used under the lock of OpenHeldRoot (one judgement at a time),
// so that its records (about 70 KB of paths) take no room on the caller's
// stack beside the walk's own few paths. The ends of the ways walked (the place's, her link's) and what a refusal of
// each would tell.
struct Workspace {
    char Root[PATH_MAX];
    char Start[PATH_MAX];
    char Text[PATH_MAX];
    FolderWay::End PlaceEnd;
    FolderWay::End LinkEnd;
    RootDetails PlaceDetails;
    RootDetails LinkDetails;

    // Ready for a judgement: nothing of an earlier one left open or told.
    void Clear()
    {
        for (FolderWay::End* end : {&PlaceEnd, &LinkEnd}) {
            end->Folder.Reset();
            end->Entry.Reset();
        }
        Clean(PlaceDetails);
        Clean(LinkDetails);
    }
};

Workspace& TheWorkspace()
{
    alignas(Workspace) static unsigned char storage[sizeof(Workspace)];
    static Workspace* workspace = new (storage) Workspace;
    return *workspace;
}

// The user's default root at inPath is a link: inLink, found in the folder
// of inPlace, open only to be looked at (O_PATH), with its status. It is
// followed only where it is the user's own: her link (which no other user
// can have made or change) in a folder only she may write in, leading
// along a way that no other user can change (FolderWay) to a folder of
// hers that no other user may write in. Anything else is refused, the text
// naming where the link leads and what keeps it from being used. Another
// user's link is not followed even for the text: it could lead where an
// open waits for that user (a file system of its own). Hers is followed as
// the text read from the link looked at says, from the folder it was found
// in, and what it leads to is opened in the last folder of that way.
int OpenOwnLink(Workspace& ioWork, const char* inPath, const Place& inPlace, int inLink,
                const struct stat& inLinkStatus, struct stat& outStatus, DWORD& outError)
{
    const uid_t self = geteuid();
    RootDetails& details = ioWork.LinkDetails;
    Clean(details);
    if (inLinkStatus.st_uid != self) {
        outError = Refuse(inPath, Refusal::Link, true, inLinkStatus.st_uid);
        return -1;
    }
    char* const text = ioWork.Text;
    const ssize_t length = readlinkat(inLink, "", text, PATH_MAX - 1);
    text[length > 0 ? length : 0] = '\0';
    const bool absolute = text[0] == '/';
    const ScopedDescriptor from(absolute ? open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                         : fcntl(inPlace.Folder, F_DUPFD_CLOEXEC, 0));
    FolderWay::End& end = ioWork.LinkEnd;
    end.Folder.Reset();
    end.Entry.Reset();
    const int walked = length > 0 && from ? FolderWay::Walk(from.Get(), absolute ? "/" : inPlace.FolderPath, text,
                                                            {true, false}, end, details.Way)
                                          : ENOENT;
    const bool folder = walked == 0 && end.Entry && S_ISDIR(end.EntryStatus.st_mode);
    const struct stat& status = end.EntryStatus;
    if (folder)
        std::memcpy(details.Target, end.EntryPath, sizeof details.Target);
    else
        LinkText(inPlace.FolderPath, text, details.Target);
    const bool refusedWay = details.Way.Why != FolderWay::Fault::None;
    // What the link leads to would be the user's own root, the way to it
    // aside.
    const bool ownTarget = folder && status.st_uid == self && !WritersOf(end.Entry.Get(), status, true);
    std::memcpy(details.Folder, inPlace.FolderPath, sizeof details.Folder);
    Refusal reason;
    if (!OnlyHersToWrite(inPlace.Folder, inPlace.FolderStatus)) {
        reason = Refusal::LinkInOpenFolder;
        // Named as a root of her own only where no other user can take a
        // name on the way to it (once a temporary folder is emptied).
        details.TargetOwn = ownTarget && !refusedWay && !end.ThroughOpenFolder;
    } else if (refusedWay) {
        reason = Refusal::LinkWay;
        details.WayMends = details.Way.StickyMends && ownTarget;
    } else if (!folder) {
        reason = Refusal::LinkToNothing;
    } else if (status.st_uid != self) {
        reason = Refusal::LinkToOthers;
        details.OtherOwner = status.st_uid;
    } else if ((details.Found = WritersOf(end.Entry.Get(), status, true))) {
        reason = Refusal::LinkToOpenFolder;
    } else {
        const int target = openat(end.Entry.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (target < 0) {
            outError = KernelObjects::ErrorFromErrno(errno);
            return -1;
        }
        if (!StatusOf(target, outStatus, outError))
            return -1;
        return target;
    }
    outError = Refuse(inPath, reason, true, inLinkStatus.st_uid, &details);
    return -1;
}

// Opens the user's default root at inPath in the folder of inPlace, made
// (mode 0700 whatever the umask) where it is missing and inMake is set. It
// is used only where it is the user's own, judged by who else could have
// put it there or can change it, as another user may have taken its place
// first: a folder of the calling user's that no other user may write in,
// its group counting as hers where no other user is in it and the place
// lies in a folder only she may write in (her home), where her own link to
// such a folder is followed too (OpenOwnLink); in a folder that others may
// write in (the system's temporary folder), only a real folder that no one
// but its owner may write in. What is there is opened in the folder held
// open and judged, so both are the ones looked at. Anything else is refused
// (ERROR_UNTRUSTED_MOUNT_POINT, recorded with its owner and what keeps it
// from being used for the error's text) before anything is read or written
// there, as is a place whose folder the user may not make it in.
// outGroupMayBeHers: whether the group of the folder opened counts as hers.
// Allocates nothing of the layer's. A descriptor, or -1 with outError set.
int OpenPlace(Workspace& ioWork, const char* inPath, const Place& inPlace, bool inMake, struct stat& outStatus,
              DWORD& outError, bool& outGroupMayBeHers)
{
    const int cFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const uid_t self = geteuid();
    int folder = openat(inPlace.Folder, inPlace.Leaf, cFlags);
    int openError = folder < 0 ? errno : 0;
    bool made = false;
    if (folder < 0 && openError == ENOENT && inMake) {
        made = mkdirat(inPlace.Folder, inPlace.Leaf, cPrivateRootMode & 0700) == 0;
        if (!made && errno != EEXIST) {
            const int makeError = errno;
            outError = makeError == EACCES || makeError == EPERM
                           ? RefuseMaking(ioWork.LinkDetails, inPath, false, inPlace.FolderStatus.st_uid)
                           : KernelObjects::ErrorFromErrno(makeError);
            return -1;
        }
        folder = openat(inPlace.Folder, inPlace.Leaf, cFlags);
        openError = folder < 0 ? errno : 0;
    }
    if (folder < 0) {
        // A link fails with ELOOP or ENOTDIR, a file with ENOTDIR, another
        // user's folder that the caller may not read with EACCES. What is
        // there is looked at without following it or opening it for reading.
        const ScopedDescriptor entry(
            openError != ENOENT ? openat(inPlace.Folder, inPlace.Leaf, O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1);
        struct stat found {};
        if (!entry || fstat(entry.Get(), &found) != 0 || (S_ISDIR(found.st_mode) && found.st_uid == self)) {
            outError = KernelObjects::ErrorFromErrno(openError);
            return -1;
        }
        if (S_ISLNK(found.st_mode)) {
            outGroupMayBeHers = true;
            return OpenOwnLink(ioWork, inPath, inPlace, entry.Get(), found, outStatus, outError);
        }
        outError = Refuse(inPath, S_ISDIR(found.st_mode) ? Refusal::OtherOwner : Refusal::NotAFolder, true,
                          found.st_uid);
        return -1;
    }
    // Made here, it is the user's alone whatever the umask.
    if (made && fchmod(folder, cPrivateRootMode) != 0) {
        outError = KernelObjects::ErrorFromErrno(errno);
        close(folder);
        return -1;
    }
    if (!StatusOf(folder, outStatus, outError))
        return -1;
    outGroupMayBeHers = OnlyHersToWrite(inPlace.Folder, inPlace.FolderStatus);
    if (outStatus.st_uid == self && (outStatus.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return folder;
    RootDetails& details = ioWork.LinkDetails;
    Clean(details);
    if (outStatus.st_uid == self) {
        std::memcpy(details.Folder, inPlace.FolderPath, sizeof details.Folder);
        details.Found = WritersOf(folder, outStatus, outGroupMayBeHers);
        if (!details.Found)
            return folder;
    }
    outError = Refuse(inPath, outStatus.st_uid != self ? Refusal::OtherOwner : Refusal::OthersMayWrite, true,
                      outStatus.st_uid, &details);
    close(folder);
    return -1;
}

// Opens the user's default root, spelled inPath (without a separator at
// its end), made where it is missing and inMake is set: the way to the
// place is walked from the folder it starts at (the root folder, or the
// current folder for a relative path) and judged step by step (FolderWay),
// every missing folder on it made (mode 0755) where the root is to be made;
// a way that another user could change is refused, the text naming the
// step, before anything is read or written at the place. Then what is at
// the place is judged (OpenPlace). Allocates nothing of the layer's. A
// descriptor, or -1 with outError set.
int OpenDefaultRoot(Workspace& ioWork, const char* inPath, bool inMake, struct stat& outStatus, DWORD& outError,
                    bool& outGroupMayBeHers)
{
    const bool absolute = inPath[0] == '/';
    char* const start = ioWork.Start;
    std::strcpy(start, "/");
    if (!absolute && !getcwd(start, PATH_MAX))
        std::strcpy(start, ".");
    const ScopedDescriptor from(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    FolderWay::End& end = ioWork.PlaceEnd;
    RootDetails& details = ioWork.PlaceDetails;
    const int walked = from ? FolderWay::Walk(from.Get(), start, inPath, {false, inMake}, end, details.Way) : errno;
    if (details.Way.Why != FolderWay::Fault::None) {
        // Whether the sticky bit where it is missing would make the place
        // pass: what is there is judged as it would be then (where it is
        // missing, it would be made).
        if (details.Way.StickyMends && walked == 0) {
            struct stat assumed = end.FolderStatus;
            if (std::strcmp(details.Way.Path, end.FolderPath) == 0)
                assumed.st_mode |= S_ISVTX;
            const Place place{end.Folder.Get(), assumed, end.FolderPath, end.Leaf};
            struct stat status {};
            DWORD error = ERROR_SUCCESS;
            bool groupMayBeHers = false;
            const ScopedDescriptor would(OpenPlace(ioWork, inPath, place, false, status, error, groupMayBeHers));
            details.WayMends = would || error == ERROR_FILE_NOT_FOUND;
        }
        outError = Refuse(inPath, Refusal::Way, true, geteuid(), &details);
        return -1;
    }
    if (walked != 0) {
        // A folder on the way is missing, and the user may not make it.
        outError = inMake && (walked == EACCES || walked == EPERM) ? RefuseMaking(details, inPath, true, 0)
                                                                    : KernelObjects::ErrorFromErrno(walked);
        return -1;
    }
    const Place place{end.Folder.Get(), end.FolderStatus, end.FolderPath, end.Leaf};
    return OpenPlace(ioWork, inPath, place, inMake, outStatus, outError, outGroupMayBeHers);
}

// The settings' root at the user's default place, which this process holds
// once it is found the user's own (HeldRoot): a new descriptor of the folder
// held, whose own modes are looked at again (she may have opened it to
// others since); else it is opened and judged (OpenDefaultRoot), made where
// it is missing and inMake is set, and held. Allocates nothing of the
// layer's. A descriptor, or -1 with outError set (ERROR_FILE_NOT_FOUND for
// a root that is missing and not to be made).
int OpenHeldRoot(bool inMake, struct stat& outStatus, DWORD& outError)
{
    static std::mutex sLock;
    std::lock_guard<std::mutex> guard(sLock);
    Workspace& work = TheWorkspace();
    char* const root = work.Root;
    if (!SpelledRoot(root)) {
        outError = ERROR_FILENAME_EXCED_RANGE;
        return -1;
    }
    bool groupMayBeHers = false;
    int folder = HeldRoot::Open(root, outStatus, groupMayBeHers);
    if (folder >= 0) {
        RootDetails& details = work.PlaceDetails;
        Clean(details);
        details.Found = WritersOf(folder, outStatus, groupMayBeHers);
        if (outStatus.st_uid == geteuid() && !details.Found)
            return folder;
        close(folder);
        FolderOf(root, details.Folder);
        outError = Refuse(root, outStatus.st_uid != geteuid() ? Refusal::OtherOwner : Refusal::OthersMayWrite, true,
                          outStatus.st_uid, &details);
        return -1;
    }
    work.Clear();
    folder = OpenDefaultRoot(work, root, inMake, outStatus, outError, groupMayBeHers);
    if (folder >= 0)
        HeldRoot::Keep(root, folder, groupMayBeHers);
    work.Clear();
    return folder;
}

// A path at or below the user's default root (its first inRootLength bytes
// the root) as the layer reaches it: through the folder held (outPath:
// PATH_MAX). 1 once written so; 0 where no folder is held (the path is used
// as it is); -1 where it does not fit.
int ReachedPath(const char* inPath, size_t inRootLength, char* outPath)
{
    char root[PATH_MAX];
    char name[HeldRoot::cNameSize];
    if (!SpelledRoot(root) || !HeldRoot::Name(root, name))
        return 0;
    const size_t nameLength = std::strlen(name);
    const size_t rest = std::strlen(inPath + inRootLength);
    if (nameLength + rest >= PATH_MAX)
        return -1;
    std::memmove(outPath + nameLength, inPath + inRootLength, rest + 1);
    std::memcpy(outPath, name, nameLength);
    return 1;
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

// Opens the folder inLeaf in the folder open as inParent, without following
// a link; where it is missing and inMake is set, makes it (inMode, whatever
// the umask) and ioMade tells so. A link or anything else than a folder in
// its place is refused (recorded as inPath). Allocates nothing of the
// layer's. A descriptor with its status, or -1 with outError set.
int OpenOrMakeAt(int inParent, const char* inLeaf, const char* inPath, mode_t inMode, bool inMake, bool& ioMade,
                 struct stat& outStatus, DWORD& outError)
{
    const int cFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int folder = openat(inParent, inLeaf, cFlags);
    if (folder < 0 && errno == ENOENT && inMake) {
        const bool made = mkdirat(inParent, inLeaf, inMode & 0700) == 0;
        if (!made && errno != EEXIST) {
            outError = KernelObjects::ErrorFromErrno(errno);
            return -1;
        }
        ioMade = ioMade || made;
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
    // Made here, it gets its modes whatever the umask; one found keeps its
    // own (the layer opens no folder it did not make to other users).
    if (ioMade && outStatus.st_uid == geteuid() && fchmod(folder, inMode) == 0)
        outStatus.st_mode = (outStatus.st_mode & ~07777) | inMode;
    return folder;
}

// The length of the settings' root in inPath where inPath names a folder
// below it, spelled as the settings spell the root; 0 otherwise. Allocates
// nothing.
size_t BelowRootLength(const char* inPath)
{
    char root[PATH_MAX];
    if (!SpelledRoot(root))
        return 0;
    const size_t length = std::strlen(root);
    if (length == 0 || std::strncmp(inPath, root, length) != 0 ||
        (inPath[length] != '/' && !(length == 1 && root[0] == '/')))
        return 0;
    return inPath[length + std::strspn(inPath + length, "/")] != '\0' ? length : 0;
}

// Opens a folder that the layer uses below its root (a drive's folder), at
// ioPath (put back as it was found; inShown: the path as the texts give it),
// in the folder it lies in, without following a link. It is used only as a
// real folder of the calling user's or root's, or of the owner of the
// folder it lies in (on a root that several users share, who may replace it
// anyway), and in the user's own default root only where no other user may
// write in it (by its modes or its access list); elsewhere, where no other
// user may remove or replace what it holds. Anything else is refused
// (ERROR_UNTRUSTED_MOUNT_POINT, recorded for the error's text, below the
// user's default root with the step that mends it). Allocates nothing of
// the layer's. A descriptor with its status, or -1 with outError set
// (ERROR_FILE_NOT_FOUND where it is missing).
int OpenBelowRoot(char* ioPath, const char* inShown, bool inDefaultRoot, struct stat& outStatus, DWORD& outError)
{
    size_t end = std::strlen(ioPath);
    while (end > 1 && ioPath[end - 1] == '/')
        --end;
    const char kept = ioPath[end];
    ioPath[end] = '\0';
    char* const slash = std::strrchr(ioPath, '/');
    char leaf[NAME_MAX + 1] = {};
    const bool named = slash && std::strlen(slash + 1) < sizeof leaf;
    if (named) {
        std::strcpy(leaf, slash + 1);
        *slash = '\0';
    }
    const ScopedDescriptor parent(named ? open(slash == ioPath ? "/" : ioPath, O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
    const int parentError = errno;
    if (named)
        *slash = '/';
    ioPath[end] = kept;
    struct stat parentStatus {};
    if (!named || !parent || fstat(parent.Get(), &parentStatus) != 0) {
        outError = named ? KernelObjects::ErrorFromErrno(parent ? errno : parentError) : ERROR_PATH_NOT_FOUND;
        return -1;
    }
    const uid_t self = geteuid();
    const auto trusted = [&](uid_t inOwner) {
        return inOwner == self || TrustedByEveryUser(inOwner, parentStatus.st_uid);
    };
    const Writers none;
    const Writers* const inRoot = inDefaultRoot ? &none : nullptr;
    const int folder = openat(parent.Get(), leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        // A link fails with ELOOP or ENOTDIR, a file with ENOTDIR, another
        // user's folder that the caller may not read with EACCES: what is
        // there is looked at without following it or opening it for reading.
        const int openError = errno;
        const ScopedDescriptor entry(openError != ENOENT ? openat(parent.Get(), leaf, O_PATH | O_NOFOLLOW | O_CLOEXEC)
                                                         : -1);
        struct stat found {};
        if (!entry || fstat(entry.Get(), &found) != 0 || (S_ISDIR(found.st_mode) && trusted(found.st_uid))) {
            outError = KernelObjects::ErrorFromErrno(openError);
            return -1;
        }
        const Refusal reason = S_ISLNK(found.st_mode)  ? Refusal::Link
                               : S_ISDIR(found.st_mode) ? Refusal::OtherOwner
                                                        : Refusal::NotAFolder;
        outError = Refuse(inShown, reason, false, found.st_uid, nullptr, inRoot);
        return -1;
    }
    if (!StatusOf(folder, outStatus, outError))
        return -1;
    Writers writers;
    Refusal reason;
    if (!trusted(outStatus.st_uid))
        reason = Refusal::OtherOwner;
    else if (inDefaultRoot && (writers = WritersOf(folder, outStatus, true)))
        reason = Refusal::OthersMayWrite;
    else if (!inDefaultRoot && OthersMayReplace(outStatus))
        reason = Refusal::OthersMayReplace;
    else
        return folder;
    outError = Refuse(inShown, reason, false, outStatus.st_uid, nullptr, inDefaultRoot ? &writers : nullptr,
                      (outStatus.st_mode & S_ISVTX) != 0);
    close(folder);
    return -1;
}

}  // namespace SharedFoldersLocal

int OpenTop(char* ioPath, bool inMake, mode_t inMode, struct stat& outStatus, DWORD& outError)
{
    using namespace SharedFoldersLocal;
    // The user's default root, alone and on the way to a folder below it,
    // which is then reached through the root's folder held.
    const size_t defaultRoot = DefaultRootLength(ioPath);
    char reached[PATH_MAX];
    char* path = ioPath;
    if (defaultRoot != 0) {
        const bool below = ioPath[defaultRoot + std::strspn(ioPath + defaultRoot, "/")] != '\0';
        const int root = OpenHeldRoot(inMake, outStatus, outError);
        if (root < 0 || !below)
            return root;
        close(root);
        const int how = ReachedPath(ioPath, defaultRoot, reached);
        if (how < 0) {
            outError = ERROR_FILENAME_EXCED_RANGE;
            return -1;
        }
        if (how > 0)
            path = reached;
    }
    // A folder below the root (a drive's) is judged as the layer uses it.
    if (defaultRoot != 0 || BelowRootLength(ioPath) != 0) {
        int folder = OpenBelowRoot(path, ioPath, defaultRoot != 0, outStatus, outError);
        if (folder < 0 && outError == ERROR_FILE_NOT_FOUND && inMake) {
            if (!MakeFolders(path, inMode)) {
                outError = KernelObjects::ErrorFromErrno(errno);
                return -1;
            }
            folder = OpenBelowRoot(path, ioPath, defaultRoot != 0, outStatus, outError);
        }
        return folder;
    }
    int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == ENOENT && inMake && MakeFolders(path, inMode))
        folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        outError = errno == ENOTDIR ? Refuse(ioPath, Refusal::NotAFolder) : KernelObjects::ErrorFromErrno(errno);
        return -1;
    }
    if (!StatusOf(folder, outStatus, outError))
        return -1;
    if (OthersMayReplace(outStatus)) {
        outError = Refuse(ioPath, Refusal::OthersMayReplace, false, outStatus.st_uid);
        close(folder);
        return -1;
    }
    return folder;
}

DWORD CheckBelowRoot(const char* inPath)
{
    using namespace SharedFoldersLocal;
    char path[PATH_MAX];
    const size_t length = std::strlen(inPath);
    if (length >= sizeof path)
        return ERROR_FILENAME_EXCED_RANGE;
    std::memcpy(path, inPath, length + 1);
    struct stat status {};
    DWORD error = ERROR_SUCCESS;
    const int folder = OpenBelowRoot(path, inPath, DefaultRootLength(inPath) != 0, status, error);
    if (folder < 0)
        return error == ERROR_FILE_NOT_FOUND ? DWORD(ERROR_PATH_NOT_FOUND) : error;
    close(folder);
    return ERROR_SUCCESS;
}

bool IsDefaultRoot(const char* inPath)
{
    const size_t length = SharedFoldersLocal::DefaultRootLength(inPath);
    return length != 0 && inPath[length + std::strspn(inPath + length, "/")] == '\0';
}

DWORD ReachRoot(std::string& ioPath, bool inMake, bool* outMissing)
{
    using namespace SharedFoldersLocal;
    if (outMissing)
        *outMissing = false;
    const size_t length = DefaultRootLength(ioPath.c_str());
    if (length == 0)
        return ERROR_SUCCESS;
    struct stat status {};
    DWORD error = ERROR_SUCCESS;
    const int root = OpenHeldRoot(inMake, status, error);
    if (root < 0) {
        if (error == ERROR_UNTRUSTED_MOUNT_POINT)
            return error;
        if (outMissing)
            *outMissing = true;
        return ERROR_SUCCESS;
    }
    close(root);
    char spelled[PATH_MAX];
    char name[HeldRoot::cNameSize];
    if (SpelledRoot(spelled) && HeldRoot::Name(spelled, name))
        ioPath.replace(0, length, name);
    return ERROR_SUCCESS;
}

bool ReachRootInPlace(char* ioPath, size_t inSize)
{
    using namespace SharedFoldersLocal;
    const size_t length = DefaultRootLength(ioPath);
    if (length == 0)
        return true;
    char reached[PATH_MAX];
    const int how = ReachedPath(ioPath, length, reached);
    if (how == 0)
        return true;
    if (how < 0 || std::strlen(reached) >= inSize)
        return false;
    std::strcpy(ioPath, reached);
    return true;
}

int OpenShared(int inParent, uid_t inTopOwner, const char* inLeaf, const char* inPath, mode_t inMode, bool inMake,
               struct stat& outStatus, DWORD& outError, bool inMadeByCaller)
{
    using namespace SharedFoldersLocal;
    bool made = inMadeByCaller;
    const int folder = OpenOrMakeAt(inParent, inLeaf, inPath, inMode, inMake, made, outStatus, outError);
    if (folder < 0)
        return -1;
    Refusal reason = Refusal::Link;
    if (Refused(folder, outStatus, inTopOwner, reason)) {
        outError = Refuse(inPath, reason);
        close(folder);
        return -1;
    }
    return folder;
}

int OpenKernelFolder(char (&outPath)[PATH_MAX], struct stat& outRoot, struct stat& outKernel, DWORD& outError)
{
    using namespace SharedFoldersLocal;
    static const char cFolder[] = "/kernel";
    const std::string& root = GetSettings().RootFolder;
    if (root.empty() || root.size() + sizeof cFolder > sizeof outPath) {
        outError = ERROR_FILENAME_EXCED_RANGE;
        return -1;
    }
    std::memcpy(outPath, root.data(), root.size());
    outPath[root.size()] = '\0';
    const int top = OpenTop(outPath, true, cPrivateRootMode, outRoot, outError);
    if (top < 0)
        return -1;
    std::memcpy(outPath + root.size(), cFolder, sizeof cFolder);
    bool made = false;
    const int folder =
        OpenOrMakeAt(top, cFolder + 1, outPath, 0700, outRoot.st_uid == geteuid(), made, outKernel, outError);
    close(top);
    if (folder < 0)
        return -1;
    const uid_t owner = outKernel.st_uid;
    const bool placedByRootsOwner = (outRoot.st_mode & 0022) == 0;
    const bool rootIsHersAlone = outRoot.st_uid == geteuid() && (outRoot.st_mode & 0077) == 0;
    Refusal reason;
    if (owner != geteuid() && owner != 0 && owner != outRoot.st_uid && !placedByRootsOwner)
        reason = Refusal::OtherOwner;
    else if ((outKernel.st_mode & 0022) != 0 && !rootIsHersAlone)
        reason = Refusal::OthersMayWrite;
    else
        return folder;
    outError = Refuse(outPath, reason);
    close(folder);
    return -1;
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

// Who else is in a group that may write: ", which the user bo is in too,".
std::string MemberText(bool inOthers, const char* inMember)
{
    if (!inOthers)
        return ",";
    return inMember[0] ? std::string(", which the user ") + inMember + " is in too,"
                       : std::string(", whose members could not be read,");
}

// Who other than the user may write in a folder, as the texts say it: the
// user or group an entry of its access list names, not its owning group,
// where the list lets them.
std::string WritersText(const Writers& inWriters)
{
    if (inWriters.Everyone)
        return "every user";
    std::string text;
    const auto add = [&text](const std::string& inWho) { text += (text.empty() ? "" : " and ") + inWho; };
    if (inWriters.Group)
        add("its group, " + GroupText(inWriters.GroupId) + MemberText(inWriters.GroupOthers, inWriters.Member));
    const size_t kept = std::min(inWriters.NamedCount, Writers::cMostNamed);
    for (size_t at = 0; at < kept; ++at) {
        const Writers::Named& named = inWriters.Entries[at];
        add((named.IsGroup ? GroupText(named.Id) + MemberText(named.Others, named.Member)
                           : UserText(named.Id) + ",") +
            " through an entry of its access list (ACL),");
    }
    if (inWriters.NamedCount > kept)
        add("further users and groups that its access list (ACL) names,");
    if (inWriters.ListUnread)
        add("the users and groups that its access list (ACL) may name, which could not be read,");
    return text;
}

// An access list's name of a user or group ("u:bo", "g:team", or the
// number where the databases name none), as setfacl takes it.
std::string QualifierText(const Writers::Named& inNamed)
{
    char buffer[4096];
    const char* name = nullptr;
    if (inNamed.IsGroup) {
        group entry {};
        group* found = nullptr;
        if (getgrgid_r(inNamed.Id, &entry, buffer, sizeof buffer, &found) == 0 && found)
            name = found->gr_name;
    } else {
        passwd entry {};
        passwd* found = nullptr;
        if (getpwuid_r(inNamed.Id, &entry, buffer, sizeof buffer, &found) == 0 && found)
            name = found->pw_name;
    }
    return std::string(inNamed.IsGroup ? "g:" : "u:") + (name ? std::string(name) : std::to_string(inNamed.Id));
}

// The one command that keeps those others from writing in the folder, and
// keeps what it holds. Where only entries of its access list let them, the
// setfacl that takes those entries away, with the same entries of its
// default list, which what is made in it would inherit. Else the chmod of
// the modes' classes: under an access list the group bits are its mask,
// which bounds its owning group and every entry it names, so that "g-w"
// closes them all.
std::string MendText(const Writers& inWriters, const std::string& inFolder)
{
    if (!inWriters.Everyone && !inWriters.Group && !inWriters.ListUnread && inWriters.NamedCount > 0 &&
        inWriters.NamedCount <= Writers::cMostNamed) {
        std::string entries;
        for (size_t at = 0; at < inWriters.NamedCount; ++at) {
            const std::string qualifier = QualifierText(inWriters.Entries[at]);
            entries += (entries.empty() ? "" : ",") + qualifier;
            if (inWriters.Entries[at].Default)
                entries += ",d:" + qualifier;
        }
        return "setfacl -x " + entries + " " + inFolder;
    }
    const bool group = inWriters.Group || inWriters.NamedCount > 0 || inWriters.ListUnread;
    return std::string("chmod ") + (group ? "g" : "") + (inWriters.Everyone ? "o" : "") + "-w " + inFolder;
}

// A step of the way to the user's default root that another user could
// change, as the texts name it: the step, whose it is, and the user or
// group who could change it.
std::string WayText(const FolderWay::Step& inStep)
{
    const std::string path = inStep.Path;
    const std::string owner = UserText(inStep.Owner);
    switch (inStep.Why) {
    case FolderWay::Fault::OthersFolder:
        return "the folder " + path + " on the way belongs to " + owner + ", who could put something else in the " +
               "place of " + inStep.Next;
    case FolderWay::Fault::OpenFolder:
        return "the folder " + path + " on the way belongs to " + owner + ", and " + WritersText(inStep.Others) +
               " may write in it without the sticky bit, so they could put something else in the place of " +
               inStep.Next;
    case FolderWay::Fault::OthersEntry:
        return path + " on the way belongs to " + owner + " and lies in a folder that other users may write in, " +
               "so that user could put something else in its place";
    case FolderWay::Fault::OthersLink:
        return path + " on the way is a link that " + owner + " made, which is not followed";
    case FolderWay::Fault::None:
        break;
    }
    return std::string();
}

// The command that keeps the others from replacing what a folder of the
// way holds (the step's only fault), and who runs it.
std::string StickyText(const FolderWay::Step& inStep)
{
    const std::string command = std::string("chmod +t ") + inStep.Path;
    return inStep.Owner == 0 && geteuid() != 0 ? command + ", which root runs," : command;
}

// Whether HOME names a folder that would hold a root of this user's own
// that stays hers: reached along a way that no other user can change or
// make entries in (a name in /tmp is anyone's once it is emptied), hers,
// and no other user may write in it. Its path in outHome.
bool HomeStaysHers(std::string& outHome)
{
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return false;
    const ScopedDescriptor from(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    auto end = std::make_unique<FolderWay::End>();
    auto step = std::make_unique<FolderWay::Step>();
    if (!from || FolderWay::Walk(from.Get(), "/", home, {true, false}, *end, *step) != 0 ||
        step->Why != FolderWay::Fault::None || end->ThroughOpenFolder || !end->Entry ||
        !S_ISDIR(end->EntryStatus.st_mode) || end->EntryStatus.st_uid != geteuid() ||
        WritersOf(end->Entry.Get(), end->EntryStatus, true))
        return false;
    outHome = end->EntryPath;
    return true;
}

// The one step that gives this user a root of her own elsewhere, leading
// only to a place that passes and stays hers: a folder she makes in her
// home where that stays hers; else a folder she makes where only she may
// write, never below a folder that others may make entries in. A uid
// without an entry in the user database is told to set HOME to it: the
// root is then made at the default place there, which is judged hers at
// every start.
std::string OwnRootStep(bool inAccount)
{
    std::string home;
    struct stat there {};
    if (HomeStaysHers(home) && lstat((home + "/win32shim").c_str(), &there) != 0 && errno == ENOENT)
        return "Set WIN32SHIM_ROOT to " + home + "/win32shim, a folder of this user's own that she makes with " +
               "mkdir -m 0700 " + home + "/win32shim";
    const std::string where = std::string("with mkdir -m 0700 in a folder that only she may write in, on a way that ") +
                              "no other user can change or make entries in (never below /tmp, whose names anyone " +
                              "may take once it is emptied)";
    if (inAccount)
        return "Set WIN32SHIM_ROOT to a folder of this user's own that she makes " + where;
    return "Make a folder of this user's own " + where +
           ", and set HOME to it: the root is then made there, and judged hers at every start";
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
    const std::string ownRoot = OwnRootStep(account);
    const std::string leadElsewhere = "Let the link lead to a folder of this user's own that no other user may " +
                                      std::string("write in, on a way that no other user can change, such as one in ") +
                                      details.Folder + " (where the link lies).";
    switch (inRecord.Reason) {
    case Refusal::OthersMayWrite: {
        std::string why = "belongs to this user, " + owner + ", but " + WritersText(details.Found) + " may write in it";
        if (details.Found.OnlyOwnGroup())
            why += "; its group is this user's alone, but the folder it lies in, " + std::string(details.Folder) +
                   ", is one that other users may write in, and there only a folder that no one but its owner may " +
                   "write in is taken as this user's";
        return place + why + nothingUntil +
               "no other user may write in it: " + MendText(details.Found, inRecord.Path) + keeps;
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
               "no other user may write in it: " + MendText(details.Found, target) + keeps;
    case Refusal::LinkWay: {
        const FolderWay::Step& step = details.Way;
        const std::string folder = details.Folder;
        std::string mend;
        if (details.WayMends)
            mend = "no other user can change the way: " + StickyText(step) + keeps;
        else
            mend = std::string("the link leads where no other user can change the way: to a folder of this ") +
                   "user's in " + folder + " (where the link lies), into which she moves what she keeps at " +
                   target + ".";
        return place + ownLink + ", leading to " + target + ", but " + WayText(step) + nothingUntil + mend;
    }
    case Refusal::Way: {
        const FolderWay::Step& step = details.Way;
        const std::string why = place + "lies where another user could change the way to it: " + WayText(step);
        if (details.WayMends)
            return why + nothingUntil + "no other user can change the way: " + StickyText(step) + keeps;
        return why + ". Nothing of this user's is kept or read there. " + ownRoot + ".";
    }
    case Refusal::CannotMake: {
        const std::string folder = details.Folder;
        if (details.FolderMissing)
            return place + "cannot be made: the folder " + folder + " does not exist, and this user may not make it. " +
                   ownRoot + ".";
        const bool ownFolder = details.OtherOwner == inRecord.Owner;
        return place + "cannot be made: this user may not make entries in " + folder + ", which belongs to " +
               UserText(details.OtherOwner) + (account ? "" : " and which HOME names") + ". " +
               (ownFolder ? "chmod u+w " + folder + " lets this user make it there at the next start."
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
    const std::string path = inRecord.Path;
    const std::string owner = UserText(inRecord.Owner);
    const std::string folder = "The folder " + path + ", of " + owner + ", in the layer's root of this user's own, ";
    // What is not her own folder is moved out of the way whole, never
    // removed: the layer then makes the folder anew, hers.
    const std::string aside = ". Nothing of this user's is kept or read there until it is: mv -T " + path + " " +
                              path + ".aside moves it out of the way, keeping what it holds, and the layer " +
                              "makes the folder anew, this user's, at the next start.";
    switch (inRecord.Reason) {
    case Refusal::Link:
        return "The folder " + path + ", in the layer's root of this user's own, is a link that " + owner +
               " made, and the layer takes it only as a real folder of this user's, never through a link" + aside;
    case Refusal::NotAFolder:
        return "The folder " + path + ", in the layer's root of this user's own, is not a folder; it belongs to " +
               owner + aside;
    case Refusal::OtherOwner:
        return folder + "is not this user's: " + owner + " could read and change what is kept in it" + aside;
    default:
        break;
    }
    const bool sticky = inRecord.InRootSticky;
    return folder + "is not safe to use: " + WritersText(inRecord.InRoot) + " may write in it" +
           (sticky ? ", so they could make entries of their own where this user's are looked for. "
                   : " without the sticky bit, so they could remove or replace what it holds. ") +
           MendText(inRecord.InRoot, path) + " keeps them out and keeps what it holds.";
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
