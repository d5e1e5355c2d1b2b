// Our own Windows API subset: process and thread snapshots.
#pragma once

#include "shim/wintoolhelp.h"
