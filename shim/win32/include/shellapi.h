// The Windows header of the same name: command-line splitting (declared in shim/winproc.h).
#pragma once

#include "shim/winproc.h"
