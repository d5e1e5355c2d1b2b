// The layer's ASCII names whatever the user's locale: under a Turkish one,
// where the C library gives "i" no ASCII capital and "I" no ASCII small
// letter, drive letters still find their drives and the computer name is
// the host name in capitals.
#include <gtest/gtest.h>

#include <windows.h>

#include <sched.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SettingsTestSupport.h"
#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProcessLocale.h"

namespace TurkishLocaleTests {

TEST(Win32ShimTurkishLocale, DriveLettersFindTheirDrivesInEitherCase)
{
    const GTestSupport::TurkishLocale locale;
    if (!locale.IsSet())
        GTEST_SKIP() << "no Turkish locale";
    {
        SettingsTestSupport::SettingsScope settings;
        settings->Drives.push_back({'I', "/srv/images"});
        settings.Apply();
        for (const char16_t* path : {u"i:\\scan.tif", u"I:\\scan.tif"}) {
            std::string linuxPath;
            EXPECT_TRUE(Win32Shim::ToLinuxPath(path, linuxPath)) << Win32Shim::ToUtf8(path);
            EXPECT_EQ(linuxPath, "/srv/images/scan.tif");
        }
    }
    SettingsTestSupport::SettingsScope settings;
    settings->NetworkDrives = {{'I', "\\\\srv\\images", "someone"}, {'q', "\\\\srv\\share", "someone"}};
    settings.Apply();
    const struct {
        const char16_t* Drive;
        const char16_t* Share;
    } cases[] = {{u"i:", u"\\\\srv\\images"}, {u"I:", u"\\\\srv\\images"}, {u"Q:", u"\\\\srv\\share"}};
    for (const auto& c : cases) {
        char16_t name[64] = {};
        DWORD length = 64;
        EXPECT_EQ(WNetGetConnectionW(c.Drive, name, &length), static_cast<DWORD>(NO_ERROR))
            << Win32Shim::ToUtf8(c.Drive);
        EXPECT_EQ(std::u16string(name), c.Share) << Win32Shim::ToUtf8(c.Drive);
    }
}

// The computer name the layer takes from the host name inArguments[0], in a
// namespace of host names of its own, under a Turkish locale: 0 when it is
// inArguments[1]; 1 when it is not; 3 when no such namespace can be had
// (neither as root nor as a user's own); 4 without a Turkish locale.
G_TEST_CHILD(ComputerNameOfTheHostName)
{
    if (unshare(CLONE_NEWUTS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0)
        return 3;
    if (sethostname(inArguments[0].data(), inArguments[0].size()) != 0)
        return 3;
    const GTestSupport::TurkishLocale locale;
    if (!locale.IsSet())
        return 4;
    unsetenv("WIN32SHIM_COMPUTER");
    const std::string name = Win32Shim::DefaultSettings().ComputerName;
    if (name == inArguments[1])
        return 0;
    std::fprintf(stderr, "the computer name of the host name %s is %s\n", inArguments[0].c_str(), name.c_str());
    return 1;
}

TEST(Win32ShimTurkishLocale, TheComputerNameIsTheHostNameInASCIICapitals)
{
    const int result = GTestSupport::RunChild("ComputerNameOfTheHostName", {"print-kiosk.example.org", "PRINT-KIOSK"});
    if (result == 3)
        GTEST_SKIP() << "no namespace of host names of its own";
    if (result == 4)
        GTEST_SKIP() << "no Turkish locale";
    EXPECT_EQ(result, 0);
}

}  // namespace TurkishLocaleTests
