// Our own Windows API subset: the image-help library (symbols for stack dumps).
#pragma once

#include "shim/windbghelp.h"
