// The window table of the layer: registered windows of host programs and
// adopted windows of other toolkits, with the active and focus window, the
// keyboard and a log of the calls (see shim/winuser.h and
// shim/Win32ShimWindows.h).
//
// The table, its entries and its log take memory: a window function that
// finds none (the table's first use, an entry adopted, a call recorded, the
// list EnumWindows walks) fails with ERROR_NOT_ENOUGH_MEMORY and changes
// nothing, as the calls of the layer do (CallBoundary.h); the log records a
// call before it changes the table, so a call that cannot be recorded has
// not happened.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "CallBoundary.h"
#include "CallFaults.h"
#include "ProcessShared.h"
#include "shim/Win32ShimWindows.h"
#include "shim/winbase.h"
#include "shim/winerror.h"

namespace {

// An entry of the table. The process and thread ids are taken once, when the window is registered
// or adopted, and GetWindowThreadProcessId hands them out unchanged.
struct Window {
    Win32Shim::WindowState State;
    DWORD ProcessId = 0;
    DWORD ThreadId = 0;
};

// Every field is read and written under Lock. All copies of the layer work on this one object, so
// they must agree on its layout. Windows holds registered and adopted entries alike, while
// Registered is filled by RegisterWindow only.
struct Table {
    std::mutex Lock;
    std::map<HWND, Window> Windows;
    std::vector<HWND> Registered;  // registration order
    std::vector<HWND> ZOrder;      // top first
    std::vector<Win32Shim::WindowCall> Calls;
    std::map<int, bool> KeysDown;
    HWND Active = nullptr;
    HWND Focus = nullptr;
    // Handles are handed out in steps of 0x10: the first is 0x10010, the second 0x10020. None is
    // null, and the counter never goes back, not even in ResetWindows.
    uintptr_t NextHandle = 0x10010;
};

// The table of this process, shared by every copy of the layer in it
// (ProcessShared.h): the host program and a plug-in library must see one
// window list, as on the system (the plug-in finds the host's main window
// with EnumWindows and disables it while its modal dialog is up).
Table& GetTable()
{
    // The static only caches the pointer for this copy of the layer. Should its initialisation
    // throw, it stays unset and the next call tries again.
    static Table* sTable = Win32Shim::SharedByAllCopies<Table>("WIN32SHIM_WINDOW_TABLE_");
    return *sTable;
}

// The caller holds the table's lock and calls this before its first change: push_back may throw,
// and then the log and the table are both as they were.
void Record(Table& ioTable, const char* inFunction, HWND inWindow, LONG_PTR inArgument)
{
    ioTable.Calls.push_back({inFunction, inWindow, inArgument});
}

// The pointer is good only while the caller holds the lock, since UnregisterWindow or ResetWindows
// may erase the entry afterwards. Adding other windows does not move it, as a std::map keeps its
// entries in place.
Window* Find(Table& ioTable, HWND inWindow)
{
    auto found = ioTable.Windows.find(inWindow);
    if (found == ioTable.Windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return &found->second;
}

// An unknown non-null handle is a window of another toolkit of this process.
Window* FindOrAdopt(Table& ioTable, HWND inWindow)
{
    // Null must be turned away before the lookup below, as operator[] would otherwise make an
    // entry for it and null would count as a window from then on.
    if (inWindow == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto found = ioTable.Windows.find(inWindow);
    if (found != ioTable.Windows.end())
        return &found->second;
    // The new entry goes into Windows alone, not into Registered or ZOrder, so EnumWindows does
    // not list an adopted window.
    Window& window = ioTable.Windows[inWindow];
    window.State.Registered = true;
    window.State.Adopted = true;
    window.ProcessId = GetCurrentProcessId();
    // The thread that made the adopting call stands in as the window's thread.
    window.ThreadId = GetCurrentThreadId();
    return &window;
}

// Closes the gaps and keeps the order of the other handles; a handle that is not in the list
// changes nothing.
void Forget(std::vector<HWND>& ioList, HWND inWindow)
{
    ioList.erase(std::remove(ioList.begin(), ioList.end(), inWindow), ioList.end());
}

// Records the call and puts inWindow in one of the table's places (the active
// or the focus window), giving back the one that was there. An unknown window
// changes nothing, nor does null unless the place may be empty.
HWND Replace(const char* inFunction, HWND Table::*inPlace, HWND inWindow, bool inMayBeEmpty)
{
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.Lock);
    Record(table, inFunction, inWindow, 0);
    // SetFocus(null) skips the lookup and empties the place. SetActiveWindow(null) goes through
    // Find, which sets ERROR_INVALID_WINDOW_HANDLE, and the active window stays. The call is in
    // the log either way.
    if (!(inWindow == nullptr && inMayBeEmpty) && Find(table, inWindow) == nullptr)
        return nullptr;
    HWND previous = table.*inPlace;
    table.*inPlace = inWindow;
    return previous;
}

// A plain read for GetActiveWindow and GetFocus, which leaves no entry in the log.
HWND Current(HWND Table::*inPlace)
{
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.Lock);
    return table.*inPlace;
}

}  // namespace

