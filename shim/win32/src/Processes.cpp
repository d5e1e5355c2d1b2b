// Processes: starting programs, process handles, exit codes, termination,
// priorities and image names.
//
// Exit codes: a program this process started is collected with waitpid when
// it has ended (lazily, whenever one of its handles is asked, and for all of
// them whenever another program is started), so no ended child lingers long.
// A process ended by TerminateProcess of this process has the code given
// there. Waiting uses a pidfd where the kernel has them (poll until the
// process ends), otherwise polling.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "AsciiCase.h"
#include "CallBoundary.h"
#include "CommandLine.h"
#include "FileSystem.h"
#include "HandleTable.h"
#include "HeldRoot.h"
#include "KernelObjects.h"
#include "ProcFs.h"
#include "ProcessObjects.h"
#include "shim/Win32Shim.h"
#include "shim/winbase.h"
#include "shim/winerror.h"
#include "shim/winnls.h"
#include "shim/winproc.h"
#include "shim/winsync.h"
#include "shim/winpsapi.h"

extern char** environ;

namespace Win32Shim {

// --- Priority classes ------------------------------------------------------

bool Priorities::NiceOfClass(DWORD inClass, int& outNice)
{
    switch (inClass) {
    case IDLE_PRIORITY_CLASS: outNice = 19; return true;
    case BELOW_NORMAL_PRIORITY_CLASS: outNice = 10; return true;
    case NORMAL_PRIORITY_CLASS: outNice = 0; return true;
    case ABOVE_NORMAL_PRIORITY_CLASS: outNice = -5; return true;
    case HIGH_PRIORITY_CLASS: outNice = -10; return true;
    case REALTIME_PRIORITY_CLASS: outNice = -20; return true;
    default: return false;
    }
}

DWORD Priorities::ClassOfNice(long inNice)
{
    if (inNice >= 15)
        return IDLE_PRIORITY_CLASS;
    if (inNice >= 5)
        return BELOW_NORMAL_PRIORITY_CLASS;
    if (inNice >= -2)
        return NORMAL_PRIORITY_CLASS;
    if (inNice >= -7)
        return ABOVE_NORMAL_PRIORITY_CLASS;
    if (inNice >= -15)
        return HIGH_PRIORITY_CLASS;
    return REALTIME_PRIORITY_CLASS;
}

LONG Priorities::BasePriorityOfClass(DWORD inClass)
{
    switch (inClass) {
    case IDLE_PRIORITY_CLASS: return 4;
    case BELOW_NORMAL_PRIORITY_CLASS: return 6;
    case ABOVE_NORMAL_PRIORITY_CLASS: return 10;
    case HIGH_PRIORITY_CLASS: return 13;
    case REALTIME_PRIORITY_CLASS: return 24;
    default: return 8;
    }
}

// File-local: the layer's sources are compiled together.
namespace ProcessesLocal {

const LONG_PTR cCurrentProcess = -1;

// --- Programs this process started -----------------------------------------

struct ChildRecord {
    unsigned long long StartTime = 0;
    bool Collected = false;
    int Status = 0;        // the wait status once collected
    bool StatusKnown = false;  // false when another part of the program collected it
    bool Terminated = false;   // ended by TerminateProcess of this process
    DWORD TerminateCode = 0;
    uint32_t Handles = 0;  // process objects that refer to it
};

// Exit codes given to TerminateProcess for processes this process did not
// start, by process and start time (kept: a handle may ask at any time later).
typedef std::pair<pid_t, unsigned long long> ProcessKey;

struct Registry {
    std::mutex Lock;
    std::map<pid_t, ChildRecord> Children;
    std::map<ProcessKey, DWORD> TerminateCodes;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry;  // never destroyed: handles may be closed during exit
    return *registry;
}

// Collects a child that has ended; call with the registry locked.
void CollectLocked(pid_t inPid, ChildRecord& ioRecord)
{
    if (ioRecord.Collected)
        return;
    int status = 0;
    const pid_t result = waitpid(inPid, &status, WNOHANG);
    if (result == inPid) {
        ioRecord.Collected = true;
        ioRecord.StatusKnown = true;
        ioRecord.Status = status;
    } else if (result < 0 && errno == ECHILD) {
        ioRecord.Collected = true;  // collected by someone else: the status is lost
    }
}

// Collects every ended child and forgets the collected ones no handle refers to.
void CollectEndedChildren()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    for (auto child = registry.Children.begin(); child != registry.Children.end();) {
        CollectLocked(child->first, child->second);
        if (child->second.Collected && child->second.Handles == 0)
            child = registry.Children.erase(child);
        else
            ++child;
    }
}

DWORD ExitCodeOfStatus(int inStatus)
{
    if (WIFEXITED(inStatus))
        return static_cast<DWORD>(WEXITSTATUS(inStatus));
    if (WIFSIGNALED(inStatus)) {
        switch (WTERMSIG(inStatus)) {
        case SIGSEGV:
        case SIGBUS:
            return 0xC0000005u;  // access violation
        case SIGABRT:
            return 3;  // the C runtime's abort()
        case SIGINT:
            return 0xC000013Au;  // ended by Ctrl+C
        default:
            return 1;
        }
    }
    return 0;
}

int OpenPidDescriptor(pid_t inPid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, inPid, 0));
#else
    (void)inPid;
    errno = ENOSYS;
    return -1;
