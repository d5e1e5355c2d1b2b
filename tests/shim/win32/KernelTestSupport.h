// Helpers of the tests of the layer's kernel objects (processes, mutexes,
// mappings, tokens): handles and views that close themselves, files as
// signals between a test and its children, unique object names, and the test
// program as a Windows command line.
#pragma once

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "shim/Win32Shim.h"
#include "shim/Win32ShimSystem.h"
#include "tests/support/AnsiText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SystemText.h"

namespace KernelTestSupport {

// A handle of the layer closed with the object. Receive() hands its slot to a
// call that returns a handle through a pointer (OpenProcessToken, ...).
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE inHandle = nullptr) : fHandle(inHandle) {}
    ~OwnedHandle()
    {
        if (fHandle && fHandle != INVALID_HANDLE_VALUE)
            CloseHandle(fHandle);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    operator HANDLE() const { return fHandle; }
    HANDLE Get() const { return fHandle; }
    HANDLE* Receive() { return &fHandle; }

private:
    HANDLE fHandle;
};

// A view of a file mapping, unmapped with the object; null when the mapping
// failed.
struct MappedView {
    explicit MappedView(void* inBase) : fBase(static_cast<unsigned char*>(inBase)) {}
    ~MappedView()
    {
        if (fBase)
            UnmapViewOfFile(fBase);
    }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    uint32_t Read(size_t inOffset) const
    {
        uint32_t value;
        std::memcpy(&value, fBase + inOffset, 4);
        return value;
    }
    void Write(size_t inOffset, uint32_t inValue) { std::memcpy(fBase + inOffset, &inValue, 4); }
    unsigned char* fBase;
};

// A paging-file mapping of that name (none: unnamed) and size.
inline HANDLE CreatePagingMapping(const std::string& inName, DWORD inSize, DWORD inProtection = PAGE_READWRITE)
{
    return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, inProtection, 0, inSize,
                              inName.empty() ? nullptr : Win32Shim::ToUtf16(inName).c_str());
}

// A file below the layer's root (shared with the children, which inherit the root).
inline std::string SignalPath(const std::string& inName)
{
    return Win32Shim::GetSettings().RootFolder + "/" + inName;
}

inline void Touch(const std::string& inPath)
{
    std::ofstream(inPath) << "1";
}

inline bool Exists(const std::string& inPath)
{
    struct stat status;
    return stat(inPath.c_str(), &status) == 0;
}

// Waits (at most the children's deadline) for a file.
inline bool WaitForFile(const std::string& inPath)
{
    return GTestSupport::WaitFor([&] { return Exists(inPath); });
}

// Waits (at most the children's deadline) until the file exists or the child
// ended; whether the file exists.
inline bool ReadyOrEnded(const std::string& inFile, pid_t inChild)
{
    return GTestSupport::WaitFor([&] { return Exists(inFile); }, inChild);
}

// Waits (at most the children's deadline) until the thread of this process
// sleeps in the kernel, that is, blocks in a wait; whether it does.
inline bool WaitUntilBlocked(pid_t inThread)
{
    const std::string statPath = "/proc/self/task/" + std::to_string(inThread) + "/stat";
    return GTestSupport::WaitFor([&] {
        std::ifstream stat(statPath);
        std::string line;
        std::getline(stat, line);
        const size_t nameEnd = line.rfind(')');  // the state follows the name in parentheses
        return nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] == 'S';
    });
}

// A name no other test of this run uses.
inline std::string UniqueName(const std::string& inPrefix)
{
    static int sCounter = 0;
    return inPrefix + std::to_string(getpid()) + "_" + std::to_string(++sCounter);
}

inline std::u16string Wide(const std::string& inText)
{
    return Win32Shim::ToUtf16(inText);
}

inline std::string SelfPath()
{
    char buffer[PATH_MAX + 1] = {};
    const ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
    return std::string(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

// The Windows path of a loaded module (nullptr: the program).
inline std::u16string ModuleFileName(HMODULE inModule)
{
    WCHAR buffer[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(inModule, buffer, MAX_PATH * 4);
    return std::u16string(buffer, length);
}

// The command line that starts this test program as the child inName.
inline std::u16string ChildCommandLine(const std::string& inName, const std::u16string& inArguments = u"",
                                       const std::string& inProgram = SelfPath())
{
    std::u16string line = u"\"" + Win32Shim::ToWindowsPath(inProgram) + u"\" --child=" + Wide(inName);
    if (!inArguments.empty())
        line += u" " + inArguments;
    return line;
}

// Starts a child with CreateProcessW; the handles are closed by the owner.
struct StartedProcess {
    PROCESS_INFORMATION Info{};
    bool Started = false;
    DWORD Error = 0;

    ~StartedProcess()
    {
        if (Started) {
            CloseHandle(Info.hProcess);
            CloseHandle(Info.hThread);
        }
    }
};

inline void Start(StartedProcess& outProcess, std::u16string inCommandLine, DWORD inFlags = CREATE_NEW_CONSOLE,
                  const WCHAR* inFolder = nullptr, const WCHAR* inApplication = nullptr)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    outProcess.Started = CreateProcessW(inApplication, &inCommandLine[0], nullptr, nullptr, FALSE, inFlags, nullptr,
                                        inFolder, &startup, &outProcess.Info) != FALSE;
    outProcess.Error = outProcess.Started ? 0 : GetLastError();
}

// What the process holds of the layer's objects: its descriptors (their
// targets: files, connections to the object service, memory), its
// mappings of the objects' memory, and the count of its open handles,
// sorted. Read with the failures off.
inline std::vector<std::string> HeldState()
{
    std::vector<std::string> lines{"handles " + std::to_string(Win32Shim::OpenHandleCount())};
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(folder)) {
            char target[4096] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
            if (length > 0 && std::string(target).find("/proc/") == std::string::npos)
                lines.push_back("descriptor " + std::string(target, static_cast<size_t>(length)));
        }
        closedir(folder);
    }
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("win32shim-mapping") != std::string::npos)
            lines.push_back("mapped " + line.substr(line.find('/')));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lines of inAfter that inBefore lacks, each after inMark.
inline std::string Added(const std::vector<std::string>& inBefore, const std::vector<std::string>& inAfter,
                         const char* inMark)
{
    std::vector<std::string> added;
    std::set_difference(inAfter.begin(), inAfter.end(), inBefore.begin(), inBefore.end(), std::back_inserter(added));
    std::string text;
    for (const std::string& line : added)
        text += std::string("\n  ") + inMark + line;
    return text;
}

using GTestSupport::SystemText;

// Whether the layer's message for ERROR_BUSY tells that another user of this
// computer holds inWhat (a child's check); it prints the message when not.
inline bool BusyTellsAnotherUserHolds(const std::string& inWhat)
{
    const std::string text = SystemText(ERROR_BUSY);
    if (text.find("Another user of this computer holds " + inWhat + ",") != std::string::npos)
        return true;
    std::fprintf(stderr, "told: %s\n", text.c_str());
    return false;
}

}  // namespace KernelTestSupport
