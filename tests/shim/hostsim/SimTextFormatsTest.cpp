// The simulator's own texts whatever the user's locale, which QApplication
// installs in the process: its document files and the numbers of its call
// log use the point under a locale that writes a decimal comma, and the
// ASCII names it reads keep their case under a Turkish locale.
#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>
#include <string>

#include "shim/host/HostCallLog.h"
#include "shim/host/IDFile.h"
#include "shim/hostsim/SimDocumentSet.h"
#include "shim/hostsim/SimHost.h"
#include "shim/hostsim/SimHostObjects.h"
#include "shim/hostsim/SimPDFPrefs.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/ProcessLocale.h"

namespace SimTextFormatsTests {

// The message of the error a document text gives, "" when it reads.
std::string ParseError(const std::string& inText)
{
    try {
        SimDocumentSet::Parse(inText);
        return std::string();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

TEST(SimTextFormats, DocumentsReadTheirNumbersWithThePointUnderADecimalCommaLocale)
{
    const GTestSupport::DecimalCommaLocale locale;
    if (!locale.IsSet())
        GTEST_SKIP() << "no locale with a decimal comma";
    const SimDocumentSet set = SimDocumentSet::Parse("document \"Brochure.indd\"\n"
                                                     "  page 595.276 841.89\n"
                                                     "  page +612 792.5e0\n"
                                                     "  bleed 8.5\n"
                                                     "front \"Brochure.indd\"\n");
    ASSERT_EQ(set.Documents.size(), 1u);
    const SimDocumentSpec& document = set.Documents[0];
    ASSERT_EQ(document.Pages.size(), 2u);
    EXPECT_EQ(document.Pages[0].first, 595.276);
    EXPECT_EQ(document.Pages[0].second, 841.89);
    EXPECT_EQ(document.Pages[1].first, 612);
    EXPECT_EQ(document.Pages[1].second, 792.5);
    EXPECT_EQ(document.Bleed, 8.5);

    // What is no positive number of the format stays refused, the locale's
    // own way of writing one included.
    const char* const refused[] = {"595,276", "0", "-1", "+-1", "1e400", "1.5x", "abc", "nan"};
    for (const char* word : refused) {
        SCOPED_TRACE(word);
        EXPECT_EQ(ParseError("document \"A\"\nbleed " + std::string(word) + "\n"),
                  "line 2: a positive number is expected, not \"" + std::string(word) + "\"");
    }
}

TEST(SimTextFormats, TheLogWritesNumbersAsTheCLocaleDoesUnderADecimalCommaLocale)
{
    struct Case {
        double Value;
        const char* Text;  // "%g" in the C locale
    };
    const Case cases[] = {
        {0.5, "0.5"},     {0.125, "0.125"},         {595.276, "595.276"}, {841.89, "841.89"}, {432, "432"},
        {-0.25, "-0.25"}, {1234567, "1.23457e+06"}, {0.00001, "1e-05"},   {0, "0"},
    };
    const GTestSupport::DecimalCommaLocale locale;
    if (!locale.IsSet())
        GTEST_SKIP() << "no locale with a decimal comma";
    for (const Case& c : cases)
        EXPECT_EQ(HostCallLog::Number(c.Value), c.Text);
}

TEST(SimTextFormats, ShortcutKeysAndJobOptionNamesKeepTheirASCIICaseUnderATurkishLocale)
{
    const GTestSupport::TurkishLocale locale;
    if (!locale.IsSet())
        GTEST_SKIP() << "no Turkish locale";
    SimHost host;
    {
        SimShortcutUtils shortcuts(host);
        const struct {
            const char* Text;
            int16_t Key;
        } cases[] = {{"Alt+Shift+i", 'I'}, {"Ctrl+I", 'I'}, {"Alt+e", 'E'}, {"Ctrl+7", '7'}};
        for (const auto& c : cases) {
            int16_t key = 0;
            int32_t modifiers = 0;
            int16_t flag = 0;
            EXPECT_TRUE(shortcuts.ParseShortcutString(c.Text, &key, &modifiers, &flag)) << c.Text;
            EXPECT_EQ(key, c.Key) << c.Text;
        }
    }

    // A job-options file named in capitals, as copied from another system.
    const std::string file = GTestSupport::TestFolder() + "/PRINT.JOBOPTIONS";
    GTestSupport::WriteContent(file, "<< /Resolution 2400 >>");
    {
        SimPDFExportPrefs prefs(host);
        EXPECT_EQ(prefs.LoadJobOptions(IDFile(PMString(GTestSupport::ApiOf(file)))), kSuccess);
    }
    EXPECT_TRUE(host.GetLog().Breaches().empty()) << host.GetLog().Breaches().front();
}

}  // namespace SimTextFormatsTests
