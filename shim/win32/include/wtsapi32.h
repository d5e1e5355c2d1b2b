// The Windows header of the same name: Terminal Services sessions (declared in shim/wtsapi.h).
#pragma once

#include "shim/wtsapi.h"
