// The stack walk and the image-help library's symbol lookup over the C
// library's backtrace, the dynamic loader's address lookup and the C++
// runtime's demangler.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <limits.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shim/Win32Shim.h"
#include "shim/winbase.h"
#include "shim/windbghelp.h"
#include "shim/winerror.h"

namespace DebugHelp {

std::atomic<DWORD> sOptions{SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS};

// The loader's knowledge of an address; false when it lies in no object.
bool Lookup(DWORD64 inAddress, Dl_info& outInfo)
{
    std::memset(&outInfo, 0, sizeof outInfo);
    return inAddress != 0 && dladdr(reinterpret_cast<void*>(static_cast<uintptr_t>(inAddress)), &outInfo) != 0;
}

// The object's absolute Linux path: the program may be named as it was
// started, relative to the working folder.
std::string AbsolutePath(const char* inPath)
{
    std::string path(inPath);
    if (!path.empty() && path[0] != '/') {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) != nullptr)
            path = resolved;
    }
    return path;
}

void CopyCut(const std::u16string& inText, WCHAR* outBuffer, size_t inRoom)
{
    const size_t count = inText.size() < inRoom - 1 ? inText.size() : inRoom - 1;
    std::memcpy(outBuffer, inText.data(), count * sizeof(WCHAR));
    outBuffer[count] = 0;
}

}  // namespace DebugHelp

USHORT WINAPI RtlCaptureStackBackTrace(ULONG FramesToSkip, ULONG FramesToCapture, PVOID* BackTrace,
                                       ULONG* BackTraceHash)
{
    if (BackTrace == nullptr || FramesToCapture == 0)
        return 0;
    // This function's own frame is skipped as well: the caller's is the first.
    std::vector<void*> frames(FramesToSkip + FramesToCapture + 1);
    const int found = backtrace(frames.data(), static_cast<int>(frames.size()));
    ULONG count = 0;
    ULONG hash = 0;
    for (int i = static_cast<int>(FramesToSkip) + 1; i < found && count < FramesToCapture; ++i) {
        BackTrace[count++] = frames[i];
        hash += static_cast<ULONG>(reinterpret_cast<uintptr_t>(frames[i]));
    }
    if (BackTraceHash)
        *BackTraceHash = hash;
    return static_cast<USHORT>(count);
}

DWORD WINAPI SymSetOptions(DWORD SymOptions)
{
    DebugHelp::sOptions = SymOptions;
    return SymOptions;
}

DWORD WINAPI SymGetOptions()
{
    return DebugHelp::sOptions;
}

BOOL WINAPI SymInitialize(HANDLE, LPCSTR, BOOL)
{
    return TRUE;
}

BOOL WINAPI SymCleanup(HANDLE)
{
    return TRUE;
}

BOOL WINAPI SymFromAddr(HANDLE, DWORD64 Address, DWORD64* Displacement, PSYMBOL_INFO Symbol)
{
    Dl_info info;
    if (Symbol == nullptr || Symbol->MaxNameLen == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!DebugHelp::Lookup(Address, info) || info.dli_sname == nullptr || info.dli_saddr == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    std::string name(info.dli_sname);
    if (DebugHelp::sOptions & SYMOPT_UNDNAME) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        if (status == 0 && demangled != nullptr)
            name = demangled;
        free(demangled);
    }
    const size_t count = name.size() < Symbol->MaxNameLen - 1 ? name.size() : Symbol->MaxNameLen - 1;
    std::memcpy(Symbol->Name, name.data(), count);
    Symbol->Name[count] = '\0';
    Symbol->NameLen = static_cast<ULONG>(count);
    Symbol->ModBase = reinterpret_cast<uintptr_t>(info.dli_fbase);
    Symbol->Address = reinterpret_cast<uintptr_t>(info.dli_saddr);
    if (Displacement)
        *Displacement = Address - Symbol->Address;
    return TRUE;
}

BOOL WINAPI SymGetModuleInfoW64(HANDLE, DWORD64 qwAddr, PIMAGEHLP_MODULEW64 ModuleInfo)
{
    Dl_info info;
    if (ModuleInfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!DebugHelp::Lookup(qwAddr, info) || info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    const std::u16string path = Win32Shim::ToWindowsPath(DebugHelp::AbsolutePath(info.dli_fname));
    std::u16string leaf = path.substr(path.find_last_of(u"\\/") == std::u16string::npos ? 0 : path.find_last_of(u"\\/") + 1);
    const std::u16string::size_type dot = leaf.rfind(u'.');
    if (dot != std::u16string::npos && dot != 0)
        leaf.resize(dot);
    ModuleInfo->BaseOfImage = reinterpret_cast<uintptr_t>(info.dli_fbase);
    DebugHelp::CopyCut(leaf, ModuleInfo->ModuleName, 32);
    DebugHelp::CopyCut(path, ModuleInfo->ImageName, 256);
    DebugHelp::CopyCut(path, ModuleInfo->LoadedImageName, 256);
    return TRUE;
}
