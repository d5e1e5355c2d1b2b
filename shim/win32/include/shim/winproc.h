// Processes, threads, process snapshots and command lines of our Windows API
// subset.
//
// A process id is the Linux process id; a thread id is the Linux thread id
// (the main thread's equals the process id). A process that has ended is no
// longer listed by snapshots, even while its parent has not collected it.
// Programs are Linux executables, named by Windows paths through the drive map.
#pragma once

#include "shim/wintypes.h"
#include "shim/winmem.h"
#include "shim/winsecurity.h"

// --- Process access rights --------------------------------------------------

#define PROCESS_TERMINATE 0x0001
#define PROCESS_CREATE_THREAD 0x0002
#define PROCESS_SET_SESSIONID 0x0004
#define PROCESS_VM_OPERATION 0x0008
#define PROCESS_VM_READ 0x0010
#define PROCESS_VM_WRITE 0x0020
#define PROCESS_DUP_HANDLE 0x0040
#define PROCESS_CREATE_PROCESS 0x0080
#define PROCESS_SET_QUOTA 0x0100
#define PROCESS_SET_INFORMATION 0x0200
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_SUSPEND_RESUME 0x0800
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define PROCESS_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF)

#define THREAD_TERMINATE 0x0001
#define THREAD_SUSPEND_RESUME 0x0002
#define THREAD_GET_CONTEXT 0x0008
#define THREAD_SET_INFORMATION 0x0020
#define THREAD_QUERY_INFORMATION 0x0040
#define THREAD_QUERY_LIMITED_INFORMATION 0x0800
#define THREAD_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF)

// The exit code of a process or thread that still runs.
#define STILL_ACTIVE 259L

// --- Priority classes -------------------------------------------------------
//
// A class is the nice value of every thread of the process: idle 19, below
// normal 10, normal 0, above normal -5, high -10, real-time -20 (no real-time
// scheduling). Raising the priority needs the privilege Linux asks for
// (ERROR_ACCESS_DENIED otherwise).

#define NORMAL_PRIORITY_CLASS 0x00000020
#define IDLE_PRIORITY_CLASS 0x00000040
#define HIGH_PRIORITY_CLASS 0x00000080
#define REALTIME_PRIORITY_CLASS 0x00000100
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000

BOOL WINAPI SetPriorityClass(HANDLE hProcess, DWORD dwPriorityClass);
DWORD WINAPI GetPriorityClass(HANDLE hProcess);

// --- Starting programs ------------------------------------------------------

#define DEBUG_PROCESS 0x00000001
#define DEBUG_ONLY_THIS_PROCESS 0x00000002
#define CREATE_SUSPENDED 0x00000004
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define CREATE_DEFAULT_ERROR_MODE 0x04000000
#define CREATE_NO_WINDOW 0x08000000

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESIZE 0x00000002
#define STARTF_USEPOSITION 0x00000004
#define STARTF_USESTDHANDLES 0x00000100

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

typedef struct _STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct _STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// Starts a program with posix_spawn.
// - The program is lpApplicationName (a path, taken as it is), or else the
//   first word of the command line, searched in the caller's program folder,
//   the current folder and the Linux PATH, also with ".exe" appended.
// - The program's arguments are the command line split by CommandLineToArgvW's
//   rules; the program's GetCommandLineW returns the command line unchanged.
// - The environment is the caller's, or lpEnvironment (ANSI, or UTF-16 with
//   CREATE_UNICODE_ENVIRONMENT); the layer's settings always pass to the child.
// - lpCurrentDirectory (a Windows path) is the program's current folder
//   (ERROR_DIRECTORY when it is not a folder).
// - No handle is inherited. Console, window and start-up information
//   (CREATE_NEW_CONSOLE, STARTF_USESHOWWINDOW, SW_SHOW/SW_HIDE) are accepted
//   and have no effect; the priority class flags apply. CREATE_SUSPENDED is not
//   supported (ERROR_INVALID_PARAMETER).
// - A batch file cannot run, there being no command interpreter: a ".bat" or
//   ".cmd" program fails with ERROR_BAD_EXE_FORMAT, as any file that is no
//   Linux program does, and "cmd /c ..." with ERROR_FILE_NOT_FOUND (unless the
//   Linux PATH has a program named cmd).
// Errors: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_BAD_EXE_FORMAT, ERROR_DIRECTORY, ERROR_INVALID_PARAMETER.
BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                           LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                           DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                           LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                           LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                           DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                           LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);

// --- Process handles --------------------------------------------------------
//
// A process handle is signalled (WaitForSingleObject) when the process ends.
// The exit code of a program this process started is its Linux exit status,
// or the code given to TerminateProcess, or for a program ended by a signal a
// Windows status (access violation 0xC0000005 for SIGSEGV and SIGBUS, 3 for
// SIGABRT, 0xC000013A for SIGINT, 1 otherwise). Another process's exit code is
// known while its parent has not collected it, otherwise it reads 0.

// ERROR_INVALID_PARAMETER for id 0 and for an id no process has;
// ERROR_ACCESS_DENIED for rights beyond PROCESS_QUERY_LIMITED_INFORMATION and
// SYNCHRONIZE on another Linux user's process (unless the caller is root).
HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// Ends the process at once (SIGKILL); ERROR_ACCESS_DENIED when it has ended.
BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode);
DWORD WINAPI GetProcessId(HANDLE Process);
void WINAPI ExitProcess(UINT uExitCode);

#define PROCESS_NAME_NATIVE 0x00000001

// The executable's full Windows path (a Linux path outside every mapped drive
// cannot be given: ERROR_PATH_NOT_FOUND). lpdwSize: in, the buffer's size in
// characters; out, the length copied (ERROR_INSUFFICIENT_BUFFER when too small).
BOOL WINAPI QueryFullProcessImageNameW(HANDLE hProcess, DWORD dwFlags, LPWSTR lpExeName, PDWORD lpdwSize);
// --- Threads ----------------------------------------------------------------
//
// A thread handle is signalled when the thread ends; its exit code is
// STILL_ACTIVE until then.

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);

// CREATE_SUSPENDED starts the thread suspended until ResumeThread.
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                           DWORD dwCreationFlags, LPDWORD lpThreadId);
void WINAPI ExitThread(DWORD dwExitCode);
BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
DWORD WINAPI GetThreadId(HANDLE Thread);
// Starts a thread created suspended; returns the previous suspend count, or
// (DWORD)-1 on failure.
DWORD WINAPI ResumeThread(HANDLE hThread);

// --- Command lines ----------------------------------------------------------

// The command line the process was started with: the one given to
// CreateProcessW, or, for a program started otherwise, its arguments quoted
// by the rules CommandLineToArgvW reverses (the program itself as a Windows path).
LPWSTR WINAPI GetCommandLineW();
LPSTR WINAPI GetCommandLineA();
