// What another program holds that keeps a call of the layer from a change of
// the machine's registry keys or from the root's named objects: the lock of
// the machine's registry keys, kept past the wait for it, or made by another
// user where only the folder's owner makes files; or named objects that a
// program of an earlier version of the layer holds in the place where that
// version kept them, which the root's object service does not start beside
// (the two would keep one name as two objects). None of them ends before
// that program lets go, and none is this process's doing.
//
// The call fails with ERROR_BUSY, unless a program of the caller's own user,
// seen holding it (LockHolders.h), keeps named objects from it: then with
// ERROR_EXCL_SEM_ALREADY_OWNED ("The exclusive semaphore is owned by another
// process."), so that the caller can tell the user to quit or restart that
// program. The system's text of that error in this process (FormatMessage)
// names the file, what it is, the program that holds it where the layer can
// tell, and until when it keeps the user out, so that the user learns who
// keeps the keys or the objects and what to do.
#pragma once

#include <string>

#include "LockHolders.h"
#include "shim/wintypes.h"

namespace Win32Shim {
namespace ObjectBusy {

enum class Cause { RegistryLock, ForeignRegistryLock, EarlierVersionObject };

// Records the file (a Linux path), the cause and the program that holds it
// for the error's text, and returns the error: ERROR_EXCL_SEM_ALREADY_OWNED
// for an earlier version's named object held by a program of the caller's
// user (inHolder), ERROR_BUSY otherwise.
// Allocates nothing.
DWORD Refuse(const char* inPath, Cause inCause, const LockHolders::Holder& inHolder = LockHolders::Holder());

// The system's text of inCode (ERROR_BUSY or ERROR_EXCL_SEM_ALREADY_OWNED)
// in this process: the last refusal with that error, its file and what it
// is; empty when there was none.
std::string Text(DWORD inCode);

}  // namespace ObjectBusy
}  // namespace Win32Shim
