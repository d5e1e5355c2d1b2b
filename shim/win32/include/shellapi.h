// Our own Windows API subset: the shell's file operations, file information, recycle bin,
// opening documents and command-line split.
#pragma once

#include "shim/winshell.h"
#include "shim/winshellargs.h"
