// Creating, removing, moving and copying: CreateDirectoryW, RemoveDirectoryW,
// DeleteFileW, MoveFileW, MoveFileExW, CopyFileW, CopyFileExW.
//
// Windows' rules, kept by the layer for every Linux user:
// - a read-only file is not deleted or replaced (ERROR_ACCESS_DENIED), a
//   read-only folder not removed; a read-only file may be renamed;
// - deleting, renaming or replacing an object that another handle holds
//   open without FILE_SHARE_DELETE fails with ERROR_SHARING_VIOLATION;
// - a deleted name goes at once, also while handles are open (they keep
//   working), as with Windows' POSIX deletion;
// - a symbolic link is removed itself, never its target: RemoveDirectoryW
//   removes a link to a folder, DeleteFileW a link to a file or one whose
//   target is gone (each refuses the other kind, as for folders and files);
// - MoveFileExW replaces only with MOVEFILE_REPLACE_EXISTING, never a
//   folder, and fails with ERROR_ALREADY_EXISTS otherwise, also for a name
//   another process makes at the same moment (in any spelling, as creators
//   of the layer do): the look at the name and the move are one step;
//   between volumes (drive letters or shares) files are copied and the
//   source deleted with MOVEFILE_COPY_ALLOWED, folders never move
//   (ERROR_NOT_SAME_DEVICE); a file arrives there only as a whole copy,
//   flushed beside the target (under a name that fits the folder however
//   long the target's is) and then renamed; it replaces a file only once
//   the source has shown it can leave its folder, and the source leaves its
//   name only once the target holds the copy on the disk, so a move that
//   fails leaves both as they were, and one cut anywhere (a kill, a power
//   cut) leaves the source or the target holding it under its own name;
//   what a killed call left beside goes at the next copy to a new name or
//   move between volumes in that folder (RemoveEndedBeside);
// - a symbolic link moves itself, never its target, which is neither read
//   nor bound by its share modes: between volumes it is made again at the
//   destination leading where it led (a link to a folder, to a file, to
//   nothing alike), then the source link goes; a link and its target are
//   two items, and a link moved onto its target meets an existing item;
// - copies carry the data, the named streams, the attributes (read-only
//   included) and the last-write time; the creation time is that of the
//   copy; a copy to a new name gets it only once it is whole; to a file
//   system without extended attributes they carry the data, the read-only
//   bit (in the modes) and the last-write time, as Windows' copies to a
//   file system without streams carry what it keeps;
// - a call that finds no memory fails with ERROR_NOT_ENOUGH_MEMORY and
//   undoes each step it made.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

#include "CallBoundary.h"
#include "CallFaults.h"
#include "FileSystem.h"
#include "FolderListing.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace FileSystem {

namespace FileOpsLocal {

const DWORD cCopyChunk = 1 << 20;

// An item this process made for a call (a copy, a link), beside its target
// or already under the target's name, until the call keeps it: a failure or
// an exception that ends the call before removes it, so a call that does not
// complete leaves nothing of its own behind.
class MadeItem {
public:
    explicit MadeItem(const std::string& inLinuxPath) noexcept : fPath(&inLinuxPath) {}
    ~MadeItem()
    {
        if (fPath)
            RemoveMade(*fPath);
    }
    MadeItem(const MadeItem&) = delete;
    MadeItem& operator=(const MadeItem&) = delete;

    // The item was renamed to inLinuxPath (a string that outlives this).
    void MovedTo(const std::string& inLinuxPath) noexcept { fPath = &inLinuxPath; }
    void Keep() noexcept { fPath = nullptr; }

private:
    const std::string* fPath;
};

bool IsReadOnly(const PathInfo& inInfo)
{
    return (ReadAttributes(inInfo.LinuxPath, inInfo.Stat, inInfo.IsVolumeRoot) & FILE_ATTRIBUTE_READONLY) != 0;
}

// Removes a symbolic link itself: its target, and the target's share modes
// and streams, stay untouched.
DWORD RemoveLink(const PathInfo& inInfo)
{
    return unlink(inInfo.LinuxPath.c_str()) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno);
}

// Deletes a looked-up file with the share check, and its stream store; a
// symbolic link goes alone.
DWORD DeleteLinuxFile(const PathInfo& inInfo)
{
    if (inInfo.IsLink)
        return RemoveLink(inInfo);
    DeleteAccessCheck check(inInfo.LinuxPath);
    if (check.Error() != ERROR_SUCCESS)
        return check.Error();
    const std::string store = StreamStoreOf(inInfo.LinuxPath);
    if (unlink(inInfo.LinuxPath.c_str()) != 0)
        return ErrorFromErrno(errno);
    if (inInfo.Stat.st_nlink <= 1)
        DropStore(store);
    return ERROR_SUCCESS;
}

