// The Windows header of the same name: process image names (declared in shim/winproc.h).
#pragma once

#include "shim/winproc.h"
