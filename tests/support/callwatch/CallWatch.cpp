// A library that test children are started with (LD_PRELOAD): it plays a
// slow file system, or one that keeps no locks, for the programs of a test.
//
// Settings, from the environment:
//   G_CALL_WATCH_DELAY     milliseconds each open waits before it is made, as
//                          on a slow network home
//   G_CALL_WATCH_NO_LOCKS  a part of a path: each flock on a file whose path
//                          holds it fails with ENOLCK, as on a file system
//                          that keeps no locks (empty: none fails)
// Only what a program calls through the C library's exported names is seen:
// open and openat (and their 64-bit names), and flock.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace {

template <typename Function>
Function Next(const char* inName)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, inName));
}

void Delay()
{
    static const long milliseconds = [] {
        const char* text = getenv("G_CALL_WATCH_DELAY");
        return text ? atol(text) : 0L;
    }();
    if (milliseconds <= 0)
        return;
    struct timespec wait {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

// Whether the file open as the descriptor lies where locks are not kept.
bool WithoutLocks(int inDescriptor)
{
    const char* part = getenv("G_CALL_WATCH_NO_LOCKS");
    if (!part || !*part)
        return false;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", inDescriptor);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return strstr(path, part) != nullptr;
}

mode_t ModeOf(int inFlags, va_list inArguments)
{
    return (inFlags & O_CREAT) || (inFlags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(inArguments, int)) : 0;
}

// Every opening, of a path or below a folder, is the kernel's openat.
int Watched(int inFolder, const char* inPath, int inFlags, mode_t inMode)
{
    Delay();
    static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
    return next(inFolder, inPath, inFlags, inMode);
}

}  // namespace

// The mode an opening's last argument gives, where its flags make one.
#define G_TAKE_MODE(inFlags, outMode)                \
    mode_t outMode = 0;                             \
    {                                                \
        va_list arguments;                           \
        va_start(arguments, inFlags);                \
        outMode = ModeOf(inFlags, arguments);        \
        va_end(arguments);                           \
    }

extern "C" {

int open(const char* inPath, int inFlags, ...)
{
    G_TAKE_MODE(inFlags, mode);
    return Watched(AT_FDCWD, inPath, inFlags, mode);
}

int open64(const char* inPath, int inFlags, ...)
{
    G_TAKE_MODE(inFlags, mode);
    return Watched(AT_FDCWD, inPath, inFlags, mode);
}

int openat(int inFolder, const char* inPath, int inFlags, ...)
{
    G_TAKE_MODE(inFlags, mode);
    return Watched(inFolder, inPath, inFlags, mode);
}

int openat64(int inFolder, const char* inPath, int inFlags, ...)
{
    G_TAKE_MODE(inFlags, mode);
    return Watched(inFolder, inPath, inFlags, mode);
}

int flock(int inDescriptor, int inOperation)
{
    if ((inOperation & LOCK_UN) == 0 && WithoutLocks(inDescriptor)) {
        errno = ENOLCK;
        return -1;
    }
    static const auto next = Next<int (*)(int, int)>("flock");
    return next(inDescriptor, inOperation);
}

}  // extern "C"
