// The way to a folder, judged step by step by who else could change it.
#include "FolderWay.h"

#include <acl/libacl.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "GroupMembers.h"

namespace Win32Shim {
namespace FolderWay {

namespace FolderWayLocal {

// An access list of the folder open as inFolder, of the type given; one
// open only for looking (O_PATH) is read through the kernel's name of its
// descriptor. A folder on a file system without lists gives the list its
// modes make (the access type) or an empty one. Null where it cannot be read.
acl_t ListOf(int inFolder, acl_type_t inType)
{
    if (inType == ACL_TYPE_ACCESS) {
        acl_t list = acl_get_fd(inFolder);
        if (list || errno != EBADF)
            return list;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", inFolder);
    return acl_get_file(name, inType);
}

// The entries of a list, each with its tag, its qualifier (a user's or a
// group's number) and whether it grants writing.
template <typename Visit>
void EachEntry(acl_t inList, Visit inVisit)
{
    acl_entry_t entry;
    for (int got = acl_get_entry(inList, ACL_FIRST_ENTRY, &entry); got == 1;
         got = acl_get_entry(inList, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_permset_t permissions = nullptr;
        if (acl_get_tag_type(entry, &tag) != 0 || acl_get_permset(entry, &permissions) != 0)
            continue;
        uint32_t id = 0;
        if (tag == ACL_USER || tag == ACL_GROUP) {
            void* qualifier = acl_get_qualifier(entry);
            if (!qualifier)
                continue;
            id = tag == ACL_USER ? *static_cast<uid_t*>(qualifier) : *static_cast<gid_t*>(qualifier);
            acl_free(qualifier);
        }
        inVisit(tag, id, acl_get_perm(permissions, ACL_WRITE) == 1);
    }
}

// Whether the folder's default list lets the user or group of inNamed
// write in what is made in it.
bool InDefaultList(int inFolder, const Writers::Named& inNamed)
{
    acl_t list = ListOf(inFolder, ACL_TYPE_DEFAULT);
    if (!list)
        return false;
    bool found = false;
    EachEntry(list, [&](acl_tag_t inTag, uint32_t inId, bool inWrites) {
        found = found || (inWrites && inId == inNamed.Id && inTag == (inNamed.IsGroup ? ACL_GROUP : ACL_USER));
    });
    acl_free(list);
    return found;
}

// Who of the folder's group class may write (the mask lets some of them):
// the owning group, and the users and groups its access list names, as
// WritersOf takes them, into ioWriters.
void ReadGroupClass(int inFolder, const struct stat& inStatus, bool inGroupMayBeHers, Writers& ioWriters)
{
    acl_t list = ListOf(inFolder, ACL_TYPE_ACCESS);
    if (!list) {
        ioWriters.ListUnread = true;
        return;
    }
    bool hasMask = false, maskWrites = false, groupWrites = false;
    EachEntry(list, [&](acl_tag_t inTag, uint32_t, bool inWrites) {
        if (inTag == ACL_MASK) {
            hasMask = true;
            maskWrites = inWrites;
        } else if (inTag == ACL_GROUP_OBJ) {
            groupWrites = inWrites;
        }
    });
    // Without a mask the list is the modes alone, whose group bits are the
    // owning group's; with one, the owning group's entry is bound by it.
    if (groupWrites && (!hasMask || maskWrites)) {
        ioWriters.GroupOthers = GroupMembers::OthersIn(inStatus.st_gid, ioWriters.Member, sizeof ioWriters.Member);
        ioWriters.Group = ioWriters.GroupOthers || !inGroupMayBeHers;
    }
    if (hasMask && maskWrites) {
        const uid_t self = geteuid();
        EachEntry(list, [&](acl_tag_t inTag, uint32_t inId, bool inWrites) {
            if (!inWrites || (inTag != ACL_USER && inTag != ACL_GROUP))
                return;
            Writers::Named named;
            named.IsGroup = inTag == ACL_GROUP;
            named.Id = inId;
            if (named.IsGroup) {
                named.Others = GroupMembers::OthersIn(inId, named.Member, sizeof named.Member);
                if (!named.Others && inGroupMayBeHers)
                    return;
            } else if (inId == self || inId == 0) {
                return;
            }
            if (ioWriters.NamedCount < Writers::cMostNamed) {
                named.Default = S_ISDIR(inStatus.st_mode) && InDefaultList(inFolder, named);
                ioWriters.Entries[ioWriters.NamedCount] = named;
            }
            ++ioWriters.NamedCount;
        });
    }
    acl_free(list);
}

}  // namespace FolderWayLocal

Writers WritersOf(int inFolder, const struct stat& inStatus, bool inGroupMayBeHers)
{
    Writers writers;
    writers.Everyone = (inStatus.st_mode & S_IWOTH) != 0;
    writers.GroupId = inStatus.st_gid;
    if ((inStatus.st_mode & S_IWGRP) == 0)
        return writers;
    if (inFolder >= 0) {
        FolderWayLocal::ReadGroupClass(inFolder, inStatus, inGroupMayBeHers, writers);
    } else {
        writers.GroupOthers = GroupMembers::OthersIn(inStatus.st_gid, writers.Member, sizeof writers.Member);
        writers.Group = writers.GroupOthers || !inGroupMayBeHers;
    }
    return writers;
}

namespace FolderWayLocal {

const int cLookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

bool IsOwn(uid_t inOwner)
{
    return inOwner == geteuid() || inOwner == 0;
}

// How another user could change what a folder of the way (open as
// inFolder, with its status) holds; outSticky: others may write in it, but
// the sticky bit keeps each entry its owner's.
Fault JudgeFolder(int inFolder, const struct stat& inStatus, Writers& outWriters, bool& outSticky)
{
    outSticky = false;
    if (!IsOwn(inStatus.st_uid))
        return Fault::OthersFolder;
    outWriters = WritersOf(inFolder, inStatus, true);
    if (!outWriters)
        return Fault::None;
    if ((inStatus.st_mode & S_ISVTX) == 0)
        return Fault::OpenFolder;
    outSticky = true;
    return Fault::None;
}

bool Copy(char (&outPath)[PATH_MAX], const char* inPath)
{
    const size_t length = std::strlen(inPath);
    if (length >= PATH_MAX)
        return false;
    std::memcpy(outPath, inPath, length + 1);
    return true;
}

// The path of the folder inFolder (as the way spells it) with the name
// after it; false where it does not fit.
bool Join(char (&outPath)[PATH_MAX], const char* inFolder, const char* inName)
{
    const size_t folder = std::strlen(inFolder);
    const size_t name = std::strlen(inName);
    const bool separator = folder > 0 && inFolder[folder - 1] != '/';
    if (folder + separator + name >= PATH_MAX)
        return false;
    std::memmove(outPath, inFolder, folder);
    if (separator)
        outPath[folder] = '/';
    std::memcpy(outPath + folder + separator, inName, name + 1);
    return true;
}

// The folder above, as the way spells it: its last name taken off where it
// has one, else ".." put after it.
void Up(char (&ioPath)[PATH_MAX])
{
    if (std::strcmp(ioPath, "/") == 0)
        return;
    char* slash = std::strrchr(ioPath, '/');
    const char* last = slash ? slash + 1 : ioPath;
    if (std::strcmp(last, "..") != 0 && std::strcmp(last, ".") != 0 && last[0] != '\0' && slash) {
        *(slash == ioPath ? slash + 1 : slash) = '\0';
        return;
    }
    char up[PATH_MAX];
    if (Join(up, ioPath, ".."))
        std::memcpy(ioPath, up, sizeof up);
}

void Record(Step& outStep, Fault inWhy, const char* inPath, uid_t inOwner, const Writers& inOthers,
            const char* inNext)
{
    outStep.Why = inWhy;
    Copy(outStep.Path, inPath);
    outStep.Owner = inOwner;
    outStep.Others = inOthers;
    Copy(outStep.Next, inNext);
    // Only the sticky bit is missing on a folder of root's or the user's:
    // whether that alone keeps the way from being hers is seen on.
    outStep.StickyMends = inWhy == Fault::OpenFolder;
}

}  // namespace FolderWayLocal

int Walk(int inStart, const char* inStartPath, const char* inPath, const Walking& inWalking, End& outEnd,
         Step& outStep)
{
    using namespace FolderWayLocal;
    outStep.Why = Fault::None;
    outStep.StickyMends = false;
    outEnd.ThroughOpenFolder = false;
    // The names left to walk: a link's text is put before what is left. The
    // last `given` bytes are the path's own (only those are made).
    char pending[PATH_MAX];
    size_t length = std::strlen(inPath);
    if (length >= PATH_MAX)
        return ENAMETOOLONG;
    std::memcpy(pending, inPath, length + 1);
    size_t given = length;
    size_t at = 0;
    ScopedDescriptor folder(openat(inStart, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat folderStatus {};
    if (!folder || fstat(folder.Get(), &folderStatus) != 0)
        return errno;
    char where[PATH_MAX];
    if (!Copy(where, inStartPath))
        return ENAMETOOLONG;
    int links = 0;
    for (;;) {
        while (pending[at] == '/')
            ++at;
        if (pending[at] == '\0') {
            // The way ends in the folder reached (a path of "/", or one that
            // ends in ".."): that folder is what is there.
            if (!inWalking.FollowLast)
                return EINVAL;
            outEnd.EntryStatus = folderStatus;
            Copy(outEnd.EntryPath, where);
            outEnd.Entry = std::move(folder);
            return 0;
        }
        const bool own = at >= length - given;
        char leaf[NAME_MAX + 1];
        const size_t nameLength = std::strcspn(pending + at, "/");
        if (nameLength > NAME_MAX)
            return ENAMETOOLONG;
        std::memcpy(leaf, pending + at, nameLength);
        leaf[nameLength] = '\0';
        at += nameLength;
        size_t after = at;
        while (pending[after] == '/')
            ++after;
        const bool last = pending[after] == '\0';
        if (std::strcmp(leaf, ".") == 0)
            continue;
        if (std::strcmp(leaf, "..") == 0) {
            ScopedDescriptor parent(openat(folder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!parent || fstat(parent.Get(), &folderStatus) != 0)
                return errno;
            folder = std::move(parent);
            Up(where);
            continue;
        }
        char entryPath[PATH_MAX];
        if (!Join(entryPath, where, leaf))
            return ENAMETOOLONG;
        // The folder that holds the name.
        Writers writers;
        bool sticky = false;
        const Fault holder = JudgeFolder(folder.Get(), folderStatus, writers, sticky);
        if (sticky || holder != Fault::None)
            outEnd.ThroughOpenFolder = true;
        const bool firstFault = holder != Fault::None && outStep.Why == Fault::None;
        if (firstFault) {
            Record(outStep, holder, where, folderStatus.st_uid, writers, entryPath);
            // What another user's folder holds is not looked into.
            if (holder == Fault::OthersFolder)
                return 0;
        } else if (holder != Fault::None) {
            outStep.StickyMends = false;
            return 0;
        }
        if (last && !inWalking.FollowLast) {
            outEnd.FolderStatus = folderStatus;
            Copy(outEnd.FolderPath, where);
            std::memcpy(outEnd.Leaf, leaf, nameLength + 1);
            outEnd.Folder = std::move(folder);
            return 0;
        }
        ScopedDescriptor entry(openat(folder.Get(), leaf, cLookFlags));
        if (!entry && errno == ENOENT && inWalking.Make && own && outStep.Why == Fault::None) {
            // Made here: its modes are the ones it is made with, whatever
            // the umask.
            if (mkdirat(folder.Get(), leaf, 0700) == 0) {
                const ScopedDescriptor made(
                    openat(folder.Get(), leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (made)
                    fchmod(made.Get(), 0755);
            } else if (errno != EEXIST) {
                Copy(outEnd.EntryPath, entryPath);
                return errno;
            }
            entry.Reset(openat(folder.Get(), leaf, cLookFlags));
        }
        struct stat status {};
        if (!entry || fstat(entry.Get(), &status) != 0) {
            const int error = errno;
            Copy(outEnd.EntryPath, entryPath);
            return error;
        }
        const bool ownEntry = IsOwn(status.st_uid);
        if (firstFault)
            outStep.StickyMends = ownEntry;
        // Another user's link is not followed; another user's entry of a
        // folder that others may write in is that user's to replace (what
        // the way ends at is judged by the caller).
        const bool replaceable = (sticky || holder != Fault::None) && !(last && !S_ISLNK(status.st_mode));
        if (!ownEntry && (S_ISLNK(status.st_mode) || replaceable)) {
            if (outStep.Why == Fault::None)
                Record(outStep, S_ISLNK(status.st_mode) ? Fault::OthersLink : Fault::OthersEntry, entryPath,
                       status.st_uid, Writers(), "");
            outStep.StickyMends = false;
            return 0;
        }
        if (S_ISLNK(status.st_mode)) {
            if (++links > cMostLinks)
                return ELOOP;
            char text[PATH_MAX];
            const ssize_t read = readlinkat(entry.Get(), "", text, sizeof text);
            if (read <= 0)
                return read == 0 ? ENOENT : errno;
            const size_t textLength = static_cast<size_t>(read);
            const size_t rest = length - after;
            if (textLength >= PATH_MAX || textLength + 1 + rest >= PATH_MAX)
                return ENAMETOOLONG;
            // The link's text, walked from the folder it lies in (or from
            // the root folder), then what was left.
            std::memmove(pending + textLength + 1, pending + after, rest + 1);
            std::memcpy(pending, text, textLength);
            pending[textLength] = '/';
            length = textLength + 1 + rest;
            given = given < rest ? given : rest;
            at = 0;
            if (text[0] == '/') {
                folder.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!folder || fstat(folder.Get(), &folderStatus) != 0)
                    return errno;
                Copy(where, "/");
            }
            continue;
        }
        if (last) {
            outEnd.FolderStatus = folderStatus;
            Copy(outEnd.FolderPath, where);
            std::memcpy(outEnd.Leaf, leaf, nameLength + 1);
            outEnd.Folder = std::move(folder);
            outEnd.EntryStatus = status;
            Copy(outEnd.EntryPath, entryPath);
            outEnd.Entry = std::move(entry);
            return 0;
        }
        if (!S_ISDIR(status.st_mode)) {
            Copy(outEnd.EntryPath, entryPath);
            return ENOTDIR;
        }
        folder = std::move(entry);
        folderStatus = status;
        std::memcpy(where, entryPath, sizeof where);
    }
}

}  // namespace FolderWay
}  // namespace Win32Shim
