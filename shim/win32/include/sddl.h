// Our own Windows API subset: text forms of security identifiers and descriptors.
#pragma once

#include "shim/winsddl.h"
