// The host string: UTF-8 bytes read into UTF-16 units, malformed bytes made
// U+FFFD, surrogates written one by one (as unit-by-unit conversions write
// them) taken as they stand; and the host file's name.
#include <gtest/gtest.h>

#include "shim/host/HostIDs.h"
#include "shim/host/IDFile.h"
#include "shim/hostsim/SimHost.h"

TEST(PMStringText, Utf8BytesBecomeUnits)
{
    const struct {
        const char* Bytes;
        std::u16string Units;
    } cases[] = {
        {"Relvox", u"Relvox"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"},  // a pair written unit by unit
        {"\xC0\x80", u"\uFFFD\uFFFD"},                 // overlong
        {"\xE2\x82", u"\uFFFD\uFFFD"},                 // cut short
        {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a\x80" "b", u"a\uFFFDb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Units, PMStringUTF16(c.Bytes)) << c.Bytes;
    // Back to UTF-8, a pair becomes one four-byte sequence.
    EXPECT_EQ("\xF0\x9F\x98\x80", PMStringUTF8(u"\U0001F600"));
    EXPECT_EQ("\xEF\xBF\xBD", PMStringUTF8(u"\xD800"));  // an unpaired surrogate
}

TEST(PMStringText, ReadsAHostStreamToItsEndOrItsFirstNul)
{
    SimHost host;
    HostConnection::Connect(&host);
    const char bytes[] = "Gr\xC3\xBC\xC3\x9F" "e\0rest";
    const int32_t length = sizeof(bytes) - 1;
    for (bool toEnd : {true, false}) {
        PMString text("old");
        IPMStream* stream = CreatePointerReadStream(bytes, length);
        text.ReadPlatformWriteUnicode(stream, kEncodingUTF8, toEnd ? kTrue : kFalse);
        stream->Release();
        EXPECT_EQ(toEnd ? std::u16string(u"Gr\u00FC\u00DFe\0rest", 10) : std::u16string(u"Gr\u00FC\u00DFe"),
                  text.Units());
    }
    // Without a stream the text stays as it is.
    PMString unchanged("same");
    unchanged.ReadPlatformWriteUnicode(nullptr, kEncodingUTF8, kTrue);
    EXPECT_EQ(u"same", unchanged.Units());
    HostConnection::Disconnect();
    EXPECT_TRUE(host.UnbalancedObjects().empty());
}

TEST(PMStringText, HostFilesNameTheirLastComponent)
{
    EXPECT_EQ(u"b.pdf", IDFile(PMString("C:\\a\\b.pdf")).GetFileName().Units());
    EXPECT_EQ(u"b.pdf", IDFile(PMString("C:/a/b.pdf")).GetFileName().Units());
    EXPECT_EQ(u"plain", IDFile(PMString("plain")).GetFileName().Units());
    EXPECT_EQ(u"", IDFile(PMString("C:\\folder\\")).GetFileName().Units());
}
