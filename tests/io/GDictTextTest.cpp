// The dictionary and table text form: exact bytes of the writers against the
// fixtures in tests/data/prefs, what the readers accept and reject, and round
// trips through every encoding the files use.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "io/GBin2TextStream.h"
#include "io/GDictListReader.h"
#include "io/GDictText.h"
#include "io/GMemoryInStream.h"
#include "io/GMemoryOutStream.h"
#include "io/GPlatformEncoding.h"
#include "io/GPrefMemoryModule.h"
#include "io/GText2BinStream.h"
#include "io/GUTF8Encoding.h"
#include "io/GUnicodeEncoding.h"
#include "tests/io/GDictTextTestSupport.h"
#include "tests/io/GFixtureFileTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GDictTextTestLocal {

using GDictTextTestSupport::Dump;
using GDictTextTestSupport::TextSource;
using GFixtureFileTestSupport::FixtureBytes;
using GStringTestSupport::UTF8;
using GTestSupport::BufferOf;
using GTestSupport::StringOf;
using GTestSupport::Utf8Of;

// Writes dictionaries, tables and preference lists to text and compares the bytes with literals or
// fixtures, then feeds texts, both valid and broken, to the readers. Results are flattened into
// std::map by Dump, so comparisons do not depend on slot order. Lists can be read through a stream
// or in place from a buffer, and both ways have to give the same answer. Many targets hold a stale
// entry beforehand, which shows that reading replaces the content.
typedef GDict<GBuffer, GString> Dict;
typedef GDict<GBuffer, Dict> Groups;
typedef std::map<std::string, std::string> Entries;
typedef std::map<std::string, Entries> GroupEntries;

class GDictTextTest : public GDictTextTestSupport::GDictTextTestBase {};

// Splits at CR LF only, so a lone CR or LF stays inside its line. Text after the last CR LF is
// reported as a failure and left out of the result: "a\r\nb" gives just "a".
std::vector<std::string> Lines(const std::string& inText)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = inText.find("\r\n", start);
        if (end == std::string::npos)
            break;
        lines.push_back(inText.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, inText.size()) << "text after the last CR LF";
    return lines;
}

// Reads a preference list with the buffer reader and the usual markers.
struct ListResult {
    // What Read returned; false does not mean that fGroups is empty.
    bool fRead;
    // Set when the input held no text beyond white space or a byte order mark, which tells an
    // empty file from a damaged one.
    bool fEmpty;
    // Includes the groups completed before a fault.
    GroupEntries fGroups;
    bool fCut;
};

// A null encoding makes the reader work it out from the bytes.
ListResult ReadList(const std::string& inBytes, GEncoding* inEncoding)
{
    GBuffer bytes = BufferOf(inBytes);
    GMemoryInStream stream(bytes);
    Groups groups;
    GDictBufferReader<GBuffer, GString> reader(groups, GString("#BEGINPREFS"), GString("#ENDPREFS"));
    // Read must run first: the groups and both status queries below describe its outcome.
    const bool read = reader.Read(stream, inEncoding);
    return ListResult{read, reader.WasInputEmpty(), Dump(groups), reader.WasInputCut()};
}

// The same list read whole in place.
ListResult ReadListInPlace(const std::string& inBytes, GEncoding* inEncoding)
{
    const GBuffer bytes = BufferOf(inBytes);
    Groups groups;
    GDictBufferReader<GBuffer, GString> reader(groups, GString("#BEGINPREFS"), GString("#ENDPREFS"));
    // Passing the buffer instead of a stream selects the in-place overload; everything else
    // matches ReadList, so results can be compared directly.
    const bool read = reader.Read(bytes, inEncoding);
    return ListResult{read, reader.WasInputEmpty(), Dump(groups), reader.WasInputCut()};
}

// The encoding is required here: writing with null throws GException, as there are no bytes to
// detect one from.
std::string WriteList(const GPrefModule& inModule, GEncoding* inEncoding)
{
    GBuffer bytes;
    GMemoryOutStream stream(bytes);
    inModule.GetPrefsDataToStream(stream, inEncoding);
    return StringOf(bytes);
}

// ---- Writers: exact bytes ---------------------------------------------------------

TEST_F(GDictTextTest, EmptyDictionaryIsTheTwoMarkerLines)
{
    Dict dict;
    // The old text must be replaced by the writer, not appended to.
    GString text("stale");
    dict.WriteText(text);
    EXPECT_EQ(Utf8Of(text), "#BEGINDICT\r\n#ENDDICT\r\n");

    TextSource source(Utf8Of(text), GUTF8Encoding::GetInstance());
    // An empty block is valid input, so the read succeeds and removes this entry.
    dict.Set(GBuffer("old"), GString("x"));
    EXPECT_TRUE(dict.ReadText(source.Reader()));
    EXPECT_TRUE(dict.IsEmpty());
}

// The job payload: a dictionary block in UTF-8 without a mark, from both
// writers.
TEST_F(GDictTextTest, DictionaryBlockBytesMatchTheJobFixture)
{
    Dict dict;
    // The literal is split before the e because a hex escape takes every hex digit that follows;
    // \x9F and e would otherwise merge into one escape.
    dict.Set(GBuffer("RelvoxName"), UTF8("Gr\xC3\xBC\xC3\x9F" "e \"S\xC3\xBC" "d\""));
    const std::string expected = FixtureBytes("prefs/job-utf8.txt");

    GString text;
    dict.WriteText(text);
    // The string writer and the stream writer below are held to the same fixture, so neither can
    // drift from the other.
    EXPECT_EQ(StringOf(text.GetBuffer(GUTF8Encoding::GetInstance())), expected);

    GBuffer bytes;
    GMemoryOutStream stream(bytes);
    GText2BinStream writer(stream, GUTF8Encoding::GetInstance());
    dict.WriteText(writer);
    EXPECT_EQ(StringOf(bytes), expected);
}

