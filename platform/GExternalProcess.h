// GExternalProcess: a handle on another process, usually a program this
// process starts. It can start a program or a batch file, tell whether the
// process still runs and its exit code, set its priority, terminate it and
// let it go. The work is done by the platform's implementation
// (GExternalProcessImp), which the handle owns.
//
// The framework never terminates a process on its own: destroying the handle
// or detaching it only closes the system's handles. A handle is not locked;
// one thread uses it at a time.
#pragma once

#include <cstdint>

#include "core/GString.h"
#include "core/GTable.h"

class GExternalProcessImp;
class GPathName;

class GExternalProcess {
public:
    // Priority classes; every other value means normal.
    enum Priority : int32_t {
        cRealTime = -20,
        cHigh = -19,
        cAboveNormal = -10,
        cNormal = 0,
        cBelowNormal = 10,
        cIdle = 20,
    };

    // A handle with no process yet.
    GExternalProcess();
    // A handle on the existing process with this id; nothing is opened yet.
    explicit GExternalProcess(int32_t inProcessID);
    // Closes the handles; the process runs on.
    ~GExternalProcess();

    GExternalProcess(const GExternalProcess&) = delete;
    GExternalProcess& operator=(const GExternalProcess&) = delete;

    // Starts the executable with the arguments (in table order) in the
    // working folder (empty: the caller's current folder), its window shown
    // or hidden. With inArgumentsQuoted the arguments are taken as the
    // command line's own text; otherwise each is quoted so that the program
    // receives it unchanged. A batch file ("bat" or "cmd") runs through the
    // command interpreter. False when the executable is not an existing file,
    // when an argument cannot be handed on safely, or when the system cannot
    // start it; the handle is then unchanged.
    bool Run(const GPathName& inExecutable, const GTable<GString>& inArguments, bool inShowWindow,
             bool inArgumentsQuoted, const GPathName& inWorkingFolder);
    // Whether the process still runs (its exit code is STILL_ACTIVE, 259).
    // When it has ended, its exit code becomes the return value. A handle
    // made from an id opens the process on its first use (once).
    bool IsRunning();
    // The exit code IsRunning last saw after the process ended; 0 before.
    int32_t GetReturnValue();
    // Sets the priority class; false when there is no process or the system
    // refuses.
    bool SetPriority(Priority inPriority);
    // Ends the process with exit code 0, found by its id (so also after
    // DetachProcess); true only when it was terminated.
    bool TerminateProcess();
    // Closes the system's handles and forgets them; the id stays.
    void DetachProcess();
    // The id: the one given, or the started program's; 0 when none.
    int32_t GetProcessID();
    // The ids of the processes whose parent is this process (the installed
    // GProcessInfo's GetChildProcessIDs of the id).
    GTable<int32_t> GetChildProcessIDs();

private:
    GExternalProcessImp* fImp;  // owned
};