#endif
}

class ProcessObject : public WaitableObject {
public:
    ProcessObject(pid_t inPid, unsigned long long inStartTime, DWORD inAccess, bool inChild)
        : fPid(inPid), fStartTime(inStartTime), fAccess(inAccess), fChild(inChild)
    {
        // What may fail (the allocations) comes before the descriptor: a
        // constructor that throws leaves nothing open and nothing counted.
        fImagePath = ProcFs::ExecutablePath(inPid);
        if (fChild) {
            Registry& registry = TheRegistry();
            std::lock_guard<std::mutex> guard(registry.Lock);
            ++registry.Children[fPid].Handles;
        }
        fDescriptor = OpenPidDescriptor(inPid);
        // The id may have been reused between the caller's look and the open.
        ProcFs::ProcessStat stat;
        if (fDescriptor >= 0 && (!ProcFs::ReadStat(inPid, stat) || stat.StartTime != inStartTime)) {
            close(fDescriptor);
            fDescriptor = -1;
        }
    }

    ~ProcessObject() override
    {
        if (fDescriptor >= 0)
            close(fDescriptor);
        if (fChild) {
            Registry& registry = TheRegistry();
            std::lock_guard<std::mutex> guard(registry.Lock);
            auto child = registry.Children.find(fPid);
            if (child != registry.Children.end()) {
                CollectLocked(fPid, child->second);
                if (--child->second.Handles == 0 && child->second.Collected)
                    registry.Children.erase(child);
            }
        }
    }

    pid_t Pid() const { return fPid; }
    unsigned long long StartTime() const { return fStartTime; }
    // Any of inRights, or with inAll every one of them.
    bool Allows(DWORD inRights, bool inAll = false) const
    {
        return inAll ? (fAccess & inRights) == inRights : (fAccess & inRights) != 0;
    }
    const std::string& ImagePath() const { return fImagePath; }
    int Descriptor() const { return fDescriptor; }

