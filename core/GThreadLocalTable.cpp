#include "core/GThreadLocalTable.h"

#include <windows.h>

uint32_t GThreadLocalTableThreadID()
{
    return GetCurrentThreadId();
}
