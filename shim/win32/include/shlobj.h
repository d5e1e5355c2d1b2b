// The Windows header of the same name: special folders (declared in
// shim/winshell.h) and the shell-link object (shim/wincomobj.h).
#pragma once

#include "shim/wincomobj.h"
#include "shim/winshell.h"