TEST_F(GDictTextTest, EveryEntryIsOneLineInSlotOrder)
{
    Dict dict;
    Entries expected;
    for (int i = 0; i < 20; ++i) {
        const std::string key = "key" + std::to_string(i);
        // Contains a tab, a backslash and a quote, each of which the writer must escape.
        const std::string value = "v\t" + std::to_string(i) + "\\\"";
        dict.Set(GBuffer(key.c_str()), GString(value.c_str()));
        expected[key] = value;
    }
    GString text;
    dict.WriteText(text);
    const std::vector<std::string> lines = Lines(Utf8Of(text));
    // Twenty entries and two marker lines. The assertion stops the test here, since the code below
    // indexes into the vector.
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines.front(), "#BEGINDICT");
    EXPECT_EQ(lines.back(), "#ENDDICT");
    // Slot order: the lines follow the dictionary's own iteration.
    GDictConstIterator<GBuffer, GString> it(dict);
    // Starts at 1 to skip the begin marker. The iterator is the reference for the order, so
    // nothing is assumed about how keys are placed.
    for (size_t line = 1; it.Next(); ++line) {
        std::string value = Utf8Of(it.GetValue());
        std::string escaped;
        // Escapes character by character in one pass, so a backslash that was just added is not
        // escaped again.
        for (char c : value)
            escaped += c == '\t' ? std::string("\\t") : c == '\\' ? std::string("\\\\") : c == '"' ? std::string("\\\"") : std::string(1, c);
        EXPECT_EQ(lines[line], "\"" + StringOf(it.GetKey()) + "\" \"" + escaped + "\"");
    }
}

TEST_F(GDictTextTest, TableBlockBytesMatchTheFixtureAndBeginWithTheMark)
{
    GTable<GString> table;
    table.Append(GString("C:/a b/x.pdf"));
    table.Append(UTF8("Z:/tmp/\"q\"\\\xC3\xBC"));
    GString text;
    table.WriteText(text);
    EXPECT_EQ(StringOf(text.GetEncodedBuffer()), FixtureBytes("prefs/table-utf16le.txt"));
    // The mark is part of the string itself, as its first character, and ReadFromString below has
    // to skip it.
    EXPECT_EQ(text[0], 0xFEFF);

    GTable<GString> back;
    back.Append(GString("stale"));
    back.ReadFromString(text);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(Utf8Of(back[0]), "C:/a b/x.pdf");
    EXPECT_EQ(Utf8Of(back[1]), "Z:/tmp/\"q\"\\\xC3\xBC");
}

TEST_F(GDictTextTest, PreferenceListBytesMatchTheFixtures)
{
    GPrefMemoryModule module;
    // One value mixes quotes, a backslash, a tab, a line end, and characters of two and three
    // UTF-8 bytes, so each escape and both encodings are exercised.
    module.Set(GBuffer("General"), GBuffer("Unit"), UTF8("a \"b\" \\ c\td\r\n\xC3\xA9\xE2\x82\xAC"));
    module.Set(GBuffer("Emptied"), GBuffer("gone"), GString("x"));
    module.Remove(GBuffer("Emptied"), GBuffer("gone"));  // an empty group is not written

    EXPECT_EQ(WriteList(module, GUnicodeEncoding::GetInstance()), FixtureBytes("prefs/prefs-utf16le.prefs"));
    EXPECT_EQ(WriteList(module, GUTF8Encoding::GetInstance()), FixtureBytes("prefs/prefs-utf8.prefs"));

    GString text;
    // The string form carries the mark, so encoding it gives the same bytes as the UTF-16 file.
    module.GetPrefsData(text);
    EXPECT_EQ(StringOf(text.GetEncodedBuffer()), FixtureBytes("prefs/prefs-utf16le.prefs"));
    EXPECT_EQ(text[0], 0xFEFF);
}

TEST_F(GDictTextTest, PreferenceListWithoutGroupsIsTheMarkersOnly)
{
    GPrefMemoryModule module;
    // A blank line follows the begin marker even when there are no groups.
    EXPECT_EQ(WriteList(module, GUTF8Encoding::GetInstance()), "#BEGINPREFS\r\n\r\n#ENDPREFS\r\n");
    EXPECT_THROW(WriteList(module, nullptr), GException);
}

// ---- The dictionary reader ---------------------------------------------------------------

struct DictCase {
    // Becomes part of the test's name, so it must be unique and contain only letters and digits.
    const char* fName;
    std::string fText;
    bool fResult;
    // The entries expected afterwards, also when the read fails: those completed before the fault
    // stay.
    Entries fEntries;
};

class GDictReadTextTest : public GDictTextTest, public testing::WithParamInterface<DictCase> {};

