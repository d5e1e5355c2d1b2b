// The calls a test program makes to the C library that put names and data
// on the disk, recorded on their way through: a test reads from them the
// order in which a file is written, flushed, named and removed, and may end
// the process right after a chosen one of them (a kill, or a power cut, at
// that step) or have one kind refused (a file system without hard links).
//
// A test program that uses it adds tests/support/CallTrace.cpp to its own
// sources: that file defines the C library's functions below for the whole
// program, and passes each call on to the library.
//
// Recorded calls, one text each (paths as given, or as the descriptor
// reaches its file):
//   "sync <path>"          fsync, fdatasync
//   "truncate <path>"      ftruncate
//   "rename <from> <to>"   rename, renameat2
//   "link <from> <to>"     link, linkat
//   "unlink <path>"        unlink
//   "mkdir <path>"         mkdir
#pragma once

#include <string>
#include <vector>

namespace GTestSupport {

// Records the calls of its life (one recording at a time).
class CallRecording {
public:
    CallRecording();
    ~CallRecording();
    CallRecording(const CallRecording&) = delete;
    CallRecording& operator=(const CallRecording&) = delete;

    // The calls recorded so far.
    std::vector<std::string> Calls() const;
    // Ends the process with SIGKILL right after the inNth call recorded
    // from now on (counted from 1) has been made.
    void KillAfter(size_t inNth);
    // Calls of link and linkat fail with inErrno without being made, as on
    // a file system that has no hard links; recorded all the same.
    void RefuseLinks(int inErrno);
};

// The calls one per line, for a test's trace.
std::string CallsText(const std::vector<std::string>& inCalls);

}  // namespace GTestSupport
