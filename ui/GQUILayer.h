// GQUILayer: start-up and shut-down of the user-interface library inside a
// host process that may or may not run Qt already, the library's process-wide
// settings, the host hooks and the default parent of its windows.
//
// Initialize and Finalize are reference-counted and call the framework
// core's pair first and last. Exactly one Qt application object exists while
// the layer runs: it is created when the process has none, shared when
// another module created one and marked it shared, or replaces a shared
// non-GUI application by a GUI one. Everything runs on the host's
// user-interface thread; nothing is locked.
//
// The host takes part through six hooks: modal opened and closed, modeless
// opened and closed (each with the window id), the window-event hook (window
// id and a code: 0 activated, 1 focus lost, 2 shown, 3 hidden) and the
// host-window provider, which returns the native handle of the host's main
// window. A hook that is not set is skipped.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/GPathName.h"

struct HWND__;
typedef HWND__* HWND;

class GBQLayoutDebugger;
class GQUIWidgetWrapper;

class GQUILayer {
public:
    // Any callable: a plain function of an unsigned window id (uintptr_t or
    // WId) fits; an empty one clears the slot.
    typedef std::function<void(WId inWindow)> WindowHook;
    typedef std::function<void(WId inWindow, int inCode)> WindowEventHook;
    typedef std::function<HWND()> HostWindowProvider;

    // Reference-counted start and end. An unmatched Finalize does nothing.
    static void Initialize();
    static void Finalize();
    // Gives back the application share and removes the layout debugger
    // without the rest of Finalize.
    static void ReleaseApplication();
    // Creates, shares or replaces the application and adjusts it (called by
    // Initialize).
    static void SetUpApplication();
    static int32_t GetStartCount();

    // Settings.
    static void SetNativeLook(bool inNativeLook);
    static void SetModelessAsToolWindows(bool inToolWindows);
    static bool GetModelessAsToolWindows();
    static void SetUseActiveWindowAsParent(bool inUseActiveWindow);
    // Takes effect at the next creation of the application.
    static void SetQtLibraryPath(const GPathName& inPath);
    static void SetGeometrySettingsPath(const GPathName& inPath);
    // The override when set, else special folder 36 + "UIGeometrySettingsQt5.ini".
    static void GetGeometrySettingsPath(GPathName& outPath);
    static void SetWidgetSizeAttribute(QWidget* inWidget);
    // The layout debugger installed at start-up, or null.
    static GBQLayoutDebugger* GetLayoutDebugger();

    // Host hooks (null clears).
    static void SetModalOpenedHook(WindowHook inHook);
    static void SetModalClosedHook(WindowHook inHook);
    static void SetModelessOpenedHook(WindowHook inHook);
    static void SetModelessClosedHook(WindowHook inHook);
    static void SetWindowEventHook(WindowEventHook inHook);
    // Stores the provider; with one, calls it once and builds the host-window
    // wrapper around its window (replacing and deleting the previous one);
    // with null, deletes the wrapper. Where the process has no room for a
    // widget (GQUIRoom), GMemoryException comes first; what the provider or
    // the wrapper's embedding throws (no memory for a window call) passes on;
    // either way the provider and the wrapper are left as they were.
    static void SetHostWindowProvider(HostWindowProvider inProvider);

    static void NotifyModalOpened(WId inWindow);
    static void NotifyModalClosed(WId inWindow);
    static void NotifyModelessOpened(WId inWindow);
    static void NotifyModelessClosed(WId inWindow);
    static void NotifyWindowEvent(WId inWindow, int inCode);

    // The provider's window; null without a provider.
    static HWND GetHostWindow();
    // The host-window wrapper; else the active Qt window while the
    // active-window-as-parent setting is on; else null.
    static QWidget* GetDefaultParent();
    // The wrapper itself, or null.
    static GQUIWidgetWrapper* GetHostWindowWrapper();

private:
    GQUILayer() = delete;
    static void RegisterStrings();
};
