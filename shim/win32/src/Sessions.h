// Sessions of processes, shared by the layer's session and process functions.
#pragma once

#include <sys/types.h>

#include "shim/wintypes.h"

namespace Win32Shim {
namespace Sessions {

// The session of a process: the caller's settings for the caller; the session
// its layer settings name (its initial WIN32SHIM_SESSION) for another process
// of the layer; the active console session (or 0) for any other process.
DWORD SessionOfProcess(pid_t inPid);

}  // namespace Sessions
}  // namespace Win32Shim
