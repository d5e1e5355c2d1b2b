// The window table: registered and adopted windows, enabling, activation,
// focus, parents, styles, the keyboard, enumeration and the call log.
#include <gtest/gtest.h>

#include <windows.h>

#include "shim/Win32Shim.h"
#include "shim/Win32ShimWindows.h"

namespace {

// The tests compare whole enumeration lists and exact call counts, so they rely on ResetWindows
// running before them; the second reset keeps windows registered here from reaching whatever runs
// next in the process.
class WindowsTest : public testing::Test {
protected:
    void SetUp() override { Win32Shim::ResetWindows(); }
    void TearDown() override { Win32Shim::ResetWindows(); }
};

// inList carries the address of the caller's vector, which must live until EnumWindows returns.
// TRUE asks for the next window.
BOOL CALLBACK CollectWindows(HWND inWindow, LPARAM inList)
{
    reinterpret_cast<std::vector<HWND>*>(inList)->push_back(inWindow);
    return TRUE;
}

// Answering FALSE ends the walk after one window, and EnumWindows then returns FALSE itself, so
// that result does not mean an error here.
BOOL CALLBACK StopAtFirst(HWND inWindow, LPARAM inList)
{
    reinterpret_cast<std::vector<HWND>*>(inList)->push_back(inWindow);
    return FALSE;
}

TEST_F(WindowsTest, RegisteredWindowIsEnumeratedWithItsOwnerAndRectangle)
{
    Win32Shim::WindowDescription description;
    description.Title = "Main";
    // RECT runs left, top, right, bottom: a window of 400 by 300. The checks below read the first
    // and the last field.
    description.Rect = {10, 20, 410, 320};
    HWND main = Win32Shim::RegisterWindow(description);
    HWND second = Win32Shim::RegisterWindow({});
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IsWindow(main));

    std::vector<HWND> windows;
    EXPECT_TRUE(EnumWindows(CollectWindows, reinterpret_cast<LPARAM>(&windows)));
    // The order counts too: main was registered first and is listed first.
    EXPECT_EQ(windows, (std::vector<HWND>{main, second}));
    // The callbacks append, so without clearing the size below would be 3 instead of 1.
    windows.clear();
    EXPECT_FALSE(EnumWindows(StopAtFirst, reinterpret_cast<LPARAM>(&windows)));
    EXPECT_EQ(windows.size(), 1u);

