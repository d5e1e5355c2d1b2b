// A library that test children are started with (LD_PRELOAD): it watches the
// calls a process makes to open files and to take the lock of the layer's
// named objects, so that a test tells what a program reads while it holds
// that lock, and plays a slow file system.
//
// Settings, from the environment:
//   G_CALL_WATCH_LOG    the start of the names of the files ("<log>.<pid>",
//                       one for each process, which may run as another
//                       user) to which each file of the machine's processes
//                       (a path below /proc, other than the process's own)
//                       opened while the process holds the lock of the
//                       objects ("kernel/objects.lock") is written, a line
//                       each, and the store of the objects ("kernel/objects")
//                       each time it is listed meanwhile ("listed <path>")
//   G_CALL_WATCH_DELAY  milliseconds each open waits before it is made, as
//                       on a slow network home
// Only what a program calls through the C library's exported names is seen:
// open and openat (and their 64-bit names), opendir and fdopendir, flock and
// close.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace {

// The descriptor through which the process holds the lock of the objects;
// -1 while it does not.
std::atomic<int> sStoreLock{-1};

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

// The path of what the descriptor inDescriptor is open on.
bool PathOf(int inDescriptor, char (&outPath)[4096])
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", inDescriptor);
    const ssize_t length = readlink(link, outPath, sizeof outPath - 1);
    if (length <= 0)
        return false;
    outPath[length] = '\0';
    return true;
}

bool EndsWith(const char* inText, const char* inEnd)
{
    const size_t length = strlen(inText), end = strlen(inEnd);
    return length >= end && strcmp(inText + length - end, inEnd) == 0;
}

// Adds the line to the process's log.
void WriteToLog(const char* inLog, const char* inLine)
{
    char name[4200];
    snprintf(name, sizeof name, "%s.%d", inLog, static_cast<int>(getpid()));
    const int file = Next<int (*)(const char*, int, ...)>("open")(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    char line[8300];
    const int length = snprintf(line, sizeof line, "%s\n", inLine);
    if (write(file, line, static_cast<size_t>(length)) < 0) {
    }
    Next<int (*)(int)>("close")(file);
}

// Writes the folder (a path) to the log where it is the store of the
// objects and the lock of the objects is held.
void NoteListing(const char* inFolder)
{
    const char* log = getenv("G_CALL_WATCH_LOG");
    if (!log || !inFolder || sStoreLock.load() < 0)
        return;
    char folder[4096];
    snprintf(folder, sizeof folder, "%s", inFolder);
    for (size_t length = strlen(folder); length > 1 && folder[length - 1] == '/'; --length)
        folder[length - 1] = '\0';
    if (!EndsWith(folder, "/kernel/objects"))
        return;
    char line[4200];
    snprintf(line, sizeof line, "listed %s", folder);
    WriteToLog(log, line);
}

// Writes the path opened (relative to inFolder) to the log where it is a
// file of the machine's processes and the lock of the objects is held.
void Note(int inFolder, const char* inPath)
{
    const char* log = getenv("G_CALL_WATCH_LOG");
    if (!log || !inPath || sStoreLock.load() < 0)
        return;
    char path[8200];
    if (inPath[0] == '/' || inFolder == AT_FDCWD) {
        snprintf(path, sizeof path, "%s", inPath);
    } else {
        char folder[4096];
        if (!PathOf(inFolder, folder))
            return;
        snprintf(path, sizeof path, "%s/%s", folder, inPath);
    }
    char own[32];
    snprintf(own, sizeof own, "/proc/%d/", static_cast<int>(getpid()));
    if (strncmp(path, "/proc/", 6) != 0 || strncmp(path, "/proc/self/", 11) == 0 ||
        strncmp(path, "/proc/thread-self/", 18) == 0 || strncmp(path, own, strlen(own)) == 0)
        return;
    WriteToLog(log, path);
}

mode_t ModeOf(int inFlags, va_list inArguments)
{
    return (inFlags & O_CREAT) || (inFlags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(inArguments, int)) : 0;
}

// Every opening, of a path or below a folder, is the kernel's openat.
int Watched(int inFolder, const char* inPath, int inFlags, mode_t inMode)
{
    Delay();
    Note(inFolder, inPath);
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

DIR* opendir(const char* inPath)
{
    NoteListing(inPath);
    static const auto next = Next<DIR* (*)(const char*)>("opendir");
    return next(inPath);
}

DIR* fdopendir(int inDescriptor)
{
    char path[4096];
    if (sStoreLock.load() >= 0 && PathOf(inDescriptor, path))
        NoteListing(path);
    static const auto next = Next<DIR* (*)(int)>("fdopendir");
    return next(inDescriptor);
}

int flock(int inDescriptor, int inOperation)
{
    static const auto next = Next<int (*)(int, int)>("flock");
    const int result = next(inDescriptor, inOperation);
    char path[4096];
    if ((inOperation & LOCK_UN) && sStoreLock.load() == inDescriptor)
        sStoreLock.store(-1);
    else if (result == 0 && (inOperation & LOCK_EX) && PathOf(inDescriptor, path) &&
             EndsWith(path, "/kernel/objects.lock"))
        sStoreLock.store(inDescriptor);
    return result;
}

int close(int inDescriptor)
{
    int held = inDescriptor;
    sStoreLock.compare_exchange_strong(held, -1);
    static const auto next = Next<int (*)(int)>("close");
    return next(inDescriptor);
}

}  // extern "C"