    // True once the process has ended; its exit code is then known.
    bool HasEnded()
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (fEnded)
            return true;
        int status = 0;
        bool statusKnown = false;
        Registry& registry = TheRegistry();
        if (fChild) {
            std::lock_guard<std::mutex> registryGuard(registry.Lock);
            ChildRecord& record = registry.Children[fPid];
            CollectLocked(fPid, record);
            if (!record.Collected)
                return false;
            fEnded = true;
            fExitCode = record.Terminated ? record.TerminateCode
                                          : record.StatusKnown ? ExitCodeOfStatus(record.Status) : 0;
            return true;
        } else {
            ProcFs::ProcessStat stat;
            const bool present = ProcFs::ReadStat(fPid, stat) && stat.StartTime == fStartTime;
            if (present && !ProcFs::IsEnded(stat))
                return false;
            if (present && stat.ExitStatus >= 0) {
                status = stat.ExitStatus;
                statusKnown = true;
            }
        }
        fEnded = true;
        fExitCode = statusKnown ? ExitCodeOfStatus(status) : 0;
        std::lock_guard<std::mutex> registryGuard(registry.Lock);
        auto terminated = registry.TerminateCodes.find(ProcessKey(fPid, fStartTime));
        if (terminated != registry.TerminateCodes.end())
            fExitCode = terminated->second;
        return true;
    }

    DWORD ExitCode() { return HasEnded() ? fExitCode : static_cast<DWORD>(STILL_ACTIVE); }

    DWORD Wait(DWORD inMilliseconds) override
    {
        if (!(fAccess & SYNCHRONIZE)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return WAIT_FAILED;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(inMilliseconds);
        while (!HasEnded()) {
            int timeout = 10;  // polling without a pidfd
            if (inMilliseconds != INFINITE) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now()).count();
                if (left <= 0)
                    return WAIT_TIMEOUT;
                if (fDescriptor >= 0 || left < timeout)
                    timeout = left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
            } else if (fDescriptor >= 0) {
                timeout = -1;
            }
            if (fDescriptor >= 0) {
                pollfd ready{fDescriptor, POLLIN, 0};
                poll(&ready, 1, timeout);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
            }
        }
        return WAIT_OBJECT_0;
    }

private:
    const pid_t fPid;
    const unsigned long long fStartTime;
    const DWORD fAccess;
    const bool fChild;
    std::string fImagePath;  // the executable when the handle was made
    int fDescriptor = -1;
    std::mutex fLock;
    bool fEnded = false;
    DWORD fExitCode = 0;
};

// The primary thread of a program this process started: it ends with the process.
class PrimaryThread : public ThreadHandleBase {
public:
    explicit PrimaryThread(std::shared_ptr<ProcessObject> inProcess) : fProcess(std::move(inProcess)) {}

    DWORD Wait(DWORD inMilliseconds) override { return fProcess->Wait(inMilliseconds); }
    DWORD ExitCode() override { return fProcess->ExitCode(); }
    DWORD Id() override { return static_cast<DWORD>(fProcess->Pid()); }
    DWORD Resume() override { return 0; }  // never suspended

private:
    std::shared_ptr<ProcessObject> fProcess;
};

bool IsChild(pid_t inPid, unsigned long long inStartTime)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    auto child = registry.Children.find(inPid);
    return child != registry.Children.end() && child->second.StartTime == inStartTime && !child->second.Collected;
}

