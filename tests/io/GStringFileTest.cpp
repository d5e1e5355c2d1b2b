// The string-file reader: the file format's corners (fixtures in
// tests/data/lng/grammar), every encoding a table may name (a product folder
// in tests/data/lng/encodings), texts that do not read whole in their
// table's encoding, and errors reading a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/GTrace.h"
#include "io/GLngString.h"
#include "io/GMemoryOutStream.h"
#include "io/GStringFileReader.h"
#include "io/GStringPoolSupport.h"
#include "io/GWinAnsiEncoding.h"
#include "platform/GFileSystemBase.h"
#include "tests/io/GStringFileTestSupport.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GStringFileTestLocal {

using GStringFileTestSupport::HasTable;
using GStringFileTestSupport::TextOf;
using GTestSupport::AsciiOf;
using GTestSupport::PathOf;
using GTestSupport::Utf8Of;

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
        // An entry without text is one not translated: left out.
        {"enUS", 3, u"<none>"},
        {"enUS", 4, u"after an empty entry"},
        // A first piece on the line after the id: the id has no text and the
        // piece ends the table.
        {"enUS", 5, u"<none>"},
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

// ---- Texts that do not read whole ----------------------------------------------------

// Bytes placed into two texts of a German table in the named encoding: in the
// middle of a message, before its placeholders, and at the end of the
// message's reason, just before the closing quote.
struct EntryBytes {
    const char* fName;
    const char* fEncoding;
    std::string fBytes;
    const char16_t* fShown = nullptr;  // the character the bytes stand for, when they read whole
};

void PrintTo(const EntryBytes& inRow, std::ostream* ioStream)
{
    *ioStream << inRow.fName;
}

// The German table around the bytes, in the table's encoding ("@" marks
// where they go): UTF-16 with its byte-order mark for "UnicodeEncoding",
// the ASCII bytes for the others.
std::string GermanTable(const EntryBytes& inRow)
{
    const std::string table = std::string("StringTable deDE ") + inRow.fEncoding +
                              "\r\n"
                              "String 102, \"Der Betrag @%1 \\\"%2\\\" geht nicht. %3\"\r\n"
                              "String 103, \"Keine Zahl.\"\r\n"
                              "String 104, \"Nicht unter 0.@\"\r\n"
                              "EndStringTable\r\n";
    const bool utf16 = std::string(inRow.fEncoding) == "UnicodeEncoding";
    std::string file = utf16 ? "\xFF\xFE" : "";
    for (char c : table) {
        if (c == '@')
            file += inRow.fBytes;
        else
            file += utf16 ? std::string({c, '\0'}) : std::string(1, c);
    }
    return file;
}

// The English defaults of the three texts, as the refused amount registers
// them, and the German file read over them.
class EntryBytesTest : public GStringFileTestSupport::StringFileTestBase,
                       public testing::WithParamInterface<EntryBytes> {
protected:
    void SetUp() override
    {
        StringFileTestBase::SetUp();
        static const GStringPoolDataStruct cEnglish[] = {
            {102, "The %1 amount \"%2\" cannot be used. %3"},
            {-1, "Type a number."},
            {-1, "An amount cannot be below 0."},
        };
        GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cEnglish, 3, false);
        GTestSupport::WriteContent(fFolder + "/DQPdeDE.lng", GermanTable(GetParam()));
        GStringFileReader(PathOf(fFolder + "/DQPdeDE.lng")).ParseStringFile();
        EXPECT_TRUE(GStringPool::SetLanguage(GString("deDE")));
    }
    // The refused amount's message as the user reads it.
    static std::u16string Refusal()
    {
        GLngString message(102);
        message.AddString(GString("Anschnitt"));
        message.AddString(GString("-5 mm"));
        message.AddLngString(GLngString(104));
        return GStringTestSupport::Text(message.GetReadableString());
    }
};

using DamagedEntries = EntryBytesTest;

// A text with bytes that are no text of its table's encoding (or a zero
// character, where a shown text ends, or half a surrogate pair) is left out
// whole: the id keeps its English text, a message shows every argument in
// English, and the table goes on after it.
TEST_P(DamagedEntries, AreLeftOutAndTheEnglishTextIsShownWhole)
{
    EXPECT_EQ(TextOf("deDE", 102), u"<none>");
    EXPECT_EQ(TextOf("deDE", 104), u"<none>");
    EXPECT_EQ(TextOf("deDE", 103), u"Keine Zahl.");
    EXPECT_EQ(Refusal(), u"The Anschnitt amount \"-5 mm\" cannot be used. An amount cannot be below 0.");
}

