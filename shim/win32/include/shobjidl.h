// The Windows header of the same name: the shell-link object's interfaces
// (declared in shim/wincomobj.h).
#pragma once

#include "shim/wincomobj.h"