BOOL WINAPI IsWindow(HWND hWnd)
{
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&] {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.Lock);
        // Counts instead of calling Find, so asking about an unknown handle does not set the last
        // error.
        return table.Windows.count(hWnd) != 0 ? TRUE : FALSE;
    });
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable)
{
    WIN32SHIM_FAULT_POINT("EnableWindow", FALSE);
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&] {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.Lock);
        Record(table, "EnableWindow", hWnd, bEnable ? TRUE : FALSE);
        Window* window = Find(table, hWnd);
        if (window == nullptr)
            return FALSE;
        // Read before the change, because the result tells the earlier state: enabling a disabled
        // window gives TRUE, enabling an enabled one FALSE. An unknown handle gives FALSE too.
        bool wasDisabled = !window->State.Enabled;
        // Enabled and the WS_DISABLED bit of Style say the same thing twice and must change
        // together, here as in SetWindowLongW and RegisterWindow.
        window->State.Enabled = bEnable != FALSE;
        if (bEnable)
            window->State.Style &= ~WS_DISABLED;
        else {
            // A window that is disabled gives up the active place and the focus. Enabling it again
            // does not bring them back; that takes SetActiveWindow and SetFocus.
            window->State.Style |= WS_DISABLED;
            if (table.Active == hWnd)
                table.Active = nullptr;
            if (table.Focus == hWnd)
                table.Focus = nullptr;
        }
        return wasDisabled ? TRUE : FALSE;
    });
}

BOOL WINAPI IsWindowEnabled(HWND hWnd)
{
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&] {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.Lock);
        Window* window = Find(table, hWnd);
        return window != nullptr && window->State.Enabled ? TRUE : FALSE;
    });
}

HWND WINAPI SetActiveWindow(HWND hWnd)
{
    WIN32SHIM_FAULT_POINT("SetActiveWindow", nullptr);
    return Win32Shim::WithoutExceptions<HWND>(
        nullptr, [&] { return Replace("SetActiveWindow", &Table::Active, hWnd, false); });
}

HWND WINAPI GetActiveWindow()
{
    return Win32Shim::WithoutExceptions<HWND>(nullptr, [] { return Current(&Table::Active); });
}

BOOL WINAPI BringWindowToTop(HWND hWnd)
{
    WIN32SHIM_FAULT_POINT("BringWindowToTop", FALSE);
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&] {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.Lock);
        Record(table, "BringWindowToTop", hWnd, 0);
        if (Find(table, hWnd) == nullptr)
            return FALSE;
        // Taking the handle out first keeps it in the list once: with A, B, C from the top,
        // raising C gives C, A, B. An adopted window enters the order here for the first time.
        Forget(table.ZOrder, hWnd);
        table.ZOrder.insert(table.ZOrder.begin(), hWnd);
        return TRUE;
    });
}

HWND WINAPI SetFocus(HWND hWnd)
{
    WIN32SHIM_FAULT_POINT("SetFocus", nullptr);
    return Win32Shim::WithoutExceptions<HWND>(nullptr,
                                              [&] { return Replace("SetFocus", &Table::Focus, hWnd, true); });
}

