// The C runtime's thread functions of our Windows API subset (<process.h>).
#pragma once

#include "shim/wintypes.h"

// The C runtime's thread functions (process.h). _beginthread's handle is
// closed by the runtime when the thread ends; it returns (uintptr_t)-1 on
// failure, _beginthreadex 0, with errno EAGAIN (too many threads), EINVAL (a
// null function or a bad stack size) or EACCES (not enough memory).
uintptr_t _beginthread(void (*start_address)(void*), unsigned stack_size, void* arglist);
uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned (*start_address)(void*),
                         void* arglist, unsigned initflag, unsigned* thrdaddr);
void _endthread();
void _endthreadex(unsigned retval);
