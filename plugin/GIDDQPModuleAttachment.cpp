#include "plugin/GIDDQPModuleAttachment.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/win32/PSystem.h"
#include "shim/host/PlugIn.h"

namespace {

std::atomic<bool> sFileRecorded{false};

const char sAnchor = 0;  // an address inside the module

// Whether a call failed for want of memory or of the module's
// initialisation: both may be made good at a later try.
bool MayBeMadeGood(DWORD inError)
{
    return inError == ERROR_NOT_ENOUGH_MEMORY || inError == ERROR_DLL_INIT_FAILED;
}

// Attaches the module; false when a call may do better later. Throws what
// the record of the file throws.
bool AttachModule()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&sAnchor), &module))
        return !MayBeMadeGood(GetLastError());
    if (sFileRecorded.load())
        return true;
    WCHAR path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH + 1);
    if (length == 0 && MayBeMadeGood(GetLastError()))
        return false;
    if (length == 0 || length > MAX_PATH)
        return true;
    WResourceAccess::SetModuleFile(PMString(std::u16string(path, length)));
    PSystem::SetHInstance(module);
    sFileRecorded = true;
    return true;
}

}  // namespace

bool GIDDQPModuleAttachment::Attach() noexcept
{
    try {
        return AttachModule();
    } catch (...) {
        return false;  // no memory for the file's record
    }
}
