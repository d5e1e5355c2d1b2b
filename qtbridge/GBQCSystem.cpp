/*
 * Wraps Windows calls for memory use, special folders and processes, and turns their failures into
 * plain values such as 0, false or an empty string. The folder getters pass a fixed CSIDL to
 * GetWindowsSpecialFolder, except GetMyDocumentsPath, which asks the shell itself.
 */
#include "qtbridge/GBQCSystem.h"

#include <windows.h>
#include <psapi.h>
#include <shlobj.h>
#include <wtsapi32.h>

#include "platform/win32/PWinHandle.h"
#include "qtbridge/GBQCEncode.h"

namespace {

// Frees a Terminal Services block at scope exit.
class TerminalServicesMemory {
public:
    explicit TerminalServicesMemory(void* inBlock) : fBlock(inBlock) {}
    ~TerminalServicesMemory() { WTSFreeMemory(fBlock); }
    TerminalServicesMemory(const TerminalServicesMemory&) = delete;
    TerminalServicesMemory& operator=(const TerminalServicesMemory&) = delete;

private:
    void* fBlock;
};

QString FromUnits(const WCHAR* inUnits)
{
    return GBQCEncode::fromUtf16(reinterpret_cast<const unsigned short*>(inUnits), -1);
}

}  // namespace

namespace GBQCSystem {

void GetMemoryInfo(unsigned long long& outWorkingSetSize, unsigned long long& outPagefileUsage)
{
    // Zeroed first, so both failure paths below leave defined values.
    outWorkingSetSize = 0;
    outPagefileUsage = 0;
    const PWinHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId()));
    if (process.Get() == nullptr)
        return;
    PROCESS_MEMORY_COUNTERS counters;
    if (K32GetProcessMemoryInfo(process.Get(), &counters, sizeof(counters))) {
        outWorkingSetSize = counters.WorkingSetSize;
        outPagefileUsage = counters.PagefileUsage;
    }
}

QString GetWindowsSpecialFolder(int inFolderID)
{
    // SHGetFolderPathW takes no buffer size and expects room for MAX_PATH characters, so the array
    // must not be made shorter.
    WCHAR path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, inFolderID, nullptr, SHGFP_TYPE_CURRENT, path)))
        return QStringLiteral("");
    return FromUnits(path);
}

QString GetApplicationsFolder()
{
    // A 32-bit process on 64-bit Windows gets the folder for 32-bit programs here.
    return GetWindowsSpecialFolder(CSIDL_PROGRAM_FILES);
}

QString GetOSFolder()
{
    return GetWindowsSpecialFolder(CSIDL_WINDOWS);
}

QString GetSystemFolder()
{
    return GetWindowsSpecialFolder(CSIDL_SYSTEM);
}

QString GetFontsFolder()
{
    return GetWindowsSpecialFolder(CSIDL_FONTS);
}

QString GetAppDataPath()
{
    return GetWindowsSpecialFolder(CSIDL_APPDATA);
}

QString GetCommonAppDataPath()
{
    return GetWindowsSpecialFolder(CSIDL_COMMON_APPDATA);
}

QString GetMyDocumentsPath()
{
    WCHAR path[MAX_PATH] = {};
    // Failure gives a null string here but an empty, non-null one in GetWindowsSpecialFolder, so
    // isNull tells them apart while isEmpty does not.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path)))
        return QString();
    return FromUnits(path);
}

int64_t GetPid()
{
    return static_cast<int64_t>(GetCurrentProcessId());
}

bool Supports64bit()
{
    typedef BOOL(WINAPI * IsWow64ProcessFunction)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleW(u"kernel32");
    if (kernel == nullptr)
        return false;
    // Looked up at run time; a system without the function counts as not running under WOW64.
    const auto isWow64Process = reinterpret_cast<IsWow64ProcessFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "IsWow64Process")));
    if (isWow64Process == nullptr)
        return false;
    BOOL wow64 = FALSE;
    // A native 64-bit process also gets false, because wow64 stays FALSE for it.
    return isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

int GetProcessesCount(const QString& inProcessName)
{
    PWTS_PROCESS_INFOW processes = nullptr;
    DWORD count = 0;
    if (!WTSEnumerateProcessesW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &processes, &count))
        return 0;
    // Made only after the call succeeded. It frees the whole block, including the names the
    // entries point to, so nothing may keep those pointers after the return.
    TerminalServicesMemory release(processes);
    int matching = 0;
    for (DWORD i = 0; i < count; ++i) {
        // Whole names are compared: "App.exe" matches "app.exe" but "app" does not. The calling
        // process is counted too if its name matches.
        if (processes[i].pProcessName != nullptr &&
            FromUnits(processes[i].pProcessName).compare(inProcessName, Qt::CaseInsensitive) == 0)
            ++matching;
    }
    return matching;
}

}  // namespace GBQCSystem
