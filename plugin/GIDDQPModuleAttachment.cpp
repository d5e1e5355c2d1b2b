#include "plugin/GIDDQPModuleAttachment.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/win32/PSystem.h"
#include "shim/host/PlugIn.h"

namespace {

std::atomic<bool> sAttached{false};

const char sAnchor = 0;  // an address inside the module

// Attaches the module; false when a call found no memory. Throws what the
// record of the file throws.
bool AttachModule()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&sAnchor), &module))
        return GetLastError() != ERROR_NOT_ENOUGH_MEMORY;
    WCHAR path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH + 1);
    if (length == 0 && GetLastError() == ERROR_NOT_ENOUGH_MEMORY)
        return false;
    if (length == 0 || length > MAX_PATH)
        return true;
    WResourceAccess::SetModuleFile(PMString(std::u16string(path, length)));
    PSystem::SetHInstance(module);
    return true;
}

}  // namespace

bool GIDDQPModuleAttachment::Attach() noexcept
{
    if (sAttached.load())
        return true;
    try {
        if (!AttachModule())
            return false;
    } catch (...) {
        return false;  // no memory for the file's record
    }
    sAttached = true;
    return true;
}
