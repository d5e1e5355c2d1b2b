// The Windows header of the same name: known-folder identifiers (declared in
// shim/winshell.h).
#pragma once

#include "shim/winshell.h"