// Whether two looked-up existing names are one item: one file or folder,
// or one link (a link and what it leads to are two items).
bool SameItem(const PathInfo& inFirst, const PathInfo& inSecond)
{
    if (!inFirst.Exists || !inSecond.Exists || inFirst.IsLink != inSecond.IsLink)
        return false;
    struct stat first = inFirst.Stat;
    struct stat second = inSecond.Stat;
    if (inFirst.IsLink &&
        (lstat(inFirst.LinuxPath.c_str(), &first) != 0 || lstat(inSecond.LinuxPath.c_str(), &second) != 0))
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Whether two Linux paths name one item (a link as itself).
bool SameLinuxItem(const std::string& inFirst, const std::string& inSecond)
{
    struct stat first;
    struct stat second;
    return lstat(inFirst.c_str(), &first) == 0 && lstat(inSecond.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// What a symbolic link leads to, as it is written in the link.
DWORD ReadLinkText(const std::string& inLinuxPath, std::string& outText)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink(inLinuxPath.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return ErrorFromErrno(errno);
        if (static_cast<size_t>(length) < buffer.size()) {
            outText.assign(buffer.data(), static_cast<size_t>(length));
            return ERROR_SUCCESS;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The longest name, in bytes, that the Linux folder takes: what its file
// system says, and no more than the layer's names may have.
size_t LongestNameIn(const std::string& inFolder)
{
    const long longest = pathconf(inFolder.empty() ? "." : inFolder.c_str(), _PC_NAME_MAX);
    return longest > 0 && longest < NAME_MAX ? static_cast<size_t>(longest) : NAME_MAX;
}

// A name beside inLinuxPath, in its folder, for an item of this process on
// its way in or out: "<name>.~move<process id>.<inAttempt>". Where that would
// be longer than the folder takes, the name is cut (where a character
// starts) to leave room for the mark, so an item with a name as long as the
// folder allows has one beside it too.
std::string BesideName(const std::string& inLinuxPath, int inAttempt)
{
    const size_t leafStart = inLinuxPath.find_last_of('/') + 1;  // 0 without a folder
    const std::string mark = ".~move" + std::to_string(getpid()) + "." + std::to_string(inAttempt);
    const size_t longest = LongestNameIn(inLinuxPath.substr(0, leafStart));
    size_t kept = inLinuxPath.size() - leafStart;
    if (kept + mark.size() > longest) {
        kept = longest > mark.size() ? longest - mark.size() : 0;
        while (kept > 0 && (static_cast<unsigned char>(inLinuxPath[leafStart + kept]) & 0xC0) == 0x80)
            --kept;
    }
    return inLinuxPath.substr(0, leafStart + kept) + mark;
}

// The process id that a name BesideName gave ends with: the name ends in
// ".~move<digits>.<digits>"; else 0.
pid_t BesideNameProcess(const char* inName)
{
    static const char cMark[] = ".~move";
    const size_t markLength = sizeof(cMark) - 1;
    auto isDigit = [](char inChar) { return inChar >= '0' && inChar <= '9'; };
    size_t end = strlen(inName);
    size_t start = end;
    while (start > 0 && isDigit(inName[start - 1]))
        --start;
    if (start == end || start == 0 || inName[start - 1] != '.')
        return 0;
    end = start - 1;
    start = end;
    while (start > 0 && isDigit(inName[start - 1]))
        --start;
    if (start == end || start < markLength || strncmp(inName + start - markLength, cMark, markLength) != 0)
        return 0;
    pid_t process = 0;
    const std::from_chars_result read = std::from_chars(inName + start, inName + end, process);
    return read.ec == std::errc() && read.ptr == inName + end && process > 0 ? process : 0;
}

// Removes from the Linux folder what ended processes left there on their
// way in or out (named by BesideName), before a copy to a new name or a
// move between volumes makes its own. By the order of those steps, such an item never
// holds the only copy of its data: a copy or link beside a target had not
// yet taken the target's place, so its source is whole; a source's second
// name either shares its file with the source's own name, or the target
// already held the copy on the disk. Only the user's own items go (a
// look at each without following a link): never another user's, and
// never those of a process that runs, whoever's it is (a process id given
// again only keeps them longer). A copy takes its named streams with it; a
// second name leaves them to its file's other names. Whatever fails is
// left as it is: the call goes on.
void RemoveEndedBeside(const std::string& inFolder) noexcept
{
    const int folder = open(inFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    {
        FolderListing listing(folder);
        const uid_t user = geteuid();
        const pid_t self = getpid();
        while (const dirent* entry = listing ? listing.Next() : nullptr) {
            const pid_t process = BesideNameProcess(entry->d_name);
            struct stat item;
            if (process == 0 || process == self ||
                fstatat(folder, entry->d_name, &item, AT_SYMLINK_NOFOLLOW) != 0 || item.st_uid != user ||
                S_ISDIR(item.st_mode) || kill(process, 0) == 0 || errno != ESRCH)
                continue;
            std::string store;
            try {
                if (S_ISREG(item.st_mode) && item.st_nlink <= 1)
                    store = StreamStoreOf(inFolder + "/" + entry->d_name);
            } catch (const std::bad_alloc&) {
            }
            if (unlinkat(folder, entry->d_name, 0) == 0)
                DropStore(store);
        }
    }
    close(folder);
}

const int cBesideAttempts = 100;

// Makes a link with inText beside inLinuxPath, under a name no other item
// has (outBeside). An errno, or 0.
int MakeLinkBeside(const std::string& inText, const std::string& inLinuxPath, std::string& outBeside)
{
    for (int attempt = 0; attempt < cBesideAttempts; ++attempt) {
        outBeside = BesideName(inLinuxPath, attempt);
        if (symlink(inText.c_str(), outBeside.c_str()) == 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Whether the folder's sticky bit keeps the process from removing the
// item there (it owns neither the item nor the folder, and is not the
// administrator): EPERM, else 0. A look that fails gives its errno.
int StickyRefusal(const PathInfo& inItem)
{
    struct stat folder;
    struct stat item;
    if (lstat(inItem.ParentLinuxPath.c_str(), &folder) != 0 || lstat(inItem.LinuxPath.c_str(), &item) != 0)
        return errno;
    const uid_t user = geteuid();
    const bool refused = (folder.st_mode & S_ISVTX) && user != 0 && user != folder.st_uid && user != item.st_uid;
    return refused ? EPERM : 0;
}

// Whether a refused hard link tells of a file system (or a file) that has
// no more names to give, rather than of a folder that cannot change.
bool NoHardLinkThere(int inErrno)
{
    return inErrno == EPERM || inErrno == EOPNOTSUPP || inErrno == EMLINK || inErrno == ENOSYS;
}

// Puts the whole item made beside the target (inBeside: a copy of the
// source, or a link like it) in the target's place, then removes the
// source, so that wherever the process or the machine stops, the source or
// the target holds it under its own name:
// - first the source shows it can leave its folder, as its removal needs:
//   it gets a second name there (a hard link), or, on a file system without
//   hard links, the folder's permissions are asked; the sticky bit is asked
//   in both cases. A source that cannot go stops the move with the target
//   untouched;
// - then the item replaces the target in one rename, and the target's
//   folder is flushed: the target holds it on the disk from here on;
// - only then do the source's name and its second name go.
// A failure before the target is replaced removes the second name and the
// item beside. The target's old streams go with it. What the steps need is
// found before the first of them, so from the second name on nothing
// allocates: the move ends whole or undone.
DWORD ReplaceFromBeside(const PathInfo& inSource, const PathInfo& inTarget, const std::string& inBeside)
{
    MadeItem made(inBeside);
    const std::string targetStore = inTarget.IsLink ? std::string() : StreamStoreOf(inTarget.LinuxPath);
    const std::string sourceStore = inSource.IsLink ? std::string() : StreamStoreOf(inSource.LinuxPath);
    // A link's target, and who holds it open, have no say in its move.
    std::optional<DeleteAccessCheck> sourceCheck;
    if (!inSource.IsLink)
        sourceCheck.emplace(inSource.LinuxPath);
    if (sourceCheck && sourceCheck->Error() != ERROR_SUCCESS)
        return sourceCheck->Error();
    int failure = StickyRefusal(inSource);
    std::string second;
    bool linked = false;
    if (failure == 0) {
        failure = EEXIST;
        for (int attempt = 0; attempt < cBesideAttempts && failure == EEXIST; ++attempt) {
            second = BesideName(inSource.LinuxPath, attempt);
            // A link is given a second name itself, never what it leads to.
            failure = linkat(AT_FDCWD, inSource.LinuxPath.c_str(), AT_FDCWD, second.c_str(), 0) == 0 ? 0 : errno;
        }
        linked = failure == 0;
        if (NoHardLinkThere(failure))
            failure = faccessat(AT_FDCWD, inSource.ParentLinuxPath.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
    }
    if (failure == 0 && rename(inBeside.c_str(), inTarget.LinuxPath.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        if (linked)
            unlink(second.c_str());
        return ErrorFromErrno(failure, true);
    }
    made.Keep();
    // The item is the only copy of its data once the source goes.
    SyncFolderOf(inTarget.LinuxPath);
    if (inTarget.Stat.st_nlink <= 1)
        DropStore(targetStore);
    // Should a removal fail all the same, the move has happened and the
    // source's data stay under the name that is left.
    const bool removed = unlink(inSource.LinuxPath.c_str()) == 0;
    const bool secondRemoved = !linked || unlink(second.c_str()) == 0;
    if (removed && secondRemoved && inSource.Stat.st_nlink <= 1)
        DropStore(sourceStore);
    return ERROR_SUCCESS;
}

// Moves a symbolic link to another volume: the link is made again at the
// target with what the source link says, then the source link goes. What it
// leads to is never opened. inTarget is missing, or an item the caller
// found replaceable: then the new link is made beside it and takes its place
// as a copied file does (ReplaceFromBeside). ERROR_ALREADY_EXISTS when a
// missing target was made meanwhile.
DWORD MoveLinkToVolume(const PathInfo& inSource, const PathInfo& inTarget)
{
    std::string text;
    DWORD error = ReadLinkText(inSource.LinuxPath, text);
    if (error != ERROR_SUCCESS)
        return error;
    if (inTarget.Exists) {
        std::string beside;
        const int failure = MakeLinkBeside(text, inTarget.LinuxPath, beside);
        if (failure != 0)
            return ErrorFromErrno(failure, true);
        return ReplaceFromBeside(inSource, inTarget, beside);
    }
    {
        // Made meanwhile in another spelling, the name exists.
        NewNameLock lock(inTarget);
        if (!lock.NameIsFree())
            return ERROR_ALREADY_EXISTS;
        if (symlink(text.c_str(), inTarget.LinuxPath.c_str()) != 0)
            return errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno, true);
    }
    error = RemoveLink(inSource);
    if (error != ERROR_SUCCESS)
        unlink(inTarget.LinuxPath.c_str());  // never two
    return error;
}

struct HandleHolder {
    HANDLE Handle = nullptr;
    ~HandleHolder()
    {
        if (Handle)
            RemoveHandle(Handle);
    }
};

// Copies one file. inReplace: an existing target is overwritten (else
// ERROR_FILE_EXISTS). Reports progress like CopyFileExW. inFlush: the copy
// is on the disk when the call returns (it is to be the only one).
// outLinuxPath, when given, gets the copy's Linux path.
DWORD CopyOneFile(LPCWSTR inSource, LPCWSTR inTarget, bool inReplace, LPPROGRESS_ROUTINE inProgress, LPVOID inData,
                  LPBOOL inCancel, bool inFlush = false, std::string* outLinuxPath = nullptr)
{
    PathInfo sourceInfo;
    DWORD error = ResolvePath(inSource, sourceInfo);
    if (error == ERROR_SUCCESS && !sourceInfo.Exists)
        error = ERROR_FILE_NOT_FOUND;
    if (error == ERROR_SUCCESS && S_ISDIR(sourceInfo.Stat.st_mode) && !sourceInfo.HasStream)
        error = ERROR_ACCESS_DENIED;
    if (error != ERROR_SUCCESS)
        return error;

    std::shared_ptr<FileObject> source;
    bool existed = false;
    error = OpenFile(inSource, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, 0, source, existed);
    if (error != ERROR_SUCCESS)
        return error;
    std::shared_ptr<FileObject> target;
    error = OpenFile(inTarget, GENERIC_WRITE | DELETE, 0, inReplace ? CREATE_ALWAYS : CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL, target, existed);
    if (error != ERROR_SUCCESS)
        return error;
    const std::string& targetPath = target->LinuxPath;
    MadeItem made(targetPath);  // a copy that does not complete is not left behind

    HandleHolder sourceHandle;
    HandleHolder targetHandle;
    if (inProgress) {
        sourceHandle.Handle = AddHandle(source);
        targetHandle.Handle = AddHandle(target);
    }
    struct stat sourceStat;
    if (fstat(source->Fd, &sourceStat) != 0)
        return ErrorFromErrno(errno);
    LARGE_INTEGER total;
    total.QuadPart = sourceStat.st_size;
    LARGE_INTEGER done;
    done.QuadPart = 0;
    bool quiet = inProgress == nullptr;
    bool aborted = false;
    auto report = [&](DWORD inReason) {
        if (quiet)
            return;
        const DWORD answer = inProgress(total, done, total, done, 1, inReason, sourceHandle.Handle,
                                        targetHandle.Handle, inData);
        if (answer == PROGRESS_CANCEL || answer == PROGRESS_STOP)
            aborted = true;
        else if (answer == PROGRESS_QUIET)
            quiet = true;
    };
    report(CALLBACK_STREAM_SWITCH);
    std::vector<char> buffer(std::min<LONGLONG>(cCopyChunk, std::max<LONGLONG>(total.QuadPart, 1)));
    while (!aborted && !(inCancel && *inCancel)) {
        const ssize_t got = pread(source->Fd, buffer.data(), buffer.size(), done.QuadPart);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = ErrorFromErrno(errno);
            break;
        }
        if (got == 0)
            break;
        // A test may cut the chunk's write, and stop the process there.
        static CallFaults::Site sChunkSite("CopyFileChunk");
        const CallFaults::WriteFault fault = CallFaults::FailsWrite(sChunkSite);
        const ssize_t wanted = fault.Fails ? std::min<ssize_t>(got, fault.Part) : got;
        ssize_t written = 0;
        while (written < wanted) {
            const ssize_t put = pwrite(target->Fd, buffer.data() + written, static_cast<size_t>(wanted - written),
                                       done.QuadPart + written);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                error = put < 0 ? ErrorFromErrno(errno) : ERROR_DISK_FULL;
                break;
            }
            written += put;
        }
        if (fault.Stop)
            fault.Stop();
        if (error == ERROR_SUCCESS && fault.Fails)
            error = fault.Error;
        if (error != ERROR_SUCCESS)
            break;
        done.QuadPart += got;
        report(CALLBACK_CHUNK_FINISHED);
    }
    if (error == ERROR_SUCCESS && (aborted || (inCancel && *inCancel)))
        error = ERROR_REQUEST_ABORTED;
    if (error == ERROR_SUCCESS && !source->IsStream && !target->IsStream) {
        error = CopyStreams(source->LinuxPath, targetPath);
        const DWORD attributes = ReadAttributes(source->LinuxPath, sourceStat) | FILE_ATTRIBUTE_ARCHIVE;
        if (error == ERROR_SUCCESS)
            error = WriteNewFileAttributes(targetPath, attributes);
    }
    if (error == ERROR_SUCCESS) {
        struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
        if (futimens(target->Fd, times) != 0)
            error = ErrorFromErrno(errno);
    }
    if (error == ERROR_SUCCESS && inFlush) {
        if (const int failure = SyncDescriptor(target->Fd))
            error = ErrorFromErrno(failure);
    }
    if (error != ERROR_SUCCESS)
        return error;
    if (outLinuxPath)
        *outLinuxPath = targetPath;
    made.Keep();
    return ERROR_SUCCESS;
}

// Copies the file, flushed, to a name beside the target in its folder that
// no other item has: outBeside gets the copy's Linux path.
DWORD CopyBeside(LPCWSTR inSourcePath, const PathInfo& inTarget, LPPROGRESS_ROUTINE inProgress, LPVOID inData,
                 LPBOOL inCancel, std::string& outBeside)
{
    const std::u16string folder = inTarget.FullPath.substr(0, inTarget.FullPath.find_last_of(u'\\') + 1);
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < cBesideAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
        const std::string besideLinux = BesideName(inTarget.LinuxPath, attempt);
        const std::u16string beside = folder + ToUtf16(besideLinux.substr(besideLinux.find_last_of('/') + 1));
        error = CopyOneFile(inSourcePath, beside.c_str(), false, inProgress, inData, inCancel, true, &outBeside);
    }
    return error;
}

// Gives the item made beside a missing target the target's name, only where
// the name is still free in every spelling: under the lock that creators of
// the folder take, by the rename that refuses a name taken meanwhile.
// ERROR_ALREADY_EXISTS when another item took it.
DWORD NameFromBeside(const std::string& inBeside, const PathInfo& inTarget)
{
    NewNameLock lock(inTarget);
    if (!lock.NameIsFree())
        return ERROR_ALREADY_EXISTS;
    const int failure = RenameNoReplace(inBeside, inTarget.LinuxPath);
    if (failure != 0)
        return failure == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(failure, true);
    SyncFolderOf(inTarget.LinuxPath);
    return ERROR_SUCCESS;
}

// CopyFileExW. A missing target gets a whole copy, made and flushed beside
// it and then named where the name is still free, so its name never holds
// part of a copy. An existing target, or one another item took meanwhile,
// is refused (ERROR_FILE_EXISTS) or, where it may be replaced, written in
// its place: the open checks that it may be (its sharing, read-only).
DWORD CopyFileTo(LPCWSTR inSourcePath, LPCWSTR inTargetPath, bool inReplace, LPPROGRESS_ROUTINE inProgress,
                 LPVOID inData, LPBOOL inCancel)
{
    PathInfo target;
    if (ResolvePath(inTargetPath, target) == ERROR_SUCCESS && !target.Exists && !target.HasStream) {
        RemoveEndedBeside(target.ParentLinuxPath);
        std::string copy;
        DWORD error = CopyBeside(inSourcePath, target, inProgress, inData, inCancel, copy);
        if (error == ERROR_SUCCESS) {
            MadeItem made(copy);
            error = NameFromBeside(copy, target);
            if (error == ERROR_SUCCESS)
                made.Keep();
        }
        if (error != ERROR_ALREADY_EXISTS)
            return error;
        if (!inReplace)
            return ERROR_FILE_EXISTS;
    }
    return CopyOneFile(inSourcePath, inTargetPath, inReplace, inProgress, inData, inCancel);
}

// What a move answers when the name it moves to was made meanwhile: told
// with ERROR_ALREADY_EXISTS, or, when the move may replace, looked at afresh
// (outAgain), as the replacement's checks apply to what is there now.
DWORD TakenMeanwhile(DWORD inFlags, bool& outAgain)
{
    outAgain = (inFlags & MOVEFILE_REPLACE_EXISTING) != 0;
    return ERROR_ALREADY_EXISTS;
}

// Moves the item within its volume by one rename: over the target when it
// was found and may be replaced, else only where the name is still free in
// every spelling, under the lock that creators of the folder take, and by
// the rename that refuses a name taken meanwhile. ERROR_NOT_SAME_DEVICE when
// the two lie on different Linux file systems.
DWORD MoveWithinVolume(const PathInfo& inSource, const PathInfo& inTarget, bool inSameObject, DWORD inFlags,
                       bool& outAgain)
{
    std::string targetPath = inTarget.LinuxPath;
    if (inSameObject) {
        // Another spelling of the same name: the new spelling replaces the old.
        std::u16string leaf = inTarget.FullPath;
        while (!leaf.empty() && leaf.back() == u'\\')
            leaf.pop_back();
        leaf = leaf.substr(leaf.find_last_of(u'\\') + 1);
        targetPath = inTarget.ParentLinuxPath + (inTarget.ParentLinuxPath == "/" ? "" : "/") + ToUtf8(leaf);
        if (targetPath == inSource.LinuxPath)
            return ERROR_SUCCESS;
    }
    // A link's target, and who holds it open, have no say in its move.
    std::optional<DeleteAccessCheck> sourceCheck;
    if (!inSource.IsLink)
        sourceCheck.emplace(inSource.LinuxPath);
    if (sourceCheck && sourceCheck->Error() != ERROR_SUCCESS)
        return sourceCheck->Error();
    int failure = 0;
    if (inTarget.Exists && !inSameObject) {
        if (rename(inSource.LinuxPath.c_str(), targetPath.c_str()) != 0)
            failure = errno;
    } else {
        std::optional<NewNameLock> lock;
        if (!inSameObject) {
            lock.emplace(inTarget);
            if (!lock->NameIsFree())
                return TakenMeanwhile(inFlags, outAgain);
        }
        failure = RenameNoReplace(inSource.LinuxPath, targetPath);
        if (failure == EEXIST && inSameObject && SameLinuxItem(inSource.LinuxPath, targetPath)) {
            // A file system that ignores case itself finds the item under
            // its new spelling: the rename gives it that spelling.
            failure = rename(inSource.LinuxPath.c_str(), targetPath.c_str()) == 0 ? 0 : errno;
        } else if (failure == EEXIST) {
            return TakenMeanwhile(inFlags, outAgain);
        }
    }
    if (failure != 0)
        return ErrorFromErrno(failure, true);
    if (inFlags & MOVEFILE_WRITE_THROUGH) {
        SyncFolderOf(inSource.LinuxPath);
        SyncFolderOf(targetPath);
    }
    return ERROR_SUCCESS;
}

// Moves a file to another volume: a whole copy, made and flushed beside the
// target, takes the target's place before the source goes, so neither a
// failure nor the end of the process leaves part of a copy under the
// target's name. A missing target's name is taken only where it is still
// free (NameFromBeside); an existing target is replaced once the source has
// shown it can go, and the source goes once the target holds the copy on the
// disk (ReplaceFromBeside), so a move that fails leaves it as it was.
DWORD MoveFileToVolume(LPCWSTR inSourcePath, const PathInfo& inSource, const PathInfo& inTarget, DWORD inFlags,
                       bool& outAgain)
{
    {
        DeleteAccessCheck sourceCheck(inSource.LinuxPath);
        if (sourceCheck.Error() != ERROR_SUCCESS)
            return sourceCheck.Error();
    }
    std::string copy;
    DWORD error = CopyBeside(inSourcePath, inTarget, nullptr, nullptr, nullptr, copy);
    if (error != ERROR_SUCCESS)
        return error;
    if (inTarget.Exists)
        return ReplaceFromBeside(inSource, inTarget, copy);
    MadeItem made(copy);
    error = NameFromBeside(copy, inTarget);
    if (error == ERROR_ALREADY_EXISTS)
        return TakenMeanwhile(inFlags, outAgain);
    if (error != ERROR_SUCCESS)
        return error;
    made.MovedTo(inTarget.LinuxPath);
    // The source goes even when it is read-only: the copy carries the
    // attribute. A source that cannot go takes the copy from the name: never two.
    error = DeleteLinuxFile(inSource);
    if (error == ERROR_SUCCESS)
        made.Keep();
    return error;
}

// One try of MoveFileExW: looks both names up, checks them and moves.
// outAgain: the target was made meanwhile and the move looks again.
DWORD MoveOnce(LPCWSTR inSourcePath, LPCWSTR inTargetPath, DWORD inFlags, bool& outAgain)
{
    PathInfo source;
    DWORD error = ResolvePath(inSourcePath, source);
    if (error == ERROR_SUCCESS && !source.Exists)
        error = ERROR_FILE_NOT_FOUND;
    if (error == ERROR_SUCCESS && (source.HasStream || source.IsVolumeRoot))
        error = source.HasStream ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED;
    if (error != ERROR_SUCCESS)
        return error;
    PathInfo target;
    error = ResolvePath(inTargetPath, target);
    if (error == ERROR_SUCCESS && (target.HasStream || target.IsVolumeRoot))
        error = target.HasStream ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED;
    if (error != ERROR_SUCCESS)
        return error;

    const bool sourceIsFolder = S_ISDIR(source.Stat.st_mode);
    const bool sameObject = SameItem(source, target);
    // A file to be replaced stays checked until it is: no handle that
    // refuses its deletion is opened meanwhile.
    std::optional<DeleteAccessCheck> targetCheck;
    if (target.Exists && !sameObject) {
        if (!(inFlags & MOVEFILE_REPLACE_EXISTING))
            return ERROR_ALREADY_EXISTS;
        if (sourceIsFolder || S_ISDIR(target.Stat.st_mode) || IsReadOnly(target))
            return ERROR_ACCESS_DENIED;
        if (!target.IsLink) {
            targetCheck.emplace(target.LinuxPath);
            if (targetCheck->Error() != ERROR_SUCCESS)
                return targetCheck->Error();
        }
    }
    if (sourceIsFolder && target.LinuxPath.compare(0, source.LinuxPath.size() + 1, source.LinuxPath + "/") == 0)
        return ERROR_SHARING_VIOLATION;  // a folder cannot move into itself

    if (source.VolumeFolder == target.VolumeFolder) {
        error = MoveWithinVolume(source, target, sameObject, inFlags, outAgain);
        if (error != ERROR_NOT_SAME_DEVICE)
            return error;
    }

    // Another volume: a link is made again there, files are copied, then the
    // source goes.
    if (!(inFlags & MOVEFILE_COPY_ALLOWED) || (sourceIsFolder && !source.IsLink))
        return ERROR_NOT_SAME_DEVICE;
    RemoveEndedBeside(source.ParentLinuxPath);
    RemoveEndedBeside(target.ParentLinuxPath);
    if (source.IsLink) {
        error = MoveLinkToVolume(source, target);
        if (error == ERROR_ALREADY_EXISTS && !target.Exists)
            return TakenMeanwhile(inFlags, outAgain);
    } else {
        error = MoveFileToVolume(inSourcePath, source, target, inFlags, outAgain);
    }
    if (error == ERROR_SUCCESS && (inFlags & MOVEFILE_WRITE_THROUGH))
        sync();
    return error;
}

}  // namespace FileOpsLocal

DWORD CreateFolder(LPCWSTR inPath, mode_t inMode)
{
    PathInfo info;
    DWORD error = ResolvePath(inPath, info);
    if (error == ERROR_SUCCESS && info.HasStream)
        error = ERROR_INVALID_NAME;
    if (error == ERROR_SUCCESS && info.Exists)
        error = ERROR_ALREADY_EXISTS;
    if (error == ERROR_SUCCESS) {
        // Made meanwhile in another spelling, the name exists.
        NewNameLock lock(info);
        if (!lock.NameIsFree())
            error = ERROR_ALREADY_EXISTS;
        else if (mkdir(info.LinuxPath.c_str(), inMode) != 0)
            error = errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFromErrno(errno, true);
    }
    return error;
}

}  // namespace FileSystem
}  // namespace Win32Shim

namespace FS = Win32Shim::FileSystem;

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes)
{
    WIN32SHIM_FILE_FAULT_POINT("CreateDirectoryW", lpPathName, FALSE);
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&]() -> BOOL {
        const DWORD error = FS::CreateFolder(lpPathName, 0777);
        return error == ERROR_SUCCESS ? TRUE : FS::Fail(error);
    });
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName)
{
    WIN32SHIM_FAULT_POINT("RemoveDirectoryW", FALSE);
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&]() -> BOOL {
        FS::PathInfo info;
        DWORD error = FS::ResolvePath(lpPathName, info);
        if (error == ERROR_SUCCESS && info.HasStream)
            error = ERROR_INVALID_NAME;
        if (error == ERROR_SUCCESS && !info.Exists)
            error = ERROR_FILE_NOT_FOUND;
        if (error == ERROR_SUCCESS && !S_ISDIR(info.Stat.st_mode))
            error = ERROR_DIRECTORY;
        if (error == ERROR_SUCCESS && info.IsLink) {
            error = FS::FileOpsLocal::RemoveLink(info);
            return error == ERROR_SUCCESS ? TRUE : FS::Fail(error);
        }
        if (error == ERROR_SUCCESS && (info.IsVolumeRoot || FS::FileOpsLocal::IsReadOnly(info)))
            error = ERROR_ACCESS_DENIED;
        if (error == ERROR_SUCCESS) {
            // The current folder is held open by the process, as on Windows.
            FS::PathInfo current;
            WCHAR currentDot[] = {u'.', 0};
            if (FS::ResolvePath(currentDot, current) == ERROR_SUCCESS && current.Exists &&
                current.Stat.st_dev == info.Stat.st_dev && current.Stat.st_ino == info.Stat.st_ino)
                error = ERROR_SHARING_VIOLATION;
        }
        if (error != ERROR_SUCCESS)
            return FS::Fail(error);
        FS::DeleteAccessCheck check(info.LinuxPath);
        if (check.Error() != ERROR_SUCCESS)
            return FS::Fail(check.Error());
        const std::string store = FS::StreamStoreOf(info.LinuxPath);
        if (rmdir(info.LinuxPath.c_str()) != 0)
            return FS::Fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : FS::ErrorFromErrno(errno));
        FS::DropStore(store);
        return TRUE;
    });
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName)
{
    WIN32SHIM_FAULT_POINT("DeleteFileW", FALSE);
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&]() -> BOOL {
        FS::PathInfo info;
        DWORD error = FS::ResolvePath(lpFileName, info);
        if (error == ERROR_SUCCESS && !info.Exists)
            error = ERROR_FILE_NOT_FOUND;
        if (error != ERROR_SUCCESS)
            return FS::Fail(error);
        if (info.HasStream) {
            // Deletes the named stream only.
            std::string streamPath;
            bool exists = false;
            error = FS::StreamFile(info.LinuxPath, info.StreamName, false, streamPath, exists);
            if (error == ERROR_SUCCESS && !exists)
                error = ERROR_FILE_NOT_FOUND;
            if (error == ERROR_SUCCESS && FS::FileOpsLocal::IsReadOnly(info))
                error = ERROR_ACCESS_DENIED;
            if (error == ERROR_SUCCESS) {
                FS::DeleteAccessCheck check(streamPath);
                error = check.Error();
                if (error == ERROR_SUCCESS && unlink(streamPath.c_str()) != 0)
                    error = FS::ErrorFromErrno(errno);
            }
            if (error != ERROR_SUCCESS)
                return FS::Fail(error);
            return TRUE;
        }
        if (S_ISDIR(info.Stat.st_mode))
            return FS::Fail(ERROR_ACCESS_DENIED);
        if (!info.IsLink && FS::FileOpsLocal::IsReadOnly(info))
            return FS::Fail(ERROR_ACCESS_DENIED);
        error = FS::FileOpsLocal::DeleteLinuxFile(info);
        if (error != ERROR_SUCCESS)
            return FS::Fail(error);
        return TRUE;
    });
}

BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags)
{
    WIN32SHIM_FAULT_POINT("MoveFileExW", FALSE);
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&]() -> BOOL {
        if (!lpExistingFileName || !lpNewFileName)
            return FS::Fail(ERROR_INVALID_PARAMETER);
        if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT)
            return FS::Fail(ERROR_NOT_SUPPORTED);
        // A target made by another process while the move replaces is looked at
        // again, a few times: each try that meets one saw it missing before.
        const int cTries = 3;
        DWORD error = ERROR_SUCCESS;
        for (int attempt = 0; attempt < cTries; ++attempt) {
            bool again = false;
            error = FS::FileOpsLocal::MoveOnce(lpExistingFileName, lpNewFileName, dwFlags, again);
            if (!again)
                break;
        }
        return error == ERROR_SUCCESS ? TRUE : FS::Fail(error);
    });
}

BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName)
{
    return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI CopyFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, LPPROGRESS_ROUTINE lpProgressRoutine,
                        LPVOID lpData, LPBOOL pbCancel, DWORD dwCopyFlags)
{
    WIN32SHIM_FAULT_POINT("CopyFileExW", FALSE);
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&]() -> BOOL {
        if (!lpExistingFileName || !lpNewFileName)
            return FS::Fail(ERROR_INVALID_PARAMETER);
        const DWORD error =
            FS::FileOpsLocal::CopyFileTo(lpExistingFileName, lpNewFileName, !(dwCopyFlags & COPY_FILE_FAIL_IF_EXISTS),
                                         lpProgressRoutine, lpData, pbCancel);
        if (error != ERROR_SUCCESS)
            return FS::Fail(error);
        return TRUE;
    });
}

BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists)
{
    return CopyFileExW(lpExistingFileName, lpNewFileName, nullptr, nullptr, nullptr,
                       bFailIfExists ? COPY_FILE_FAIL_IF_EXISTS : 0);
}
