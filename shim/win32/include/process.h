// Our own Windows API subset: the C runtime's thread functions.
#pragma once

#include "shim/crtprocess.h"
