// The Windows header of the same name: command-line splitting (declared in shim/winproc.h),
// file information, file operations and opening documents (shim/winshell.h).
#pragma once

#include "shim/winproc.h"
#include "shim/winshell.h"