TEST_P(GDictReadTextTest, ReadsWhatTheGrammarAccepts)
{
    const DictCase& c = GetParam();
    TextSource source(c.fText, GUTF8Encoding::GetInstance());
    Dict dict;
    // Must be gone in every case, even when the text is empty or has the wrong marker, so the
    // dictionary is cleared before anything is parsed.
    dict.Set(GBuffer("stale"), GString("removed first"));
    EXPECT_EQ(dict.ReadText(source.Reader()), c.fResult);
    EXPECT_EQ(Dump(dict), c.fEntries);
}

// In Escapes, \n turns into CR LF, \' into a plain apostrophe, and the unknown \z keeps its
// backslash. Blank lines are skipped after the begin marker, but after an entry a blank line may
// only be followed by the end line. An entry is stored once both of its strings are closed on the
// same line, so an unterminated value drops the key too. Any token starting with a hash ends the
// block.
INSTANTIATE_TEST_SUITE_P(
    Cases, GDictReadTextTest,
    testing::Values(
        DictCase{"Empty", "#BEGINDICT\r\n#ENDDICT\r\n", true, {}},
        DictCase{"BlankLinesAfterBegin", "#BEGINDICT\r\n\r\n\r\n  \"a\" \"1\"\r\n#ENDDICT", true, {{"a", "1"}}},
        DictCase{"Escapes", "#BEGINDICT\r\n\"k\" \"q\\\"b\\\\t\\tn\\nx\\'y\\z\"\r\n#ENDDICT\r\n", true,
                 {{"k", "q\"b\\t\tn\r\nx'y\\z"}}},
        DictCase{"RawLineBreakInsideQuotes", "#BEGINDICT\r\n\"k\" \"a\nb\"\r\n#ENDDICT\r\n", true, {{"k", "a\nb"}}},
        DictCase{"BlanksAndTrailingText", "#BEGINDICT\r\n \t\"k\"\t \"v\" junk \"x\" \"y\"\r\n\"k2\" \"v2\"\r\n#ENDDICT", true,
                 {{"k", "v"}, {"k2", "v2"}}},
        DictCase{"LoneLineFeeds", "#BEGINDICT\n\"k\" \"v\"\n\"k2\" \"v2\"\n#ENDDICT\n", true, {{"k", "v"}, {"k2", "v2"}}},
        DictCase{"RepeatedKeyKeepsTheLast", "#BEGINDICT\r\n\"k\" \"1\"\r\n\"k\" \"2\"\r\n#ENDDICT\r\n", true, {{"k", "2"}}},
        DictCase{"AnyHashTokenEnds", "#BEGINDICT\r\n\"k\" \"v\"\r\n#ENDPREFS\r\n", true, {{"k", "v"}}},
        DictCase{"EmptyLineThenEnd", "#BEGINDICT\r\n\"k\" \"v\"\r\n\r\n#ENDDICT\r\n", true, {{"k", "v"}}},
        DictCase{"EmptyLineThenEntry", "#BEGINDICT\r\n\"k\" \"v\"\r\n\r\n\"k2\" \"v2\"\r\n#ENDDICT\r\n", false,
                 {{"k", "v"}}},
        DictCase{"ValueOnTheNextLine", "#BEGINDICT\r\n\"k\"\r\n\"v\"\r\n#ENDDICT\r\n", false, {}},
        DictCase{"NoBeginMarker", "#BEGINTABLE\r\n\"k\" \"v\"\r\n#ENDDICT\r\n", false, {}},
        DictCase{"NothingAtAll", "", false, {}},
        DictCase{"EndOfTextBeforeTheEndLine", "#BEGINDICT\r\n\"k\" \"v\"\r\n", false, {{"k", "v"}}},
        DictCase{"UnterminatedValue", "#BEGINDICT\r\n\"k\" \"v\r\n#ENDDICT\r\n", false, {}},
        DictCase{"UnterminatedKey", "#BEGINDICT\r\n\"a\" \"1\"\r\n\"k #ENDDICT\r\n", false, {{"a", "1"}}},
        DictCase{"PlainWordInsteadOfEntry", "#BEGINDICT\r\nkey \"v\"\r\n#ENDDICT\r\n", false, {}}),
    [](const testing::TestParamInfo<DictCase>& inInfo) { return std::string(inInfo.param.fName); });

TEST_F(GDictTextTest, EndLineIsConsumedWithItsRest)
{
    // Words after a value and after the end marker are skipped up to the line end, so the reader
    // stops exactly where the next block would begin. The preference list depends on this to read
    // one group after another.
    TextSource source("#BEGINDICT\r\n\"k\" \"v\" rest\r\n#ENDDICT ignored words\r\nNEXT", GUTF8Encoding::GetInstance());
    Dict dict;
    ASSERT_TRUE(dict.ReadText(source.Reader()));
    GString token;
    ASSERT_TRUE(source.Reader().ReadString(token));
    EXPECT_EQ(Utf8Of(token), "NEXT");
}

