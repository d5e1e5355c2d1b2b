// Dynamic libraries over dlopen: a module handle is the loader's handle.
//
// The loader crashes on a handle it did not give out, so the layer keeps the
// handles it handed to its callers and checks every handle it is given
// against them: a bad handle fails with a Windows error instead.
#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "shim/Win32Shim.h"
#include "shim/winbase.h"
#include "shim/winerror.h"

// File-local: the layer's sources are compiled together.
namespace ModuleRegistry {

// Handles given out, with the number of LoadLibrary calls not yet matched by
// FreeLibrary. A module only looked up by GetModuleHandleW counts 0 loads: it
// is known, but the caller holds no reference to release.
struct Registry {
    std::mutex Lock;
    std::unordered_map<void*, uint32_t> Loads;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry;  // never destroyed: libraries may be freed during exit
    return *registry;
}

void Remember(void* inHandle, bool inCountsALoad)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    uint32_t& loads = registry.Loads[inHandle];
    if (inCountsALoad)
        ++loads;
}

bool IsKnown(void* inHandle)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    return registry.Loads.count(inHandle) != 0;
}

// A Windows path maps through the drive map; a bare name ("name.dll") is left
// to the loader's search.
bool LinuxLibraryPath(const std::u16string& inName, std::string& outPath)
{
    if (inName.find(u'\\') == std::u16string::npos && inName.find(u'/') == std::u16string::npos &&
        inName.find(u':') == std::u16string::npos) {
        outPath = Win32Shim::ToUtf8(inName);
        return true;
    }
    return Win32Shim::ToLinuxPath(inName, outPath);
}

HMODULE LoadModule(const std::u16string& inName)
{
    std::string path;
    if (inName.empty() || !LinuxLibraryPath(inName, path)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // A file that is there but cannot be loaded is not a library of this
        // platform; anything else was not found.
        SetLastError(access(path.c_str(), F_OK) == 0 ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    Remember(handle, true);
    return static_cast<HMODULE>(handle);
}

std::string LinuxModuleFile(HMODULE inModule)
{
    char buffer[PATH_MAX + 1] = {};
    if (!inModule) {
        ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
        return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
    }
    link_map* map = nullptr;
    if (dlinfo(inModule, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return std::string();
    if (!map->l_name || !*map->l_name)  // the main program
        return LinuxModuleFile(nullptr);
    if (realpath(map->l_name, buffer))
        return buffer;
    return map->l_name;
}

}  // namespace ModuleRegistry

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName)
{
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return ModuleRegistry::LoadModule(std::u16string(lpLibFileName));
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName)
{
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return ModuleRegistry::LoadModule(Win32Shim::ToUtf16(lpLibFileName));
}

// Names only: a "name" below 0x10000 is an ordinal, which libraries of this
// platform do not have.
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    if (!hModule || !ModuleRegistry::IsKnown(hModule)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (reinterpret_cast<uintptr_t>(lpProcName) < 0x10000) {
        SetLastError(lpProcName ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(hModule, lpProcName);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

// Releases one load. A module known only through GetModuleHandleW holds no
// load of the caller's, so freeing it changes nothing.
BOOL WINAPI FreeLibrary(HMODULE hLibModule)
{
    ModuleRegistry::Registry& registry = ModuleRegistry::TheRegistry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    auto entry = registry.Loads.find(hLibModule);
    if (!hLibModule || entry == registry.Loads.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (entry->second == 0)
        return TRUE;
    if (--entry->second == 0)
        registry.Loads.erase(entry);  // the handle may be gone with the library
    if (dlclose(hLibModule) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName)
{
    void* handle = nullptr;
    if (!lpModuleName) {
        handle = dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
    } else {
        std::string path;
        if (ModuleRegistry::LinuxLibraryPath(lpModuleName, path))
            handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // NOLOAD still counts a reference; a module handle does not.
    if (lpModuleName)
        dlclose(handle);
    ModuleRegistry::Remember(handle, false);
    return static_cast<HMODULE>(handle);
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    if (hModule && !ModuleRegistry::IsKnown(hModule)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::string linuxPath = ModuleRegistry::LinuxModuleFile(hModule);
    if (linuxPath.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!lpFilename && nSize != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string path = Win32Shim::ToWindowsPath(linuxPath);
    if (nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A too small buffer gets the name cut to nSize - 1 units and a NUL; the
    // result is then nSize.
    if (path.size() >= nSize) {
        std::memcpy(lpFilename, path.data(), (nSize - 1) * sizeof(WCHAR));
        lpFilename[nSize - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::memcpy(lpFilename, path.data(), path.size() * sizeof(WCHAR));
    lpFilename[path.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}
