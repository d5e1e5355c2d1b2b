// Process snapshots (tool help): the processes and threads of /proc at the
// moment of the snapshot. A process's name is the leaf of its executable's
// file (/proc/<pid>/exe), never the kernel's shortened process name; kernel
// threads and processes that have ended are not listed.
#include <cstring>
#include <vector>

#include "CallBoundary.h"
#include "HandleTable.h"
#include "ProcFs.h"
#include "ProcessObjects.h"
#include "shim/winbase.h"
#include "shim/Win32Shim.h"
#include "shim/winerror.h"
#include "shim/winproc.h"
#include "shim/wintoolhelp.h"

namespace Win32Shim {

// File-local: the layer's sources are compiled together.
namespace ToolhelpLocal {

class Snapshot : public KernelObject {
public:
    std::vector<PROCESSENTRY32W> Processes;
    std::vector<THREADENTRY32> Threads;
    size_t NextProcess = 0;
    size_t NextThread = 0;
};

void Take(DWORD inFlags, Snapshot& outSnapshot)
{
    for (pid_t pid : ProcFs::ListProcesses()) {
        ProcFs::ProcessStat stat;
        if (!ProcFs::ReadStat(pid, stat) || ProcFs::IsEnded(stat) || ProcFs::IsKernelThread(stat))
            continue;
        const LONG base = Priorities::BasePriorityOfClass(Priorities::ClassOfNice(stat.Nice));
        if (inFlags & TH32CS_SNAPPROCESS) {
            const std::string leaf = ProcFs::ExecutableLeaf(pid);
            if (leaf.empty())
                continue;  // ended while being looked at
            PROCESSENTRY32W entry{};
            entry.dwSize = sizeof(entry);
            entry.th32ProcessID = static_cast<DWORD>(pid);
            entry.cntThreads = static_cast<DWORD>(stat.ThreadCount);
            entry.th32ParentProcessID = static_cast<DWORD>(stat.ParentId);
            entry.pcPriClassBase = base;
            const std::u16string name = ToUtf16(leaf);
            const size_t length = name.size() < MAX_PATH - 1 ? name.size() : MAX_PATH - 1;
            std::memcpy(entry.szExeFile, name.data(), length * sizeof(WCHAR));
            outSnapshot.Processes.push_back(entry);
        }
        if (inFlags & TH32CS_SNAPTHREAD) {
            for (pid_t thread : ProcFs::ListThreads(pid)) {
                THREADENTRY32 entry{};
                entry.dwSize = sizeof(entry);
                entry.th32ThreadID = static_cast<DWORD>(thread);
                entry.th32OwnerProcessID = static_cast<DWORD>(pid);
                entry.tpBasePri = base;
                outSnapshot.Threads.push_back(entry);
            }
        }
    }
}

template <class Entry>
BOOL NextEntry(HANDLE inSnapshot, Entry* ioEntry, bool inFirst, std::vector<Entry> Snapshot::*inList,
               size_t Snapshot::*inNext)
{
    auto snapshot = FindHandleOf<Snapshot>(inSnapshot);
    if (!snapshot) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!ioEntry || ioEntry->dwSize < sizeof(Entry)) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    size_t& next = (*snapshot).*inNext;
    if (inFirst)
        next = 0;
    const std::vector<Entry>& list = (*snapshot).*inList;
    if (next >= list.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    const DWORD size = ioEntry->dwSize;
    *ioEntry = list[next++];
    ioEntry->dwSize = size;
    return TRUE;
}

}  // namespace ToolhelpLocal

}  // namespace Win32Shim

HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID)
{
    using Win32Shim::ProcFs::ProcessStat;
    ProcessStat stat;
    // A process id matters only for module lists, which the layer does not
    // give; it must name a process all the same.
    if ((dwFlags & (TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32)) && th32ProcessID != 0 &&
        th32ProcessID != GetCurrentProcessId() &&
        (th32ProcessID > 0x7FFFFFFFu || !Win32Shim::ProcFs::ReadStat(static_cast<pid_t>(th32ProcessID), stat))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return Win32Shim::WithoutExceptions<HANDLE>(INVALID_HANDLE_VALUE, [&] {
        auto snapshot = std::make_shared<Win32Shim::ToolhelpLocal::Snapshot>();
        Win32Shim::ToolhelpLocal::Take(dwFlags, *snapshot);
        return Win32Shim::AddHandle(snapshot);
    });
}

BOOL WINAPI Process32FirstW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe)
{
    using Win32Shim::ToolhelpLocal::Snapshot;
    return Win32Shim::ToolhelpLocal::NextEntry(hSnapshot, lppe, true, &Snapshot::Processes, &Snapshot::NextProcess);
}

BOOL WINAPI Process32NextW(HANDLE hSnapshot, LPPROCESSENTRY32W lppe)
{
    using Win32Shim::ToolhelpLocal::Snapshot;
    return Win32Shim::ToolhelpLocal::NextEntry(hSnapshot, lppe, false, &Snapshot::Processes, &Snapshot::NextProcess);
}

BOOL WINAPI Thread32First(HANDLE hSnapshot, LPTHREADENTRY32 lpte)
{
    using Win32Shim::ToolhelpLocal::Snapshot;
    return Win32Shim::ToolhelpLocal::NextEntry(hSnapshot, lpte, true, &Snapshot::Threads, &Snapshot::NextThread);
}

BOOL WINAPI Thread32Next(HANDLE hSnapshot, LPTHREADENTRY32 lpte)
{
    using Win32Shim::ToolhelpLocal::Snapshot;
    return Win32Shim::ToolhelpLocal::NextEntry(hSnapshot, lpte, false, &Snapshot::Threads, &Snapshot::NextThread);
}
