// The plug-in library's attachment to the process: when the library is
// loaded it records its own file for the SDK's resource access and hands its
// module to the framework, so the plug-in's folders are found below the
// library's own folder (GFileSystem::GetDllPath).
#include <windows.h>

#include "platform/win32/PSystem.h"
#include "shim/host/PlugIn.h"

namespace {

struct ModuleAttachment {
    ModuleAttachment()
    {
        HMODULE module = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(&sAnchor), &module))
            return;
        WCHAR path[MAX_PATH + 1] = {};
        const DWORD length = GetModuleFileNameW(module, path, MAX_PATH + 1);
        if (length == 0 || length > MAX_PATH)
            return;
        WResourceAccess::SetModuleFile(PMString(std::u16string(path, length)));
        PSystem::SetHInstance(module);
    }

    static const char sAnchor;  // an address inside this library
};

const char ModuleAttachment::sAnchor = 0;

ModuleAttachment sAttachment;

}  // namespace
