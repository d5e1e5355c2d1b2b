// A program's side of the root's object service (ObjectProtocol.h): the
// connection that holds one object, made to the service of the current
// settings' root and to nothing else.
//
// The service is the one listening at the socket in the root's kernel folder
// (SharedFolders::OpenKernelFolder), and the program trusts it only when the
// kernel tells that it runs as the account the root names for it, the
// folder's owner. Where none listens, a program whose user alone reaches the
// root (her default root) starts it herself, as her own, and it ends again
// once nobody has held an object there for a while; on a root that several
// users share, the administrator starts it (win32shim-share-root), and the
// call fails with ERROR_SERVICE_NOT_ACTIVE, whose system text names the
// command and who may run it. Nothing falls back to files another user can
// write. A service that ended is told at the next call of every connection
// to it (ERROR_SERVICE_NOT_ACTIVE), never waited for without end.
#pragma once

#include <string>

#include "ObjectProtocol.h"
#include "ScopedDescriptor.h"
#include "shim/wintypes.h"

namespace Win32Shim {
namespace ObjectService {

// Opens or makes the object at the service: the connection that holds it,
// the service's reply (whose Error is ERROR_SUCCESS here) and, for a
// mapping, the descriptor of its memory. A Windows error: the reply's
// error (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE,
// ERROR_NOT_ENOUGH_QUOTA, ...), ERROR_SERVICE_NOT_ACTIVE (no service, one
// that ended or does not answer, one that runs as another account or could
// not start), ERROR_EXCL_SEM_ALREADY_OWNED or ERROR_BUSY (a program of an
// earlier version holds objects of the root, ObjectBusy.h),
// ERROR_LOCK_FAILED (a service to be started on a file system that keeps no
// locks, NoLocks.h), ERROR_UNTRUSTED_MOUNT_POINT (SharedFolders.h), or the
// error of a failed system call.
DWORD OpenObject(const OpenRequest& inRequest, ScopedDescriptor& outConnection, Reply& outReply,
                 ScopedDescriptor& outMemory);

// Sends one request on an object's connection and reads its reply, waiting
// for it inMilliseconds (INFINITE: without end) and a little more, as long
// as the service may take to answer. ERROR_SERVICE_NOT_ACTIVE where the
// service ended or does not answer.
DWORD Exchange(int inConnection, const unsigned char* inMessage, size_t inLength, DWORD inMilliseconds,
               Reply& outReply);

// Whether the service at the other end of the connection has ended, or the
// connection holds what no request of this program asked for (it is then
// let go, and the service drops what it held for it).
bool HasEnded(int inConnection);

// The system's text of ERROR_SERVICE_NOT_ACTIVE in this process: what kept
// the last call from the service, and what to do; empty when nothing did.
std::string Text();

}  // namespace ObjectService
}  // namespace Win32Shim
