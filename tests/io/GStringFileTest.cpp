// The string-file reader: the file format's corners (fixtures in
// tests/data/lng/grammar), every encoding a table may name (a product folder
// in tests/data/lng/encodings), and errors reading a file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "io/GStringFileReader.h"
#include "io/GStringPoolSupport.h"
#include "io/GWinAnsiEncoding.h"
#include "tests/io/GStringFileTestSupport.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GStringFileTestLocal {

using GStringFileTestSupport::HasTable;
using GStringFileTestSupport::TextOf;
using GTestSupport::AsciiOf;
using GTestSupport::PathOf;

class GStringFileTest : public GStringFileTestSupport::StringFileTestBase {
protected:
    // Parses one file of the fixture; the language of its last table.
    std::string Parse(const std::string& inFixture, const std::string& inLeaf)
    {
        const std::string folder = CopyFixture(inFixture);
        GStringFileReader reader(PathOf(folder + "/" + inLeaf));
        reader.ParseStringFile();
        return AsciiOf(reader.GetLanguageID());
    }
};

struct Expected {
    const char* fLanguage;
    int32_t fID;
    std::u16string fText;  // "<none>": the id has no text
};

void ExpectTexts(const std::vector<Expected>& inExpected)
{
    for (const Expected& e : inExpected)
        EXPECT_EQ(GStringFileTestSupport::TextOf(e.fLanguage, e.fID), e.fText)
            << e.fLanguage << " " << e.fID;
}

TEST_F(GStringFileTest, TablesLanguagesAndIDs)
{
    Parse("grammar", "tables.lng");
    ExpectTexts({
        // "English" stands for enUS; ids count on with "Next,", "Next"
        // without its comma is 0, a token is read by its leading digits.
        {"enUS", 100, u"first"},
        {"enUS", 101, u"second"},
        {"enUS", 0, u"no comma"},
        {"enUS", 7, u"digits first"},
        {"enUS", -3, u"signed"},
        {"enUS", 5, u"<none>"},  // words between tables are ignored
        {"deDE", 1, u"eins"},    // a second table in the same file
        // "StringTable" inside what looks like a line comment still starts a
        // table; "\"Neutral\"" stands for Neutral.
        {"Neutral", 1, u"neutral one"},
        // A header right after the entries is the end token of the table
        // before: the Spanish table's entries are ignored and its header
        // words are plain tokens; the next header starts a table again.
        {"frFR", 1, u"un"},
    });
    EXPECT_FALSE(HasTable("esES"));
}

TEST_F(GStringFileTest, EntryTexts)
{
    Parse("grammar", "entries.lng");
    ExpectTexts({
        {"enUS", 1, u"Joined over three lines"},
        {"enUS", 2, u"Tab\there, quote \", apostrophe ', backslash \\, line\r\nend"},
        {"enUS", 3, u""},
        {"enUS", 4, u"after an empty entry"},
        // A first piece on the line after the id: the id gets the empty text
        // and the piece ends the table.
        {"enUS", 5, u""},
        {"enUS", 6, u"<none>"},
    });
}

TEST_F(GStringFileTest, ConditionalsAndComments)
{
    Parse("grammar", "conditionals.lng");
    ExpectTexts({
        {"enUS", 1, u"windows"},  // the platform defines WIN
        {"enUS", 2, u"<none>"},
        {"enUS", 3, u"<none>"},  // nested inside a skipped block
        {"enUS", 4, u"<none>"},
        {"enUS", 5, u"<none>"},
        {"enUS", 6, u"not linux"},
        {"enUS", 7, u"<none>"},  // in a block comment
        // "/*single*/" does not close itself: the comment runs to "end*/".
        {"enUS", 8, u"<none>"},
        {"enUS", 9, u"read again after the comment"},
        {"enUS", 10, u"<none>"},  // "#pragma" ended the table
    });
}

