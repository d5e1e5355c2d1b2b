// PWin32ThreadImp: the framework's only way to start a thread, and the
// calling thread's id. A class of static members; nothing makes an instance.
//
// A started thread runs its entry function inside a catch-all handler: an
// exception of any kind that leaves the entry ends the whole process with
// exit code 1 (the C runtime's exit). The framework does not try to recover
// such a thread.
#pragma once

#include <cstdint>

class PWin32ThreadImp {
public:
    typedef void (*EntryFunction)(void* inData);

    PWin32ThreadImp() = delete;

    // Starts a thread (the C runtime's _beginthread, default stack size) that
    // runs inEntry(inData). When the thread cannot be started, throws
    // GSimpleException by the runtime's error number: EAGAIN 40253, EINVAL
    // 40254 (also for a null entry, which is never started), EACCES 40255,
    // any other 40256.
    static void BeginThread(EntryFunction inEntry, void* inData);

    // The system's id of the calling thread.
    static int32_t GetCurrentThreadId();

    // The exception id BeginThread throws for the runtime's error number.
    static int32_t GetStartErrorID(int inErrorNumber);
};
