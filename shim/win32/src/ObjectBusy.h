// What another user of the computer holds that keeps a call of the layer from
// a named object or a change of the machine's registry keys: the lock of the
// objects or of the machine's registry keys, kept past the wait for it; an
// object's file, locked against its holders; an object of that user's that
// is damaged while it is held; or a second live object under a name. None of
// them ends before that user's programs let go, and none is this process's
// doing. Or the lock is a file another user made: the lock of the objects in
// a root its administrator did not prepare, which that user may remove at
// any time, or the registry's lock in a folder where only its owner makes
// files, which an administrator removes. The call fails with ERROR_BUSY, and
// the system's text of that error in this process (FormatMessage) names the
// file, what it is and until when it keeps the user out, so that the user
// learns who keeps the name or the keys and what to wait for.
#pragma once

#include <string>

#include "shim/wintypes.h"

namespace Win32Shim {
namespace ObjectBusy {

enum class Cause { ObjectsLock, LockedFile, DamagedObject, SecondObject, ForeignLock, RegistryLock, ForeignRegistryLock };

// Records the file (a Linux path) and the cause for the error's text, and
// returns ERROR_BUSY. Allocates nothing.
DWORD Refuse(const char* inPath, Cause inCause);

// The system's text of ERROR_BUSY in this process: the last file recorded and
// what it is; empty when none was.
std::string Text();

}  // namespace ObjectBusy
}  // namespace Win32Shim