TEST_F(GStringFileTest, DefinesCanBeReplaced)
{
    const std::string folder = CopyFixture("grammar");
    GStringFileReader reader(PathOf(folder + "/conditionals.lng"));
    GTable<GString> defines;
    defines.Append(GString("OV_OS_MACOSX"));
    reader.SetDefines(defines);
    reader.ParseStringFile();
    // The platform's own name is added to the given ones.
    EXPECT_EQ(reader.GetDefines().GetCount(), 2);
    ExpectTexts({{"enUS", 1, u"windows"}, {"enUS", 2, u"mac"}, {"enUS", 3, u"<none>"}, {"enUS", 4, u"still mac"}});
}

TEST_F(GStringFileTest, UnterminatedConditionalSkipsTheRest)
{
    Parse("grammar", "open-conditional.lng");
    ExpectTexts({{"enUS", 1, u"before"}, {"enUS", 2, u"<none>"}});
    EXPECT_FALSE(HasTable("deDE"));
}

TEST_F(GStringFileTest, UTF16FileWithAnEightBitHeaderIsReadByteWise)
{
    EXPECT_EQ(Parse("grammar", "utf16-ansi-header.lng"), "deDE");
    EXPECT_TRUE(HasTable("deDE"));
    EXPECT_EQ(TextOf("deDE", 1), u"<none>");
}

TEST_F(GStringFileTest, EveryEncoding)
{
    const std::string folder = CopyFixture("encodings");
    const std::pair<const char*, const char*> files[] = {
        {"DQPenUS.lng", "enUS"}, {"DQPdeDE.lng", "deDE"}, {"DQPfrFR.lng", "frFR"},
        {"DQPesES.lng", "esES"}, {"DQPjaJP.lng", "jaJP"},
    };
    for (const auto& file : files) {
        GStringFileReader reader(PathOf(folder + "/" + file.first));
        reader.ParseStringFile();
        EXPECT_EQ(AsciiOf(reader.GetLanguageID()), file.second);
    }
    ExpectTexts({
        {"enUS", 100, u"Caf\u00e9"},
        {"deDE", 100, u"Gr\u00f6\u00dfe \u20ac"},
        {"deDE", 921033, u"\u30c9\u30a4\u30c4\u8a9e"},
        {"frFR", 100, u"\u00c9l\u00e8ve \u0153uvre"},
        {"esES", 100, u"A\u00f1o \u2020"},
        {"jaJP", 100, u"\u30c6\u30b9\u30c8\u65e5\u672c"},
        {"jaJP", 921033, u"\u65e5\u672c\u8a9e"},
    });
    // Each text keeps the encoding its table named.
    const GStringPoolTable::Entry* entry = GStringPool::GetTable(GString("esES")).FindEntryForID(100);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->fEncoding, GStringPoolSupport::GetEncoding(GBuffer("MacRomanEncoding")));
}

TEST_F(GStringFileTest, FileTextReplacesTheCompiledInDefault)
{
    static const GStringPoolDataStruct cRows[] = {{100, "compiled-in"}, {101, "kept"}};
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cRows, 2, false);
    const std::string folder = CopyFixture("encodings");
    GStringFileReader(PathOf(folder + "/DQPenUS.lng")).ParseStringFile();
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cRows, 2, false);
    ExpectTexts({{"enUS", 100, u"Caf\u00e9"}, {"enUS", 101, u"kept"}});
}

TEST_F(GStringFileTest, MissingFileRaisesTheFileError)
{
    GStringFileReader reader(PathOf(fFolder + "/missing.lng"));
    EXPECT_NE(GTestSupport::ThrownID([&] { reader.ParseStringFile(); }), 0);
}

TEST_F(GStringFileTest, PlatformDefines)
{
    EXPECT_EQ(AsciiOf(GStringFileReaderBase::GetPlatformDefine(0)), "OV_OS_MACOSX");
    EXPECT_EQ(AsciiOf(GStringFileReaderBase::GetPlatformDefine(1)), "OV_OS_LINUX");
    EXPECT_EQ(AsciiOf(GStringFileReaderBase::GetPlatformDefine(2)), "WIN");
    EXPECT_TRUE(GStringFileReaderBase::GetPlatformDefine(3).IsEmpty());
}

}  // namespace GStringFileTestLocal
}  // namespace
