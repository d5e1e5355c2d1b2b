// A shared library with a copy of the layer of its own, linked in and kept
// local, as a plug-in library has: it reports what its copy's window
// functions see and acts through them.
#include <windows.h>

#include <vector>

namespace {

BOOL CALLBACK Collect(HWND inWindow, LPARAM ioWindows)
{
    reinterpret_cast<std::vector<HWND>*>(ioWindows)->push_back(inWindow);
    return TRUE;
}

}  // namespace

extern "C" {

// The windows EnumWindows lists, at most inMax of them into outWindows; their number.
__attribute__((visibility("default"))) int GTestWindowsLibEnumWindows(HWND* outWindows, int inMax)
{
    std::vector<HWND> windows;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&windows));
    for (int index = 0; index < inMax && index < int(windows.size()); ++index)
        outWindows[index] = windows[index];
    return int(windows.size());
}

__attribute__((visibility("default"))) BOOL GTestWindowsLibEnableWindow(HWND inWindow, BOOL inEnable)
{
    return EnableWindow(inWindow, inEnable);
}
}
