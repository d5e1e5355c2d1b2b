// What another program holds that keeps a call of the layer from a named
// object or a change of the machine's registry keys: the lock of the objects
// or of the machine's registry keys, kept past the wait for it; an object's
// file, locked against its holders; an object of another user's that is
// damaged while it is held; or an object that a program of an earlier version of the caller's user keeps where
// programs of this version do not make it, beside the one they use
// (EarlierObjects.h); or the caller's own user's list of the holders of
// her objects, locked against her programs' marks (HolderLists.h). None of
// them ends before that program lets go, and none is this process's doing.
// Or the lock is a file another user made: the lock of the objects in a root
// its administrator did not prepare, which that user may remove at any time,
// or the registry's lock in a folder where only its owner makes files, which
// an administrator removes.
//
// The call fails with ERROR_BUSY, unless a program of the caller's own user,
// seen holding it (LockHolders.h), keeps a named object from it (the lock of
// the objects, an object's file locked, a damaged object it holds, or an
// object of an earlier version): then with ERROR_EXCL_SEM_ALREADY_OWNED ("The exclusive
// semaphore is owned by another process."), so that the caller can tell the
// user to quit or restart that program. The
// system's text of that error in this process (FormatMessage) names the file,
// what it is, the program that holds it where the layer can tell
// (LockHolders.h), and until when it keeps the user out, so that the user
// learns who keeps the name or the keys and what to do.
#pragma once

#include <string>

#include "LockHolders.h"
#include "shim/wintypes.h"

namespace Win32Shim {
namespace ObjectBusy {

enum class Cause {
    ObjectsLock,
    LockedFile,
    DamagedObject,
    ForeignLock,
    RegistryLock,
    ForeignRegistryLock,
    EarlierVersionObject,
    HolderList
};

// Records the file (a Linux path), the cause and the program that holds it
// for the error's text, and returns the error: ERROR_EXCL_SEM_ALREADY_OWNED
// for a named object's file or lock held by a program of the caller's user
// (inHolder), ERROR_BUSY otherwise.
// Allocates nothing.
DWORD Refuse(const char* inPath, Cause inCause, const LockHolders::Holder& inHolder = LockHolders::Holder());

// The same, where the program that holds the file open as inDescriptor (a
// write lock on it with inWriter) is sought later, by Settle, once the
// caller no longer holds the lock of the objects: the walk that finds it
// reads the machine's processes (LockHolders.h). For a list of holders
// (Cause::HolderList), only other users' programs are sought: the caller's
// user's hold locks on it too. ERROR_BUSY until then. The record keeps a
// descriptor of the file of its own until Settle or the next refusal.
// Allocates nothing.
DWORD RefuseHeld(const char* inPath, Cause inCause, int inDescriptor, bool inWriter = false);

// Where inError is the refusal that RefuseHeld recorded last in this
// process: seeks the program that holds the file, where the file is still
// locked, and returns the refusal's error as that program makes it
// (ERROR_EXCL_SEM_ALREADY_OWNED for one of the caller's user). Any other
// error is returned as it is. Called where no lock other processes wait for
// is held. Allocates nothing.
DWORD Settle(DWORD inError) noexcept;

// The system's text of inCode (ERROR_BUSY or ERROR_EXCL_SEM_ALREADY_OWNED)
// in this process: the last refusal with that error, its file and what it
// is; empty when there was none.
std::string Text(DWORD inCode);

}  // namespace ObjectBusy
}  // namespace Win32Shim
