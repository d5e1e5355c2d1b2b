// Our own Windows API subset: terminal-services sessions.
#pragma once

#include "shim/wtsapi.h"