const EntryBytes cDamagedEntries[] = {
    {"StrayContinuationByte", "UTF8Encoding", "\x80"},
    {"ByteOfNoUTF8Form", "UTF8Encoding", "\xFF"},
    {"TwoByteFormCut", "UTF8Encoding", "\xC3"},
    {"ThreeByteFormCut", "UTF8Encoding", "\xE2\x82"},
    {"FiveByteForm", "UTF8Encoding", "\xF8\x88\x80\x80\x80"},
    {"FourByteFormBeyondTheLastCharacter", "UTF8Encoding", "\xF4\x90\x80\x80"},
    {"OverlongFourByteForm", "UTF8Encoding", "\xF0\x8F\xBF\xBF"},
    {"ZeroByte", "UTF8Encoding", std::string(1, '\0')},
    {"OverlongZero", "UTF8Encoding", "\xC0\x80"},
    {"LoneHighSurrogate", "UTF8Encoding", "\xED\xA0\x80"},
    {"LoneLowSurrogate", "UTF8Encoding", "\xED\xB0\x80"},
    {"SurrogatesTheWrongWayRound", "UTF8Encoding", "\xED\xB0\x80\xED\xA0\x80"},
    {"UTF16LoneHighSurrogate", "UnicodeEncoding", std::string("\x3D\xD8", 2)},
    {"UTF16ZeroUnit", "UnicodeEncoding", std::string(2, '\0')},
    {"ShiftJISLeadByteWithoutTrailByte", "ShiftJISEncoding", "\x81 "},
    {"WinAnsiZeroByte", "WinAnsiEncoding", std::string(1, '\0')},
};

INSTANTIATE_TEST_SUITE_P(Bytes, DamagedEntries, testing::ValuesIn(cDamagedEntries),
                         [](const testing::TestParamInfo<EntryBytes>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

using WholeEntries = EntryBytesTest;

// The forms of characters that read whole stay in the table.
TEST_P(WholeEntries, AreKept)
{
    const std::u16string shown = GetParam().fShown;
    EXPECT_EQ(TextOf("deDE", 104), u"Nicht unter 0." + shown);
    EXPECT_EQ(Refusal(), u"Der Betrag " + shown + u"Anschnitt \"-5 mm\" geht nicht. Nicht unter 0." + shown);
}

const EntryBytes cWholeEntries[] = {
    {"FourByteForm", "UTF8Encoding", "\xF0\x9F\x98\x80", u"\U0001F600"},
    // A character beyond U+FFFF as this framework writes it: one three-byte
    // form per surrogate.
    {"SurrogatePairAsTwoThreeByteForms", "UTF8Encoding", "\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"},
    {"UTF16SurrogatePair", "UnicodeEncoding", std::string("\x3D\xD8\x00\xDE", 4), u"\U0001F600"},
    {"ShiftJISCharacter", "ShiftJISEncoding", "\x93\xFA", u"\u65E5"},
};

INSTANTIATE_TEST_SUITE_P(Bytes, WholeEntries, testing::ValuesIn(cWholeEntries),
                         [](const testing::TestParamInfo<EntryBytes>& inInfo) {
                             return std::string(inInfo.param.fName);
                         });

// The diagnostic log for one test: every ordinary entry, without time and
// location, written into a buffer.
class LogScope {
public:
    LogScope()
    {
        GPathName folder;
        GFileSystem::GetDebugFolder(folder);
        const GPathName module = GFileSystem::GetSpecialPath(-6);
        fSettings = GTestSupport::LinuxOf(GTestSupport::TextOf(folder)) + "/" +
                    Utf8Of(module.GetLeafWithoutExtension()) + ".tpr";
        std::filesystem::create_directories(std::filesystem::path(fSettings).parent_path());
        std::ofstream(fSettings, std::ios::binary) << "#BEGINPREFS\r\n\"Defaults\"\r\n#BEGINDICT\r\n"
                                                      "\"Log\" \"1\"\r\n\"LogTime\" \"0\"\r\n"
                                                      "\"LogLocation\" \"0\"\r\n#ENDDICT\r\n#ENDPREFS\r\n";
        GTrace::SetInstance(new GTrace(GAutoPtr<GOutStream>(new GMemoryOutStream(fOutput))));
    }
    ~LogScope()
    {
        GTrace::SetInstance(nullptr);
        std::error_code ignored;
        std::filesystem::remove(fSettings, ignored);
    }
    std::string Text() const { return GTestSupport::StringOf(fOutput); }

private:
    std::string fSettings;  // the Linux path of the log's settings file
    GBuffer fOutput;
};

// An entry left out is logged once, when its file is read: the file, the id,
// the language and the encoding; showing the id's text logs nothing more. An
// empty entry, a text not translated yet, is left out unlogged.
TEST_F(GStringFileTest, AnEntryLeftOutIsLoggedOnce)
{
    LogScope log;
    const std::string file = fFolder + "/DQPdeDE.lng";
    GTestSupport::WriteContent(file, "StringTable deDE UTF8Encoding\r\nString 102, \"A\x80\"\r\n"
                                     "String 103, \"B\"\r\nString 104, \"\"\r\nEndStringTable\r\n");
    GStringFileReader(PathOf(file)).ParseStringFile();
    static const GStringPoolDataStruct cEnglish[] = {{102, "English"}, {104, "Not translated"}};
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cEnglish, 2, false);
    ASSERT_TRUE(GStringPool::SetLanguage(GString("deDE")));
    for (int shown = 0; shown < 2; ++shown) {
        EXPECT_EQ(Utf8Of(GLngString(102).GetReadableString()), "English");
        EXPECT_EQ(Utf8Of(GLngString(104).GetReadableString()), "Not translated");
    }
    EXPECT_EQ(log.Text(), "\n *** StringFiles " + Utf8Of(PathOf(file).GetCrossPlatformString()) +
                              ": the text of string 102 of deDE is not whole text of UTF-8Encoding; the entry is left "
                              "out");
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
