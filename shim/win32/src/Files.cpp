// Open files: CreateFileW, ReadFile, WriteFile, file pointers and sizes,
// SetEndOfFile, FlushFileBuffers, GetFileType, GetFileInformationByHandle,
// LockFile(Ex), UnlockFile(Ex).
//
// A handle is a FileObject in the layer's handle table with a Linux
// descriptor of its own and its own file pointer (reads and writes go
// through pread and pwrite at it, so duplicated handles share it as Windows
// handles of one file object do). Windows rules the Linux kernel does not
// know are checked here: the read-only attribute refuses writing and
// deleting opens, CREATE_ALWAYS refuses to replace a hidden or system file
// whose attributes the caller did not repeat, a handle may only read and
// write what its access allows, and locked ranges bar other handles' I/O.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "AclStore.h"
#include "CallBoundary.h"
#include "CallFaults.h"
#include "FileSystem.h"
#include "shim/winerror.h"

namespace Win32Shim {
namespace FileSystem {

namespace FilesLocal {

// Rights that change content. Together with DELETE they are what the read-only attribute refuses,
// and a caller asking for either of them gets no read-only descriptor as a fallback in
// OpenDescriptor.
const DWORD cWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA;
// Rights that need the file's bytes. A handle with none of them, one that just queries attributes
// for example, can live on a path descriptor.
const DWORD cDataRights = FILE_READ_DATA | FILE_EXECUTE | cWriteRights;

// Opens the descriptor of a handle: read and write where the file allows,
// so that every kind of lock can be taken, else read only, else (for
// handles that need no data) a path descriptor.
int OpenDescriptor(const std::string& inLinuxPath, bool inIsDirectory, DWORD inAccess, DWORD inFlags,
                   bool& outPathOnly)
{
    outPathOnly = false;
    // O_NONBLOCK keeps open() from hanging on a special file such as a FIFO or a device, and is
    // taken off again below. O_NOCTTY stops a terminal from becoming the process's controlling
    // terminal, and O_CLOEXEC keeps the descriptor out of programs started later.
    const int common = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = -1;
    if (inIsDirectory) {
        fd = open(inLinuxPath.c_str(), O_RDONLY | O_DIRECTORY | common);
    } else {
        const int sync = (inFlags & FILE_FLAG_WRITE_THROUGH) ? O_DSYNC : 0;
        fd = open(inLinuxPath.c_str(), O_RDWR | common | sync);
        // The errors listed mean that writing is refused, not that the file is missing. For a file
        // of mode 0444 opened with GENERIC_READ by an ordinary user, O_RDWR gives EACCES and
        // O_RDONLY then succeeds. A caller that asked for write rights gets the first error
        // instead.
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY || errno == EPERM) &&
            !(inAccess & cWriteRights))
            fd = open(inLinuxPath.c_str(), O_RDONLY | common);
    }
    // errno here belongs to the last open() tried above. O_PATH needs no permission on the file
    // itself, so a handle without data rights can still be had. The early return skips the flag
    // change below, which the kernel refuses on such a descriptor.
    if (fd < 0 && (errno == EACCES || errno == EPERM) && !(inAccess & cDataRights)) {
        fd = open(inLinuxPath.c_str(), O_PATH | O_CLOEXEC | (inIsDirectory ? O_DIRECTORY : 0));
        outPathOnly = fd >= 0;
        return fd;
    }
    // From here on reads and writes should block as usual, so O_NONBLOCK goes once the open has
    // succeeded.
    if (fd >= 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0)
            fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

bool IsOverwrite(DWORD inDisposition)
{
    // Both dispositions throw away the old content. They differ in the attributes: OpenOnce
    // replaces those for CREATE_ALWAYS and keeps them for TRUNCATE_EXISTING.
    return inDisposition == CREATE_ALWAYS || inDisposition == TRUNCATE_EXISTING;
}

// Attributes a new or replaced file gets: those asked for, with ARCHIVE.
DWORD NewFileAttributes(DWORD inFlagsAndAttributes)
{
    // Attributes and FILE_FLAG_ bits share one DWORD, so the mask keeps just the settable
    // attributes. A request with none of them yields plain ARCHIVE, which OpenOnce takes as
    // nothing to store.
    return (inFlagsAndAttributes & cSettableAttributes) | FILE_ATTRIBUTE_ARCHIVE;
}

// Creates a file that must not exist yet; returns its descriptor or -1 with errno.
int CreateNew(const std::string& inLinuxPath, DWORD inFlags)
{
    const int sync = (inFlags & FILE_FLAG_WRITE_THROUGH) ? O_DSYNC : 0;
    // O_EXCL makes the test for the name and the creation one step, so of two processes racing for
    // a name one gets EEXIST. The process's umask still cuts the 0666.
    return open(inLinuxPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | sync, 0666);
}

// Opens the named stream of an existing file.
DWORD OpenStreamOf(const PathInfo& inInfo, DWORD inAccess, DWORD inShare, DWORD inDisposition, DWORD inFlags,
                   std::shared_ptr<FileObject>& outFile, bool& outExisted)
{
    struct stat mainStat;
    if (stat(inInfo.LinuxPath.c_str(), &mainStat) != 0)
        return ErrorFromErrno(errno);
    // The attributes belong to the main file, so a read-only main file also bars writing, deleting
    // or overwriting its streams.
    const DWORD mainAttributes = ReadAttributes(inInfo.LinuxPath, mainStat);
    if ((mainAttributes & FILE_ATTRIBUTE_READONLY) && ((inAccess & (cWriteRights | DELETE)) || IsOverwrite(inDisposition)))
        return ERROR_ACCESS_DENIED;

    // True for CREATE_NEW, CREATE_ALWAYS and OPEN_ALWAYS. The other two dispositions need a stream
    // that is already there.
    const bool mayCreate = inDisposition != OPEN_EXISTING && inDisposition != TRUNCATE_EXISTING;
    std::string streamPath;
    bool exists = false;
    DWORD error = StreamFile(inInfo.LinuxPath, inInfo.StreamName, mayCreate, streamPath, exists);
    if (error != ERROR_SUCCESS)
        return error;
    if (exists && inDisposition == CREATE_NEW)
        return ERROR_FILE_EXISTS;
    if (!exists && !mayCreate)
        return ERROR_FILE_NOT_FOUND;
    // This tells of the stream, not of the main file. CreateFileW and OpenFile use it to decide
    // whether LinuxPath, here the stream's own file, was made by this call and must go when a
    // later step fails.
    outExisted = exists;
    // The object is made before the descriptor it will own: a failed
    // allocation leaves no descriptor open.
    auto file = std::make_shared<FileObject>();
    int fd = -1;
    bool pathOnly = false;
    if (exists) {
        fd = OpenDescriptor(streamPath, false, inAccess, inFlags, pathOnly);
    } else {
        fd = CreateNew(streamPath, inFlags);
        if (fd < 0 && errno == EEXIST) {
            outExisted = true;
            fd = OpenDescriptor(streamPath, false, inAccess, inFlags, pathOnly);
        }
    }
    if (fd < 0)
        return ErrorFromErrno(errno);
    file->Fd = fd;
    file->IsPathOnly = pathOnly;
    if (!pathOnly) {
        const DWORD shareAccess = inAccess | (IsOverwrite(inDisposition) ? FILE_WRITE_DATA : 0);
        // The lock lasts to the end of the block and so covers both the registration and the cut.
        // Registering first means that an open refused for sharing leaves the content as it was.
        ShareCheckLock check(fd);
        error = RegisterOpen(fd, shareAccess, inShare);
        if (error == ERROR_SUCCESS && outExisted && IsOverwrite(inDisposition) && ftruncate(fd, 0) != 0)
            error = ErrorFromErrno(errno);
    }
    if (error != ERROR_SUCCESS)
        return error;  // the object's destructor closes the descriptor
    // The destructor looks at IsStream: a stream handle with delete-on-close removes the stream's
    // own file and does not look for a stream store beneath it.
    file->IsStream = true;
    file->LinuxPath = streamPath;
    file->MainLinuxPath = inInfo.LinuxPath;
    outFile = file;
    return ERROR_SUCCESS;
}

// Opens the named stream of info's object, making the object first when it
// is missing; a call that fails (a file system that keeps no streams, say)
// removes the object it made.
DWORD OpenStream(const PathInfo& inInfo, DWORD inAccess, DWORD inShare, DWORD inDisposition, DWORD inFlags,
                 std::shared_ptr<FileObject>& outFile, bool& outExisted, bool& outRetry)
{
    outRetry = false;
    bool madeMain = false;
    if (!inInfo.Exists) {
        if (inDisposition == OPEN_EXISTING || inDisposition == TRUNCATE_EXISTING)
            return ERROR_FILE_NOT_FOUND;
        // Held to the end of this block, so that no other holder of the lock can make the name
        // between the check and CreateNew. It is released before the stream itself is opened.
        NewNameLock lock(inInfo);
        if (!lock.NameIsFree()) {
            outRetry = true;  // the main file was made meanwhile in another spelling
            return ERROR_FILE_EXISTS;
        }
        // Only the main file's existence matters here, so it is made without the caller's
        // write-through flag and closed at once. EEXIST is accepted: the file is there, but
        // madeMain stays false and a later failure leaves it alone.
        const int created = CreateNew(inInfo.LinuxPath, 0);
        if (created < 0 && errno != EEXIST)
            return ErrorFromErrno(errno, true);
        if (created >= 0) {
            close(created);
            madeMain = true;
        }
    }
    DWORD error = ERROR_SUCCESS;
    try {
        error = OpenStreamOf(inInfo, inAccess, inShare, inDisposition, inFlags, outFile, outExisted);
    } catch (...) {
        if (madeMain)
            RemoveMade(inInfo.LinuxPath);
        throw;
    }
    // After a sharing violation another handle is already using what was made here, so the main
    // file stays.
    if (error != ERROR_SUCCESS && madeMain && error != ERROR_SHARING_VIOLATION)
        RemoveMade(inInfo.LinuxPath);
    return error;
}

// Makes one attempt at opening or creating the object itself. outRetry reports that the disk
// changed since ResolvePath looked at it; the error returned along with it counts only if OpenFile
// has no attempts left. Everything that can be refused from the attributes is refused before a
// descriptor is opened.
DWORD OpenOnce(const PathInfo& inInfo, DWORD inAccess, DWORD inShare, DWORD inDisposition,
               DWORD inFlagsAndAttributes, bool inMaximumAllowed, std::shared_ptr<FileObject>& outFile,
               bool& outExisted, bool& outRetry)
{
    outRetry = false;
    outExisted = inInfo.Exists;
    // The object is made before the descriptor it will own, with its paths:
    // a failed allocation leaves no descriptor open, and one after the file
    // was made here removes the file (below).
    auto file = std::make_shared<FileObject>();
    file->LinuxPath = inInfo.LinuxPath;
    file->MainLinuxPath = inInfo.LinuxPath;
    DWORD access = inAccess;
    const bool backup = (inFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) != 0;
    int fd = -1;
    bool pathOnly = false;
    bool isDirectory = false;
    bool created = false;
    DWORD attributes = 0;   // of the existing file
    bool unstored = false;  // its file system stores no extended attributes
    DWORD error = ERROR_SUCCESS;
    if (inInfo.Exists) {
        isDirectory = S_ISDIR(inInfo.Stat.st_mode);
        if (inDisposition == CREATE_NEW)
            return ERROR_FILE_EXISTS;
        attributes = ReadAttributes(inInfo.LinuxPath, inInfo.Stat, inInfo.IsVolumeRoot, &unstored);
        const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        if (isDirectory) {
            // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and its content cannot be
            // replaced. OPEN_EXISTING and OPEN_ALWAYS get past this test.
            if (!backup || IsOverwrite(inDisposition))
                return ERROR_ACCESS_DENIED;
            // MAXIMUM_ALLOWED asks for whatever can be had, so a right the attribute forbids is
            // dropped from the access instead of failing the open.
            if (readOnly && inMaximumAllowed)
                access &= ~DELETE;
            if ((readOnly || inInfo.IsVolumeRoot) && (access & DELETE))
                return ERROR_ACCESS_DENIED;
        } else {
            // The same narrowing for a file. An overwriting disposition gets none, because it has
            // to write whatever the access says, and the next test refuses it.
            if (readOnly && inMaximumAllowed && !IsOverwrite(inDisposition))
                access &= ~(cWriteRights | DELETE);
            if (readOnly && ((access & (cWriteRights | DELETE)) || IsOverwrite(inDisposition)))
                return ERROR_ACCESS_DENIED;
            // Leaves the hidden and system bits the file has and the caller did not repeat. A file
            // with HIDDEN and ARCHIVE (0x22) opened with FILE_ATTRIBUTE_NORMAL (0x80) gives 0x22 &
            // 0x06 & ~0x80 = 0x02 and is refused; opened with HIDDEN (0x02) it gives 0 and passes.
            if (inDisposition == CREATE_ALWAYS &&
                (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) & ~inFlagsAndAttributes))
                return ERROR_ACCESS_DENIED;
        }
        fd = OpenDescriptor(inInfo.LinuxPath, isDirectory, access, inFlagsAndAttributes, pathOnly);
        if (fd < 0) {
            // The name was there when ResolvePath looked. Another round lets OPEN_ALWAYS create
            // the file and OPEN_EXISTING report it as missing.
            if (errno == ENOENT)
                outRetry = true;  // removed meanwhile
            return ErrorFromErrno(errno);
        }
        file->Fd = fd;
    } else {
        if (inDisposition == OPEN_EXISTING || inDisposition == TRUNCATE_EXISTING)
            return ERROR_FILE_NOT_FOUND;
        // A name that ends in a separator means a folder, and this call creates files only.
        if (inInfo.TrailingSeparator)
            return ERROR_INVALID_NAME;
        // Keeps errno from CreateNew, since the end of the block runs the lock's destructor, whose
        // own system calls could change it.
        int failure = 0;
        {
            NewNameLock lock(inInfo);
            if (!lock.NameIsFree()) {
                outRetry = true;  // made meanwhile in another spelling
                return ERROR_FILE_EXISTS;
            }
            fd = CreateNew(inInfo.LinuxPath, inFlagsAndAttributes);
            failure = errno;
        }
        if (fd < 0) {
            // On the next round the file is found as existing: CREATE_NEW then fails with
            // ERROR_FILE_EXISTS, while OPEN_ALWAYS opens it.
            if (failure == EEXIST)
                outRetry = true;  // made meanwhile
            return ErrorFromErrno(failure, true);
        }
        created = true;
        file->Fd = fd;
    }

