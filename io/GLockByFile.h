// GLockByFile: holds a GLockFile lock for the length of a scope.
//
//     GLockByFile lock(lockFilePath, GLockFile::cExclusiveLock, true);
//     ... write the shared file ...
//     // released here
//
// Asked to wait, the constructor tries again every 150 ms until the lock is
// granted, but not for ever: a lock that stays busy after pauses adding up to
// the longest wait (GetMaxWait, 30 seconds unless set otherwise, or the
// shorter wait the caller names) raises GSimpleException 40092 "Internal
// error. Could not lock.", so a holder that hangs cannot freeze the waiting
// thread. The wait's end is thrown as a GLockBusyException, so that a caller
// tells a lock another holder kept from one that cannot be had at all (a
// read-only lock file asked for writing, a folder that takes no new file:
// GLockFile's error, which names the lock file and the system's reason,
// passes out at once, before any pause). Not asked to wait, it tries once
// and HasLock tells the outcome.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/GException.h"
#include "io/GLockFile.h"

class GPathName;

// The end of a wait for a lock that stayed busy throughout: 40092 "Internal
// error. Could not lock." as every lock that cannot be had, of a type of its
// own.
class GLockBusyException : public GSimpleException {
public:
    GLockBusyException() : GSimpleException(GMessageIDs::cCouldNotLock) {}
};

class GLockByFile {
public:
    enum : int32_t {
        cRetryMilliseconds = 150,        // the pause between two attempts
        cDefaultMaxWaitMilliseconds = 30000
    };

    // Takes the lock of the type on the lock file; type 0 counts as held at
    // once. Locking errors (a missing folder) and a wait that runs out pass
    // out of the constructor; nothing is held then. A wait runs at most
    // inMaxWaitMilliseconds, or GetMaxWait when that is 0 or less.
    GLockByFile(const GPathName& inLockFile, GLockFile::LockType inType, bool inWait = true,
                int32_t inMaxWaitMilliseconds = 0);
    // Copies the flag and makes a lock on the same lock file that holds
    // nothing of its own.
    GLockByFile(const GLockByFile& inOther);
    // ReleaseLock.
    ~GLockByFile();

    bool HasLock() const { return fHasLock; }
    // Unlocks when held.
    void ReleaseLock();

    // The longest a waiting constructor waits, in milliseconds, for every
    // lock of the process; 0 or less restores the default.
    static void SetMaxWait(int32_t inMilliseconds);
    static int32_t GetMaxWait();

private:
    GLockByFile& operator=(const GLockByFile&) = delete;

    bool fHasLock;
    GLockFile fLockFile;

    static std::atomic<int32_t> sMaxWaitMilliseconds;
};
