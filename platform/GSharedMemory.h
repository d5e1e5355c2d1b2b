// The shared-memory block of the Windows platform with its scope objects.
#pragma once

#include "platform/GSharedMemoryBase.h"
#include "platform/GSharedMemoryLocker.h"
#include "platform/win32/PWin32SharedMemory.h"

typedef GSharedMemoryBase<PWin32SharedMemory> GSharedMemory;