TEST_F(GDictTextTest, KeysPassThroughASCIIUnlessTheyAreStrings)
{
    // The text starts with the three UTF-8 bytes of the mark, which become a single character that
    // the readers must skip.
    const GString text = UTF8("\xEF\xBB\xBF#BEGINDICT\r\n\"Gr\xC3\xBC\xC3\x9F" "e\" \"v\"\r\n#ENDDICT\r\n");
    GDict<GString, GString> stringKeys;
    EXPECT_TRUE(stringKeys.ReadFromString(text));
    EXPECT_EQ(Dump(stringKeys), (Entries{{"Gr\xC3\xBC\xC3\x9F" "e", "v"}}));

    Dict bufferKeys;
    EXPECT_TRUE(bufferKeys.ReadFromString(text));
    ASSERT_EQ(bufferKeys.GetCount(), 1);
    GDictConstIterator<GBuffer, GString> it(bufferKeys);
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.GetKey().GetLength(), 5);  // one byte per character, nothing beyond ASCII
    // Only the ASCII letters are compared; what stands in for the other characters is left open.
    EXPECT_EQ(StringOf(it.GetKey()).substr(0, 2), "Gr");
}

// Values with every special character survive a write and a read in every
// encoding the files use; line ends come back as CR LF.
TEST_F(GDictTextTest, RoundTripsThroughEveryEncoding)
{
    Dict dict;
    Entries expected;
    // Entry i here is expected back as entry i of readBack, so the two lists must stay parallel.
    // Values that look like markers are included because inside quotes they are plain text.
    const std::vector<std::string> values = {"",           "plain",         "tab\there",       "cr lf\r\nend",
                                             "lone lf\nx", "lone cr\ry",    "lf cr\n\rz",      "quote\"s",
                                             "back\\slash", "it's",         "(supplementary)",
                                             "trailing \\", "#ENDDICT",     "\"#BEGINDICT\""};
    // Lone LF, lone CR and LF CR each come back as one CR LF. The order LF CR counts as a single
    // line end, not two.
    const std::vector<std::string> readBack = {"",             "plain",        "tab\there",       "cr lf\r\nend",
                                               "lone lf\r\nx", "lone cr\r\ny", "lf cr\r\nz",      "quote\"s",
                                               "back\\slash",  "it's",         "\xC3\xA9\xE2\x82\xAC\xED\xA0\xBD\xED\xB8\x80",
                                               "trailing \\",  "#ENDDICT",     "\"#BEGINDICT\""};
    // A character beyond U+FFFF is a surrogate pair in UTF-16 and two
    // three-byte sequences in the framework's UTF-8.
    const size_t cSupplementary = 10;
    // Position 10 of values is only a placeholder: the loop replaces it with a string built from a
    // UTF-16 literal, so moving entries means adjusting cSupplementary.
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string key = "k" + std::to_string(i);
        dict.Set(GBuffer(key.c_str()), i == cSupplementary ? GStringTestSupport::U16(u"\u00E9\u20AC\U0001F600")
                                                           : UTF8(values[i]));
        expected[key] = readBack[i];
    }

    GString text;
    dict.WriteText(text);
    // The string route involves no byte encoding, so a failure here but not below would point to
    // escaping and not to conversion.
    Dict fromString;
    EXPECT_TRUE(fromString.ReadFromString(text));
    EXPECT_EQ(Dump(fromString), expected);

    // The casts give the list one element type; the two instances have different classes and the
    // type could not be deduced otherwise.
    for (GEncoding* encoding : {static_cast<GEncoding*>(GUnicodeEncoding::GetInstance()),
                                static_cast<GEncoding*>(GUTF8Encoding::GetInstance())}) {
        GBuffer bytes;
        GMemoryOutStream stream(bytes);
        GText2BinStream writer(stream, encoding);
        dict.WriteText(writer);
        TextSource source(StringOf(bytes), encoding);
        Dict back;
        EXPECT_TRUE(back.ReadText(source.Reader()));
        EXPECT_EQ(Dump(back), expected) << StringOf(encoding->GetASCIIDescription());
    }
}

TEST_F(GDictTextTest, IsTrueTextIsExact)
{
    EXPECT_TRUE(IsTrueText(GString("true")));
    EXPECT_TRUE(IsTrueText(UTF8("true")));
    // Case, surrounding blanks and other common spellings of true all count as false.
    for (const char* text : {"True", "TRUE", "1", "", "true ", " true", "yes"})
        EXPECT_FALSE(IsTrueText(GString(text))) << text;
    EXPECT_FALSE(IsTrueText(GString()));
}

// ---- The table reader ------------------------------------------------------------------------

struct TableCase {
    const char* fName;
    std::string fText;
    // The items expected in order, including those read before the table stopped early.
    std::vector<std::string> fItems;
    std::string fNextToken;  // what a token read after the table gives ("" at the end)
};

class GTableReadTextTest : public GDictTextTest, public testing::WithParamInterface<TableCase> {};

TEST_P(GTableReadTextTest, ReadsTheLinesThatBeginWithAQuotedString)
{
    const TableCase& c = GetParam();
    TextSource source(c.fText, GUTF8Encoding::GetInstance());
    GTable<GString> table;
    table.Append(GString("stale"));
    // ReadText replaces the stale item even when the text is no table.
    table.ReadText(source.Reader());
    std::vector<std::string> items;
    for (int32_t i = 0; i < table.GetCount(); ++i)
        items.push_back(Utf8Of(table[i]));
    EXPECT_EQ(items, c.fItems);
    GString token;
    // The result is ignored on purpose: at the end of the text there is no token, and the cases
    // expect an empty string then.
    source.Reader().ReadString(token);
    EXPECT_EQ(Utf8Of(token), c.fNextToken);
}

