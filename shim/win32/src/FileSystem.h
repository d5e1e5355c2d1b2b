// Internal interface of the layer's file system, shared by its sources:
// name lookup (FileNames.cpp), attributes and times (FileAttributes.cpp,
// FileTimes.cpp), share modes and byte-range locks (FileShare.cpp), named
// streams (FileStreams.cpp), open files (Files.cpp), listings
// (FindFiles.cpp), folder and file operations (FileOps.cpp), volumes
// (Volumes.cpp) and executable types (BinaryType.cpp). Other parts of the
// layer (shell folders, the recycle bin, shortcuts) may use it too.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HandleTable.h"
#include "shim/winerror.h"
#include "shim/winfile.h"

namespace Win32Shim {
namespace FileSystem {

// ---- Errors ----------------------------------------------------------------

// The Windows error for a failed Linux call. inMissingMeansPath: a missing
// object reads as ERROR_PATH_NOT_FOUND instead of ERROR_FILE_NOT_FOUND.
DWORD ErrorFromErrno(int inErrno, bool inMissingMeansPath = false);

// Sets the last error and returns FALSE, for the API functions' failure paths.
BOOL Fail(DWORD inError);

// ---- Names (FileNames.cpp) ---------------------------------------------------

// A Windows path looked up in the Linux file system.
struct PathInfo {
    std::u16string FullPath;      // the normalised absolute Windows path, case as given
    std::u16string VolumeRoot;    // "C:\" or "\\server\share\"
    std::string VolumeFolder;     // the Linux folder of that volume
    std::string LinuxPath;        // the object: existing components in their stored case
    std::string ParentLinuxPath;  // the Linux folder that holds the object
    std::string StreamName;       // UTF-8 name of a named stream ("file:name"); empty for the main data
    bool HasStream = false;
    bool IsVolumeRoot = false;
    bool TrailingSeparator = false;
    bool Exists = false;          // the object (the main file for a stream path) exists
    bool IsLink = false;          // the last name is a symbolic link (a reparse point on Windows)
    struct stat Stat {};          // valid when Exists: a link's target, the link itself when that is gone
};

// Normalises inPath like GetFullPathNameW: absolute against the current
// folder, '/' as '\', "." and ".." resolved, trailing dots and spaces of
// names dropped; "\\?\" paths are taken as they are (only the prefix goes).
DWORD FullPathName(const std::u16string& inPath, std::u16string& outFullPath);

// Looks inPath up. Returns ERROR_SUCCESS when the folder that should hold the
// object exists (the object itself may be missing: Exists is false), else the
// error Windows gives (3 path not found, 123 invalid name, 53 bad network
// path, 67 bad network name, ...).
DWORD ResolvePath(LPCWSTR inPath, PathInfo& outInfo);

// The entry of the Linux folder inFolder that the Windows name means: the
// exact name, else the first name (in byte order) equal to it but for case.
// Returns 0, or the errno of the failure (ENOENT when there is none).
int FindEntry(const std::string& inFolder, const std::u16string& inName, std::string& outLinuxName,
              struct stat& outStat);

// Whether the Linux folder lies below the layer's root, as the settings
// spell both.
bool LiesBelowRoot(const std::string& inFolder);

// Whether the drive letter is connected to a network share (not mapped to a
// local folder).
bool IsNetworkDrive(char16_t inLetter);

// The name Windows shows for a Linux directory entry.
std::u16string WindowsName(const std::string& inLinuxName);

// Upper-case form of a name for comparisons that ignore case.
std::u16string UpcaseName(const std::u16string& inName);
bool SameNameIgnoringCase(const std::u16string& inFirst, const std::u16string& inSecond);

// ---- New names (NewNameLock.cpp) ---------------------------------------------

// Making a new entry (a file or a folder) as one step with the lookup that
// found its name missing in every spelling: on Windows two processes that
// create "a.txt" and "A.TXT" at once make one file, and one of them is
// told it exists. The lock of the folder that gets the entry is held from
// that second lookup to the creation; it is the kernel's lock (flock) on
// the folder itself, which a killed holder leaves free, taken by every
// process of the layer that creates there.
class NewNameLock {
public:
    // Locks the folder of inInfo (a path looked up as missing). A folder
    // that cannot be opened for the lock, or whose lock another process has
    // held for seconds (stopped in a debugger), is created in without it.
    explicit NewNameLock(const PathInfo& inInfo);
    ~NewNameLock();
    NewNameLock(const NewNameLock&) = delete;
    NewNameLock& operator=(const NewNameLock&) = delete;

