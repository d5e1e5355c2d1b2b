// Our own Windows API subset. The system's platform code includes this header
// exactly as it would include the system's; the functions are implemented over
// POSIX and Linux in shim/win32/src.
//
// As on Windows, this header declares the base set (kernel, synchronisation,
// files, memory, processes, named objects, registry, national language,
// system information, time, security basics, COM basics, network connections,
// version resources); the rest comes with its own header: <tlhelp32.h>,
// <psapi.h>, <shellapi.h>, <shlobj.h>, <shobjidl.h>, <knownfolders.h>,
// <aclapi.h>, <sddl.h>, <wtsapi32.h>, <iphlpapi.h>, <dbghelp.h>, <process.h>.
#pragma once

#include "shim/wintypes.h"
#include "shim/winerror.h"
#include "shim/winsync.h"
#include "shim/winbase.h"
#include "shim/winnls.h"
#include "shim/winfile.h"
#include "shim/winmem.h"
#include "shim/winsecurity.h"
#include "shim/winproc.h"
#include "shim/winipc.h"
#include "shim/winmessage.h"
#include "shim/wintime.h"
#include "shim/crttime.h"
#include "shim/crtstring.h"
#include "shim/winreg.h"
#include "shim/winsysinfo.h"
#include "shim/winnet.h"
#include "shim/wincom.h"
#include "shim/winver.h"
#include "shim/winuser.h"
#include "shim/wingdi.h"
