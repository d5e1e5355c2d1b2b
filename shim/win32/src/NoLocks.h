// A file system that keeps no locks: an NFS mount whose lock service does
// not answer, a CIFS or FUSE mount that refuses them. The kernel's lock calls
// (flock, fcntl's record locks) fail there with ENOLCK or EOPNOTSUPP. The
// layer's named objects, the changes of its registry and the share modes and
// byte-range locks of its files rest on those locks, so their calls fail
// there with ERROR_LOCK_FAILED ("Unable to lock a region of a file."), whose
// system text in this process then goes on with the folder whose file system
// gave no lock, the system's reason, and what to do.
//
// The layer takes its locks through Flock and RecordLock. Each is a fault
// point of the layer's test seam, "KernelLock" (shim/Win32ShimFaults.h):
// only the calls on files below the layer's root count (of those, with a
// part of a file name asked for, the ones whose Linux path holds it), and a
// failing one fails as on such a file system (ENOLCK).
#pragma once

#include <fcntl.h>

#include <string>

#include "shim/wintypes.h"

namespace Win32Shim {
namespace NoLocks {

// flock(2) on the descriptor: 0, or -1 with errno set.
int Flock(int inDescriptor, int inOperation);
// A lock command of fcntl(2) (F_OFD_SETLK, F_OFD_SETLKW, F_OFD_GETLK, ...)
// on the descriptor: 0, or -1 with errno set.
int RecordLock(int inDescriptor, int inCommand, struct flock& ioRange);

// Whether a failed lock call's errno says that the file system keeps no
// locks.
bool LacksLocks(int inErrno);

// Records the folder of the file (a Linux path, or the file open as the
// descriptor) and the errno of its failed lock call for the error's text,
// and returns ERROR_LOCK_FAILED. Allocates nothing.
DWORD Refuse(const char* inPath, int inErrno);
DWORD Refuse(int inDescriptor, int inErrno);

// The error of a failed lock call on the file: Refuse's when the file
// system keeps no locks, else inOther.
DWORD ErrorOf(const char* inPath, int inErrno, DWORD inOther);
DWORD ErrorOf(int inDescriptor, int inErrno, DWORD inOther);

// What the system's text of ERROR_LOCK_FAILED says in this process after
// its sentence: the last folder refused, why and what to do; empty when
// none was.
std::string Text();

}  // namespace NoLocks
}  // namespace Win32Shim
