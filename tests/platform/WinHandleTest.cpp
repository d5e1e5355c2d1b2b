/*
 * Checks when the owning wrappers close a Win32 handle by asking the system, not only the wrapper.
 * Most tests keep the raw handle beside its owner, let the owner reset, release, close or leave
 * its scope, and then close the raw value themselves: failure shows that it was already closed,
 * success that it was still open. No new handle may be created between those two steps, because
 * the system can reuse a freed value.
 */
#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "platform/win32/PWinHandle.h"

namespace {
namespace WinHandleTestLocal {

// A fresh kernel handle (an unnamed event) the test may close itself.
HANDLE NewEvent()
{
    const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_NE(event, nullptr);
    return event;
}

// Whether the handle is still open: closing it succeeds only then.
bool CloseIfOpen(HANDLE inHandle)
{
    // The question itself closes an open handle, so a second call with the same value returns
    // false.
    return CloseHandle(inHandle) != FALSE;
}

TEST(PWinHandle, ClosesAtTheEndOfItsScopeAndOnReset)
{
    const HANDLE first = NewEvent();
    const HANDLE second = NewEvent();
    {
        PWinHandle owner(first);
        EXPECT_TRUE(owner.IsValid());
        owner.Reset(second);  // closes the first
        EXPECT_EQ(owner.Get(), second);
        EXPECT_FALSE(CloseIfOpen(first));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    EXPECT_FALSE(CloseIfOpen(second));
}

TEST(PWinHandle, ReleaseGivesTheHandleUpUnclosed)
{
    const HANDLE event = NewEvent();
    {
        PWinHandle owner(event);
        EXPECT_EQ(owner.Release(), event);
        EXPECT_EQ(owner.Get(), nullptr);
    }
    EXPECT_TRUE(CloseIfOpen(event));
}

TEST(PWinHandle, NullAndInvalidAreNeverClosed)
{
    for (HANDLE value : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        PWinHandle owner(value);
        EXPECT_FALSE(owner.IsValid());
        // Set after construction and IsValid, so only Close can disturb the marker.
        SetLastError(1234);
        EXPECT_TRUE(owner.Close());
        EXPECT_EQ(GetLastError(), 1234u);  // no close call was made
        EXPECT_EQ(owner.Get(), nullptr);
    }
}

TEST(PWinHandle, CloseReportsAFailedCloseAndHoldsNothingAfterwards)
{
    const HANDLE event = NewEvent();
    PWinHandle owner(event);
    ASSERT_TRUE(CloseIfOpen(event));  // closed behind the owner's back
    EXPECT_FALSE(owner.Close());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(owner.Get(), nullptr);
    EXPECT_TRUE(owner.Close());  // nothing left to close
}

TEST(PWinFindHandle, ClosesTheSearchWithFindClose)
{
    WCHAR folder[MAX_PATH] = {};
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, folder), 0u);
    const std::u16string pattern = std::u16string(folder) + u"\\*";
    WIN32_FIND_DATAW data = {};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    {
        PWinFindHandle owner(search);
        EXPECT_TRUE(owner.IsValid());
    }
    // Fails because the owner's destructor has already ended the search; a search handle needs
    // FindClose, not CloseHandle.
    EXPECT_FALSE(FindClose(search));
}

}  // namespace WinHandleTestLocal
}  // namespace
