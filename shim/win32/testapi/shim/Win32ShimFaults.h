// Test interface of the layer: its file, mapping, mutex, event, wait and
// window functions can be counted and made to fail one call at a time, so that a
// test finds how a program copes with each of its system calls failing.
//
// A function that is made to fail does nothing but set the last error and
// return its failure value (INVALID_HANDLE_VALUE, FALSE, NULL, WAIT_FAILED,
// INVALID_FILE_ATTRIBUTES, ...), as Windows does for a call it refuses.
// Only this process is affected; a child process sets its own faults.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shim/wintypes.h"

namespace Win32Shim {

// Counts the calls of every function that can be made to fail, from 0 on,
// by the function's name ("CreateFileW", "WaitForSingleObject", ...).
void CountCalls();
// The calls counted since CountCalls or FailCall, of each function called
// at least once, in no particular order.
std::vector<std::pair<std::string, uint64_t>> GetCallCounts();
// The calls of one function counted so far.
uint64_t GetCallCount(const std::string& inFunction);
// Counts the calls as CountCalls does, and the inNth call of inFunction
// (counted from 1) fails with inError; its other calls run.
void FailCall(const std::string& inFunction, uint64_t inNth, DWORD inError);
// As FailCall, but the inNth call and every later one fail, as a lasting
// condition makes them (a full disk); with inFileNamePart, of a function
// that opens or makes a file or folder by its name (CreateFileW,
// CreateDirectoryW), only the calls whose name holds that text (ASCII
// letters in any case) count and fail.
void FailCallsFrom(const std::string& inFunction, uint64_t inNth, DWORD inError,
                   const std::string& inFileNamePart = std::string());
// As FailCall, for a function that writes (WriteFile): the failing call
// first writes the first inPart bytes of its buffer (all of them when it
// has fewer) and reports them written, as a write that runs out of room
// part way does.
void FailCallAfterPart(const std::string& inFunction, uint64_t inNth, DWORD inError, DWORD inPart);
// As FailCallAfterPart, and once the failing call has written its part it
// runs inStop before it fails: a test's child ends itself there (SIGKILL),
// as a write cut by the end of its process leaves the first bytes.
void StopCallAfterPart(const std::string& inFunction, uint64_t inNth, DWORD inError, DWORD inPart,
                       void (*inStop)());
// The copying of CopyFileExW and CopyFileW, and of MoveFileExW and MoveFileW
// between volumes, writes the data as calls of "CopyFileChunk" (one for each
// chunk of up to 1 MiB), which these cut and stop as they do a WriteFile.
// The layer's calls on extended attributes (where it keeps attribute words,
// creation times, the links to named streams and security) are calls of
// "ExtendedAttributes", counted and failed also under UncountedCalls:
// failing them from the first with FailCallsFrom gives a file system that
// stores none (EOPNOTSUPP; with ERROR_DISK_FULL one that has no room for
// them, ENOSPC); a file name part is looked for in the object's Linux path.
// As the kernel there, they first check the caller's permission: an object
// the caller may not write (read, for a read) fails with EACCES instead.
// The layer's changes of a file's modes where they keep its read-only bit
// are calls of "FileModes", counted and failed also under UncountedCalls:
// a failed one succeeds and changes nothing, as on a file system that keeps
// no modes (exFAT over FUSE), whatever error is asked for.
// The layer's locks on files below its root (its named objects', its
// registry's, its files' share modes and byte-range locks) are calls of
// "KernelLock", counted and failed also under UncountedCalls, which fail as
// on a file system that keeps no locks (ENOLCK, whatever error is asked
// for): FailCallsFrom("KernelLock", 1, ...) makes the root one without
// locks, and with a part of a file name (of the Linux path:
// "kernel/objects"), that part of it.

// Whether the call asked for by FailCall has been made to fail.
bool HasFailedCall();
// Neither counts nor fails any more; the counts so far stay readable.
void EndCallFaults();

// Watches the calls of one of those functions (an empty name: none): on each
// thread, from the start of its outermost call to its end, InWatchedCall is
// true there, so that a test can make a step inside the function fail (the
// host runtime's FailAllocationWhile fails the k-th allocation made while
// the function runs, whatever else runs in the process). Calls made under
// UncountedCalls are not watched. With inFileNamePart, only the calls whose
// file name holds that text (ASCII letters in any case) are watched, of a
// function that opens or makes a file or folder by its name (CreateFileW,
// CreateDirectoryW): so a test makes one file's open fail inside. Set while no watched call runs.
void WatchCalls(const std::string& inFunction, const std::string& inFileNamePart = std::string());
bool InWatchedCall();
// Whether an exception left a watched call since WatchCalls: the layer's
// functions return their failure value and error instead.
bool HasWatchedCallThrown();

// While one lives, the calls of its thread are neither counted nor failed: a
// host simulator marks its own file work with it, so that the faults meant
// for a plug-in reach only the plug-in's calls.
class UncountedCalls {
public:
    UncountedCalls();
    ~UncountedCalls();
    UncountedCalls(const UncountedCalls&) = delete;
    UncountedCalls& operator=(const UncountedCalls&) = delete;
};

}  // namespace Win32Shim
