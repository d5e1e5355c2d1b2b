// The folders of a layer root that every Linux user of the root works in:
// the kernel folder and the object store below the root, the profiles'
// folder and the common application data of drive C:. They are
// world-writable with the sticky bit, as /tmp, so that no user removes or
// replaces another's entries; the sticky bit does not bind the folder's
// owner, so a folder another user owns would let that user remove every
// other user's files (a held mutex's file, and with it the mutex). A shared
// folder is therefore used only when it is trusted: a real folder (opened
// without following a link) owned by root, by the calling user or by the
// owner of the folder it is in (who may replace it anyway), with the sticky
// bit where users other than its owner may write, and one the caller may
// make entries in; and the folder it is in lets no other user replace it.
// Any other is refused with ERROR_UNTRUSTED_MOUNT_POINT, and the system's
// text of that error names the folder, why it was refused and what to do.
// A root that several users share gets its shared folders from root or from
// its owner, once, with the layer's tool (PrepareRoot).
#pragma once

#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "shim/wintypes.h"

namespace Win32Shim {
namespace SharedFolders {

// Whether users other than its owner may replace the folder's entries: its
// group or everyone may write in it, and no sticky bit keeps each entry its
// owner's.
bool OthersMayReplace(const struct stat& inStatus);

// Whether a shared folder that inOwner owns, in a top folder (the root, or
// drive C:'s folder) that inTopOwner owns, is trusted by every user of the
// root: root's, or the top folder's owner's, who may replace it anyway. (A
// user trusts its own folders too.)
bool TrustedByEveryUser(uid_t inOwner, uid_t inTopOwner);

// A Linux user as the layer's texts name it: "root", "the user alice (uid
// 1000)", or "the user of uid 65533" for one without an account.
std::string UserText(uid_t inUser);

// The modes of the folders the settings name, made where a fresh machine
// lacks them: the layer's root is its user's alone (what the user keeps
// there, the registry's machine keys and the profiles' folder among it,
// reaches no other user; a root that several users share is made, or opened
// to them, by the layer's tool: PrepareRoot), drive C:'s folder and the
// folders on the way to either are every user's to enter, as the tool makes
// them.
constexpr mode_t cPrivateRootMode = 0700;
constexpr mode_t cTopFolderMode = 0755;

// Makes the folders of a path in place (its separators are put back), each
// missing one with mode 0755 whatever the umask, the last one inLastMode.
// Allocates nothing. False with errno set when one cannot be made.
bool MakeFolders(char* ioPath, mode_t inLastMode = cTopFolderMode);

// Opens the folder named by the settings (the layer's root, a drive's
// folder) for the shared folders in it, following a link: the settings name
// it. When it is missing and inMake is set, it is made with mode inMode
// whatever the umask, with the folders above it (mode 0755). Refused when
// something else than a folder is in its place (ERROR_UNTRUSTED_MOUNT_POINT,
// recorded for the error's text), or when users other than its owner may
// write in it without the sticky bit (they could put another folder in
// place of a shared one). A root at the user's default place
// (Settings::DefaultRootFolder, however the settings' root spells it),
// which another user can take first, is held to more, alone and on the way
// to a folder below it: it is made private to the user (mode 0700) where it
// is missing, and used only where it is the user's own, judged by who else
// could have put it there or can change any step of the way to it. The way
// is walked from where it starts (the Linux root folder, or the current
// folder for a relative root), each step opened in the one before without
// following it, and every folder and link on it must be one that no other
// user can replace, remove or change (FolderWay.h); a link of hers is
// followed the same way. At the place, in a folder only she may write in
// (her home): a folder of hers that no other user may write in, its group
// counting as hers where no other user is in it, or her own link to such a
// folder; where the place lies in a folder that others may write in (the
// system's temporary folder), only a real folder of hers that no one but
// its owner may write in. Anything else there is refused before anything
// is read or written in it, the text naming the place, whose it is, what
// keeps it from being used (the step of the way, and the user or group who
// could change it) and the one step that mends it, leading only to a place
// that passes (for what is hers, in place: it holds her state). Once found
// hers, the root's folder is held open for the process (HeldRoot.h) and
// reached through it from then on, never by its path again. Who else may
// write in a folder is what the kernel lets them: its access list (ACL) as
// well as its owner and modes. A root that the settings name elsewhere
// (WIN32SHIM_ROOT) is another user's where an administrator shares it
// (PrepareRoot), and keeps the first rules. A folder below a root (a
// drive's, as drive C:'s) is used only as a real folder, opened without
// following a link, of the calling user's or root's (or of the owner of
// the folder it lies in, on a root that several users share); below the
// user's default root, only where no other user may write in it, its group
// counting as hers where no other user is in it; below any other root,
// where no other user may remove or replace what it holds. Allocates
// nothing of the layer's. A descriptor, or -1 with outError set.
int OpenTop(char* ioPath, bool inMake, mode_t inMode, struct stat& outStatus, DWORD& outError);

// Judges a folder the layer uses below its root (a drive's folder), at
// inPath as ReachRoot gives it back, as OpenTop does: ERROR_SUCCESS where it
// is used, ERROR_PATH_NOT_FOUND where it is missing,
// ERROR_UNTRUSTED_MOUNT_POINT (recorded for the error's text, with the step
// that mends it below the user's default root) where it is not to be used,
// else the failed call's error. Allocates nothing of the layer's.
DWORD CheckBelowRoot(const char* inPath);

// Whether the Linux path is the settings' root at the user's default place
// (OpenTop holds it to more).
bool IsDefaultRoot(const char* inPath);

// For a Linux path at or below the settings' root at the user's default
// place (spelled as the settings spell the root): ERROR_UNTRUSTED_MOUNT_POINT
// (recorded for the error's text) where something that is not the user's
// own is there or on the way to it (OpenTop); else ERROR_SUCCESS, also
// where it is missing and not to be made (the path is then left as it is).
// A root found the user's own is held for the process, and the path is
// given back as the layer reaches it from then on: through the folder held
// (HeldRoot.h), which no change of the way sends elsewhere. With inMake, a
// missing root is made as OpenTop makes it. Any other path is left as it is.
// outMissing (where given) tells a path at or below a default root that
// could not be opened (missing, and not made): such a path is never to be
// looked up by its name, as another user may put something in its place
// meanwhile.
DWORD ReachRoot(std::string& ioPath, bool inMake = false, bool* outMissing = nullptr);

// ReachRoot for a path in a buffer of inSize bytes, which the root's folder
// held is written into in place of the root, where one is held; false where
// it does not fit. Allocates nothing.
bool ReachRootInPlace(char* ioPath, size_t inSize);

// Opens the shared folder inLeaf of the folder open as inParent without
// following a link, in a top folder that inTopOwner owns; inPath is its whole
// path, for the refusal's text. When inMake is set and it is missing, it is
// made with inMode whatever the umask, as is one the caller made just before
// in the same call (inMadeByCaller); one found keeps its modes: the layer
// opens no folder it did not make to other users, and a folder found with
// other modes is used as it is or refused. Allocates nothing. A descriptor,
// with its status in outStatus, or -1 with outError set:
// ERROR_UNTRUSTED_MOUNT_POINT for a folder that is not trusted (recorded for
// the error's text), ERROR_FILE_NOT_FOUND for a missing one that was not to
// be made, else the error of the failed call.
int OpenShared(int inParent, uid_t inTopOwner, const char* inLeaf, const char* inPath, mode_t inMode, bool inMake,
               struct stat& outStatus, DWORD& outError, bool inMadeByCaller = false);

// Opens the settings' root (OpenTop, made where it is missing) and its
// kernel folder ("kernel"), where the root's object service keeps its socket
// and lock, with its path in outPath and the two folders' status. A kernel
// folder is made only in a root of the caller's (mode 0700: the service of
// such a root is the caller's own); ERROR_FILE_NOT_FOUND where it is missing
// in another's. It is trusted as a real folder (opened without following a
// link) of the caller, of root or of the root's owner, or of any user in a
// root in which only its owner makes entries (who put it there for the
// account that runs the service), and where no other user may write in it,
// unless the root lets nobody but its user in; its owner is the account that
// runs the service. Any other is refused with ERROR_UNTRUSTED_MOUNT_POINT
// (recorded for the error's text). A descriptor, or -1 with outError set.
int OpenKernelFolder(char (&outPath)[PATH_MAX], struct stat& outRoot, struct stat& outKernel, DWORD& outError);

// The system's text of ERROR_UNTRUSTED_MOUNT_POINT in this process: the
// last folder refused, why, and what to do; empty when none was refused.
std::string RefusalText();

// The tool's work (win32shim-share-root, SharedRootTool.cpp): makes the
// shared folders of the settings' root for every user of it, owned by the
// caller, who must be root or the root's owner: the root itself when
// missing (every user's to enter, only its owner's to make entries in), the
// kernel folder (the object service's account inAccount's, every user's to
// enter), the folder of the machine's registry keys (the caller's alone to
// write), drive C:'s folder (below the root) when missing, the profiles'
// folder and the common application data. Run by root, it takes over the
// shared folders that another user made. It first looks at every place
// without following a link below the root, and changes nothing when one is
// wrong: a link or a file in the place of a folder, a root or drive C:'s
// folder of another user than the caller or root, a registry folder of
// another user or holding another user's hive or lock, a folder above the
// root that an ordinary user other than the caller owns or that others may
// replace. The root and drive C:'s folder are checked again as they are
// opened to make the shared folders in them (another user may make one
// that was missing meanwhile). False with outMessage saying what stopped
// it; true with what was done.
bool PrepareRoot(uid_t inAccount, gid_t inGroup, std::string& outMessage);

}  // namespace SharedFolders
}  // namespace Win32Shim
