// The user's logon name (GetUserNameW), the user's language
// (GetUserDefaultLangID) and the ANSI module file name (GetModuleFileNameA).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "shim/Win32Shim.h"
#include "tests/support/AnsiText.h"

namespace {

// Unlike the computer-name functions, the size counts the NUL also on success.
TEST(Win32ShimUserName, SizesCountTheTerminator)
{
    SettingsTestSupport::SettingsScope settings;
    // Five bytes of UTF-8 but four UTF-16 units, so the size of 5 expected below is the four units
    // and the NUL.
    settings->UserName = "j\xc3\xb6rg";  // jörg
    settings.Apply();

    DWORD size = 0;
    SetLastError(0);
    EXPECT_FALSE(GetUserNameW(nullptr, &size));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(DWORD(5), size);

    WCHAR small[4];
    // Room for the four letters but not for the NUL: the call must fail and report the size
    // needed, just as it does without a buffer.
    size = 4;
    EXPECT_FALSE(GetUserNameW(small, &size));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(DWORD(5), size);

    WCHAR exact[5];
    size = 5;
    ASSERT_TRUE(GetUserNameW(exact, &size));
    EXPECT_EQ(DWORD(5), size);
    EXPECT_EQ(std::u16string(u"j\u00f6rg"), std::u16string(exact));

    EXPECT_FALSE(GetUserNameW(exact, nullptr));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(Win32ShimUserLanguage, FollowsTheSettingOrTheSystemLocale)
{
    SettingsTestSupport::SettingsScope settings;
    // 0 means no language of the user's own, and the system's default locale decides.
    settings->UserLanguage = 0;
    settings.Apply();
    EXPECT_EQ(LANGIDFROMLCID(GetSystemDefaultLCID()), GetUserDefaultLangID());
    settings->UserLanguage = 0x0407;
    settings.Apply();
    EXPECT_EQ(LANGID(0x0407), GetUserDefaultLangID());
    EXPECT_EQ(LANGID(0x0407), GetUserDefaultUILanguage());
    EXPECT_EQ(WORD(7), PRIMARYLANGID(GetUserDefaultLangID()));  // German
}

// Follows a language through the environment in both directions: EnvironmentOf writes it as
// decimal text (0x0816 is 2070), and DefaultSettings, as a child would call it, reads it back.
TEST(Win32ShimUserLanguage, ReachesAChildProcess)
{
    Win32Shim::Settings settings = Win32Shim::GetSettings();
    settings.UserLanguage = 0x0816;
    const char* const cName = "WIN32SHIM_USER_LANGUAGE";
    std::string exported;
    for (const auto& variable : Win32Shim::EnvironmentOf(settings))
        if (variable.first == cName)
            exported = variable.second;
    ASSERT_EQ("2070", exported);  // 0x0816

    const char* saved = std::getenv(cName);
    // Copied before setenv, which may overwrite or move the text that getenv points to.
    const std::string savedValue = saved ? saved : "";
    setenv(cName, exported.c_str(), 1);
    // An EXPECT and not an ASSERT, since leaving the test here would skip restoring the variable.
    EXPECT_EQ(WORD(0x0816), Win32Shim::DefaultSettings().UserLanguage);
    if (saved)
        setenv(cName, savedValue.c_str(), 1);
    else
        unsetenv(cName);
}

TEST(Win32ShimModuleFileNameA, IsTheWideNameInTheAnsiCodePage)
{
    // Room for the longest path Windows allows, so the name is not cut and the expected text is
    // complete.
    std::vector<WCHAR> wide(32768);
    const DWORD wideLength = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    ASSERT_GT(wideLength, DWORD(0));
    // The program's folder may have any name: its characters outside the
    // code page become '?'.
    const std::string expected = GTestSupport::AnsiOf(std::u16string(wide.data(), wideLength));

    std::vector<char> ansi(32768);
    EXPECT_EQ(DWORD(expected.size()), GetModuleFileNameA(nullptr, ansi.data(), static_cast<DWORD>(ansi.size())));
    EXPECT_EQ(expected, std::string(ansi.data()));

    // A too small buffer: cut, terminated, the result is the buffer's size.
    char small[8];
    SetLastError(0);
    EXPECT_EQ(DWORD(8), GetModuleFileNameA(nullptr, small, 8));
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    // Seven characters and the NUL fill the eight bytes. The returned 8 equals the buffer's size,
    // which is how a caller tells a cut name from a whole one.
    EXPECT_EQ(expected.substr(0, 7), std::string(small));

    // A handle that belongs to no loaded module gives length 0 and an error of its own.
    EXPECT_EQ(DWORD(0), GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1234), ansi.data(), 100));
    EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
}

}  // namespace
