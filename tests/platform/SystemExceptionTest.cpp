// PWin32SystemException: the system's message texts as descriptions, the
// fixed text when the system has none, copies, and the two checks that turn
// failed Windows calls into the exception.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "core/GExceptionLocation.h"
#include "io/GStringPool.h"
#include "platform/win32/PWin32SystemException.h"
#include "tests/support/GExceptionTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace SystemExceptionTestLocal {

using GTestSupport::AsciiOf;
using GExceptionTestSupport::Readable;

class PWin32SystemExceptionTest : public GExceptionTestSupport::GExceptionTestBase {};

// The code of the exception the call throws; -1 when it throws none.
template <class Call>
int32_t ThrownCode(Call inCall)
{
    try {
        inCall();
    } catch (const PWin32SystemException& exception) {
        return exception.GetSystemErrorCode();
    }
    return -1;
}

TEST_F(PWin32SystemExceptionTest, DescribesItselfWithTheSystemText)
{
    const PWin32SystemException missing(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing.GetExceptionID(), 40073);
    EXPECT_EQ(missing.GetSystemErrorCode(), 2);
    // The final CR LF is removed; the full stop before it stays.
    EXPECT_EQ(Readable(missing.GetLngDescription()), "The system cannot find the file specified.");
    EXPECT_EQ(AsciiOf(missing.GetDescription()), "The system cannot find the file specified.");
    EXPECT_FALSE(missing.GetLngDescription().IsTranslatable());

    // Insert sequences of the system's text stay as they are.
    EXPECT_EQ(Readable(PWin32SystemException(ERROR_MR_MID_NOT_FOUND).GetLngDescription()),
              "The system cannot find message text for message number 0x%1 in the message file for %2.");
}

TEST_F(PWin32SystemExceptionTest, ACodeWithoutTextGetsTheFixedText)
{
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0x20001234u, "Get system error string for error code 536875572 failed with error code 317"},
        // The top bit makes the code negative; the failure code is unsigned.
        {0xE0001234u, "Get system error string for error code -536866252 failed with error code 317"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.code);
        const PWin32SystemException exception(static_cast<int32_t>(test.code));
        EXPECT_EQ(Readable(exception.GetLngDescription()), test.text);
    }
}

TEST_F(PWin32SystemExceptionTest, OtherLanguagesAskTheUserDefaultLanguage)
{
    GStringPool::GetTable(GString("deDE"));
    ASSERT_TRUE(GStringPool::SetLanguage(GString("deDE")));
    // The layer's user default language is English.
    EXPECT_EQ(Readable(PWin32SystemException(ERROR_ACCESS_DENIED).GetLngDescription()), "Access is denied.");
}

TEST_F(PWin32SystemExceptionTest, CopiesKeepTheCodeAndTheFullDescriptionHasTheContext)
{
    PWin32SystemException inContext(ERROR_FILE_NOT_FOUND);
    {
        const GString context("Opening C:\\a.txt");
        GExceptionLocation location(context);
        inContext = PWin32SystemException(ERROR_ACCESS_DENIED);
    }
    EXPECT_EQ(inContext.GetSystemErrorCode(), 5);
    EXPECT_EQ(AsciiOf(inContext.GetFullDescription()), "Opening C:\\a.txt: Access is denied.");

    // A copy captures the context of where it is made: here none.
    const PWin32SystemException copy(inContext);
    EXPECT_EQ(copy.GetSystemErrorCode(), 5);
    EXPECT_EQ(copy.GetExceptionID(), 40073);
    EXPECT_EQ(AsciiOf(copy.GetFullDescription()), "Access is denied.");

    // Assignment takes the context with the code.
    PWin32SystemException assigned(ERROR_FILE_NOT_FOUND);
    assigned = inContext;
    EXPECT_EQ(assigned.GetSystemErrorCode(), 5);
    EXPECT_EQ(AsciiOf(assigned.GetFullDescription()), "Opening C:\\a.txt: Access is denied.");
}

TEST_F(PWin32SystemExceptionTest, ChecksThrowOnlyWhenTheSystemReportsAnError)
{
    const struct {
        const char* name;
        int32_t result;
        void* handle;
        DWORD lastError;
        int32_t forResult;  // code thrown by CheckForErrors(result)
        int32_t forHandle;  // code thrown by CheckHandle(handle)
    } cases[] = {
        {"success, stale error", 1, reinterpret_cast<void*>(4), ERROR_ACCESS_DENIED, -1, -1},
        {"failure without error", 0, nullptr, 0, -1, -1},
        {"failure with error", 0, nullptr, ERROR_ACCESS_DENIED, 5, 5},
        {"invalid handle with error", 0, INVALID_HANDLE_VALUE, ERROR_INVALID_HANDLE, 6, 6},
        {"invalid handle without error", 0, INVALID_HANDLE_VALUE, 0, -1, -1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SetLastError(test.lastError);
        EXPECT_EQ(ThrownCode([&] { PWin32SystemException::CheckForErrors(test.result); }), test.forResult);
        SetLastError(test.lastError);
        EXPECT_EQ(ThrownCode([&] { PWin32SystemException::CheckHandle(test.handle); }), test.forHandle);
    }

    // Caught as a framework exception.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    try {
        PWin32SystemException::CheckHandle(nullptr);
        ADD_FAILURE() << "nothing thrown";
    } catch (const GException& exception) {
        EXPECT_EQ(exception.GetExceptionID(), 40073);
    }
}

}  // namespace SystemExceptionTestLocal
}  // namespace
