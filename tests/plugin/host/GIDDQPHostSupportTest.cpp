// Host strings and files: conversions that keep every character, through the
// host's stream, which is released; and the support module.
#include "io/GStringPool.h"
#include "io/GUnicodeEncoding.h"
#include "plugin/host/GIDDQPHostSupport.h"
#include "tests/plugin/host/PluginHostTestSupport.h"
#include "tests/support/GStringTestSupport.h"

TEST_F(PluginHostTest, TextsCrossToTheHostAndBackWithEveryCharacter)
{
    const std::u16string cases[] = {
        u"",
        u"Export to Relvox...",
        u"Gr\u00FC\u00DFe \u65E5\u672C",
        u"Emoji \U0001F600 and \U00020BB7",  // beyond the basic plane: surrogate pairs
    };
    for (const std::u16string& units : cases) {
        PMString host;
        GStringToPMString(GStringTestSupport::U16(units, false), host);
        EXPECT_EQ(units, host.Units());
        EXPECT_FALSE(host.GetTranslatable());
        GString back;
        PMStringToGString(host, back);
        EXPECT_TRUE(back == GStringTestSupport::U16(units, false));
    }
    // One host stream per conversion, each released (the balance check in
    // TearDown finds a stream left over).
    EXPECT_EQ(4u, fHost.GetLog().CallsOf("CreatePointerReadStream").size());
}

TEST_F(PluginHostTest, PathsBecomeHostFilesInTheirNativeForm)
{
    IDFile file;
    GPathNameToIDFile(file, GPathName(GStringTestSupport::U16(u"C:/Jobs/Relvox One/Brochure \u00E9.pdf", false)));
    EXPECT_EQ(u"C:\\Jobs\\Relvox One\\Brochure \u00E9.pdf", file.GetPath().Units());
    EXPECT_EQ(u"Brochure \u00E9.pdf", file.GetFileName().Units());
    EXPECT_EQ(file.GetPath(), FileUtils::SysFileToPMString(file));
}

TEST(SupportLayer, RegistersItsTextsAndCountsItsStarts)
{
    GIDDQPSupportLayer::Initialize();
    GIDDQPSupportLayer::Initialize();
    EXPECT_EQ(2, GIDDQPSupportLayer::GetInitializeCount());
    GString text;
    ASSERT_TRUE(GStringPool::GetString(30050003, text));
    EXPECT_TRUE(text == GString("Named semaphore already exist but could not unlink"));
    GIDDQPSupportLayer::Finalize();
    GIDDQPSupportLayer::Finalize();
    EXPECT_EQ(0, GIDDQPSupportLayer::GetInitializeCount());
    // An extra end changes nothing.
    GIDDQPSupportLayer::Finalize();
    EXPECT_EQ(0, GIDDQPSupportLayer::GetInitializeCount());
}
