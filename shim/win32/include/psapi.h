// Our own Windows API subset: process status functions.
#pragma once

#include "shim/winpsapi.h"
