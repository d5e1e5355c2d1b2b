// The two process listings of PWinProcessInfo: every process the caller may
// open (process snapshot), and the current user's processes (terminal
// services).
#include "platform/win32/PWinProcessInfo.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <wtsapi32.h>

#include <memory>
#include <string>

#include "platform/win32/PWin32PathNameText.h"
#include "platform/win32/PWin32SystemException.h"
#include "platform/win32/PWinHandle.h"
#include "platform/win32/PWinProcessSnapshot.h"

namespace {
namespace PWinProcessInfoListingLocal {

// The longest executable path read, in characters.
const DWORD cModulePathCapacity = 32766;
// The longest user name asked for (domain, backslash, user), in characters
// with the terminator.
const ULONG cUserNameCapacity = 257;

// Frees a terminal-services block at the end of a scope.
class TerminalServicesBlock {
public:
    explicit TerminalServicesBlock(void* inBlock) : fBlock(inBlock) {}
    ~TerminalServicesBlock()
    {
        if (fBlock)
            WTSFreeMemory(fBlock);
    }
    TerminalServicesBlock(const TerminalServicesBlock&) = delete;
    TerminalServicesBlock& operator=(const TerminalServicesBlock&) = delete;

private:
    void* fBlock;
};

// The leaf of a native path given as UTF-16 units.
GString LeafOfNativePath(const std::u16string& inPath)
{
    GPathName path;
    path.SetNativePathString(PWin32PathNameText::MakeUnicodeString(inPath));
    return path.GetLeaf();
}

// A NUL-terminated UTF-16 text as a string.
GString StringOfUnits(const WCHAR* inText)
{
    return PWin32PathNameText::MakeUnicodeString(inText ? std::u16string(inText) : std::u16string());
}

// The security identifier of the calling thread's user (bytes of a SID);
// false when the user or the identifier cannot be found.
bool GetCurrentUserSid(std::unique_ptr<BYTE[]>& outSid)
{
    WCHAR userName[cUserNameCapacity];
    ULONG nameLength = cUserNameCapacity;
    if (!GetUserNameExW(NameSamCompatible, userName, &nameLength))
        return false;
    // The first call asks for the sizes only.
    DWORD sidSize = 0;
    DWORD domainLength = 0;
    SID_NAME_USE use;
    if (LookupAccountNameW(nullptr, userName, nullptr, &sidSize, nullptr, &domainLength, &use))
        return false;  // no identifier could fit in no room
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || sidSize == 0)
        return false;
    std::unique_ptr<BYTE[]> sid(new BYTE[sidSize]);
    std::unique_ptr<WCHAR[]> domain(new WCHAR[domainLength + 1]);
    if (!LookupAccountNameW(nullptr, userName, sid.get(), &sidSize, domain.get(), &domainLength, &use))
        return false;
    outSid = std::move(sid);
    return true;
}

}  // namespace PWinProcessInfoListingLocal
}  // namespace

void PWinProcessInfo::ListProcesses(bool inCurrentUserOnly, GTable<int32_t>& outIDs, GTable<GString>& outNames)
{
    outIDs.RemoveAll();
    outNames.RemoveAll();
    if (inCurrentUserOnly)
        ListCurrentUserProcesses(outIDs, outNames);
    else
        ListAllProcesses(outIDs, outNames);
}

void PWinProcessInfo::ListAllProcesses(GTable<int32_t>& outIDs, GTable<GString>& outNames)
{
    namespace L = PWinProcessInfoListingLocal;
    PWinProcessSnapshot snapshot;
    const DWORD capacity = L::cModulePathCapacity + 1;
    std::unique_ptr<WCHAR[]> path(new WCHAR[capacity]);
    PROCESSENTRY32W entry;
    for (bool more = snapshot.First(entry); more; more = snapshot.Next(entry)) {
        // Processes the caller may not open (other users', protected and
        // system processes) are not listed; memory running out is no reason
        // to leave one out.
        const PWinHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID));
        if (!process.Get()) {
            PWin32SystemException::ThrowIfOutOfMemory(GetLastError());
            continue;
        }
        DWORD length = GetModuleFileNameExW(process.Get(), nullptr, path.get(), capacity);
        if (length == 0)
            continue;
        if (length >= capacity)
            length = capacity - 1;
        outIDs.Append(static_cast<int32_t>(entry.th32ProcessID));
        outNames.Append(L::LeafOfNativePath(std::u16string(path.get(), length)));
    }
}

void PWinProcessInfo::ListCurrentUserProcesses(GTable<int32_t>& outIDs, GTable<GString>& outNames)
{
    namespace L = PWinProcessInfoListingLocal;
    PWTS_PROCESS_INFOW processes = nullptr;
    DWORD count = 0;
    if (!WTSEnumerateProcessesW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &processes, &count))
        return;
    L::TerminalServicesBlock release(processes);
    std::unique_ptr<BYTE[]> userSid;
    if (!L::GetCurrentUserSid(userSid))
        return;
    // Every session's processes of this user.
    for (DWORD i = 0; i < count; ++i) {
        const WTS_PROCESS_INFOW& process = processes[i];
        if (!process.pUserSid || !EqualSid(process.pUserSid, userSid.get()))
            continue;
        outIDs.Append(static_cast<int32_t>(process.ProcessId));
        outNames.Append(L::StringOfUnits(process.pProcessName));
    }
}
