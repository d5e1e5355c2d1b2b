// Local memory blocks and address-space queries.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "KernelObjects.h"
#include "shim/winerror.h"
#include "shim/winmem.h"

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    // A block of no bytes is still a block: it has an address and is freed.
    const size_t size = uBytes ? uBytes : 1;
    void* block = (uFlags & LMEM_ZEROINIT) ? std::calloc(1, size) : std::malloc(size);
    if (!block)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

HLOCAL WINAPI LocalFree(HLOCAL hMem)
{
    std::free(hMem);
    return nullptr;
}

LPVOID WINAPI LocalLock(HLOCAL hMem)
{
    return hMem;
}

BOOL WINAPI LocalUnlock(HLOCAL)
{
    SetLastError(NO_ERROR);  // a fixed block is never locked
    return FALSE;
}

namespace MemoryLocal {

DWORD ProtectionOf(const std::string& inPermissions)
{
    const bool read = inPermissions.size() > 0 && inPermissions[0] == 'r';
    const bool write = inPermissions.size() > 1 && inPermissions[1] == 'w';
    const bool execute = inPermissions.size() > 2 && inPermissions[2] == 'x';
    if (execute)
        return write ? PAGE_EXECUTE_READWRITE : read ? PAGE_EXECUTE_READ : PAGE_EXECUTE;
    return write ? PAGE_READWRITE : read ? PAGE_READONLY : PAGE_NOACCESS;
}

// Describes an address from the process's Linux memory map.
void DescribeFromMaps(uintptr_t inPage, MEMORY_BASIC_INFORMATION& outInfo)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    uintptr_t freeStart = 0;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        fields >> range >> permissions >> offset >> device >> inode;
        std::getline(fields >> std::ws, path);
        const size_t dash = range.find('-');
        const uintptr_t start = std::strtoull(range.substr(0, dash).c_str(), nullptr, 16);
        const uintptr_t end = std::strtoull(range.substr(dash + 1).c_str(), nullptr, 16);
        if (inPage < start) {
            // Between two regions: free up to the next one.
            outInfo.BaseAddress = reinterpret_cast<PVOID>(inPage);
            outInfo.RegionSize = start - inPage;
            outInfo.State = MEM_FREE;
            outInfo.Protect = PAGE_NOACCESS;
            return;
        }
        if (inPage < end) {
            outInfo.BaseAddress = reinterpret_cast<PVOID>(inPage);
            outInfo.AllocationBase = reinterpret_cast<PVOID>(start);
            outInfo.AllocationProtect = outInfo.Protect = ProtectionOf(permissions);
            outInfo.RegionSize = end - inPage;
            outInfo.State = MEM_COMMIT;
            outInfo.Type = !path.empty() && path[0] == '/' ? MEM_MAPPED : MEM_PRIVATE;
            return;
        }
        freeStart = end;
    }
    outInfo.BaseAddress = reinterpret_cast<PVOID>(inPage);
    outInfo.RegionSize = freeStart <= inPage ? 0x800000000000ull - inPage : 0;
    outInfo.State = MEM_FREE;
    outInfo.Protect = PAGE_NOACCESS;
}

}  // namespace MemoryLocal

SIZE_T WINAPI VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength)
{
    if (!lpBuffer || dwLength < sizeof(MEMORY_BASIC_INFORMATION)) {
        SetLastError(ERROR_BAD_LENGTH);
        return 0;
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(lpAddress);
    if (address >= 0x800000000000ull) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t page = address / pageSize * pageSize;
    MEMORY_BASIC_INFORMATION info{};
    void* base = nullptr;
    size_t length = 0;
    DWORD protection = 0;
    if (Win32Shim::KernelObjects::FindView(lpAddress, base, length, protection)) {
        const uintptr_t end = (reinterpret_cast<uintptr_t>(base) + length + pageSize - 1) / pageSize * pageSize;
        info.BaseAddress = reinterpret_cast<PVOID>(page);
        info.AllocationBase = base;
        info.AllocationProtect = protection;
        info.RegionSize = end - page;
        info.State = MEM_COMMIT;
        info.Protect = protection;
        info.Type = MEM_MAPPED;
    } else {
        MemoryLocal::DescribeFromMaps(page, info);
    }
    *lpBuffer = info;
    return sizeof(MEMORY_BASIC_INFORMATION);
}
