// Our own Windows API subset: the shell objects (shell links).
#pragma once

#include "shim/wincomobj.h"