// Blank lines are skipped after the begin marker, but one after an item ends the table, so in
// EmptyLineEndsIt \"b\" is not an item and the next token is the end marker. NotATable shows that
// the wrong first marker is consumed with its line, leaving the quoted string next. A missing end
// marker is accepted, and an unterminated string is dropped while the items before it stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, GTableReadTextTest,
    testing::Values(
        TableCase{"Whole", "#BEGINTABLE\r\n\r\n \"a\" rest\r\n\"b\\tc\"\r\n#ENDTABLE rest\r\nNEXT", {"a", "b\tc"}, "NEXT"},
        TableCase{"Empty", "#BEGINTABLE\r\n#ENDTABLE\r\n", {}, ""},
        TableCase{"WithoutEndMarker", "#BEGINTABLE\r\n\"a\"\r\n\"b\"\r\n", {"a", "b"}, ""},
        TableCase{"EmptyLineEndsIt", "#BEGINTABLE\r\n\"a\"\r\n\r\n\"b\"\r\n#ENDTABLE\r\nNEXT", {"a"}, "#ENDTABLE"},
        TableCase{"NotATable", "#BEGINDICT\r\n\"a\" \"b\"\r\n", {}, "\"a\""},
        TableCase{"UnterminatedString", "#BEGINTABLE\r\n\"a\"\r\n\"b\r\n", {"a"}, ""}),
    [](const testing::TestParamInfo<TableCase>& inInfo) { return std::string(inInfo.param.fName); });

// ---- The preference-list reader ---------------------------------------------------------------

TEST_F(GDictTextTest, ReadsTheQuirksFixtureWithDetectedEncoding)
{
    // No encoding is passed, so the reader has to recognise UTF-8 by the mark at the start.
    const ListResult result = ReadList(FixtureBytes("prefs/prefs-quirks-utf8bom.prefs"), nullptr);
    EXPECT_TRUE(result.fRead);
    EXPECT_EQ(result.fGroups, (GroupEntries{{"DQPluginUI", {{"LastRelvox", "S\xC3\xBC" "d Relvox"}, {"Apostrophe", "it's \\q"}}},
                                            {"General", {{"Unit", "mm"}}}}));
}

TEST_F(GDictTextTest, ReadsTheWrittenFixturesBack)
{
    const GroupEntries expected = {{"General", {{"Unit", "a \"b\" \\ c\td\r\n\xC3\xA9\xE2\x82\xAC"}}}};
    // The UTF-16 fixture is read once with detection and once with the encoding given; in both
    // cases the mark must be skipped and must not spoil the begin marker.
    EXPECT_EQ(ReadList(FixtureBytes("prefs/prefs-utf16le.prefs"), nullptr).fGroups, expected);
    EXPECT_EQ(ReadList(FixtureBytes("prefs/prefs-utf16le.prefs"), GUnicodeEncoding::GetInstance()).fGroups, expected);
    EXPECT_EQ(ReadList(FixtureBytes("prefs/prefs-utf8.prefs"), GUTF8Encoding::GetInstance()).fGroups, expected);
}

struct ListCase {
    const char* fName;
    std::string fText;
    // True only if the list was accepted as a whole; a missing end marker alone does not make it
    // false.
    bool fRead;
    bool fEmpty;
    // Lists the groups completed before a fault as well; the group that failed does not appear,
    // not even with its first entries.
    GroupEntries fGroups;
    bool fCut = false;  // the text ends at the fault: nothing of the list follows it
};

class GDictListReadTest : public GDictTextTest, public testing::WithParamInterface<ListCase> {};

TEST_P(GDictListReadTest, ReadsWholeListsAndReportsTheRest)
{
    const ListCase& c = GetParam();
    // Each case runs through the stream reader and the in-place reader against one expectation.
    for (const ListResult& result : {ReadList(c.fText, GUTF8Encoding::GetInstance()),
                                     ReadListInPlace(c.fText, GUTF8Encoding::GetInstance())}) {
        EXPECT_EQ(result.fRead, c.fRead);
        EXPECT_EQ(result.fEmpty, c.fEmpty);
        EXPECT_EQ(result.fGroups, c.fGroups);
        EXPECT_EQ(result.fCut, c.fCut);
    }
}

// The name and the block stand on separate lines here and on one line in cGroupB; the reader takes
// both layouts.
const std::string cGroupA = "\"A\"\r\n#BEGINDICT\r\n\"a\" \"1\"\r\n#ENDDICT\r\n";
const std::string cGroupB = "\"B\" #BEGINDICT\r\n\"b\" \"2\"\r\n#ENDDICT\r\n";