HWND WINAPI GetFocus()
{
    return Win32Shim::WithoutExceptions<HWND>(nullptr, [] { return Current(&Table::Focus); });
}

HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent)
{
    WIN32SHIM_FAULT_POINT("SetParent", nullptr);
    return Win32Shim::WithoutExceptions<HWND>(nullptr, [&]() -> HWND {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.Lock);
        Record(table, "SetParent", hWndChild, reinterpret_cast<LONG_PTR>(hWndNewParent));
        // The parent has to be in the table already, whereas the child may be adopted. The parent
        // is checked first, so a call refused for its parent adopts nothing. A null parent leaves
        // the child without one.
        if (hWndNewParent != nullptr && Find(table, hWndNewParent) == nullptr)
            return nullptr;
        Window* child = FindOrAdopt(table, hWndChild);
        if (child == nullptr)
            return nullptr;
        HWND previous = child->State.Parent;
        child->State.Parent = hWndNewParent;
        return previous;
    });
}

HWND WINAPI GetParent(HWND hWnd)
{
    return Win32Shim::WithoutExceptions<HWND>(nullptr, [&]() -> HWND {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.Lock);
        Window* window = Find(table, hWnd);
        // Null means either no parent or an unknown handle; only the second sets the last error.
        return window == nullptr ? nullptr : window->State.Parent;
    });
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    return Win32Shim::WithoutExceptions<BOOL>(FALSE, [&] {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.Lock);
        Window* window = Find(table, hWnd);
        if (window == nullptr)
            return FALSE;
        if (lpRect == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *lpRect = window->State.Rect;
        return TRUE;
    });
}

LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong)
{
    WIN32SHIM_FAULT_POINT("SetWindowLongW", 0);
    return Win32Shim::WithoutExceptions<LONG>(0, [&]() -> LONG {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.Lock);
        Record(table, "SetWindowLongW", hWnd, dwNewLong);
        // Checked ahead of FindOrAdopt, so that an index the layer does not keep adopts no window.
        if (nIndex != GWL_STYLE && nIndex != GWL_EXSTYLE) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        Window* window = FindOrAdopt(table, hWnd);
        if (window == nullptr)
            return 0;
        LONG& field = nIndex == GWL_STYLE ? window->State.Style : window->State.ExStyle;
        LONG previous = field;
        field = dwNewLong;
        // A new style can disable or enable the window, so Enabled is derived from it again; the
        // extended style has no part in this.
        if (nIndex == GWL_STYLE)
            window->State.Enabled = (dwNewLong & WS_DISABLED) == 0;
        // Zero is also a valid earlier value, so the cleared last error is what tells success from
        // failure.
        SetLastError(ERROR_SUCCESS);
        return previous;
    });
}

LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex)
{
    return Win32Shim::WithoutExceptions<LONG>(0, [&]() -> LONG {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.Lock);
        if (nIndex != GWL_STYLE && nIndex != GWL_EXSTYLE) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        // Looks up without adopting: reading a style never adds a window to the table.
        Window* window = Find(table, hWnd);
        if (window == nullptr)
            return 0;
        return nIndex == GWL_STYLE ? window->State.Style : window->State.ExStyle;
    });
}

SHORT WINAPI GetKeyState(int nVirtKey)
{
    return Win32Shim::WithoutExceptions<SHORT>(0, [&] {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.Lock);
        auto found = table.KeysDown.find(nVirtKey);
        // -32768 is 0x8000 as a SHORT, the high bit that means the key is down. The low toggle bit
        // is never set, and a key SetKeyDown was never called for counts as up.
        return found != table.KeysDown.end() && found->second ? SHORT(-32768) : SHORT(0);
    });
}

BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    WIN32SHIM_FAULT_POINT("EnumWindows", FALSE);
    if (lpEnumFunc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The walk uses a copy in registration order. A window registered by the callback is not
    // visited, and one unregistered meanwhile is still passed to it.
    std::vector<HWND> windows;
    const bool listed = Win32Shim::WithoutExceptions<bool>(false, [&] {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.Lock);
        windows = table.Registered;
        return true;
    });
    // Keeps a failed copy apart from an empty list, for which the function returns TRUE without
    // calling back.
    if (!listed)
        return FALSE;
    // The callback runs without the lock: it may call window functions.
    for (HWND window : windows)
        if (!lpEnumFunc(window, lParam))
            return FALSE;
    return TRUE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    return Win32Shim::WithoutExceptions<DWORD>(0, [&]() -> DWORD {
        Table& table = GetTable();
        std::lock_guard<std::mutex> lock(table.Lock);
        Window* window = Find(table, hWnd);
        if (window == nullptr)
            return 0;
        if (lpdwProcessId != nullptr)
            *lpdwProcessId = window->ProcessId;
        return window->ThreadId;
    });
}

namespace Win32Shim {

// Unlike the window functions above, this one lets exceptions through to its caller and leaves no
// entry in the log. The new window is last in registration order and on top of the z-order.
HWND RegisterWindow(const WindowDescription& inDescription)
{
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.Lock);
    HWND handle = reinterpret_cast<HWND>(table.NextHandle);
    table.NextHandle += 0x10;
    Window& window = table.Windows[handle];
    window.State.Registered = true;
    window.State.Enabled = (inDescription.Style & WS_DISABLED) == 0;
    window.State.Style = inDescription.Style;
    window.State.Rect = inDescription.Rect;
    window.State.Title = inDescription.Title;
    window.ProcessId = GetCurrentProcessId();
    window.ThreadId = GetCurrentThreadId();
    table.Registered.push_back(handle);
    table.ZOrder.insert(table.ZOrder.begin(), handle);
    return handle;
}

void UnregisterWindow(HWND inWindow)
{
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.Lock);
    // An unknown or already removed handle ends here. For a known one, each list and place that
    // may still hold the handle is cleaned below.
    if (table.Windows.erase(inWindow) == 0)
        return;
    Forget(table.Registered, inWindow);
    Forget(table.ZOrder, inWindow);
    if (table.Active == inWindow)
        table.Active = nullptr;
    if (table.Focus == inWindow)
        table.Focus = nullptr;
}

WindowState GetWindowState(HWND inWindow)
{
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.Lock);
    auto found = table.Windows.find(inWindow);
    // An unknown handle gives a default state and leaves the last error alone; a known one gives a
    // copy that later calls do not change.
    return found == table.Windows.end() ? WindowState() : found->second.State;
}

std::vector<HWND> GetZOrder()
{
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.Lock);
    return table.ZOrder;
}

std::vector<WindowCall> GetWindowCalls()
{
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.Lock);
    return table.Calls;
}

std::vector<WindowCall> GetWindowCalls(const std::string& inFunction, HWND inWindow)
{
    std::vector<WindowCall> result;
    // The other overload takes the lock itself and returns a copy, so this one must not hold the
    // lock, which is not recursive. A null inWindow matches the calls for every window.
    for (const WindowCall& call : GetWindowCalls())
        if (call.Function == inFunction && (inWindow == nullptr || call.Window == inWindow))
            result.push_back(call);
    return result;
}

void ClearWindowCalls()
{
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.Lock);
    // Swapping with an empty vector also gives the log's memory back, which clear() need not do.
    std::vector<WindowCall>().swap(table.Calls);
}

void SetKeyDown(int inVirtualKey, bool inDown)
{
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.Lock);
    table.KeysDown[inVirtualKey] = inDown;
}

// NextHandle is left as it is, so a handle from before the reset does not come to name a window
// registered after it.
void ResetWindows()
{
    Table& table = GetTable();
    std::lock_guard<std::mutex> lock(table.Lock);
    table.Windows.clear();
    table.Registered.clear();
    table.ZOrder.clear();
    std::vector<WindowCall>().swap(table.Calls);
    table.KeysDown.clear();
    table.Active = nullptr;
    table.Focus = nullptr;
}

}  // namespace Win32Shim
