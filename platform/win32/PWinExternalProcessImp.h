// PWinExternalProcessImp: a handle on another process on Windows.
//
// Starting: CreateProcessW with no inherited handles, a new console, the
// caller's environment and the window shown or hidden. A program gets its own
// path as application name and a command line of the quoted path and the
// quoted arguments, each followed by one space. A batch file runs as
// 'cmd /c "<line>"' through the command interpreter, without application
// name.
//
// Quoting (BuildCommandLine):
// - A program's arguments are quoted by the rules its runtime (and
//   CommandLineToArgvW) undoes: backslashes are doubled only where they stand
//   before a double quote or the closing quote, and a double quote inside is
//   escaped with a backslash. The program receives every argument exactly.
// - The command interpreter knows no escapes inside quotes and expands
//   variables ("%NAME%", "!NAME!") even there. A batch file's path and
//   arguments are therefore quoted plainly, and a path or argument that holds
//   a double quote, '%', '!', a line end or a NUL is refused: outside input
//   must never change the command that runs. Arguments marked as quoted
//   already are refused when they hold those characters (double quotes
//   excepted, which must pair up) or one of & | < > ^ ( ) outside their
//   quotes.
// - The path of a program may not hold a double quote, and no text a NUL.
//
// Watching: a handle made from an id opens the process on the first
// IsRunning or SetPriority, with the rights to query it and to set its
// priority (query only when the system refuses both), and never retries.
#pragma once

#include <cstdint>
#include <string>

#include "platform/GExternalProcessImp.h"
#include "platform/win32/PWinHandle.h"

class PWinExternalProcessImp : public GExternalProcessImp {
public:
    PWinExternalProcessImp();
    explicit PWinExternalProcessImp(int32_t inProcessID);
    // Closes the handles; never terminates the process.
    ~PWinExternalProcessImp() override;

    PWinExternalProcessImp(const PWinExternalProcessImp&) = delete;
    PWinExternalProcessImp& operator=(const PWinExternalProcessImp&) = delete;

    bool Run(const GPathName& inExecutable, const GTable<GString>& inArguments, bool inShowWindow,
             bool inArgumentsQuoted, const GPathName& inWorkingFolder) override;
    bool IsRunning() override;
    int32_t GetReturnValue() override;
    bool SetPriority(GExternalProcess::Priority inPriority) override;
    bool TerminateProcess() override;
    void DetachProcess() override;
    int32_t GetProcessID() override;
    GTable<int32_t> GetChildProcessIDs() override;

    // The command line Run hands to the system for the executable's native
    // path and the arguments (see the quoting rules above); false, with
    // outLine unchanged, when a text is refused.
    static bool BuildCommandLine(const std::u16string& inNativePath, const GTable<GString>& inArguments,
                                 bool inArgumentsQuoted, bool inBatchFile, std::u16string& outLine);
    // Whether the executable is run through the command interpreter: its
    // extension, lower-cased, is "bat" or "cmd".
    static bool IsBatchFile(const GPathName& inExecutable);
    // The priority class of a priority value.
    static uint32_t GetPriorityClassOf(GExternalProcess::Priority inPriority);

private:
    // Opens the process by its id once, when no handle was obtained or asked
    // for yet.
    void LookForProcess();
    void CloseHandles();

    PWinHandle fProcess;  // null when none
    bool fLookedFor;      // the handle came from Run, or opening by id was tried
    PWinHandle fThread;   // the primary thread's handle; null when none
    int32_t fProcessID;   // 0 when none
    int32_t fReturnValue; // the exit code once the process was seen ended
};
