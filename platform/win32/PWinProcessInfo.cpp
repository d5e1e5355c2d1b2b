#include "platform/win32/PWinProcessInfo.h"

#include <windows.h>
#include <tlhelp32.h>

#include <memory>

#include "platform/win32/PWin32PathNameText.h"
#include "platform/win32/PWin32SystemException.h"
#include "platform/win32/PWinProcessSnapshot.h"

namespace {
namespace PWinProcessInfoLocal {

// The longest executable path the service reads, in characters.
const DWORD cPathCapacity = 32766;

// The memory figures; false when the system cannot give them.
bool GetMemoryStatus(MEMORYSTATUSEX& outStatus)
{
    outStatus = MEMORYSTATUSEX();
    outStatus.dwLength = sizeof(outStatus);
    return GlobalMemoryStatusEx(&outStatus) != FALSE;
}

}  // namespace PWinProcessInfoLocal
}  // namespace

PWinProcessInfo::PWinProcessInfo() {}

PWinProcessInfo::~PWinProcessInfo() {}

int64_t PWinProcessInfo::GetTotalPhysicalMemory()
{
    MEMORYSTATUSEX status;
    if (!PWinProcessInfoLocal::GetMemoryStatus(status))
        return 0;
    return static_cast<int64_t>(status.ullTotalPhys);
}

int64_t PWinProcessInfo::GetAvailablePhysicalMemory()
{
    MEMORYSTATUSEX status;
    if (!PWinProcessInfoLocal::GetMemoryStatus(status))
        return 0;
    return static_cast<int64_t>(status.ullAvailPhys);
}

int64_t PWinProcessInfo::GetFreeMemory()
{
    return GetAvailablePhysicalMemory();
}

void PWinProcessInfo::GetProcessIDs(const GString& inName, GTable<int32_t>& outIDs, bool inCurrentUserOnly)
{
    outIDs.RemoveAll();
    GTable<int32_t> ids;
    GTable<GString> names;
    ListProcesses(inCurrentUserOnly, ids, names);
    for (int32_t i = 0; i < ids.GetCount(); ++i) {
        if (names[i] == inName)
            outIDs.Append(ids[i]);
    }
}

void PWinProcessInfo::GetProcessNames(GTable<GString>& outNames, bool inCurrentUserOnly)
{
    outNames.RemoveAll();
    GTable<int32_t> ids;
    ListProcesses(inCurrentUserOnly, ids, outNames);
}

int32_t PWinProcessInfo::GetCurrentProcessID()
{
    return static_cast<int32_t>(::GetCurrentProcessId());
}

bool PWinProcessInfo::IsProcessRunning(int32_t inProcessID)
{
    PWinProcessSnapshot snapshot;
    PROCESSENTRY32W entry;
    for (bool more = snapshot.First(entry); more; more = snapshot.Next(entry)) {
        if (static_cast<int32_t>(entry.th32ProcessID) == inProcessID)
            return true;
    }
    return false;
}

GTable<int32_t> PWinProcessInfo::GetChildProcessIDs(int32_t inProcessID)
{
    GTable<int32_t> children;
    PWinProcessSnapshot snapshot;
    PROCESSENTRY32W entry;
    for (bool more = snapshot.First(entry); more; more = snapshot.Next(entry)) {
        if (static_cast<int32_t>(entry.th32ParentProcessID) == inProcessID)
            children.Append(static_cast<int32_t>(entry.th32ProcessID));
    }
    return children;
}

GPathName PWinProcessInfo::GetApplicationPath()
{
    const DWORD capacity = PWinProcessInfoLocal::cPathCapacity + 1;
    std::unique_ptr<WCHAR[]> buffer(new WCHAR[capacity]);
    DWORD length = GetModuleFileNameW(nullptr, buffer.get(), capacity);
    if (length >= capacity)
        length = capacity - 1;  // cut: the last unit is the terminator
    GPathName path;
    if (length > 0)
        path.SetNativePathString(PWin32PathNameText::MakeUnicodeString(std::u16string(buffer.get(), length)));
    return path;
}