    DWORD processId = 0;
    EXPECT_EQ(GetWindowThreadProcessId(main, &processId), GetCurrentThreadId());
    EXPECT_EQ(processId, GetCurrentProcessId());
    RECT rect;
    ASSERT_TRUE(GetWindowRect(main, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.bottom, 320);

    Win32Shim::UnregisterWindow(main);
    EXPECT_FALSE(IsWindow(main));
    // A handle once valid gives thread id 0 and the last error after it is unregistered.
    EXPECT_EQ(GetWindowThreadProcessId(main, &processId), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowsTest, EnableActivateFocusAndZOrder)
{
    HWND main = Win32Shim::RegisterWindow({});
    HWND other = Win32Shim::RegisterWindow({});
    // Both calls return the previous holder, so null here says that nothing was active or focused
    // yet.
    EXPECT_EQ(SetActiveWindow(main), nullptr);
    EXPECT_EQ(SetFocus(main), nullptr);
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetFocus(), main);

    // EnableWindow answers whether the window was disabled before.
    EXPECT_FALSE(EnableWindow(main, FALSE));
    EXPECT_FALSE(IsWindowEnabled(main));
    // Disabling the window that is active and focused takes both roles from it, and the style bit
    // WS_DISABLED follows.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_NE(GetWindowLongW(main, GWL_STYLE) & WS_DISABLED, 0);
    // Enabling gives back neither role: SetFocus and SetActiveWindow on the other window below
    // still find no previous holder.
    EXPECT_TRUE(EnableWindow(main, TRUE));
    EXPECT_TRUE(Win32Shim::GetWindowState(main).Enabled);

    // Null takes the focus away; the active window stays until another takes its place.
    EXPECT_EQ(SetFocus(other), nullptr);
    EXPECT_EQ(SetFocus(nullptr), other);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SetActiveWindow(other), nullptr);
    // Null is also what success with no previous window returns, so the last error is what shows
    // the refusal. SetFocus takes null, SetActiveWindow does not.
    EXPECT_EQ(SetActiveWindow(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(GetActiveWindow(), other);

    // The other window was registered and activated last, so raising main has to change the front.
    EXPECT_EQ(Win32Shim::GetZOrder().front(), other);
    EXPECT_TRUE(BringWindowToTop(main));
    EXPECT_EQ(Win32Shim::GetZOrder().front(), main);

    // The log is asked per window and keeps call order: entry 0 is the disabling call, entry 1 the
    // enabling one.
    EXPECT_EQ(Win32Shim::GetWindowCalls("EnableWindow", main).size(), 2u);
    EXPECT_EQ(Win32Shim::GetWindowCalls("EnableWindow", main)[0].Argument, FALSE);
}

TEST_F(WindowsTest, ForeignWindowIsAdoptedBySetWindowLongAndSetParent)
{
    HWND host = Win32Shim::RegisterWindow({});
    HWND foreign = reinterpret_cast<HWND>(uintptr_t(0x5000001));
    // The 0 is the previous style of a window the table had not met; the state read below confirms
    // that the new style was stored.
    EXPECT_EQ(SetWindowLongW(foreign, GWL_STYLE, WS_CHILD | WS_CLIPSIBLINGS), 0);
    EXPECT_EQ(SetParent(foreign, host), nullptr);
    Win32Shim::WindowState state = Win32Shim::GetWindowState(foreign);
    EXPECT_TRUE(state.Adopted);
    EXPECT_EQ(state.Parent, host);
    EXPECT_EQ(state.Style, LONG(WS_CHILD | WS_CLIPSIBLINGS));
    EXPECT_EQ(GetParent(foreign), host);

    std::vector<HWND> windows;
    EnumWindows(CollectWindows, reinterpret_cast<LPARAM>(&windows));
    // The adopted window now has a parent and is left out, although the table knows it.
    EXPECT_EQ(windows, std::vector<HWND>{host});

    // A parent that is not a window and indexes other than the styles fail.
    EXPECT_EQ(SetParent(foreign, reinterpret_cast<HWND>(uintptr_t(0x77))), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SetWindowLongW(host, -21, 1), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
    EXPECT_FALSE(EnableWindow(nullptr, FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowsTest, KeyStateHasTheHighBitWhileDown)
{
    // GetKeyState returns a signed 16-bit value, so its high bit is the sign: negative means down,
    // whatever the low bits hold.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    Win32Shim::SetKeyDown(VK_SHIFT, true);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    Win32Shim::SetKeyDown(VK_SHIFT, false);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

// A plug-in library links a copy of the layer of its own; it still sees the
// program's windows, and what it does to them the program sees.
TEST_F(WindowsTest, ALibraryWithItsOwnCopyOfTheLayerSharesTheWindowTable)
{
    HWND main = Win32Shim::RegisterWindow({});
    HMODULE library = LoadLibraryW(Win32Shim::ToWindowsPath(G_WINDOWS_LIBRARY_PATH).c_str());
    ASSERT_NE(library, nullptr);
    typedef int (*ListWindows)(HWND*, int);
    typedef BOOL (*Enable)(HWND, BOOL);
    // The cast goes through void* because the two function types are unrelated; the typedefs have
    // to match the library's exports.
    ListWindows listWindows =
        reinterpret_cast<ListWindows>(reinterpret_cast<void*>(GetProcAddress(library, "GTestWindowsLibEnumWindows")));
    Enable enable = reinterpret_cast<Enable>(reinterpret_cast<void*>(GetProcAddress(library, "GTestWindowsLibEnableWindow")));
    ASSERT_NE(listWindows, nullptr);
    ASSERT_NE(enable, nullptr);
    HWND listed[4] = {};
    // There is room for four, so the answer 1 shows that the library sees main and nothing else.
    EXPECT_EQ(listWindows(listed, 4), 1);
    EXPECT_EQ(listed[0], main);
    enable(main, FALSE);
    EXPECT_FALSE(Win32Shim::GetWindowState(main).Enabled);
    EXPECT_EQ(Win32Shim::GetWindowCalls("EnableWindow", main).size(), 1u);
    // The two function pointers dangle from here on, so the library's calls have to come before
    // this.
    EXPECT_TRUE(FreeLibrary(library));
    // The table outlives the library's copy.
    EXPECT_TRUE(IsWindow(main));
}

}  // namespace
