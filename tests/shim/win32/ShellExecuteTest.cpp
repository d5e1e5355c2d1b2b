// Opening documents: ShellExecuteW checks and records the request.
#include <gtest/gtest.h>

#include <string>

#include <windows.h>
#include <shellapi.h>

#include "FileTestSupport.h"
#include "shim/Win32ShimShell.h"

namespace ShellExecuteTests {

using namespace FileTestSupport;

namespace {

// ShellExecuteW returns a status disguised as an HINSTANCE: above 32 means success, anything else
// is an error code, so the cast lets the cases compare numbers.
INT_PTR Open(LPCWSTR inVerb, const std::u16string& inFile, LPCWSTR inDirectory = nullptr)
{
    return reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, inVerb, inFile.c_str(), nullptr, inDirectory, SW_SHOWNORMAL));
}

}  // namespace

TEST(Win32ShimShellExecute, RequestsAreCheckedAndRecorded)
{
    // The list of requests outlasts a single call, and the counts below start from zero.
    Win32Shim::ClearShellExecuteRequests();
    const std::u16string folder = TestFolder();
    const std::u16string file = folder + u"\\manual.pdf";
    {
        // The inner block ends the file object's life before any request names the file.
        File made(file, GENERIC_WRITE, 0, CREATE_NEW);
        ASSERT_TRUE(made.IsOpen());
    }
    const struct {
        LPCWSTR Verb;
        std::u16string File;
        // Base for a relative File: "manual.pdf" with the test folder gives the same FullPath as
        // the first row.
        LPCWSTR Directory;
        INT_PTR Result;  // 42 stands for any success (above 32)
        // Empty for web and mail addresses, which name no file; not compared in refused rows.
        std::u16string FullPath;
    } cases[] = {
        {u"open", file, nullptr, 42, file},
        {nullptr, folder, nullptr, 42, folder},
        {u"OPEN", u"manual.pdf", folder.c_str(), 42, file},
        {u"open", u"https://example.org/help?x=1", nullptr, 42, u""},
        {u"open", u"mailto:someone@example.org", nullptr, 42, u""},
        {u"open", folder + u"\\missing.pdf", nullptr, SE_ERR_FNF, u""},
        {u"open", folder + u"\\no\\such.pdf", nullptr, SE_ERR_PNF, u""},
        {u"frobnicate", file, nullptr, SE_ERR_NOASSOC, u""},
        {u"open", u"", nullptr, SE_ERR_FNF, u""},
    };
    // Successes so far: 5 after the mailto row, and still 5 after the four refusals.
    size_t recorded = 0;
    for (const auto& c : cases) {
        const INT_PTR result = Open(c.Verb, c.File, c.Directory);
        if (c.Result > 32) {
            EXPECT_GT(result, 32) << Win32Shim::ToUtf8(c.File);
            ++recorded;
            const std::vector<Win32Shim::ShellExecuteRequest> requests = Win32Shim::ShellExecuteRequests();
            // Stops the test on a wrong count, since back() on an empty vector is undefined.
            ASSERT_EQ(requests.size(), recorded);
            EXPECT_EQ(requests.back().File, c.File);
            EXPECT_EQ(requests.back().FullPath, c.FullPath);
            EXPECT_EQ(requests.back().ShowCommand, SW_SHOWNORMAL);
        } else {
            EXPECT_EQ(result, c.Result) << Win32Shim::ToUtf8(c.File);
            // A refused request must add no entry.
            EXPECT_EQ(Win32Shim::ShellExecuteRequests().size(), recorded);
        }
    }
    Win32Shim::ClearShellExecuteRequests();
    EXPECT_TRUE(Win32Shim::ShellExecuteRequests().empty());
    EXPECT_NE(GetDesktopWindow(), nullptr);
}

}  // namespace ShellExecuteTests