    try {
        if (created) {
            const DWORD newAttributes = NewFileAttributes(inFlagsAndAttributes);
            // Plain ARCHIVE is not written, which spares an ordinary new file the extra step.
            if (newAttributes != FILE_ATTRIBUTE_ARCHIVE)
                WriteAttributes(DescriptorPath(fd), newAttributes);
        }
        file->IsPathOnly = pathOnly;
        if (!pathOnly) {
            // Replacing the content writes to the file, whatever access was asked for.
            const DWORD shareAccess = access | (IsOverwrite(inDisposition) ? FILE_WRITE_DATA : 0);
            // Held to the end of the block, so the attribute change and the cut below happen
            // before the next opener that takes this lock can register. A refused registration
            // skips both.
            ShareCheckLock check(fd);
            error = RegisterOpen(fd, shareAccess, inShare);
            if (error == ERROR_SUCCESS && !created && IsOverwrite(inDisposition)) {
                // The new attributes go first: where they cannot be stored
                // the call fails with the content whole; a cut that fails
                // puts the old ones back.
                const bool replaces = inDisposition == CREATE_ALWAYS;
                // TRUNCATE_EXISTING skips this and keeps the file's attributes.
                if (replaces)
                    error =
                        WriteNewFileAttributes(DescriptorPath(fd), NewFileAttributes(inFlagsAndAttributes), unstored);
                if (error == ERROR_SUCCESS && ftruncate(fd, 0) != 0) {
                    error = ErrorFromErrno(errno);
                    if (replaces)
                        WriteAttributes(DescriptorPath(fd), attributes, unstored);
                }
            }
        }
    } catch (...) {
        if (created)
            unlink(inInfo.LinuxPath.c_str());
        throw;  // the object's end closes the descriptor
    }
    if (error != ERROR_SUCCESS) {
        if (created && error != ERROR_SHARING_VIOLATION)  // (a sharing conflict means another handle has it)
            unlink(inInfo.LinuxPath.c_str());
        return error;
    }
    // Records the access as narrowed above, not as asked for. ReadFile, WriteFile, SetEndOfFile
    // and the locking calls test this value.
    file->Access = access;
    file->IsDirectory = isDirectory;
    outFile = file;
    return ERROR_SUCCESS;
}

// Asks the kernel on each call, so growth through other handles shows. For a stream handle Fd is
// the stream's own file, and so is the size. Folders and a failing fstat both give 0.
LONGLONG FileSize(const FileObject& inFile)
{
    struct stat fileStat;
    if (fstat(inFile.Fd, &fileStat) != 0 || S_ISDIR(fileStat.st_mode))
        return 0;
    return static_cast<LONGLONG>(fileStat.st_size);
}

// The new file pointer of a move, or an error.
DWORD NewPosition(FileObject& ioFile, LONGLONG inDistance, DWORD inMethod, LONGLONG& outPosition)
{
    LONGLONG origin = 0;
    switch (inMethod) {
    case FILE_BEGIN:
        break;
    case FILE_CURRENT:
        origin = ioFile.Position;
        break;
    case FILE_END:
        origin = FileSize(ioFile);
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    // Compares by subtraction because the sum itself could overflow, which is undefined for signed
    // numbers. With a distance of 10, an origin above INT64_MAX - 10 is refused.
    if ((inDistance > 0 && origin > INT64_MAX - inDistance))
        return ERROR_INVALID_PARAMETER;
    outPosition = origin + inDistance;
    // A position past the end of the file is fine, one before its start is not: from 10, a move of
    // -20 gives -10 and ERROR_NEGATIVE_SEEK. outPosition is written even then, so callers store it
    // only after success.
    return outPosition < 0 ? ERROR_NEGATIVE_SEEK : ERROR_SUCCESS;
}

ULONGLONG Combine(DWORD inLow, DWORD inHigh)
{
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 with low 0x10 gives 0x100000010.
    return (ULONGLONG(inHigh) << 32) | inLow;
}

// The file offset an OVERLAPPED names, else the handle's pointer.
LONGLONG StartOffset(const FileObject& inFile, const OVERLAPPED* inOverlapped)
{
    // Reads Position, so the caller must hold the file's Lock.
    return inOverlapped ? static_cast<LONGLONG>(Combine(inOverlapped->Offset, inOverlapped->OffsetHigh))
                        : inFile.Position;
}

}  // namespace FilesLocal

// Runs when the last shared_ptr goes, which can be later than the closing of the handle if another
// thread is still inside a call on this object.
FileObject::~FileObject()
{
    // An open that failed before it got a descriptor has nothing to delete or close.
    if (Fd < 0)
        return;
    if (Flags & FILE_FLAG_DELETE_ON_CLOSE) {
        // Deleted only while the name still leads to this file.
        struct stat own;
        struct stat named;
        // Device and inode number together identify a file. The descriptor is still open here, so
        // the inode number cannot have been given to a new file: one put under the same name since
        // then compares unequal and stays.
        if (fstat(Fd, &own) == 0 && stat(LinuxPath.c_str(), &named) == 0 && own.st_dev == named.st_dev &&
            own.st_ino == named.st_ino) {
            // A destructor cannot pass on a failure (no memory) to find or
            // remove the streams' store: they stay behind then, as after a crash.
            std::string store;
            // The store is looked up through LinuxPath, so this comes before that name is removed.
            try {
                if (!IsStream)
                    store = StreamStoreOf(LinuxPath);
            } catch (...) {
            }
            // Taken from the link count before the removal. A file with a second hard link lives
            // on under its other name, so its streams must stay too.
            const bool lastName = own.st_nlink <= 1;
            // rmdir refuses a folder that is not empty; the folder then stays, and so does its
            // stream store.
            const bool removed = IsDirectory ? rmdir(LinuxPath.c_str()) == 0 : unlink(LinuxPath.c_str()) == 0;
            if (removed && lastName) {
                try {
                    RemoveStreamStore(store);
                } catch (...) {
                }
            }
        }
    }
    close(Fd);
}

// Replaces the generic bits with the file rights they stand for, so that later tests need to know
// specific rights only. GENERIC_READ (0x80000000) becomes FILE_GENERIC_READ (0x120089).
// MAXIMUM_ALLOWED starts as full access, which OpenOnce cuts down for a read-only file.
DWORD MapFileAccess(DWORD inAccess)
{
    DWORD access = inAccess & ~(DWORD(GENERIC_READ) | DWORD(GENERIC_WRITE) | DWORD(GENERIC_EXECUTE) |
                                DWORD(GENERIC_ALL) | DWORD(MAXIMUM_ALLOWED));
    if (inAccess & DWORD(GENERIC_READ))
        access |= FILE_GENERIC_READ;
    if (inAccess & DWORD(GENERIC_WRITE))
        access |= FILE_GENERIC_WRITE;
    if (inAccess & DWORD(GENERIC_EXECUTE))
        access |= FILE_GENERIC_EXECUTE;
    if (inAccess & (DWORD(GENERIC_ALL) | DWORD(MAXIMUM_ALLOWED)))
        access |= FILE_ALL_ACCESS;
    return access;
}

// Returns an error code and leaves the last error to the caller. outFile is set on success alone.
// The access check runs on every attempt, because the path may lead to another object by then.
DWORD OpenFile(LPCWSTR inPath, DWORD inAccess, DWORD inShare, DWORD inDisposition, DWORD inFlagsAndAttributes,
               std::shared_ptr<FileObject>& outFile, bool& outExisted)
{
    // The dispositions are consecutive numbers, CREATE_NEW being 1 and TRUNCATE_EXISTING 5, so two
    // comparisons reject 0, 6 and anything beyond.
    if (inDisposition < CREATE_NEW || inDisposition > TRUNCATE_EXISTING)
        return ERROR_INVALID_PARAMETER;
    if (inShare & ~DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
        return ERROR_INVALID_PARAMETER;
    DWORD access = MapFileAccess(inAccess);
    // Deleting on close needs the DELETE right now, while a refusal can still be reported. The
    // destructor, which does the deleting, has no way to report one.
    if (inFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE)
        access |= DELETE;
    // Tested on the mapped access, so GENERIC_WRITE is enough while FILE_APPEND_DATA alone is not.
    if (inDisposition == TRUNCATE_EXISTING && !(access & FILE_WRITE_DATA))
        return ERROR_INVALID_PARAMETER;
    const bool maximumAllowed = (inAccess & DWORD(MAXIMUM_ALLOWED)) != 0;

    DWORD error = ERROR_SUCCESS;
    // The limit keeps a name that changes all the time from holding the caller forever. After five
    // attempts the last attempt's error is returned.
    for (int attempt = 0; attempt < 5; ++attempt) {
        PathInfo info;
        error = ResolvePath(inPath, info);
        if (error != ERROR_SUCCESS)
            return error;
        // The access list of the object (or of the folder a new file goes to).
        DWORD allowed = access;
        // allowed is a fresh copy of access on each attempt, so what one round's check leaves in
        // it does not carry over to the next.
        error = FileSecurity::CheckOpenAccess(info, inDisposition, maximumAllowed, allowed);
        if (error != ERROR_SUCCESS)
            return error;
        std::shared_ptr<FileObject> file;
        bool retry = false;
        if (info.HasStream) {
            error = FilesLocal::OpenStream(info, allowed, inShare, inDisposition, inFlagsAndAttributes, file,
                                           outExisted, retry);
            // OpenStream does not fill in Access, whereas OpenOnce does so itself because it may
            // narrow it.
            if (error == ERROR_SUCCESS)
                file->Access = allowed;
        } else {
            error = FilesLocal::OpenOnce(info, allowed, inShare, inDisposition, inFlagsAndAttributes, maximumAllowed,
                                         file, outExisted, retry);
        }
        // Tested before the error, since an attempt that wants a retry returns an error code as
        // well.
        if (retry)
            continue;  // another process made or removed the file meanwhile: look again
        if (error != ERROR_SUCCESS)
            return error;
        file->ShareMode = inShare;
        // Copying the strings can run out of memory. By now the file may have been created, and a
        // failed call must not leave it behind.
        try {
            file->WindowsPath = info.FullPath;
            file->VolumeFolder = info.VolumeFolder;
        } catch (...) {
            if (!outExisted)
                unlink(file->LinuxPath.c_str());  // made here
            throw;
        }
        // Set once nothing can fail any more. The destructor acts on FILE_FLAG_DELETE_ON_CLOSE, so
        // setting the flags earlier would let a failed open delete a file that was there before.
        file->Flags = inFlagsAndAttributes;
        outFile = file;
        return ERROR_SUCCESS;
    }
    return error;
}

std::shared_ptr<FileObject> FindFile(HANDLE inHandle)
{
    // The result is null when the handle leads to no FileObject, which callers report as
    // ERROR_INVALID_HANDLE. The shared_ptr keeps the object and its descriptor alive for the
    // length of a call, even if another thread closes the handle meanwhile.
    return FindHandleOf<FileObject>(inHandle);
}

}  // namespace FileSystem
}  // namespace Win32Shim

