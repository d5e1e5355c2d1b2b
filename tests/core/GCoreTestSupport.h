// Shared helpers of the core tests: running work on another thread, the
// Linux file behind a path, and characters the string tests compose.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/GPathName.h"
#include "platform/win32/PWin32PathNameText.h"
#include "shim/Win32Shim.h"

namespace GCoreTestSupport {

// U+0301 COMBINING ACUTE ACCENT, which composes with a preceding 'e'.
constexpr char16_t cCombiningAcute = 0x0301;

// Runs inAction on a thread of its own and waits for it.
inline void RunOnOtherThread(const std::function<void()>& inAction)
{
    std::thread thread(inAction);
    thread.join();
}

// The Linux path the Windows layer maps the path to (a test failure when it
// maps to none).
inline std::string LinuxPathOf(const GPathName& inPath)
{
    std::string linux;
    EXPECT_TRUE(Win32Shim::ToLinuxPath(PWin32PathNameText::GetUnits(inPath.GetNativePathString()), linux));
    return linux;
}

}  // namespace GCoreTestSupport