// A list that stops right after a complete group reads as whole, with no cut reported. A repeated
// group replaces the earlier one and is not merged, so only z remains of A. In
// EndMarkerEndsTheLastGroup the list's end marker also closes the open block, because any hash
// token does. The cut flag depends on where the fault lies: MalformedLastGroupIsNoCut has markers
// after it, while a wrong token as the very last one does count as a cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, GDictListReadTest,
    testing::Values(
        ListCase{"Whole", "#BEGINPREFS\r\n\r\n" + cGroupA + "\r\n" + cGroupB + "\r\n#ENDPREFS\r\n", true, false,
                 {{"A", {{"a", "1"}}}, {"B", {{"b", "2"}}}}},
        ListCase{"NoGroups", "#BEGINPREFS\r\n\r\n#ENDPREFS\r\n", true, false, {}},
        ListCase{"EndMarkerEndsTheLastGroup", "#BEGINPREFS\r\n\"A\"\r\n#BEGINDICT\r\n\"a\" \"1\"\r\n#ENDPREFS\r\n", true,
                 false, {{"A", {{"a", "1"}}}}},
        ListCase{"NoEndMarker", "#BEGINPREFS\r\n" + cGroupA, true, false, {{"A", {{"a", "1"}}}}},
        ListCase{"GroupTwiceKeepsTheSecond",
                 "#BEGINPREFS\r\n" + cGroupA + "\"A\"\r\n#BEGINDICT\r\n\"z\" \"9\"\r\n#ENDDICT\r\n#ENDPREFS\r\n", true,
                 false, {{"A", {{"z", "9"}}}}},
        ListCase{"EmptyGroupIsKept", "#BEGINPREFS\r\n\"E\"\r\n#BEGINDICT\r\n#ENDDICT\r\n#ENDPREFS\r\n", true, false,
                 {{"E", {}}}},
        ListCase{"NotAList", "#BEGINDICT\r\n" + cGroupA, false, false, {}},
        ListCase{"NothingAtAll", "", false, true, {}},
        ListCase{"WhiteSpaceOnly", " \r\n\t\r\n", false, true, {}},
        // A group that does not parse makes the whole read fail; the groups
        // before it stay, the rest of the text is not taken for read.
        ListCase{"MalformedGroupFails",
                 "#BEGINPREFS\r\n" + cGroupA + "\"Bad\"\r\n#BEGINDICT\r\n\"k\"\r\n\"v\"\r\n#ENDDICT\r\n" + cGroupB +
                     "#ENDPREFS\r\n",
                 false, false, {{"A", {{"a", "1"}}}}},
        ListCase{"GroupWithoutBlockFails", "#BEGINPREFS\r\n\"A\"\r\n" + cGroupB + "#ENDPREFS\r\n", false, false, {}},
        ListCase{"GroupNameCutOffFails", "#BEGINPREFS\r\n" + cGroupA + "\"Gro", false, false, {{"A", {{"a", "1"}}}},
                 true},
        ListCase{"QuoteAloneAtTheEndFails", "#BEGINPREFS\r\n" + cGroupA + "\"", false, false, {{"A", {{"a", "1"}}}},
                 true},
        ListCase{"OtherTokenInsteadOfEndMarker", "#BEGINPREFS\r\n" + cGroupA + "#ENDDICT\r\n", false, false,
                 {{"A", {{"a", "1"}}}}, true},
        // A text cut short (a writer stopped part way) fails where it ends,
        // with nothing of the list after the fault; a fault with more of the
        // list behind it is no cut.
        ListCase{"CutInsideTheBeginMarker", "#BEGINPR", false, false, {}, true},
        ListCase{"CutAfterABlocksStart", "#BEGINPREFS\r\n" + cGroupA + "\"B\"\r\n#BEGINDICT\r\n", false, false,
                 {{"A", {{"a", "1"}}}}, true},
        ListCase{"CutInsideAKey", "#BEGINPREFS\r\n" + cGroupA + "\"B\"\r\n#BEGINDICT\r\n\"b", false, false,
                 {{"A", {{"a", "1"}}}}, true},
        ListCase{"CutInsideAValue", "#BEGINPREFS\r\n" + cGroupA + "\"B\"\r\n#BEGINDICT\r\n\"b\" \"2", false, false,
                 {{"A", {{"a", "1"}}}}, true},
        ListCase{"CutInsideTheEndMarker", "#BEGINPREFS\r\n" + cGroupA + "#ENDPR", false, false, {{"A", {{"a", "1"}}}},
                 true},
        ListCase{"MalformedLastGroupIsNoCut",
                 "#BEGINPREFS\r\n" + cGroupA + "\"Bad\"\r\n#BEGINDICT\r\n\"k\"\r\n#ENDDICT\r\n#ENDPREFS\r\n", false,
                 false, {{"A", {{"a", "1"}}}}},
        ListCase{"NoMarkerFirstIsNoCut", "BEGINPREFS", false, false, {}}),
    [](const testing::TestParamInfo<ListCase>& inInfo) { return std::string(inInfo.param.fName); });

TEST_F(GDictTextTest, EmptyUTF16TextIsAnEmptyList)
{
    // Just the UTF-16 mark and no characters: the file counts as empty, not as damaged.
    const ListResult result = ReadList(std::string("\xFF\xFE", 2), nullptr);
    EXPECT_FALSE(result.fRead);
    EXPECT_TRUE(result.fEmpty);
}

TEST_F(GDictTextTest, StringKeyedReaderServesTheTraceSettings)
{
    const std::string text = "#BEGINPREFS\r\n\"Trace\"\r\n#BEGINDICT\r\n\"Modul\xC3\xA9\" \"on\"\r\n#ENDDICT\r\n#ENDPREFS\r\n";
    GBuffer bytes = BufferOf(text);
    GMemoryInStream stream(bytes);
    // Group names stay buffers; only the keys inside a group are strings.
    GDict<GBuffer, GDict<GString, GString>> groups;
    GDictBufferReader<GString, GString> reader(groups, GString("#BEGINPREFS"), GString("#ENDPREFS"));
    ASSERT_TRUE(reader.Read(stream, GUTF8Encoding::GetInstance()));
    const GDict<GString, GString>* group = groups.Find(GBuffer("Trace"));
    ASSERT_NE(group, nullptr);
    // The accented key survives whole because string keys are not passed through ASCII.
    EXPECT_EQ(Dump(*group), (Entries{{"Modul\xC3\xA9", "on"}}));
}

