// Lock files: processes that share a file coordinate through a lock file
// beside it, and holding the lock file open in one of two ways is the lock.
// Type 1 (shared, for readers): the file open for reading with read sharing,
// so any number of holders may have it at once. Type 2 (exclusive, for a
// writer): the file open for writing without sharing, so nobody else may hold
// either type meanwhile. Type 0 means no lock. Windows' sharing checks give
// exactly these rules between processes and between objects of one process;
// a process that ends loses its handles and so its locks.
//
// GLockFileImp (platform/GLockFileImp.h) is the platform interface of such a
// lock; PWinLockFileImp its Windows implementation. The lock file is created when missing and never
// deleted here; its content is not used.
//
// A busy lock is no error: Lock returns false and the caller decides whether
// to try again. Busy means another holder's sharing, or a lock file marked
// for deletion (denied access while not even its attributes can be read;
// it goes with its last handle). A lock file that cannot exist at its place
// (missing folder, bad network path or name) raises GSimpleException 40092
// "Internal error. Could not lock."; any other refusal raises
// GCustomException 40092 whose text is the lock file's native path, ": " and
// the system's text of the error: denied access to a lock file that is
// there (read-only for the exclusive type, not to be opened so by this user,
// a folder in its place) or to one its folder will not take ("Access is
// denied."), a disk that is full or write-protected ("The media is write
// protected.").
//
// One object belongs to one user; the object itself is not locked.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

#include "platform/GLockFileImp.h"
#include "platform/GPathName.h"

class PWinLockFileImp : public GLockFileImp {
public:
    // No lock, no handle.
    explicit PWinLockFileImp(const GPathName& inLockFile);
    // Releases a lock still held, so that a lock leaked on an error path does
    // not block every other holder until the process ends.
    ~PWinLockFileImp() override;

    // Opens the lock file (created when missing): type 1 with read access
    // and read sharing, type 2 with write access and no sharing. A held lock
    // is neither converted nor taken twice: false, nothing changes.
    bool Lock(int32_t inType) override;
    // Closes the handle of a held lock; false when none is held or closing
    // failed. The lock counts as released either way.
    bool UnLock() override;
    bool IsLocked(int32_t inType) const override;
    const GPathName& GetLockFileSpec() const override;

private:
    // Opens the lock file for the type; INVALID_HANDLE_VALUE when the lock is
    // busy. A refused open is judged in the same step by what stands at the
    // name, and raises its error unless it means "busy".
    HANDLE Open(const std::u16string& inApiPath, bool inShared) const;
    // Raises the error of a failed open other than denied access unless it
    // means "busy".
    void JudgeOpenError(DWORD inError) const;
    // Raises GCustomException 40092 with the lock file and the system's text
    // of the error.
    [[noreturn]] void ThrowRefusal(DWORD inError) const;

    GPathName fPath;    // the lock file, fixed at construction
    int32_t fLockType;  // the type held: 0, 1 or 2
    HANDLE fHandle;     // the open lock file; INVALID_HANDLE_VALUE when none
};
