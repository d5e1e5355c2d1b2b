// Dynamic libraries over dlopen: a module handle is the loader's handle.
#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "shim/Win32Shim.h"
#include "shim/winbase.h"
#include "shim/winerror.h"

namespace {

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

HMODULE Load(const std::u16string& inName)
{
    std::string path;
    if (inName.empty() || !LinuxLibraryPath(inName, path)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        SetLastError(access(path.c_str(), F_OK) == 0 ? ERROR_BAD_PATHNAME /* not a library */
                                                     : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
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

}  // namespace

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName)
{
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Load(std::u16string(lpLibFileName));
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName)
{
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Load(Win32Shim::ToUtf16(lpLibFileName));
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    if (!hModule || !lpProcName) {
        SetLastError(hModule ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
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

BOOL WINAPI FreeLibrary(HMODULE hLibModule)
{
    if (!hLibModule || dlclose(hLibModule) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName)
{
    if (!lpModuleName)
        return static_cast<HMODULE>(dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD));
    std::string path;
    if (!LinuxLibraryPath(lpModuleName, path)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    dlclose(handle);  // NOLOAD still counts a reference; a module handle does not
    return static_cast<HMODULE>(handle);
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    const std::string linuxPath = LinuxModuleFile(hModule);
    if (linuxPath.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    const std::u16string path = Win32Shim::ToWindowsPath(linuxPath);
    if (nSize == 0 || !lpFilename) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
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
