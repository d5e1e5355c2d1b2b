// Shared helpers of the core tests: running work on another thread, counting
// a signal, the Linux file behind a path, and characters the string tests
// compose.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "core/GEmptyMessage.h"
#include "core/GReceiver.h"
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

// Counts the times a signal of empty messages reaches it while it lives.
class GSignalCounter : public GReceiver<GEmptyMessage> {
public:
    explicit GSignalCounter(int32_t inSignalID) : fSignalID(inSignalID) { Subscribe(fSignalID); }
    ~GSignalCounter() override { UnSubscribe(fSignalID); }

    int fCount = 0;

private:
    void Receive(int32_t, const GEmptyMessage&) override { ++fCount; }

    const int32_t fSignalID;
};

// The Linux path the Windows layer maps the path to (a test failure when it
// maps to none).
inline std::string LinuxPathOf(const GPathName& inPath)
{
    std::string linux;
    EXPECT_TRUE(Win32Shim::ToLinuxPath(PWin32PathNameText::GetUnits(inPath.GetNativePathString()), linux));
    return linux;
}

}  // namespace GCoreTestSupport
