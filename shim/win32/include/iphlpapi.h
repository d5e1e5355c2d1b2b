// Our own Windows API subset: network adapters (the IP helper).
#pragma once

#include "shim/winiphlp.h"
