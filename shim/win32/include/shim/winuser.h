// Windows of our Windows API subset (the user-interface calls of winuser.h).
//
// What stands in for what: the layer has no window system. It keeps a table
// of windows of its own; a "window" is a handle in that table with a style, a
// parent, an enabled flag, a rectangle, an owning process and thread. Two
// kinds of entries exist:
//   - registered windows: a host program (the host simulator) registers its
//     main window through the layer's test and registration interface
//     (shim/Win32ShimWindows.h); EnumWindows lists these in registration order;
//   - adopted windows: a non-null handle the table does not know, handed to
//     SetWindowLongW or SetParent, is a window of another toolkit of this
//     process (a Qt window's winId()); the table adopts it for the calling
//     process and thread so that its style and parent can be read back.
//     EnumWindows does not list adopted windows (they are child windows).
// The active window, the focus window and the state of the keyboard are
// state of the table as well; the keyboard is set through the test interface.
// Every call below is also recorded in the table's call log, which tests read.
// Calls on a null or unknown handle fail with ERROR_INVALID_WINDOW_HANDLE,
// except where adoption applies. A call that finds no memory (for the table,
// an adopted entry, its record in the log) fails with ERROR_NOT_ENOUGH_MEMORY
// and changes nothing; no call lets an exception out.
#pragma once

#include "shim/wintypes.h"

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

#ifndef LOWORD
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#endif

// Window styles (GWL_STYLE).
#define WS_OVERLAPPED 0x00000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_POPUP 0x80000000L
#define WS_CAPTION 0x00C00000L
#define WS_OVERLAPPEDWINDOW 0x00CF0000L

// Window long indexes; only the style and the extended style are kept.
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

// Messages the system's code looks at.
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// Virtual keys.
#define VK_TAB 0x09
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12

typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

// True for a handle in the table.
BOOL WINAPI IsWindow(HWND hWnd);
// Enables or disables input to the window; returns TRUE when the window was
// disabled before the call (as Windows does), FALSE otherwise or on failure.
// Disabling the active or focus window clears them.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
BOOL WINAPI IsWindowEnabled(HWND hWnd);
// The previously active window, or null (also on failure).
HWND WINAPI SetActiveWindow(HWND hWnd);
HWND WINAPI GetActiveWindow();
// Puts the window on top of the table's z-order (the front of EnumWindows'
// order is not changed; the z-order is read through the test interface).
BOOL WINAPI BringWindowToTop(HWND hWnd);
// The window gets the keyboard focus; returns the previous focus window. A
// null handle removes the focus.
HWND WINAPI SetFocus(HWND hWnd);
HWND WINAPI GetFocus();
// Makes hWndNewParent (null: none) the parent of hWndChild, adopting an
// unknown child; returns the previous parent, null on failure (an unknown
// new parent fails).
HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent);
HWND WINAPI GetParent(HWND hWnd);
// The window rectangle in screen coordinates.
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
// Replaces the style or extended style (adopting an unknown window) and
// returns the previous value; other indexes fail with ERROR_INVALID_INDEX
// (1413) and return 0.
LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
// The high bit (the value is negative) when the key is down.
SHORT WINAPI GetKeyState(int nVirtKey);
// Calls the function for every registered top-level window in registration
// order until it returns FALSE (then EnumWindows returns FALSE).
BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
// The window's thread id; the process id through the out argument when it is
// not null. 0 for an unknown window.
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
