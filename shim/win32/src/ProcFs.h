// What the layer reads about processes from Linux's /proc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace Win32Shim {
namespace ProcFs {

// The fields of /proc/<pid>/stat the layer uses.
struct ProcessStat {
    char State = 0;                 // R, S, D, Z (ended, not collected), X, ...
    pid_t ParentId = 0;
    unsigned long Flags = 0;        // PF_KTHREAD marks a kernel thread
    long Nice = 0;
    long ThreadCount = 0;
    unsigned long long StartTime = 0;  // in clock ticks since boot: tells reused ids apart
    int ExitStatus = -1;            // wait status of an ended process, -1 when not readable
};

bool ReadStat(pid_t inPid, ProcessStat& outStat);
bool ReadThreadStat(pid_t inPid, pid_t inThread, ProcessStat& outStat);

// A process that runs: present, not ended (a zombie has ended), and, when
// inStartTime is not 0, the same process that had that start time.
bool IsRunning(pid_t inPid, unsigned long long inStartTime = 0);
bool IsEnded(const ProcessStat& inStat);
bool IsKernelThread(const ProcessStat& inStat);

// The start time of the calling process.
unsigned long long OwnStartTime();

// The ids of all processes in ascending order.
std::vector<pid_t> ListProcesses();
std::vector<pid_t> ListThreads(pid_t inPid);

// The full Linux path of the process's executable; empty when it cannot be
// read (another user's process, a kernel thread, an ended process).
std::string ExecutablePath(pid_t inPid);
// The leaf of the executable's file name; for a process whose executable
// cannot be read, the leaf of its first argument. Empty for kernel threads.
std::string ExecutableLeaf(pid_t inPid);
// The effective Linux user of the process; false when it cannot be read.
bool ProcessUser(pid_t inPid, uid_t& outUser);
// The file-mode creation mask of the calling process; false when it cannot be read.
bool OwnUmask(mode_t& outMask);
// The value of a variable in the process's initial environment.
bool InitialEnvironmentValue(pid_t inPid, const std::string& inName, std::string& outValue);
// The process's arguments (its initial command line).
std::vector<std::string> Arguments(pid_t inPid);

}  // namespace ProcFs
}  // namespace Win32Shim