namespace FS = Win32Shim::FileSystem;

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile)
{
    WIN32SHIM_FILE_FAULT_POINT("CreateFileW", lpFileName, INVALID_HANDLE_VALUE);
    // OpenFile and AddHandle pass on exceptions such as a failed allocation. Win32 callers expect
    // a return value, so such a failure ends as INVALID_HANDLE_VALUE.
    return Win32Shim::WithoutExceptions<HANDLE>(INVALID_HANDLE_VALUE, [&] {
        std::shared_ptr<FS::FileObject> file;
        bool existed = false;
        const DWORD error = FS::OpenFile(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition,
                                         dwFlagsAndAttributes, file, existed);
        if (error != ERROR_SUCCESS) {
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE handle = INVALID_HANDLE_VALUE;
        try {
            handle = Win32Shim::AddHandle(file);
        } catch (...) {
            if (!existed)
                unlink(file->LinuxPath.c_str());  // made here; the object's end closes its descriptor
            throw;
        }
        // The last error has a meaning on success too: with CREATE_ALWAYS and OPEN_ALWAYS it tells
        // a caller whether the file was there before. It is set after AddHandle so that nothing in
        // between can overwrite it.
        SetLastError(existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS)
                         ? ERROR_ALREADY_EXISTS
                         : ERROR_SUCCESS);
        return handle;
    });
}

