// GLockFileImp: the platform interface of a lock file (lock types, the error
// id, the operations). Processes that share a file coordinate through a lock
// file beside it: type 1 (shared, for readers) may have any number of
// holders, type 2 (exclusive, for a writer) one holder and no reader; type 0
// means no lock. The platform's implementation (PWinLockFileImp on Windows)
// is made by Make; its rules are described with it.
#pragma once

#include <cstdint>

class GPathName;

class GLockFileImp {
public:
    // The lock types.
    enum : int32_t {
        cNoLock = 0,
        cSharedLock = 1,
        cExclusiveLock = 2
    };

    // The platform's lock of the lock file inLockFile (no lock held yet).
    static GLockFileImp* Make(const GPathName& inLockFile);

    // Frees nothing of its own.
    virtual ~GLockFileImp();
    // True when the lock of the type is now held; false when it is busy or
    // this object holds a lock already. Type 0 (and any type other than 1
    // and 2) records "none" and gives true.
    virtual bool Lock(int32_t inType) = 0;
    // True when a held lock was released.
    virtual bool UnLock() = 0;
    // Whether the type held equals inType (IsLocked(0) while nothing is held).
    virtual bool IsLocked(int32_t inType) const = 0;
    virtual const GPathName& GetLockFileSpec() const = 0;

protected:
    GLockFileImp() = default;

private:
    GLockFileImp(const GLockFileImp&) = delete;
    GLockFileImp& operator=(const GLockFileImp&) = delete;
};
