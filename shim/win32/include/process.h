// The Windows header of the same name: the C runtime's thread functions (declared in shim/winproc.h).
#pragma once

#include "shim/winproc.h"
