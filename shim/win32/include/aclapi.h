// The Windows header of the same name: explicit access entries (declared in shim/winsecurity.h).
#pragma once

#include "shim/winsecurity.h"
