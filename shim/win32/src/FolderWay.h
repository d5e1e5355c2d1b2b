// The way to a folder, judged step by step by who else could change it. A
// way is walked from a folder held open (the Linux root folder for an
// absolute path, the current folder or a link's own folder for a relative
// one), each name opened in the folder before it without following it
// (O_PATH), and a link's text walked the same way from where the link lies,
// so that what is judged is what is then used. A step is the calling user's
// own where no other user can replace, remove or change it: a folder that
// holds the next step belongs to root or to her, and no other user may
// write in it, by its modes or its access list (ACL), as the kernel lets
// them (a group counting as hers where no other user is in it),
// or only with the sticky bit, and then the next step is hers or root's; a
// link belongs to her or to root.
#pragma once

#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "ScopedDescriptor.h"

namespace Win32Shim {
namespace FolderWay {

// Who other than the calling user may write in a folder: every user, its
// group, or the users and groups that entries of its POSIX access list (ACL)
// name, each group where another user is in it or where a group is not
// taken as the user's alone (see WritersOf).
struct Writers {
    bool Everyone = false;
    bool Group = false;
    // Where its group may write in it: whether another user is in that
    // group, the group's number and that user's name (empty where the
    // databases could not be read whole).
    bool GroupOthers = false;
    gid_t GroupId = 0;
    char Member[64] = {};

    // An entry of the folder's access list that lets another user write in
    // it: a user's (not the calling user's, nor root's), or a group's, with
    // whether another user is in that group and that user's name as above;
    // and whether the folder's default list holds the same entry, which
    // what is made in the folder inherits.
    struct Named {
        bool IsGroup = false;
        uint32_t Id = 0;
        bool Others = false;
        char Member[64] = {};
        bool Default = false;
    };
    static constexpr size_t cMostNamed = 4;
    Named Entries[cMostNamed];
    // How many such entries the list holds (the first cMostNamed of them kept).
    size_t NamedCount = 0;
    // The list could not be read (no memory): whom it lets write is unknown.
    bool ListUnread = false;

    explicit operator bool() const { return Everyone || Group || NamedCount > 0 || ListUnread; }
    // Only its group may write in it, a group that no other user is in.
    bool OnlyOwnGroup() const { return Group && !GroupOthers && !Everyone && NamedCount == 0 && !ListUnread; }
};

// Who other than the calling user may write in a folder (open as inFolder,
// for looking only as well; -1 where its list is not to be read) with its
// status: every user, its group, or those its access list names, as the
// kernel lets them. Under an access list the group bits of the modes are its
// mask, which bounds what the owning group and every named entry may do, so
// the list is read only where the mask lets some of them write. A group is
// the user's alone where no other user is in it; it counts as such only
// where inGroupMayBeHers. The list is read with the system's ACL library,
// which allocates; nothing of the layer's is.
Writers WritersOf(int inFolder, const struct stat& inStatus, bool inGroupMayBeHers);

// What makes a step of a way one that another user could change.
enum class Fault {
    None,
    // A folder of another user's: that user may change what it holds.
    OthersFolder,
    // A folder that other users may write in without the sticky bit: they
    // may remove or replace what it holds.
    OpenFolder,
    // In a folder that others may write in (with the sticky bit), a folder
    // or link of another user's.
    OthersEntry,
    // A link of another user's (where it leads is that user's choice; it is
    // not followed).
    OthersLink,
};

// The first step of a way that another user could change.
struct Step {
    Fault Why = Fault::None;
    // The folder (OthersFolder, OpenFolder), or the entry (OthersEntry,
    // OthersLink), as the way spells it; its owner.
    char Path[PATH_MAX] = {};
    uid_t Owner = 0;
    // Who else may write in the folder (OpenFolder).
    Writers Others;
    // The entry of the folder that the way goes on to (OthersFolder,
    // OpenFolder), as the way spells it.
    char Next[PATH_MAX] = {};
    // OpenFolder: the folder is root's or the user's, the entry the way goes
    // on to is hers or root's, and no other step of the way could be
    // changed: the sticky bit on the folder makes the way hers.
    bool StickyMends = false;
};

// Where a walk ended: the folder the last name lies in, judged as a step of
// the way, with its status and its path as the way spells it; the last name
// (outside the link texts followed, the path's own); and, where the last
// name was to be followed, what is there (not followed: no link), opened
// only to be looked at, its status and path.
struct End {
    // A folder of the way lets other users make entries in it (with the
    // sticky bit, as /tmp): the names of the way below it are anyone's to
    // take once what holds them is gone (a temporary folder emptied).
    bool ThroughOpenFolder = false;
    ScopedDescriptor Folder;
    struct stat FolderStatus {};
    char FolderPath[PATH_MAX] = {};
    char Leaf[NAME_MAX + 1] = {};
    ScopedDescriptor Entry;
    struct stat EntryStatus {};
    char EntryPath[PATH_MAX] = {};
};

// How a walk goes.
struct Walking {
    // Follow the last name too (a link there, and so on), and open what it
    // leads to; else stop in the folder it lies in.
    bool FollowLast = false;
    // Make the folders of the path's own names that are missing on the way
    // (mode 0755 whatever the umask), the user's in folders judged hers.
    bool Make = false;
};

// The most links a way follows, as the kernel bounds a lookup.
constexpr int cMostLinks = 40;

// Walks inPath from the folder inStart (open for lookups, spelled
// inStartPath in the texts), judging every step. A step another user could
// change ends the walk there (outStep; nothing of another user's is
// followed or looked into), unless only the sticky bit is missing on a
// folder of root's or the user's, which it walks past to see whether that
// alone keeps the way from being hers. Allocates nothing of the layer's
// (the access lists read, WritersOf, are the ACL library's). 0 once walked
// (outStep.Why tells whether a step was refused); else the errno that ended
// it: ENOENT for a missing name (outEnd.EntryPath names it), ENOTDIR,
// ELOOP past cMostLinks links, ENAMETOOLONG, EACCES, or that of a folder
// that could not be made.
int Walk(int inStart, const char* inStartPath, const char* inPath, const Walking& inWalking, End& outEnd,
         Step& outStep);

}  // namespace FolderWay
}  // namespace Win32Shim
