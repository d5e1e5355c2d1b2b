// The Windows header of the same name: process snapshots (declared in shim/winproc.h).
#pragma once

#include "shim/winproc.h"
