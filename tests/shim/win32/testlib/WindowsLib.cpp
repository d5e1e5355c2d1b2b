// A shared library with a copy of the layer of its own, linked in and kept
// local, as a plug-in library has: it reports what its copy's window
// functions see and acts through them.
#include <windows.h>

namespace {

BOOL CALLBACK TakeFirstOfProcess(HWND inWindow, LPARAM ioFound)
{
    DWORD process = 0;
    GetWindowThreadProcessId(inWindow, &process);
    if (process != GetCurrentProcessId())
        return TRUE;
    *reinterpret_cast<HWND*>(ioFound) = inWindow;
    return FALSE;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HWND GTestWindowsLibFirstWindowOfProcess()
{
    HWND found = nullptr;
    EnumWindows(TakeFirstOfProcess, reinterpret_cast<LPARAM>(&found));
    return found;
}

__attribute__((visibility("default"))) BOOL GTestWindowsLibEnableWindow(HWND inWindow, BOOL inEnable)
{
    return EnableWindow(inWindow, inEnable);
}
}