TEST_F(GDictTextTest, MarkersAreTheReadersOwn)
{
    // The outer markers come from the constructor and need no leading hash, while the group's
    // block inside still uses #BEGINDICT and #ENDDICT.
    const std::string text = "BEGIN\r\n" + cGroupA + "END\r\n";
    GBuffer bytes = BufferOf(text);
    GMemoryInStream stream(bytes);
    Groups groups;
    GDictBufferReader<GBuffer, GString> reader(groups, GString("BEGIN"), GString("END"));
    EXPECT_TRUE(reader.Read(stream, GUTF8Encoding::GetInstance()));
    EXPECT_EQ(Dump(groups), (GroupEntries{{"A", {{"a", "1"}}}}));
}

// Many groups with long values: far more than the reader's 1,024-byte blocks
// and its push-back, in UTF-16, in UTF-8 and in the platform's 8-bit encoding.
TEST_F(GDictTextTest, LongListsRoundTripAcrossBufferBlocks)
{
    GPrefMemoryModule module;
    GroupEntries expected;
    for (int g = 0; g < 12; ++g) {
        const std::string group = "Group" + std::to_string(g);
        for (int k = 0; k < 9; ++k) {
            const std::string key = "Key" + std::to_string(k);
            // Lengths run from 0 to 895 (37 * 11 + 61 * 8), so block boundaries fall at many
            // different places within the entries.
            std::string value(static_cast<size_t>(37 * g + 61 * k), 'a' + static_cast<char>(k));
            // Ends each value with characters that need escaping, so that the escapes land at
            // varying positions too.
            value += " \"q\" \\ \t end";
            module.Set(GBuffer(group.c_str()), GBuffer(key.c_str()), GString(value.c_str()));
            expected[group][key] = value;
        }
    }
    GPlatformEncoding* platform = GPlatformEncoding::GetInstance();
    // Checked before the loop because the pointer is dereferenced there.
    ASSERT_NE(platform, nullptr);
    for (GEncoding* encoding : {static_cast<GEncoding*>(GUnicodeEncoding::GetInstance()),
                                static_cast<GEncoding*>(GUTF8Encoding::GetInstance()),
                                static_cast<GEncoding*>(platform)}) {
        const std::string bytes = WriteList(module, encoding);
        // Guards the purpose of the test: 20000 bytes are more than nineteen blocks, and a smaller
        // list would no longer cross enough boundaries.
        ASSERT_GT(bytes.size(), 20000u);
        // Null again: the reader has to recognise each of the three encodings from the bytes
        // alone.
        const ListResult result = ReadList(bytes, nullptr);
        EXPECT_TRUE(result.fRead) << StringOf(encoding->GetASCIIDescription());
        EXPECT_EQ(result.fGroups, expected) << StringOf(encoding->GetASCIIDescription());
    }
}

TEST_F(GDictTextTest, UTF16StringsKeepTheirMarkOutOfTheValues)
{
    GPrefMemoryModule module;
    module.Set(GBuffer("G"), GBuffer("k"), UTF8("\xE2\x82\xAC"));
    GString text;
    module.GetPrefsData(text);
    ASSERT_EQ(text[0], 0xFEFF);
    // If the mark were not skipped, the begin marker would not match and the value could not be
    // found.
    GPrefMemoryModule back(text);
    EXPECT_EQ(Utf8Of(back.Get(GBuffer("G"), GBuffer("k"))), "\xE2\x82\xAC");

    Dict dict;
    // The three bytes decode to one mark character, placed in front of an otherwise plain block.
    EXPECT_TRUE(dict.ReadFromString(UTF8("\xEF\xBB\xBF") + GString("#BEGINDICT\r\n\"k\" \"v\"\r\n#ENDDICT\r\n")));
    EXPECT_EQ(Dump(dict), (Entries{{"k", "v"}}));
}

// ---- The list read whole in memory ----------------------------------------------------

// One list read through the stream reader or in place, with whatever it threw.
struct BothResult {
    // Taken from the buffer-keyed reader; the string-keyed one contributes only its groups.
    bool fRead = false;
    bool fEmpty = false;
    // An exception counts as a result like any other, so both ways of reading have to throw for
    // the same input. Fields filled before the throw keep their values and are compared as well.
    bool fThrew = false;
    GroupEntries fGroups;
    std::map<std::string, Entries> fStringKeyed;  // the trace settings' reader

    bool operator==(const BothResult& inOther) const
    {
        return fRead == inOther.fRead && fEmpty == inOther.fEmpty && fThrew == inOther.fThrew
               && fGroups == inOther.fGroups && fStringKeyed == inOther.fStringKeyed;
    }
};