    // Whether the name is still missing in every spelling, looked up under
    // the lock: false once another process has made it meanwhile.
    bool NameIsFree() const;

private:
    std::string fFolderPath;
    std::u16string fName;
    int fFolder = -1;
};

// ---- Renames that must not replace (ExclusiveRename.cpp) ---------------------

// Renames inFrom to inTo on one file system unless inTo exists, in one step
// with the look at the name (renameat2 with RENAME_NOREPLACE), so that an
// item another process makes there meanwhile is never replaced. Where the
// file system has no such rename, a file or link takes the new name as a
// hard link (made only where the name is free) and then drops the old one,
// and a folder (or a file where hard links are refused) first takes the name
// with an empty item of its own, made exclusively, that the rename then
// replaces. Returns 0, or the errno (EEXIST when the name is taken).
int RenameNoReplace(const std::string& inFrom, const std::string& inTo);

// ---- Files put in place as the only copy of their data (DurableFiles.cpp) ----

// Flushes what was written through the descriptor to the disk: 0, or the
// errno (a descriptor of a kind that keeps nothing to flush counts as done).
int SyncDescriptor(int inFd);
// Flushes the folder that holds inLinuxPath, so the names made, removed or
// renamed in it are on the disk: 0, or the errno.
int SyncFolderOf(const std::string& inLinuxPath);
// Puts the file inWritten, written through inFd, in place of inTarget in
// one step, durably: its data are flushed first, then it is closed and
// renamed over inTarget, then the folder is flushed. inFd is closed in any
// case, and inWritten removed when it did not take the place. 0, or the
// errno.
int ReplaceWithWritten(int inFd, const std::string& inWritten, const std::string& inTarget);

// ---- Folder and file operations (FileOps.cpp) -------------------------------

// CreateDirectoryW's work (without its fault point) with the Linux mode the
// folder is made with (the umask still applies): ERROR_SUCCESS, or the error
// CreateDirectoryW gives.
DWORD CreateFolder(LPCWSTR inPath, mode_t inMode);

// ---- Folders of the machine (ShellFolders.cpp) ------------------------------

// Drive C:'s folder, and the layer's root when the folder lies below it,
// made where a fresh machine lacks them: the root the calling user's alone
// (mode 0700), drive C:'s folder open to every user of the root (0755),
// whatever the umask. Something else than a folder in the place of either,
// or a root at the user's default place that is not hers, is refused with
// ERROR_UNTRUSTED_MOUNT_POINT, whose text names it; else the error of the
// failed call (a read-only medium, no room).
DWORD MakeSystemDrive();

// Makes a folder that Windows has for the system or the user (a special
// folder, the temporary folder) and the folders above it, down from the
// layer's root and drive C:'s folder where a fresh machine lacks them (the
// root private to the calling Linux user, mode 0700; drive C:'s folder
// 0755; something else in the place of either is refused with
// ERROR_UNTRUSTED_MOUNT_POINT, whose text names it); those that every
// user makes entries in (C:\Users, C:\ProgramData) are open to every Linux
// user of the root when made here. inProfile, when given, is the calling
// user's profile (FindUserProfile) on the way to the folder: made here it is
// private to the calling Linux user (mode 0700, whatever the umask), and one
// found there is gone through only when it is that user's. A Windows error.
DWORD MakeMachineFolder(const std::u16string& inPath, const std::u16string& inProfile = std::u16string());

// The calling user's profile. Windows makes a profile for its user alone; a
// folder that another user made under the profile's name (C:\Users\<user>),
// a link or a file there is neither loaded as the user's profile nor
// touched: the profile has the next name instead, "<user>.<computer>", then
// "<user>.<computer>.000" to ".999". The profile is the first of those
// names that is a folder, not a link, of the calling Linux user, checked at
// each call; when there is none, the first free name, where it is to be
// made (outMissing). ERROR_USER_PROFILE_LOAD when every name is taken (its
// text then names the folder of the user's name, who made it and what an
// administrator does: ProfileRefusalText).
DWORD FindUserProfile(std::u16string& outProfile, bool& outMissing);
// The same, the profile made (with C:\Users) when it is missing: private to
// the calling Linux user (mode 0700, whatever the umask). A Windows error.
DWORD MakeUserProfile(std::u16string& outProfile);
// The end of the text of ERROR_USER_PROFILE_LOAD in this process, after the
// system's sentence: why the last search found no name for the profile;
// empty when none failed.
std::string ProfileRefusalText();

// ---- Attributes and times (FileAttributes.cpp, FileTimes.cpp) --------------

// The Linux path that reaches an open descriptor ("/proc/self/fd/N"), so that
// extended attributes and times work on any kind of descriptor.
std::string DescriptorPath(int inFd);

// The Windows attribute word of an object: the stored word with the folder
// bit from the file system; a file without a stored word is ARCHIVE, a
// folder only DIRECTORY; a volume root is HIDDEN | SYSTEM | DIRECTORY. On a
// file system without extended attributes a file is READONLY when nobody
// may write it, and *outUnstored (when given) is set.
DWORD ReadAttributes(const std::string& inLinuxPath, const struct stat& inStat, bool inIsVolumeRoot = false,
                     bool* outUnstored = nullptr);
// Stores the settable bits of inAttributes (FILE_ATTRIBUTE_NORMAL alone
// clears them all); where the file system stores no extended attributes
// (or inUnstored says ReadAttributes found so), only the read-only bit is
// kept, in the modes. Returns a Windows error. The object's owner may write
// them whatever its modes; where the modes cannot keep the read-only bit
// either, ERROR_NOT_SUPPORTED.
DWORD WriteAttributes(const std::string& inLinuxPath, DWORD inAttributes, bool inUnstored = false);
// WriteAttributes for a file being made or copied: a read-only bit that the
// file system cannot keep is dropped, as the bits that have no place in its
// modes are, and the file is told made.
DWORD WriteNewFileAttributes(const std::string& inLinuxPath, DWORD inAttributes, bool inUnstored = false);
// The bits SetFileAttributesW may set.
const DWORD cSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

FILETIME FileTimeFromTimespec(const struct timespec& inTime);
struct timespec TimespecFromFileTime(const FILETIME& inTime);
bool IsZeroFileTime(const FILETIME& inTime);
// The creation time: the stored one, else the Linux birth time, else the
// older of the modification and change times.
FILETIME ReadCreationTime(const std::string& inLinuxPath, const struct stat& inStat);
// The creation time of a symbolic link itself (inLinkStat from lstat).
FILETIME ReadLinkCreationTime(const std::string& inLinuxPath, const struct stat& inLinkStat);
// Stores the creation time, whatever the modes where the caller owns the
// object; a file system without extended attributes keeps its own (the
// call succeeds, as the other times are set all the same).
DWORD WriteCreationTime(const std::string& inLinuxPath, const FILETIME& inTime);

// Creation, access and write times, attributes and size of an object, as
// the find and attribute functions report them.
void FillAttributeData(const std::string& inLinuxPath, const struct stat& inStat, bool inIsVolumeRoot,
                       WIN32_FILE_ATTRIBUTE_DATA& outData);

// The find data of an object: the fields FillAttributeData fills, the rest
// (names included) empty.
void FillFindData(const std::string& inLinuxPath, const struct stat& inStat, bool inIsVolumeRoot,
                  WIN32_FIND_DATAW& outData);

// A symbolic link as Windows describes the link itself, never its target: a
// reparse point, with DIRECTORY when it leads to a folder (a directory link),
// else ARCHIVE (a file link, also when its target is gone); the link's own
// times; size 0. inTargetStat is PathInfo::Stat of the link.
DWORD LinkAttributes(const struct stat& inTargetStat);
void FillLinkData(const std::string& inLinuxPath, const struct stat& inTargetStat, WIN32_FILE_ATTRIBUTE_DATA& outData);
// The find data of a link: FillLinkData's fields, and the link's reparse tag.
void FillLinkFindData(const std::string& inLinuxPath, const struct stat& inTargetStat, WIN32_FIND_DATAW& outData);
// The attribute word GetFileAttributesW reports for a looked-up object.
DWORD AttributesOf(const PathInfo& inInfo);

// ---- Volumes (Volumes.cpp) -------------------------------------------------

// The serial number of the volume whose Linux folder is inVolumeFolder.
DWORD VolumeSerialNumber(const std::string& inVolumeFolder);

// ---- Share modes and byte-range locks (FileShare.cpp) ----------------------

// Whether an open with these rights takes part in share-mode checks.
bool TakesPartInSharing(DWORD inAccess);

// Holds the layer's exclusive check lock of one file while a share check
// and the step it guards (registering the open, deleting, renaming) run.
class ShareCheckLock {
public:
    explicit ShareCheckLock(int inFd);
    ~ShareCheckLock();
    ShareCheckLock(const ShareCheckLock&) = delete;
    ShareCheckLock& operator=(const ShareCheckLock&) = delete;

private:
    int fFd;
    bool fHeld;
};
// Takes the whole-file check lock of a descriptor, waiting a bounded time
// for another holder; false when it could not be had.
bool TakeCheckLock(int inFd);

// With the check lock held: ERROR_SHARING_VIOLATION when an open with
// inAccess and inShare conflicts with another handle of the file, else
// registers this descriptor's open (kept until the descriptor closes);
// ERROR_LOCK_FAILED on a file system that keeps no locks (NoLocks.h).
DWORD RegisterOpen(int inFd, DWORD inAccess, DWORD inShare);
// With the check lock held: ERROR_SHARING_VIOLATION when another handle would
// refuse an open with inAccess and inShare, without registering anything.
DWORD CheckOpen(int inFd, DWORD inAccess, DWORD inShare);

// Opens inLinuxPath for a share check of a delete or rename (DELETE access,
// all sharing) and holds its check lock while the caller acts. Error() is
// ERROR_SHARING_VIOLATION when another handle refuses deletion.
class DeleteAccessCheck {
public:
    explicit DeleteAccessCheck(const std::string& inLinuxPath);
    ~DeleteAccessCheck();
    DeleteAccessCheck(const DeleteAccessCheck&) = delete;
    DeleteAccessCheck& operator=(const DeleteAccessCheck&) = delete;
    DWORD Error() const { return fError; }

private:
    int fFd = -1;
    DWORD fError = ERROR_SUCCESS;
};

struct RangeLock {
    ULONGLONG Offset;
    ULONGLONG Length;
    bool Exclusive;
};

// Byte-range locks of one handle's descriptor; ioOwn lists the handle's
// locks. ERROR_LOCK_FAILED on a file system that keeps no locks (NoLocks.h).
DWORD LockRange(int inFd, std::vector<RangeLock>& ioOwn, ULONGLONG inOffset, ULONGLONG inLength,
                bool inExclusive, bool inWait);
// Whether a new lock would conflict with one of the handle's own locks.
bool ConflictsWithOwnLocks(const std::vector<RangeLock>& inOwn, ULONGLONG inOffset, ULONGLONG inLength,
                           bool inExclusive);
DWORD UnlockRange(int inFd, std::vector<RangeLock>& ioOwn, ULONGLONG inOffset, ULONGLONG inLength);
// ERROR_LOCK_VIOLATION when a read (or write) of the range through this
// handle is barred by a lock of another handle (or, for writes, a shared
// lock of this one).
DWORD CheckRangeAccess(int inFd, const std::vector<RangeLock>& inOwn, ULONGLONG inOffset, ULONGLONG inLength,
                       bool inWrite);

// ---- Named streams (FileStreams.cpp) ---------------------------------------

// The Linux file that holds the stream inStreamName of the object at
// inMainLinuxPath. With inCreate the object gets a stream store when it has
// none. outExists tells whether the stream exists.
DWORD StreamFile(const std::string& inMainLinuxPath, const std::string& inStreamName, bool inCreate,
                 std::string& outLinuxPath, bool& outExists);

struct StreamEntry {
    std::u16string Name;  // as created
    ULONGLONG Size;
    std::string LinuxPath;
};
std::vector<StreamEntry> ListStreams(const std::string& inMainLinuxPath);
// The folder of an object's stream store; empty when it has none. Read it
// before the object goes, and drop the store with RemoveStreamStore after.
std::string StreamStoreOf(const std::string& inMainLinuxPath);
void RemoveStreamStore(const std::string& inStoreFolder);
// Removes a stream store once its file is gone: the step it follows is
// done, so without memory to list the store it stays, unreached.
void DropStore(const std::string& inStoreFolder) noexcept;
// Removes an item this process made for a call (a file, a copy, a link),
// with its streams; without memory to find those the item goes all the same.
void RemoveMade(const std::string& inLinuxPath) noexcept;
// Gives inTargetLinuxPath copies of the streams of inSourceLinuxPath
// (replacing the target's own).
DWORD CopyStreams(const std::string& inSourceLinuxPath, const std::string& inTargetLinuxPath);

// ---- Open files (Files.cpp) ------------------------------------------------

// A file or folder handle: one Linux descriptor of its own, so that its
// share-mode registration and byte-range locks belong to it alone.
class FileObject : public KernelObject {
public:
    ~FileObject() override;

