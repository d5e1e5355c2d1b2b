// SimHostWindow: the host's main window as the Windows layer knows it. It is
// registered for as long as the simulator lives, so EnumWindows lists it with
// this process as its owner: the plug-in finds it as the parent of its
// windows, and a modal window of the plug-in disables it while it is up.
#pragma once

#include <windows.h>

#include <vector>

class SimHostWindow {
public:
    SimHostWindow();
    ~SimHostWindow();
    SimHostWindow(const SimHostWindow&) = delete;
    SimHostWindow& operator=(const SimHostWindow&) = delete;

    HWND GetHandle() const { return fHandle; }
    bool IsEnabled() const;
    // The flags of every EnableWindow call on the window, in order (0
    // disabled, 1 enabled again).
    std::vector<int> GetEnableCalls() const;

private:
    HWND fHandle;
};
