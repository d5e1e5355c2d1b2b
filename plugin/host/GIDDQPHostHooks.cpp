#include "plugin/host/GIDDQPHostHooks.h"

#include <windows.h>

#include "core/GTable.h"
#include "platform/win32/PWin32SystemException.h"
#include "shim/host/HostIDs.h"
#include "shim/host/HostServices.h"

namespace {

// The open tokens, most recent last. Host thread only.
GTable<int32_t>& ModalTokens()
{
    static GTable<int32_t> sTokens;
    return sTokens;
}

// EnumWindows' callback: keeps the first window of this process and stops.
BOOL CALLBACK TakeFirstWindowOfThisProcess(HWND inWindow, LPARAM ioFound)
{
    DWORD process = 0;
    GetWindowThreadProcessId(inWindow, &process);
    if (process != GetCurrentProcessId())
        return TRUE;
    *reinterpret_cast<HWND*>(ioFound) = inWindow;
    return FALSE;
}

}  // namespace

void GIDDQPHostHooks::ModalOpened(uintptr_t)
{
    InterfacePtr<IModalDialogUtils> utils(static_cast<IModalDialogUtils*>(UtilsBoss::QueryUtils(IID_IMODALDIALOGUTILS)));
    // A window opened without a host token still gets an entry, so every
    // close matches its own open.
    ModalTokens().Append(utils ? utils->ModalDialogOpened() : 0);
}

void GIDDQPHostHooks::ModalClosed(uintptr_t)
{
    GTable<int32_t>& tokens = ModalTokens();
    if (tokens.GetCount() == 0)
        return;
    const int32_t token = tokens[tokens.GetCount() - 1];
    tokens.RemoveAt(tokens.GetCount() - 1);
    if (token == 0)
        return;
    InterfacePtr<IModalDialogUtils> utils(static_cast<IModalDialogUtils*>(UtilsBoss::QueryUtils(IID_IMODALDIALOGUTILS)));
    if (utils)
        utils->ModalDialogClosed(token);
}

void* GIDDQPHostHooks::GetHostWindow()
{
    HWND found = nullptr;
    // The callback stops the walk at the window it takes; a walk that fails
    // before for want of memory has not looked, which is no "none".
    if (!EnumWindows(TakeFirstWindowOfThisProcess, reinterpret_cast<LPARAM>(&found)) && found == nullptr)
        PWin32SystemException::ThrowIfOutOfMemory(GetLastError());
    return found;
}

int32_t GIDDQPHostHooks::GetOpenCount()
{
    return ModalTokens().GetCount();
}
