// Our own Windows API subset: access-control helpers and the security of files.
#pragma once

#include "shim/winaclapi.h"
