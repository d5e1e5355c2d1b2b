// The window and drawing calls when an allocation fails inside them (the
// window table's record of the call, an adopted window's entry, the list
// EnumWindows walks, a device context, bitmap or brush): each allocation of
// each call is failed in turn. The call returns its failure with
// ERROR_NOT_ENOUGH_MEMORY, lets no exception out and changes nothing (the
// windows' state, the active and focus window, the z-order, the adopted
// windows, the process's drawing objects); made without the failure it does
// its work.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "shim/Win32ShimWindows.h"
#include "shim/host/HostRuntime.h"

namespace WindowCallsWithoutMemoryTests {

namespace {

using HostRuntime::Attempts;

// A window of another toolkit of the process, which the table adopts.
HWND const cForeign = reinterpret_cast<HWND>(uintptr_t(0x7f0010));

// The host's two windows: the other one registered last, so on top; the
// main one active and focused.
struct Windows {
    HWND Main = nullptr;
    HWND Other = nullptr;
    HDC Screen = nullptr;  // for the drawing calls that need a context
};

Windows MakeWindows()
{
    Win32Shim::ResetWindows();
    Windows windows;
    windows.Main = Win32Shim::RegisterWindow({});
    windows.Other = Win32Shim::RegisterWindow({});
    SetActiveWindow(windows.Main);
    SetFocus(windows.Main);
    windows.Screen = GetDC(nullptr);
    // The next call recorded takes memory for its record.
    Win32Shim::ClearWindowCalls();
    return windows;
}

// What the calls could change, as a text.
std::string StateOf(const Windows& inWindows)
{
    std::string state;
    for (HWND window : {inWindows.Main, inWindows.Other, cForeign}) {
        const Win32Shim::WindowState found = Win32Shim::GetWindowState(window);
        state += std::to_string(found.Registered) + std::to_string(found.Enabled) + " " +
                 std::to_string(found.Style) + " " + std::to_string(reinterpret_cast<uintptr_t>(found.Parent)) + "; ";
    }
    state += "active " + std::to_string(GetActiveWindow() == inWindows.Main) + ", focus " +
             std::to_string(GetFocus() == inWindows.Main) + ", top " +
             std::to_string(Win32Shim::GetZOrder().front() == inWindows.Other) + ", drawing objects " +
             std::to_string(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
    return state;
}

BOOL CALLBACK CountWindow(HWND, LPARAM inCount)
{
    ++*reinterpret_cast<int*>(inCount);
    return TRUE;
}

// A drawing object made by a call, or null; given back once looked at.
struct Made {
    HGDIOBJ Object = nullptr;
    bool Context = false;
};

// One call: it runs with the last error cleared and says whether it did its
// work (made: what it made, to be given back).
struct Call {
    const char* Name;
    std::function<bool(const Windows&, Made&)> Run;
};

const std::vector<Call>& Calls()
{
    static const std::vector<Call> cCalls = {
        {"EnableWindow",
         [](const Windows& inWindows, Made&) {
             EnableWindow(inWindows.Main, FALSE);
             return GetLastError() == ERROR_SUCCESS;
         }},
        {"SetActiveWindow",
         [](const Windows& inWindows, Made&) { return SetActiveWindow(inWindows.Other) == inWindows.Main; }},
        {"SetFocus", [](const Windows& inWindows, Made&) { return SetFocus(inWindows.Other) == inWindows.Main; }},
        {"BringWindowToTop",
         [](const Windows& inWindows, Made&) { return BringWindowToTop(inWindows.Main) != FALSE; }},
        {"SetParentAdopting",
         [](const Windows& inWindows, Made&) {
             SetParent(cForeign, inWindows.Main);
             return GetLastError() == ERROR_SUCCESS;
         }},
        {"SetWindowLongWAdopting",
         [](const Windows&, Made&) {
             SetWindowLongW(cForeign, GWL_STYLE, WS_CHILD);
             return GetLastError() == ERROR_SUCCESS;
         }},
        {"EnumWindows",
         [](const Windows&, Made&) {
             int count = 0;
             return EnumWindows(&CountWindow, reinterpret_cast<LPARAM>(&count)) != FALSE && count == 2;
         }},
        {"GetDC",
         [](const Windows& inWindows, Made& outMade) {
             outMade.Object = GetDC(inWindows.Main);
             outMade.Context = true;
             return outMade.Object != nullptr;
         }},
        {"CreateCompatibleDC",
         [](const Windows& inWindows, Made& outMade) {
             outMade.Object = CreateCompatibleDC(inWindows.Screen);
             outMade.Context = true;
             return outMade.Object != nullptr;
         }},
        {"CreateCompatibleBitmap",
         [](const Windows& inWindows, Made& outMade) {
             outMade.Object = CreateCompatibleBitmap(inWindows.Screen, 16, 16);
             return outMade.Object != nullptr;
         }},
        {"CreateSolidBrush",
         [](const Windows&, Made& outMade) {
             outMade.Object = CreateSolidBrush(RGB(10, 20, 30));
             return outMade.Object != nullptr;
         }},
    };
    return cCalls;
}

void GiveBack(const Windows& inWindows, const Made& inMade)
{
    if (inMade.Object == nullptr)
        return;
    if (!inMade.Context)
        DeleteObject(inMade.Object);
    else if (!ReleaseDC(inWindows.Main, static_cast<HDC>(inMade.Object)))
        DeleteDC(static_cast<HDC>(inMade.Object));
}

class WindowCallsWithoutMemory : public testing::TestWithParam<size_t> {
protected:
    void TearDown() override
    {
        HostRuntime::FailAllocationAt(0);
        Win32Shim::ResetWindows();
    }
};

TEST_P(WindowCallsWithoutMemory, AFailedAllocationFailsTheCallAndChangesNothing)
{
    const Call& call = Calls()[GetParam()];
    uint64_t failed = 0;
    for (uint64_t nth = 1; nth < 1000; ++nth) {
        const Windows windows = MakeWindows();
        const std::string before = StateOf(windows);
        Made made;
        bool done = false;
        bool escaped = false;
        SetLastError(ERROR_SUCCESS);
        HostRuntime::FailAllocationAt(nth, Attempts::All);
        try {
            done = call.Run(windows, made);
        } catch (...) {
            escaped = true;
        }
        const DWORD error = GetLastError();
        const bool reached = HostRuntime::GetAttemptsSince(Attempts::All) >= nth;
        HostRuntime::FailAllocationAt(0);
        EXPECT_FALSE(escaped) << "allocation " << nth;
        if (!escaped && !done) {
            ++failed;
            EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), error) << "allocation " << nth;
            EXPECT_EQ(before, StateOf(windows)) << "allocation " << nth;
        }
        GiveBack(windows, made);
        ReleaseDC(nullptr, windows.Screen);
        if (!reached) {
            EXPECT_TRUE(done) << "without a failure";
            break;
        }
    }
    EXPECT_NE(0u, failed) << "no allocation inside the call failed it";
}

INSTANTIATE_TEST_SUITE_P(Calls, WindowCallsWithoutMemory, testing::Range<size_t>(0, Calls().size()),
                         [](const testing::TestParamInfo<size_t>& inInfo) { return Calls()[inInfo.param].Name; });

}  // namespace

}  // namespace WindowCallsWithoutMemoryTests