    int Fd = -1;
    DWORD Access = 0;       // specific rights (generic rights mapped)
    DWORD ShareMode = 0;
    DWORD Flags = 0;        // FILE_FLAG_... of the open
    bool IsDirectory = false;
    bool IsStream = false;
    bool IsPathOnly = false;  // an O_PATH descriptor: no data access, no sharing
    std::u16string WindowsPath;
    std::string LinuxPath;      // the file (the stream's own file for a stream)
    std::string MainLinuxPath;  // the object whose attributes apply
    std::string VolumeFolder;

    // The Linux path that reaches the object whose attributes and times
    // apply, also after a rename while the handle is open.
    std::string MetadataPath() const { return IsStream ? MainLinuxPath : DescriptorPath(Fd); }

    std::mutex Lock;  // guards the fields below
    LONGLONG Position = 0;
    std::vector<RangeLock> Locks;
};

// Maps generic rights to the file-specific ones.
DWORD MapFileAccess(DWORD inAccess);

// CreateFileW's work, returning the object instead of a handle.
DWORD OpenFile(LPCWSTR inPath, DWORD inAccess, DWORD inShare, DWORD inDisposition, DWORD inFlagsAndAttributes,
               std::shared_ptr<FileObject>& outFile, bool& outExisted);

std::shared_ptr<FileObject> FindFile(HANDLE inHandle);

}  // namespace FileSystem
}  // namespace Win32Shim
