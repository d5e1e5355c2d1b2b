// Our own Windows API subset: special folders and the shell objects.
#pragma once

#include "shim/wincomobj.h"
#include "shim/winshell.h"