// The read is finished when the call returns, with an OVERLAPPED as well: that supplies the offset
// and receives the count. The file pointer moves to the end of the bytes read in both cases.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped)
{
    WIN32SHIM_FAULT_POINT("ReadFile", FALSE);
    auto file = FS::FindFile(hFile);
    if (!file)
        return FS::Fail(ERROR_INVALID_HANDLE);
    if ((!lpNumberOfBytesRead && !lpOverlapped) || (!lpBuffer && nNumberOfBytesToRead > 0))
        return FS::Fail(ERROR_INVALID_PARAMETER);
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    if (file->IsDirectory)
        return FS::Fail(ERROR_INVALID_FUNCTION);
    if (!(file->Access & FILE_READ_DATA) || file->IsPathOnly)
        return FS::Fail(ERROR_ACCESS_DENIED);
    // Held through the whole transfer. Threads reading in turn through one file object thus get
    // successive parts, and the list of locks cannot change between the check and the read.
    std::lock_guard<std::mutex> guard(file->Lock);
    const LONGLONG start = FS::FilesLocal::StartOffset(*file, lpOverlapped);
    const DWORD error = FS::CheckRangeAccess(file->Fd, file->Locks, static_cast<ULONGLONG>(start),
                                             nNumberOfBytesToRead, false);
    if (error != ERROR_SUCCESS)
        return FS::Fail(error);
    auto* bytes = static_cast<char*>(lpBuffer);
    DWORD total = 0;
    // pread may return less than asked, so the loop goes on until the count is met or the file
    // ends. Asking for 100 bytes with 60 left gives 60, then 0, and the call returns TRUE with a
    // count of 60. At the end of the file it is TRUE with 0.
    while (total < nNumberOfBytesToRead) {
        ssize_t got = pread(file->Fd, bytes + total, nNumberOfBytesToRead - total, start + total);
        // Pipes and terminals have no offsets and answer pread with ESPIPE; for them a plain read
        // takes the next bytes.
        if (got < 0 && errno == ESPIPE)
            got = read(file->Fd, bytes + total, nNumberOfBytesToRead - total);
        if (got < 0 && errno == EINTR)
            continue;
        // A failure part way leaves the file pointer unmoved and the reported count at 0.
        // WriteFile differs, since its bytes are in the file by then.
        if (got < 0)
            return FS::Fail(FS::ErrorFromErrno(errno));
        if (got == 0)
            break;
        total += static_cast<DWORD>(got);
    }
    file->Position = start + total;
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = total;
    if (lpOverlapped)
        lpOverlapped->InternalHigh = total;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped)
{
    // A failing call may write part of its bytes first (FailCallAfterPart),
    // and then stop (StopCallAfterPart).
    static Win32Shim::CallFaults::Site sFaultSite("WriteFile");
    const Win32Shim::CallFaults::WriteFault fault = Win32Shim::CallFaults::FailsWrite(sFaultSite);
    const DWORD faultError = fault.Fails ? fault.Error : ERROR_SUCCESS;
    const Win32Shim::CallFaults::StopFunction stop = fault.Stop;
    if (fault.Fails) {
        if (fault.Part == 0 && !stop)
            return FALSE;
        // Cuts the request to the part that is to be written before the failure. With 100 bytes
        // and a Part of 30, the loop below writes 30, the pointer and the count show 30, and the
        // call then returns FALSE with the fault's error.
        nNumberOfBytesToWrite = std::min(nNumberOfBytesToWrite, fault.Part);
    }
    auto file = FS::FindFile(hFile);
    if (!file)
        return FS::Fail(ERROR_INVALID_HANDLE);
    if ((!lpNumberOfBytesWritten && !lpOverlapped) || (!lpBuffer && nNumberOfBytesToWrite > 0))
        return FS::Fail(ERROR_INVALID_PARAMETER);
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    if (file->IsDirectory)
        return FS::Fail(ERROR_INVALID_FUNCTION);
    // OpenDescriptor opens for reading and writing wherever it can, so the kernel would let a
    // handle opened for reading write too. This test is what holds the handle to its access.
    if (!(file->Access & (FILE_WRITE_DATA | FILE_APPEND_DATA)) || file->IsPathOnly)
        return FS::Fail(ERROR_ACCESS_DENIED);
    std::lock_guard<std::mutex> guard(file->Lock);
    LONGLONG start = FS::FilesLocal::StartOffset(*file, lpOverlapped);
    const bool appendOnly = !(file->Access & FILE_WRITE_DATA);
    // A handle with append access but no FILE_WRITE_DATA writes at the end of the file, whatever
    // its pointer or the OVERLAPPED says. An OVERLAPPED offset with all bits set in both halves
    // asks for the same.
    if (appendOnly || (lpOverlapped && lpOverlapped->Offset == 0xFFFFFFFF && lpOverlapped->OffsetHigh == 0xFFFFFFFF))
        start = FS::FilesLocal::FileSize(*file);
    // Writing nothing succeeds without a lock check and without moving the file pointer. A fault
    // with a Part of 0 and a stop function also ends up here.
    if (nNumberOfBytesToWrite == 0) {
        if (stop)
            stop();
        return faultError == ERROR_SUCCESS ? TRUE : FS::Fail(faultError);
    }
    const DWORD error = FS::CheckRangeAccess(file->Fd, file->Locks, static_cast<ULONGLONG>(start),
                                             nNumberOfBytesToWrite, true);
    if (error != ERROR_SUCCESS)
        return FS::Fail(error);
    const auto* bytes = static_cast<const char*>(lpBuffer);
    DWORD total = 0;
    while (total < nNumberOfBytesToWrite) {
        ssize_t put = pwrite(file->Fd, bytes + total, nNumberOfBytesToWrite - total, start + total);
        if (put < 0 && errno == ESPIPE)
            put = write(file->Fd, bytes + total, nNumberOfBytesToWrite - total);
        if (put < 0 && errno == EINTR)
            continue;
        // A result of 0 is treated as a full disk, because trying again could loop forever. The
        // pointer and the count are set first, so the caller can tell how much reached the file.
        if (put <= 0) {
            file->Position = start + total;
            if (lpNumberOfBytesWritten)
                *lpNumberOfBytesWritten = total;
            return FS::Fail(put < 0 ? FS::ErrorFromErrno(errno) : ERROR_DISK_FULL);
        }
        total += static_cast<DWORD>(put);
    }
    file->Position = start + total;
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = total;
    if (lpOverlapped)
        lpOverlapped->InternalHigh = total;
    // Comes after the bytes, the pointer and the counts, so the stop finds the partial write
    // complete.
    if (stop)
        stop();
    return faultError == ERROR_SUCCESS ? TRUE : FS::Fail(faultError);
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod)
{
    WIN32SHIM_FAULT_POINT("SetFilePointerEx", FALSE);
    auto file = FS::FindFile(hFile);
    if (!file)
        return FS::Fail(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> guard(file->Lock);
    LONGLONG position = 0;
    const DWORD error = FS::FilesLocal::NewPosition(*file, liDistanceToMove.QuadPart, dwMoveMethod, position);
    if (error != ERROR_SUCCESS)
        return FS::Fail(error);
    // Just the object's own number changes, not the descriptor's offset. Moving past the end does
    // not grow the file; a later write or SetEndOfFile does.
    file->Position = position;
    if (lpNewFilePointer)
        lpNewFilePointer->QuadPart = position;
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    WIN32SHIM_FAULT_POINT("SetFilePointer", INVALID_SET_FILE_POINTER);
    auto file = FS::FindFile(hFile);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part the low one is a signed distance: -10 moves back by 10. With a high part
    // the low one is unsigned bits, hence the cast to DWORD: high 0 with low -10 moves forward by
    // 4294967286, and high -1 with low -10 moves back by 10.
    const LONGLONG distance =
        lpDistanceToMoveHigh
            ? static_cast<LONGLONG>((ULONGLONG(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                    static_cast<DWORD>(lDistanceToMove))
            : static_cast<LONGLONG>(lDistanceToMove);
    std::lock_guard<std::mutex> guard(file->Lock);
    LONGLONG position = 0;
    DWORD error = FS::FilesLocal::NewPosition(*file, distance, dwMoveMethod, position);
    // 0xFFFFFFFF is the failure value, so 0xFFFFFFFE is the highest position that can be returned
    // without a high part. The test comes before the pointer is stored, so a refused move changes
    // nothing.
    if (error == ERROR_SUCCESS && !lpDistanceToMoveHigh && position > 0xFFFFFFFELL)
        error = ERROR_INVALID_PARAMETER;  // the new pointer would not fit the 32-bit result
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return INVALID_SET_FILE_POINTER;
    }
    file->Position = position;
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
    const DWORD low = static_cast<DWORD>(position);
    if (low == INVALID_SET_FILE_POINTER)
        SetLastError(ERROR_SUCCESS);  // tells a real position from a failure
    return low;
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize)
{
    WIN32SHIM_FAULT_POINT("GetFileSizeEx", FALSE);
    auto file = FS::FindFile(hFile);
    if (!file)
        return FS::Fail(ERROR_INVALID_HANDLE);
    if (!lpFileSize)
        return FS::Fail(ERROR_INVALID_PARAMETER);
    // Does not touch the file pointer, so the file's Lock is not needed.
    lpFileSize->QuadPart = FS::FilesLocal::FileSize(*file);
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    WIN32SHIM_FAULT_POINT("GetFileSize", INVALID_FILE_SIZE);
    auto file = FS::FindFile(hFile);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    // The size is split into halves: 5 GiB (0x140000000) gives high 1 and low 0x40000000. Without
    // lpFileSizeHigh the caller gets the low half alone.
    const ULONGLONG size = static_cast<ULONGLONG>(FS::FilesLocal::FileSize(*file));
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    const DWORD low = static_cast<DWORD>(size);
    if (low == INVALID_FILE_SIZE)
        SetLastError(ERROR_SUCCESS);  // tells a real size from a failure
    return low;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile)
{
    WIN32SHIM_FAULT_POINT("SetEndOfFile", FALSE);
    auto file = FS::FindFile(hFile);
    if (!file)
        return FS::Fail(ERROR_INVALID_HANDLE);
    if (file->IsDirectory)
        return FS::Fail(ERROR_INVALID_FUNCTION);
    // The call can cut off existing content, so the right to append is not enough.
    if (!(file->Access & FILE_WRITE_DATA) || file->IsPathOnly)
        return FS::Fail(ERROR_ACCESS_DENIED);
    std::lock_guard<std::mutex> guard(file->Lock);
    // Cuts or extends the file to the file pointer. With the pointer at 4096, a file of 100 bytes
    // grows to 4096, and the added part reads as zeros.
    if (ftruncate(file->Fd, file->Position) != 0)
        return FS::Fail(FS::ErrorFromErrno(errno));
    return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile)
{
    WIN32SHIM_FAULT_POINT("FlushFileBuffers", FALSE);
    auto file = FS::FindFile(hFile);
    if (!file)
        return FS::Fail(ERROR_INVALID_HANDLE);
    if (!(file->Access & (FILE_WRITE_DATA | FILE_APPEND_DATA)) || file->IsPathOnly)
        return FS::Fail(ERROR_ACCESS_DENIED);
    // fsync gives EINVAL for things that cannot be synchronised, such as pipes. There is nothing
    // to flush then, so the call succeeds.
    if (fsync(file->Fd) != 0 && errno != EINVAL)
        return FS::Fail(FS::ErrorFromErrno(errno));
    return TRUE;
}

DWORD WINAPI GetFileType(HANDLE hFile)
{
    auto file = FS::FindFile(hFile);
    struct stat fileStat;
    if (!file || fstat(file->Fd, &fileStat) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    // Cleared on success because callers of GetFileType read the last error to interpret its
    // result, and an old error would mislead them.
    SetLastError(ERROR_SUCCESS);
    if (S_ISCHR(fileStat.st_mode))
        return FILE_TYPE_CHAR;
    if (S_ISFIFO(fileStat.st_mode) || S_ISSOCK(fileStat.st_mode))
        return FILE_TYPE_PIPE;
    // Whatever is left counts as disk, folders and block devices included.
    return FILE_TYPE_DISK;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation)
{
    WIN32SHIM_FAULT_POINT("GetFileInformationByHandle", FALSE);
    auto file = FS::FindFile(hFile);
    if (!file)
        return FS::Fail(ERROR_INVALID_HANDLE);
    if (!lpFileInformation)
        return FS::Fail(ERROR_INVALID_PARAMETER);
    const std::string path = file->MetadataPath();
    struct stat mainStat;
    struct stat ownStat;
    // Attributes, times, link count and file index come from the metadata path, the size from the
    // handle's own descriptor. A stream handle therefore reports the stream's size.
    if (stat(path.c_str(), &mainStat) != 0 || fstat(file->Fd, &ownStat) != 0)
        return FS::Fail(FS::ErrorFromErrno(errno));
    WIN32_FILE_ATTRIBUTE_DATA data;
    FS::FillAttributeData(path, mainStat, false, data);
    BY_HANDLE_FILE_INFORMATION& info = *lpFileInformation;
    info.dwFileAttributes = data.dwFileAttributes;
    info.ftCreationTime = data.ftCreationTime;
    info.ftLastAccessTime = data.ftLastAccessTime;
    info.ftLastWriteTime = data.ftLastWriteTime;
    info.dwVolumeSerialNumber = FS::VolumeSerialNumber(file->VolumeFolder);
    const ULONGLONG size = S_ISDIR(ownStat.st_mode) ? 0 : static_cast<ULONGLONG>(ownStat.st_size);
    info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info.nFileSizeLow = static_cast<DWORD>(size);
    info.nNumberOfLinks = static_cast<DWORD>(mainStat.st_nlink);
    // The inode number serves as the file index. Callers compare it, along with the volume serial
    // number, to tell whether two handles lead to the same file.
    const ULONGLONG index = static_cast<ULONGLONG>(mainStat.st_ino);
    info.nFileIndexHigh = static_cast<DWORD>(index >> 32);
    info.nFileIndexLow = static_cast<DWORD>(index);
    return TRUE;
}

// Byte-range locks: LockFile never waits; LockFileEx waits unless told not
// to, except for a conflict with the handle's own locks, which could never end.
static BOOL LockFileRange(HANDLE inFile, ULONGLONG inOffset, ULONGLONG inLength, bool inExclusive, bool inWait)
{
    auto file = FS::FindFile(inFile);
    if (!file)
        return FS::Fail(ERROR_INVALID_HANDLE);
    if (file->IsDirectory || file->IsPathOnly)
        return FS::Fail(ERROR_INVALID_FUNCTION);
    // Either reading or writing data is enough for both kinds of lock; append access alone is not.
    if (!(file->Access & (FILE_READ_DATA | FILE_WRITE_DATA)))
        return FS::Fail(ERROR_ACCESS_DENIED);
    std::unique_lock<std::mutex> guard(file->Lock);
    // The first try does not wait, even when waiting is allowed, because the file's Lock is held
    // here and a wait would block other calls on the same object.
    DWORD error = FS::LockRange(file->Fd, file->Locks, inOffset, inLength, inExclusive, false);
    if (error == ERROR_LOCK_VIOLATION && inWait) {
        if (!FS::ConflictsWithOwnLocks(file->Locks, inOffset, inLength, inExclusive)) {
            // Waits without the handle's lock, so the handle stays usable meanwhile.
            std::vector<FS::RangeLock> pending;
            // The local shared_ptr keeps the object alive, so the descriptor stays open during the
            // wait even if the handle is closed.
            const int fd = file->Fd;
            guard.unlock();
            // The new lock is collected in pending, because other threads may change file->Locks
            // while the guard is released. It joins the list once the guard is held again.
            error = FS::LockRange(fd, pending, inOffset, inLength, inExclusive, true);
            guard.lock();
            if (error == ERROR_SUCCESS)
                file->Locks.insert(file->Locks.end(), pending.begin(), pending.end());
        }
    }
    if (error != ERROR_SUCCESS)
        return FS::Fail(error);
    return TRUE;
}

static BOOL UnlockFileRange(HANDLE inFile, ULONGLONG inOffset, ULONGLONG inLength)
{
    auto file = FS::FindFile(inFile);
    if (!file)
        return FS::Fail(ERROR_INVALID_HANDLE);
    // The same Lock that ReadFile and WriteFile hold, so a range cannot be given up in the middle
    // of a transfer on this object.
    std::lock_guard<std::mutex> guard(file->Lock);
    const DWORD error = FS::UnlockRange(file->Fd, file->Locks, inOffset, inLength);
    if (error != ERROR_SUCCESS)
        return FS::Fail(error);
    return TRUE;
}

BOOL WINAPI LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToLockLow,
                     DWORD nNumberOfBytesToLockHigh)
{
    WIN32SHIM_FAULT_POINT("LockFile", FALSE);
    // The last two arguments make the lock exclusive and the call return at once on a conflict.
    return LockFileRange(hFile, FS::FilesLocal::Combine(dwFileOffsetLow, dwFileOffsetHigh),
                         FS::FilesLocal::Combine(nNumberOfBytesToLockLow, nNumberOfBytesToLockHigh), true, false);
}

BOOL WINAPI UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToUnlockLow,
                       DWORD nNumberOfBytesToUnlockHigh)
{
    WIN32SHIM_FAULT_POINT("UnlockFile", FALSE);
    return UnlockFileRange(hFile, FS::FilesLocal::Combine(dwFileOffsetLow, dwFileOffsetHigh),
                           FS::FilesLocal::Combine(nNumberOfBytesToUnlockLow, nNumberOfBytesToUnlockHigh));
}

BOOL WINAPI LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD dwReserved, DWORD nNumberOfBytesToLockLow,
                       DWORD nNumberOfBytesToLockHigh, LPOVERLAPPED lpOverlapped)
{
    WIN32SHIM_FAULT_POINT("LockFileEx", FALSE);
    // The OVERLAPPED is required because it carries the offset of the range.
    if (dwReserved != 0 || !lpOverlapped)
        return FS::Fail(ERROR_INVALID_PARAMETER);
    // With no flags the lock is shared and the call waits. LOCKFILE_EXCLUSIVE_LOCK and
    // LOCKFILE_FAIL_IMMEDIATELY together behave as LockFile does.
    return LockFileRange(hFile, FS::FilesLocal::Combine(lpOverlapped->Offset, lpOverlapped->OffsetHigh),
                         FS::FilesLocal::Combine(nNumberOfBytesToLockLow, nNumberOfBytesToLockHigh),
                         (dwFlags & LOCKFILE_EXCLUSIVE_LOCK) != 0, !(dwFlags & LOCKFILE_FAIL_IMMEDIATELY));
}

BOOL WINAPI UnlockFileEx(HANDLE hFile, DWORD dwReserved, DWORD nNumberOfBytesToUnlockLow,
                         DWORD nNumberOfBytesToUnlockHigh, LPOVERLAPPED lpOverlapped)
{
    WIN32SHIM_FAULT_POINT("UnlockFileEx", FALSE);
    if (dwReserved != 0 || !lpOverlapped)
        return FS::Fail(ERROR_INVALID_PARAMETER);
    return UnlockFileRange(hFile, FS::FilesLocal::Combine(lpOverlapped->Offset, lpOverlapped->OffsetHigh),
                           FS::FilesLocal::Combine(nNumberOfBytesToUnlockLow, nNumberOfBytesToUnlockHigh));
}
