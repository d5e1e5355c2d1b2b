// Registration and test interface of the window table of our Windows API
// subset (see shim/winuser.h for what the table stands in for).
//
// A host program registers its main window with RegisterWindow and removes
// it with UnregisterWindow before it goes; the window then behaves towards
// the window functions like a top-level window of the calling process and
// thread: EnumWindows lists it, GetWindowThreadProcessId names its owner,
// EnableWindow, SetActiveWindow, SetFocus and GetWindowRect act on it.
//
// Tests read a window's state (GetWindowState), the active and focus window
// (GetActiveWindow, GetFocus of winuser.h), the z-order and the log of calls
// made to the window functions, and set the keyboard (SetKeyDown). The table
// is per process and locked; ResetWindows empties it.
#pragma once

#include <string>
#include <vector>

#include "shim/winuser.h"

namespace Win32Shim {

struct WindowDescription {
    std::string Title;            // UTF-8; informational
    RECT Rect = {0, 0, 800, 600}; // screen coordinates
    LONG Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
};

// A registered window's handle (never null). Owner: the calling process and thread.
HWND RegisterWindow(const WindowDescription& inDescription);
// Removes a registered or adopted window; the active and focus window are
// cleared when they were that window. Unknown handles are ignored.
void UnregisterWindow(HWND inWindow);

struct WindowState {
    bool Registered = false;  // in the table at all
    bool Adopted = false;     // a window of another toolkit (see winuser.h)
    bool Enabled = true;
    LONG Style = 0;
    LONG ExStyle = 0;
    HWND Parent = nullptr;
    RECT Rect = {0, 0, 0, 0};
    std::string Title;
};
// The window's state; Registered false for an unknown handle.
WindowState GetWindowState(HWND inWindow);
// Registered windows from the top of the z-order (the last BringWindowToTop) down.
std::vector<HWND> GetZOrder();

// One call of a window function: its name, the window and its one further
// argument (EnableWindow's flag, SetParent's new parent, SetWindowLongW's
// value, SetFocus and SetActiveWindow: 0).
struct WindowCall {
    std::string Function;
    HWND Window;
    LONG_PTR Argument;
};
std::vector<WindowCall> GetWindowCalls();
// Empties the log and gives its memory back: the next call recorded takes
// memory again.
void ClearWindowCalls();
// The calls of one function, optionally only those on one window.
std::vector<WindowCall> GetWindowCalls(const std::string& inFunction, HWND inWindow = nullptr);

// The keyboard seen by GetKeyState.
void SetKeyDown(int inVirtualKey, bool inDown);

// Empties the table, the call log and the keyboard.
void ResetWindows();

}  // namespace Win32Shim
