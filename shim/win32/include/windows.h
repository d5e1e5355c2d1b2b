// Our own Windows API subset. The system's platform code includes this header
// exactly as it would include the system's; the functions are implemented over
// POSIX and Linux in shim/win32/src.
#pragma once

#include "shim/wintypes.h"
#include "shim/winerror.h"
#include "shim/winsync.h"
#include "shim/winbase.h"
#include "shim/winnls.h"