// A process object for a handle: the pseudo-handle of the current process
// gives a temporary object with every right.
std::shared_ptr<ProcessObject> ProcessOf(HANDLE inHandle, DWORD inRights, DWORD& outError, bool inAllRights = false)
{
    std::shared_ptr<ProcessObject> process;
    if (reinterpret_cast<LONG_PTR>(inHandle) == cCurrentProcess)
        process = std::make_shared<ProcessObject>(getpid(), ProcFs::OwnStartTime(), PROCESS_ALL_ACCESS, false);
    else
        process = FindHandleOf<ProcessObject>(inHandle);
    if (!process) {
        outError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    if (inRights && !process->Allows(inRights, inAllRights)) {
        outError = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    outError = ERROR_SUCCESS;
    return process;
}

const DWORD cQueryRights = PROCESS_QUERY_INFORMATION | PROCESS_QUERY_LIMITED_INFORMATION;

// --- Starting programs -----------------------------------------------------

bool IsFile(const std::string& inPath)
{
    struct stat status;
    return stat(inPath.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsFolder(const std::string& inPath)
{
    struct stat status;
    return stat(inPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string FolderOf(const std::string& inPath)
{
    const size_t slash = inPath.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : inPath.substr(0, slash);
}

// A Windows path as a Linux path, looked up as the file system does (names
// ignoring case, relative to the current folder); the error when the folder
// that should hold it is missing or the name is invalid.
DWORD LinuxPathOf(const std::u16string& inPath, std::string& outPath)
{
    FileSystem::PathInfo info;
    const DWORD error = inPath.empty() ? ERROR_PATH_NOT_FOUND : FileSystem::ResolvePath(inPath.c_str(), info);
    if (error == ERROR_SUCCESS)
        outPath = info.LinuxPath;
    return error;
}

bool HasExtension(const std::string& inPath)
{
    const size_t slash = inPath.rfind('/');
    const size_t dot = inPath.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

bool EndsWithIgnoringCase(const std::string& inText, const char* inEnd)
{
    const size_t length = std::strlen(inEnd);
    if (inText.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (AsciiLower(inText[inText.size() - length + i]) != inEnd[i])
            return false;
    return true;
}

// The program to run. With an application name: that file. Otherwise the
// command line's first word: a path is taken as it is, with ".exe" appended
// when it has no extension and the file without one does not exist; a bare
// name is searched in the caller's program folder, the current folder and the
// folders of the Linux PATH.
DWORD FindProgram(const std::u16string& inApplication, const std::u16string& inFirstWord, std::string& outProgram)
{
    if (!inApplication.empty() || inFirstWord.find_first_of(u"\\/:") != std::u16string::npos) {
        const std::u16string& path = inApplication.empty() ? inFirstWord : inApplication;
        std::vector<std::u16string> names{path};
        if (inApplication.empty() && !HasExtension(ToUtf8(path)))
            names.push_back(path + u".exe");
        for (const std::u16string& name : names) {
            std::string candidate;
            const DWORD error = LinuxPathOf(name, candidate);
            if (error != ERROR_SUCCESS)
                return error;
            if (IsFile(candidate)) {
                outProgram = candidate;
                return ERROR_SUCCESS;
            }
            if (IsFolder(candidate))
                return ERROR_ACCESS_DENIED;
        }
        return ERROR_FILE_NOT_FOUND;
    }
    const std::string name = ToUtf8(inFirstWord);
    std::vector<std::string> folders{FolderOf(ProcFs::ExecutablePath(getpid())), "."};
    if (const char* searchPath = std::getenv("PATH")) {
        const std::string list = searchPath;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            if (end > start)
                folders.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    for (const std::string& folder : folders) {
        for (const std::string& candidate : {folder + "/" + name, folder + "/" + name + ".exe"}) {
            if (IsFile(candidate)) {
                outProgram = candidate;
                return ERROR_SUCCESS;
            }
            if (HasExtension(name))
                break;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

// The child's environment: the given block or the caller's, with the layer's
// settings of the caller in place of any the block has: the variables the
// layer exported (WIN32SHIM_...), those of the settings in force over them, and
// the command line.
std::vector<std::string> ChildEnvironment(LPVOID inBlock, bool inUnicode, const std::u16string& inCommandLine)
{
    auto isLayerVariable = [](const std::string& inVariable) { return inVariable.compare(0, 10, "WIN32SHIM_") == 0; };
    std::vector<std::string> own, given;
    for (char** variable = environ; variable && *variable; ++variable)
        own.push_back(*variable);
    if (!inBlock) {
        given = own;
    } else if (inUnicode) {
        for (const WCHAR* entry = static_cast<const WCHAR*>(inBlock); *entry;) {
            const std::u16string text(entry);
            given.push_back(ToUtf8(text));
            entry += text.size() + 1;
        }
    } else {
        for (const char* entry = static_cast<const char*>(inBlock); *entry;) {
            const std::string text(entry);
            given.push_back(ToUtf8(KernelObjects::WideFromAnsi(text.c_str())));
            entry += text.size() + 1;
        }
    }
    const Settings& settings = GetSettings();
    std::vector<std::string> current;
    for (const auto& variable : EnvironmentOf(settings))
        current.push_back(variable.first + "=" + variable.second);
    current.push_back("WIN32SHIM_COMMAND_LINE=" + ToUtf8(inCommandLine));
    auto isCurrent = [&](const std::string& inVariable) {
        const std::string name = inVariable.substr(0, inVariable.find('=') + 1);
        for (const std::string& variable : current)
            if (variable.compare(0, name.size(), name) == 0)
                return true;
        return false;
    };
    std::vector<std::string> result;
    for (const std::string& variable : given)
        if (!isLayerVariable(variable))
            result.push_back(variable);
    for (const std::string& variable : own)
        if (isLayerVariable(variable) && !isCurrent(variable))
            result.push_back(variable);
    result.insert(result.end(), current.begin(), current.end());
    return result;
}

DWORD SpawnError(int inError)
{
    switch (inError) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EISDIR:
        return FileSystem::ErrorFromErrno(inError);  // what opening the program file met
    case ENOEXEC:
    case ELIBBAD:
        return ERROR_BAD_EXE_FORMAT;
    case E2BIG:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// Sets the nice value of every thread of a process.
DWORD SetNice(pid_t inPid, int inNice)
{
    bool any = false;
    for (pid_t thread : ProcFs::ListThreads(inPid)) {
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(thread), inNice) == 0) {
            any = true;
        } else if (errno == EACCES || errno == EPERM) {
            return ERROR_ACCESS_DENIED;
        }
    }
    return any ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

BOOL StartProcess(const std::u16string& inApplication, const std::u16string& inCommandLine, DWORD inFlags,
                  LPVOID inEnvironment, const std::u16string& inFolder, LPPROCESS_INFORMATION outInformation)
{
    if (!outInformation || (inApplication.empty() && inCommandLine.empty()) || (inFlags & CREATE_SUSPENDED)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CollectEndedChildren();
    const std::u16string line = inCommandLine.empty() ? inApplication : inCommandLine;
    const std::vector<std::u16string> words = CommandLine::Split(line);
    std::string program;
    DWORD error = FindProgram(inApplication, words.empty() ? std::u16string() : words[0], program);
    // A batch file needs the command interpreter, which this platform does not have.
    if (error == ERROR_SUCCESS && (EndsWithIgnoringCase(program, ".bat") || EndsWithIgnoringCase(program, ".cmd")))
        error = ERROR_BAD_EXE_FORMAT;
    std::string folder;
    if (error == ERROR_SUCCESS && !inFolder.empty() &&
        (LinuxPathOf(inFolder, folder) != ERROR_SUCCESS || !IsFolder(folder)))
        error = ERROR_DIRECTORY;
    int nice = 0;
    const DWORD priority = inFlags & (IDLE_PRIORITY_CLASS | BELOW_NORMAL_PRIORITY_CLASS | NORMAL_PRIORITY_CLASS |
                                      ABOVE_NORMAL_PRIORITY_CLASS | HIGH_PRIORITY_CLASS | REALTIME_PRIORITY_CLASS);
    if (error == ERROR_SUCCESS && priority && !Priorities::NiceOfClass(priority, nice))
        error = ERROR_INVALID_PARAMETER;  // more than one class
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }

    // The program receives the command line's arguments; its own name is its
    // Linux path, which Linux programs expect there (where the kernel has it:
    // not through the folder of the user's default root that this process
    // holds, which the program does not).
    program = HeldRoot::KernelPath(program);
    std::vector<std::string> arguments{program};
    for (size_t i = 1; i < words.size(); ++i)
        arguments.push_back(ToUtf8(words[i]));
    std::vector<std::string> variables =
        ChildEnvironment(inEnvironment, (inFlags & CREATE_UNICODE_ENVIRONMENT) != 0, line);
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    for (std::string& variable : variables)
        envp.push_back(&variable[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // No handle is inherited: nothing but the standard streams stays open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    short spawnFlags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (inFlags & CREATE_NEW_PROCESS_GROUP) {
        posix_spawnattr_setpgroup(&attributes, 0);
        spawnFlags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, spawnFlags);
    pid_t pid = 0;
    const int result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        SetLastError(SpawnError(result));
        return FALSE;
    }

    // The spawn returns once the child has replaced its image, but the kernel
    // lays out the new program's arguments and environment a moment later.
    // Windows hands out a process whose parameters are in place: wait (briefly,
    // bounded) until the environment reads back, or the child has ended.
    ProcFs::ProcessStat stat;
    std::string readyMark;
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (ProcFs::InitialEnvironmentValue(pid, "WIN32SHIM_ROOT", readyMark))
            break;
        if (!ProcFs::ReadStat(pid, stat) || stat.State == 'Z' || stat.State == 'X')
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ProcFs::ReadStat(pid, stat);  // the child cannot be collected yet: it is readable
    {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> guard(registry.Lock);
        ChildRecord record;
        record.StartTime = stat.StartTime;
        registry.Children[pid] = record;
    }
    if (priority)
        SetNice(pid, nice);  // a refused raise leaves the program at normal priority
    auto process = std::make_shared<ProcessObject>(pid, stat.StartTime, PROCESS_ALL_ACCESS, true);
    outInformation->hProcess = AddHandle(process);
    outInformation->hThread = AddHandle(std::make_shared<PrimaryThread>(process));
    outInformation->dwProcessId = static_cast<DWORD>(pid);
    outInformation->dwThreadId = static_cast<DWORD>(pid);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL ImageName(HANDLE inProcess, DWORD inRights, std::u16string& outName, bool inAllRights = false)
{
    DWORD error;
    auto process = ProcessOf(inProcess, inRights, error, inAllRights);
    if (!process) {
        SetLastError(error);
        return FALSE;
    }
    if (process->ImagePath().empty()) {
        SetLastError(process->HasEnded() ? ERROR_PARTIAL_COPY : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    outName = ToWindowsPath(process->ImagePath());
    if (outName.size() < 2 || outName[1] != u':') {
        SetLastError(ERROR_PATH_NOT_FOUND);  // on no drive of the map
        return FALSE;
    }
    return TRUE;
}

}  // namespace ProcessesLocal

}  // namespace Win32Shim

BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment,
                           LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation)
{
    if (!lpStartupInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Win32Shim::ProcessesLocal::StartProcess(
        lpApplicationName ? std::u16string(lpApplicationName) : std::u16string(),
        lpCommandLine ? std::u16string(lpCommandLine) : std::u16string(), dwCreationFlags, lpEnvironment,
        lpCurrentDirectory ? std::u16string(lpCurrentDirectory) : std::u16string(), lpProcessInformation);
}

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment,
                           LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation)
{
    using Win32Shim::KernelObjects::WideFromAnsi;
    if (!lpStartupInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Win32Shim::ProcessesLocal::StartProcess(WideFromAnsi(lpApplicationName), WideFromAnsi(lpCommandLine),
                                                   dwCreationFlags, lpEnvironment, WideFromAnsi(lpCurrentDirectory),
                                                   lpProcessInformation);
}

HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL, DWORD dwProcessId)
{
    using namespace Win32Shim;
    return WithoutExceptions<HANDLE>(nullptr, [&]() -> HANDLE {
        ProcFs::ProcessStat stat;
        const pid_t pid = static_cast<pid_t>(dwProcessId);
        if (dwProcessId == 0 || dwProcessId > 0x7FFFFFFFu || !ProcFs::ReadStat(pid, stat)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // Beyond the limited query and waiting, another user's process is closed
        // to a caller that is not root.
        const DWORD limited = PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;
        uid_t owner = 0;
        if ((dwDesiredAccess & ~limited) != 0 && geteuid() != 0 && pid != getpid() &&
            (!ProcFs::ProcessUser(pid, owner) || owner != geteuid())) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        const bool child = ProcessesLocal::IsChild(pid, stat.StartTime);
        const HANDLE handle =
            AddHandle(std::make_shared<ProcessesLocal::ProcessObject>(pid, stat.StartTime, dwDesiredAccess, child));
        SetLastError(ERROR_SUCCESS);
        return handle;
    });
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    DWORD error;
    auto process = Win32Shim::ProcessesLocal::ProcessOf(hProcess, Win32Shim::ProcessesLocal::cQueryRights, error);
    if (!process || !lpExitCode) {
        SetLastError(process ? ERROR_INVALID_PARAMETER : error);
        return FALSE;
    }
    *lpExitCode = process->ExitCode();
    return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode)
{
    using namespace Win32Shim::ProcessesLocal;
    if (reinterpret_cast<LONG_PTR>(hProcess) == cCurrentProcess)
        _exit(static_cast<int>(uExitCode));
    DWORD error;
    auto process = ProcessOf(hProcess, PROCESS_TERMINATE, error);
    if (!process) {
        SetLastError(error);
        return FALSE;
    }
    if (process->HasEnded()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The code is noted first: the process may be seen ended at once.
    const ProcessKey key(process->Pid(), process->StartTime());
    auto noteCode = [&](bool inSet) {
        Registry& registry = TheRegistry();
        std::lock_guard<std::mutex> guard(registry.Lock);
        auto child = registry.Children.find(key.first);
        if (child != registry.Children.end() && child->second.StartTime == key.second && !child->second.Collected) {
            child->second.Terminated = inSet;
            child->second.TerminateCode = uExitCode;
        } else if (inSet) {
            registry.TerminateCodes[key] = uExitCode;
        } else {
            registry.TerminateCodes.erase(key);
        }
    };
    noteCode(true);
    int result;
#ifdef SYS_pidfd_send_signal
    if (process->Descriptor() >= 0)
        result = static_cast<int>(syscall(SYS_pidfd_send_signal, process->Descriptor(), SIGKILL, nullptr, 0));
    else
#endif
        result = kill(process->Pid(), SIGKILL);
    if (result != 0) {
        noteCode(false);
        SetLastError(ERROR_ACCESS_DENIED);  // not allowed, or it has just ended
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetProcessId(HANDLE Process)
{
    DWORD error;
    auto process = Win32Shim::ProcessesLocal::ProcessOf(Process, 0, error);
    if (!process) {
        SetLastError(error);
        return 0;
    }
    return static_cast<DWORD>(process->Pid());
}

void WINAPI ExitProcess(UINT uExitCode)
{
    std::exit(static_cast<int>(uExitCode));
}

BOOL WINAPI SetPriorityClass(HANDLE hProcess, DWORD dwPriorityClass)
{
    DWORD error;
    auto process = Win32Shim::ProcessesLocal::ProcessOf(hProcess, PROCESS_SET_INFORMATION, error);
    int nice = 0;
    if (process && !Win32Shim::Priorities::NiceOfClass(dwPriorityClass, nice))
        error = ERROR_INVALID_PARAMETER;
    else if (process)
        error = Win32Shim::ProcessesLocal::SetNice(process->Pid(), nice);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetPriorityClass(HANDLE hProcess)
{
    DWORD error;
    auto process = Win32Shim::ProcessesLocal::ProcessOf(hProcess, Win32Shim::ProcessesLocal::cQueryRights, error);
    Win32Shim::ProcFs::ProcessStat stat;
    if (process && (!Win32Shim::ProcFs::ReadStat(process->Pid(), stat) || stat.StartTime != process->StartTime()))
        error = ERROR_INVALID_HANDLE;
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    return Win32Shim::Priorities::ClassOfNice(stat.Nice);
}

BOOL WINAPI QueryFullProcessImageNameW(HANDLE hProcess, DWORD dwFlags, LPWSTR lpExeName, PDWORD lpdwSize)
{
    if (!lpdwSize || (dwFlags & ~static_cast<DWORD>(PROCESS_NAME_NATIVE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The native form names the same file; the layer gives the Windows path for both.
    std::u16string name;
    if (!Win32Shim::ProcessesLocal::ImageName(hProcess, Win32Shim::ProcessesLocal::cQueryRights, name))
        return FALSE;
    if (!lpExeName || *lpdwSize < name.size() + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpExeName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    *lpdwSize = static_cast<DWORD>(name.size());
    return TRUE;
}

namespace ProcessesApiLocal {

DWORD CopyTruncated(const std::u16string& inText, LPWSTR outBuffer, DWORD inSize)
{
    if (!outBuffer || inSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const size_t length = inText.size() < inSize ? inText.size() : inSize - 1;
    std::memcpy(outBuffer, inText.c_str(), length * sizeof(WCHAR));
    outBuffer[length] = 0;
    return static_cast<DWORD>(length);
}

BOOL ModuleName(HANDLE inProcess, HMODULE inModule, std::u16string& outName)
{
    if (inModule) {
        // Only the calling process's own modules can be named.
        if (reinterpret_cast<LONG_PTR>(inProcess) != Win32Shim::ProcessesLocal::cCurrentProcess &&
            GetProcessId(inProcess) != GetCurrentProcessId()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        WCHAR path[32768];
        const DWORD length = GetModuleFileNameW(inModule, path, 32768);
        if (length == 0)
            return FALSE;
        outName.assign(path, length);
        return TRUE;
    }
    // Reading another process's modules needs both rights.
    return Win32Shim::ProcessesLocal::ImageName(inProcess, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, outName, true);
}

}  // namespace ProcessesApiLocal

DWORD WINAPI GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    std::u16string name;
    if (!ProcessesApiLocal::ModuleName(hProcess, hModule, name))
        return 0;
    return ProcessesApiLocal::CopyTruncated(name, lpFilename, nSize);
}

DWORD WINAPI GetModuleBaseNameW(HANDLE hProcess, HMODULE hModule, LPWSTR lpBaseName, DWORD nSize)
{
    std::u16string name;
    if (!ProcessesApiLocal::ModuleName(hProcess, hModule, name))
        return 0;
    const size_t backslash = name.rfind(u'\\');
    if (backslash != std::u16string::npos)
        name.erase(0, backslash + 1);
    return ProcessesApiLocal::CopyTruncated(name, lpBaseName, nSize);
}

BOOL WINAPI K32GetProcessMemoryInfo(HANDLE Process, PPROCESS_MEMORY_COUNTERS ppsmemCounters, DWORD cb)
{
    if (!ppsmemCounters || cb < sizeof(PROCESS_MEMORY_COUNTERS)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    DWORD error;
    auto process = Win32Shim::ProcessesLocal::ProcessOf(Process, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, error, true);
    if (!process) {
        SetLastError(error);
        return FALSE;
    }
    // statm: total, resident, shared, text, library, data (+ stack), in pages.
    FILE* file = std::fopen(("/proc/" + std::to_string(process->Pid()) + "/statm").c_str(), "r");
    unsigned long long pages[6] = {};
    const bool read = file && std::fscanf(file, "%llu %llu %llu %llu %llu %llu", &pages[0], &pages[1], &pages[2],
                                          &pages[3], &pages[4], &pages[5]) == 6;
    if (file)
        std::fclose(file);
    if (!read) {
        SetLastError(ERROR_INVALID_HANDLE);  // the process has ended
        return FALSE;
    }
    const unsigned long long pageSize = static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
    std::memset(ppsmemCounters, 0, sizeof(PROCESS_MEMORY_COUNTERS));
    ppsmemCounters->cb = sizeof(PROCESS_MEMORY_COUNTERS);
    ppsmemCounters->WorkingSetSize = static_cast<SIZE_T>(pages[1] * pageSize);
    ppsmemCounters->PeakWorkingSetSize = ppsmemCounters->WorkingSetSize;
    ppsmemCounters->PagefileUsage = static_cast<SIZE_T>(pages[5] * pageSize);
    ppsmemCounters->PeakPagefileUsage = ppsmemCounters->PagefileUsage;
    return TRUE;
}
