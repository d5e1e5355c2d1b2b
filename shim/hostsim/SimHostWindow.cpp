/*
 * Keeps one window registered with the Windows layer from construction to destruction and asks
 * that layer for its enabled state and EnableWindow history, holding nothing but the handle
 * itself.
 */
#include "shim/hostsim/SimHostWindow.h"

#include "shim/Win32ShimWindows.h"

SimHostWindow::SimHostWindow()
{
    Win32Shim::WindowDescription description;
    description.Title = "Host simulator";
    description.Rect = {0, 0, 1280, 800};
    fHandle = Win32Shim::RegisterWindow(description);
}

SimHostWindow::~SimHostWindow()
{
    Win32Shim::UnregisterWindow(fHandle);
}

bool SimHostWindow::IsEnabled() const
{
    return IsWindowEnabled(fHandle) != FALSE;
}

std::vector<int> SimHostWindow::GetEnableCalls() const
{
    std::vector<int> flags;
    for (const Win32Shim::WindowCall& call : Win32Shim::GetWindowCalls("EnableWindow", fHandle))
        flags.push_back(int(call.Argument));
    return flags;
}
