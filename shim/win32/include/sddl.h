// The Windows header of the same name: text forms of identifiers and descriptors (declared in shim/winsecurity.h).
#pragma once

#include "shim/winsecurity.h"
