// Dynamic libraries over dlopen: a module handle is the loader's handle.
//
// The loader crashes on a handle it did not give out, so the layer keeps the
// handles it handed to its callers and checks every handle it is given
// against them: a bad handle fails with a Windows error instead.
//
// The functions keep the layer's call boundary: what their work cannot get
// (memory for a handle's record, a path, the settings) fails the call with
// its Windows error, never with an exception, for a library calls them from
// its static initialisation, which the loader cannot unwind.
//
// The system libraries every Windows process has loaded ("ntdll.dll",
// "kernel32.dll") are modules of the layer itself: their handles give the
// layer's functions that programs look up at run time.
#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "CallBoundary.h"
#include "shim/Win32Shim.h"
#include "shim/Win32ShimStart.h"
#include "shim/winbase.h"
#include "shim/winerror.h"
#include "shim/winfile.h"
#include "shim/winsysinfo.h"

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

// Whether the module found by dladdr is the one whose code holds this copy
// of the layer (a program or a library links its own).
bool HoldsThisLayer(const Dl_info& inModule)
{
    Dl_info own = {};
    return dladdr(reinterpret_cast<const void*>(&Win32Shim::FinishStart), &own) && own.dli_fbase == inModule.dli_fbase;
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
    // A load the registry cannot record (no memory for its entry) is given
    // back: the caller gets no handle to free it with, so it would keep the
    // library loaded for good.
    try {
        Remember(handle, true);
    } catch (...) {
        dlclose(handle);
        throw;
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

// ---- The system libraries of the layer ----

struct SystemFunction {
    const char* Name;
    FARPROC Address;
};

struct SystemModule {
    const char16_t* Name;  // lower case, with its extension
    const SystemFunction* Functions;
    size_t FunctionCount;
};

// A function as GetProcAddress hands it out (through the generic function
// type, which converts to and from any other).
template <class Function>
FARPROC AsProc(Function* inFunction)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(inFunction));
}

const SystemFunction cNtdllFunctions[] = {
    {"NtQueryInformationFile", AsProc(&NtQueryInformationFile)},
};

const SystemFunction cKernel32Functions[] = {
    {"GetNativeSystemInfo", AsProc(&GetNativeSystemInfo)},
    {"IsWow64Process", AsProc(&IsWow64Process)},
};

const SystemModule cSystemModules[] = {
    {u"ntdll.dll", cNtdllFunctions, sizeof(cNtdllFunctions) / sizeof(cNtdllFunctions[0])},
    {u"kernel32.dll", cKernel32Functions, sizeof(cKernel32Functions) / sizeof(cKernel32Functions[0])},
};

std::u16string LowerCase(std::u16string inText)
{
    for (char16_t& c : inText)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return inText;
}

// The Windows system folder the system libraries are in.
std::u16string SystemFolder()
{
    WCHAR folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::u16string(folder, length) : std::u16string(u"C:\\Windows\\System32");
}

// A system library named by its name ("kernel32", "NTDLL.DLL") or by its
// path in the system folder.
const SystemModule* FindSystemModule(const std::u16string& inName)
{
    std::u16string name = LowerCase(inName);
    for (char16_t& c : name)
        if (c == u'/')
            c = u'\\';
    const size_t slash = name.find_last_of(u'\\');
    std::u16string leaf = slash == std::u16string::npos ? name : name.substr(slash + 1);
    if (slash != std::u16string::npos && name.substr(0, slash) != LowerCase(SystemFolder()))
        return nullptr;
    if (leaf.find(u'.') == std::u16string::npos)
        leaf += u".dll";
    for (const SystemModule& module : cSystemModules)
        if (leaf == module.Name)
            return &module;
    return nullptr;
}

const SystemModule* SystemModuleOf(HMODULE inModule)
{
    for (const SystemModule& module : cSystemModules)
        if (reinterpret_cast<const void*>(&module) == static_cast<const void*>(inModule))
            return &module;
    return nullptr;
}

HMODULE HandleOf(const SystemModule* inModule)
{
    return reinterpret_cast<HMODULE>(const_cast<SystemModule*>(inModule));
}

}  // namespace ModuleRegistry

HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName)
{
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Win32Shim::WithoutExceptions<HMODULE>(nullptr, [&]() -> HMODULE {
        if (const ModuleRegistry::SystemModule* system = ModuleRegistry::FindSystemModule(lpLibFileName))
            return ModuleRegistry::HandleOf(system);
        return ModuleRegistry::LoadModule(std::u16string(lpLibFileName));
    });
}

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName)
{
    if (!lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Win32Shim::WithoutExceptions<HMODULE>(
        nullptr, [&] { return LoadLibraryW(Win32Shim::ToUtf16(lpLibFileName).c_str()); });
}

// Names only: a "name" below 0x10000 is an ordinal, which libraries of this
// platform do not have.
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    if (const ModuleRegistry::SystemModule* system = ModuleRegistry::SystemModuleOf(hModule)) {
        for (size_t i = 0; lpProcName && reinterpret_cast<uintptr_t>(lpProcName) >= 0x10000 &&
                           i < system->FunctionCount;
             ++i)
            if (std::strcmp(system->Functions[i].Name, lpProcName) == 0)
                return system->Functions[i].Address;
        SetLastError(lpProcName ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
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
    if (ModuleRegistry::SystemModuleOf(hLibModule))
        return TRUE;  // the system libraries stay
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&]() -> BOOL {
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
    });
}

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName)
{
    return Win32Shim::WithoutExceptions<HMODULE>(nullptr, [&]() -> HMODULE {
        if (lpModuleName) {
            if (const ModuleRegistry::SystemModule* system = ModuleRegistry::FindSystemModule(lpModuleName))
                return ModuleRegistry::HandleOf(system);
        }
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
    });
}

BOOL WINAPI GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule)
{
    if (!phModule) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *phModule = nullptr;
    if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)) {
        *phModule = GetModuleHandleW(lpModuleName);
        return *phModule ? TRUE : FALSE;
    }
    Dl_info info = {};
    if (!lpModuleName || !dladdr(reinterpret_cast<const void*>(lpModuleName), &info) || !info.dli_fname) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    // The module that holds this copy of the layer attaches itself: its
    // start is finished first (shim/Win32ShimStart.h).
    if (ModuleRegistry::HoldsThisLayer(info) && !Win32Shim::FinishStart()) {
        SetLastError(ERROR_DLL_INIT_FAILED);
        return FALSE;
    }
    // The main program's file is opened as the null name.
    void* mainProgram = dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
    void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (handle && mainProgram) {
        link_map* map = nullptr;
        if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && (!map->l_name || !*map->l_name)) {
            dlclose(handle);
            handle = mainProgram;
        } else {
            dlclose(mainProgram);
        }
    } else if (mainProgram) {
        handle = mainProgram;
    }
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    const bool keepsLoad = !(dwFlags & (GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT | GET_MODULE_HANDLE_EX_FLAG_PIN));
    if (!keepsLoad)
        dlclose(handle);  // NOLOAD counted a reference; a plain handle holds none
    const BOOL remembered = Win32Shim::WithoutExceptions<BOOL>(FALSE, [&] {
        ModuleRegistry::Remember(handle, keepsLoad);
        return TRUE;
    });
    if (!remembered) {
        if (keepsLoad)
            dlclose(handle);  // the caller gets no handle to free
        return FALSE;
    }
    *phModule = static_cast<HMODULE>(handle);
    return TRUE;
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize)
{
    return Win32Shim::WithoutExceptions<DWORD>(0, [&]() -> DWORD {
        const ModuleRegistry::SystemModule* system = ModuleRegistry::SystemModuleOf(hModule);
        if (hModule && !system && !ModuleRegistry::IsKnown(hModule)) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        const std::string linuxPath = system ? std::string() : ModuleRegistry::LinuxModuleFile(hModule);
        if (!system && linuxPath.empty()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        if (!lpFilename && nSize != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const std::u16string path = system ? ModuleRegistry::SystemFolder() + u"\\" + std::u16string(system->Name)
                                           : Win32Shim::ToWindowsPath(linuxPath);
        if (nSize == 0) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        // A too small buffer gets the name cut to nSize - 1 units and a NUL;
        // the result is then nSize.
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
    });
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName)
{
    if (!lpModuleName)
        return GetModuleHandleW(nullptr);
    return Win32Shim::WithoutExceptions<HMODULE>(
        nullptr, [&] { return GetModuleHandleW(Win32Shim::ToUtf16(lpModuleName).c_str()); });
}
