// Our own Windows API subset: known-folder ids.
#pragma once

#include "shim/winshell.h"