// Runs two readers over the same bytes, one with buffer keys and one with string keys, because
// their keys are converted differently.
BothResult ReadBoth(const std::string& inBytes, GEncoding* inEncoding, bool inInPlace)
{
    const GBuffer bytes = BufferOf(inBytes);
    BothResult result;
    try {
        Groups groups;
        GDictBufferReader<GBuffer, GString> reader(groups, GString("#BEGINPREFS"), GString("#ENDPREFS"));
        GMemoryInStream stream(bytes);
        result.fRead = inInPlace ? reader.Read(bytes, inEncoding) : reader.Read(stream, inEncoding);
        result.fEmpty = reader.WasInputEmpty();
        result.fGroups = Dump(groups);

        GDict<GBuffer, GDict<GString, GString>> stringKeyed;
        GDictBufferReader<GString, GString> other(stringKeyed, GString("#BEGINPREFS"), GString("#ENDPREFS"));
        // A second stream is needed because the first one has already been read by the other
        // reader.
        GMemoryInStream again(bytes);
        if (inInPlace)
            other.Read(bytes, inEncoding);
        else
            other.Read(again, inEncoding);
        GDictConstIterator<GBuffer, GDict<GString, GString>> it(stringKeyed);
        while (it.Next())
            result.fStringKeyed[StringOf(it.GetKey())] = Dump(it.GetValue());
    } catch (const GException&) {
        // Other exception types are not caught and fail the test.
        result.fThrew = true;
    }
    return result;
}

// Swaps the bytes of each pair, turning UTF-16 from one byte order into the other: 41 00 becomes
// 00 41. The condition i + 1 < size leaves an odd last byte in place and holds for an empty
// string.
std::string Swapped(std::string inBytes)
{
    for (size_t i = 0; i + 1 < inBytes.size(); i += 2)
        std::swap(inBytes[i], inBytes[i + 1]);
    return inBytes;
}

// Every cut of a list full of the grammar's corners, in every form a file
// takes (UTF-8 with and without a mark, UTF-16 of either byte order with and
// without a mark, the platform's 8-bit encoding, an odd last byte): the text
// read whole in place gives what the stream reader gives.
TEST_F(GDictTextTest, TextReadInPlaceMatchesTheStreamReader)
{
    // Mixes CR LF, lone LF and lone CR as line ends, an empty key and value, control characters in
    // a key, a key ending in an escaped backslash, a shortened end token and a group that occurs
    // twice.
    const std::string text = "  #BEGINPREFS\r\n\r\n\"G\xC3\xA9n\"\r\n#BEGINDICT\r\n\t\"k\xC3\xA9y\" "
                             "\"v\xE2\x82\xAC\xE6\x97\xA5\" trailing words\r\n"
                             "\"esc\" \"q\\\"b\\\\t\\tn\\nx\\'y\\z\"\n\"raw\" \"a\nb\rc\"\r\"\" \"\"\r\n\"A\" \"2\"\r\n"
                             "\"ctl\x01\x02\x03\x04\x05\x06\x07\x7F\" \"1-6 are no ASCII\"\r\n#ENDDICT x\r\n"
                             "\"Two\" #BEGINDICT\n\"b\\\\\" \"end\\\\\"\n#END\r\n\"Two\" #BEGINDICT\r\n\"z\" "
                             "\"9\"\r\n#ENDDICT\r\n#ENDPREFS\r\n";
    const std::string utf16 = StringOf(UTF8(text).GetBuffer(GUnicodeEncoding::GetInstance()));
    // Characters that the 8-bit encoding lacks may change here. That does no harm, because the
    // test compares the two ways of reading with each other and not with fixed values.
    const std::string latin = StringOf(UTF8(text).GetBuffer(GPlatformEncoding::GetInstance()));

    struct Form {
        const char* fName;
        std::string fBytes;
        // Null where the reader has to find the encoding itself.
        GEncoding* fEncoding;
    };
    GEncoding* const unicode = GUnicodeEncoding::GetInstance();
    GEncoding* const utf8 = GUTF8Encoding::GetInstance();
    const std::vector<Form> forms = {
        {"UTF-8", text, utf8},
        {"UTF-8 with mark, found out", "\xEF\xBB\xBF" + text, nullptr},
        {"UTF-8 with mark, given", "\xEF\xBB\xBF" + text, utf8},
        {"UTF-16LE with mark, found out", "\xFF\xFE" + utf16, nullptr},
        {"UTF-16BE with mark, found out", "\xFE\xFF" + Swapped(utf16), nullptr},
        {"UTF-16BE with mark, given", "\xFE\xFF" + Swapped(utf16), unicode},
        {"UTF-16LE without mark, given", utf16, unicode},
        {"UTF-16LE and an odd byte", "\xFF\xFE" + utf16 + "\"", nullptr},
        {"platform, found out", latin, nullptr},
        {"UTF-8 read as UTF-16", text, unicode},
    };
    for (const Form& form : forms) {
        const BothResult whole = ReadBoth(form.fBytes, form.fEncoding, true);
        // Two readers that both fail would also agree, so the uncut text must be read
        // successfully. The one exception is matched by its name, which must stay the same as in
        // the table above.
        EXPECT_TRUE(whole.fRead || std::string(form.fName) == "UTF-8 read as UTF-16") << form.fName;
        // Runs from 0, the empty input, up to and including the full length. Cuts fall inside
        // multi-byte characters, UTF-16 units, escapes and markers.
        for (size_t cut = 0; cut <= form.fBytes.size(); ++cut) {
            const std::string part = form.fBytes.substr(0, cut);
            // Stops at the first difference, because one fault would otherwise repeat at many
            // cuts.
            ASSERT_EQ(ReadBoth(part, form.fEncoding, true), ReadBoth(part, form.fEncoding, false))
                << form.fName << ", cut after " << cut << " bytes";
        }
    }
}

}  // namespace GDictTextTestLocal
}  // namespace
