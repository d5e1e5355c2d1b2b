// GLockFile: a lock held on a lock file through the platform's file-sharing
// rules (PWinLockFileImp): any number of shared (reading) holders, or one
// exclusive (writing) holder, between processes and between objects of one
// process. Holding a lock is the open lock file; a process that ends loses
// its locks.
//
// Lock returns false when the lock is busy, or when this object holds a lock
// already (a held lock is never converted: UnLock first). A lock file that
// cannot exist where it is asked for, or that the system refuses for good
// (read-only for a writer, a folder that takes no new file), raises 40092
// "Internal error. Could not lock." (for a refusal with the lock file's path
// and the system's reason as its text).
//
// Destroying an object releases the lock it still holds. One object belongs
// to one user at a time.
#pragma once

#include <cstdint>

#include "core/GAutoPtr.h"
#include "platform/GPathName.h"
#include "platform/GLockFileImp.h"

class GLockFile {
public:
    enum LockType : int32_t {
        cNoLock = GLockFileImp::cNoLock,
        cSharedLock = GLockFileImp::cSharedLock,        // readers
        cExclusiveLock = GLockFileImp::cExclusiveLock,  // a writer
    };

    // A lock on the lock file at the path; nothing held yet.
    explicit GLockFile(const GPathName& inLockFile);
    // A new lock on the other's lock file; it holds nothing of its own.
    GLockFile(const GLockFile& inOther);
    ~GLockFile();

    // True when the lock is now held; false when it is busy or this object
    // holds a lock already. Type 0 records "none" and gives true.
    bool Lock(LockType inType);
    // Releases a held lock; false when none was held.
    bool UnLock();
    // Whether this object holds the type; asked for the shared type, also
    // true while it holds the exclusive one.
    bool IsLocked(LockType inType) const;
    // Removes the lock file when this object holds no lock; a failure to
    // remove it (another holder has it open) is ignored. Throws
    // GSimpleException GMessageIDs::cLockFileInUse while this object holds a lock.
    void DeleteFile();
    const GPathName& GetLockFileSpec() const;

private:
    GLockFile& operator=(const GLockFile&) = delete;

    GAutoPtr<GLockFileImp> fImp;
};
