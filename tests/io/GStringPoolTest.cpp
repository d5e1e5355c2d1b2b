// The string pools, their support functions and the language cache: look-up
// order and fall-backs, reading a language's string files once on demand
// (through a spy folder), compiled-in tables, the string-file name rule,
// locale matching and the language names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/GASCIIEncoding.h"
#include "core/GBufferSupport.h"
#include "core/GException.h"
#include "io/GLanguageInfoCache.h"
#include "io/GPlatformEncoding.h"
#include "io/GPlatformEncodingFactory.h"
#include "io/GStringPool.h"
#include "io/GStringPoolSupport.h"
#include "io/win32/PWinPlatformEncodingFactory.h"
#include "tests/support/BufferText.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/TableText.h"
#include "tests/support/LineEndScope.h"

namespace {
namespace GStringPoolTestLocal {

using GStringTestSupport::Text;
using GTestSupport::AsciiListOf;
using GTestSupport::AsciiOf;
using GTestSupport::StringOf;

// What a test sees of the reads the pools asked the folder for.
struct SpyFolderLog {
    // Indexing with [] adds a zero entry for a language that was not read. Tests that expect no
    // read at all therefore use count() or empty().
    std::map<std::string, int> fReads;  // by language asked for
    // Counts calls of GetLanguages(), which shows whether a list of languages was kept or made
    // again.
    int fListings = 0;
};

// A folder of string files held in memory: each "file" names the language
// of its table and holds (id, text) rows. Reading a language parses the files
// of that language (all of them for an empty language) into the pools as the
// string-file reader does: each string replaces what the table held.
class SpyStringFolder : public GStringPoolSupport::StringFileFolder {
public:
    struct File {
        std::string fLanguage;
        std::vector<std::pair<int32_t, std::string>> fStrings;
    };

    // The log is held by reference and must outlive the folder, so the fixture owns it and the
    // folder only adds to it.
    SpyStringFolder(std::vector<File> inFiles, SpyFolderLog& ioLog) : fFiles(std::move(inFiles)), fLog(ioLog) {}

    int32_t ReadStringFiles(const GString& inLanguage) override
    {
        const std::string language = AsciiOf(inLanguage);
        // Counted before the failure below, so that a read that throws still shows up as a read.
        ++fLog.fReads[language];
        if (language == fFailingLanguage)
            throw GSimpleException(40073);
        int32_t parsed = 0;
        for (const File& file : fFiles) {
            // A language without a matching file passes over each row and gives 0, which the pools
            // take as "not available".
            if (!language.empty() && file.fLanguage != language)
                continue;
            // Asks for the table before looking at the rows, so even a file without strings gives
            // its language a table.
            GStringPoolTable& table = GStringPool::GetTable(GString(file.fLanguage.c_str()));
            // SetString() replaces, so when two files of a language share an id, the later file
            // wins.
            for (const auto& row : file.fStrings)
                table.SetString(row.first, GString(row.second.c_str()), GASCIIEncoding::GetInstance());
            ++parsed;
        }
        return parsed;
    }

    void GetLanguages(GTable<GString>& ioLanguages) override
    {
        ++fLog.fListings;
        // One entry per file, with duplicates kept. Removing them is the task of the pools, and a
        // test below relies on seeing both.
        for (const File& file : fFiles)
            ioLanguages.Append(GString(file.fLanguage.c_str()));
    }

    // Set by a test after the folder is installed; a read of this language throws instead of
    // parsing.
    std::string fFailingLanguage;

private:
    std::vector<File> fFiles;
    SpyFolderLog& fLog;
};

// Starts each test with fresh pools that hold just the English and Neutral tables. Tests put texts
// in directly with SetText(), or install a spy folder and watch in fLog what the pools read from
// it.
class GStringPoolTest : public GStringTestSupport::GStringTestBase {
protected:
    void SetUp() override { GStringPool::Initialize(); }

    void TearDown() override
    {
        // The cache, the recorded folder and the tables are all static, so each of them is dropped
        // here to keep the tests independent of each other.
        GLanguageInfoCache::SetInstance(nullptr);
        GStringPoolSupport::Finalize();
        GStringPool::Finalize();
    }

    static void SetText(const char* inLanguage, int32_t inID, const char* inText)
    {
        GStringPool::GetTable(GString(inLanguage)).SetString(inID, GString(inText), GASCIIEncoding::GetInstance());
    }

    // Returns the folder so that a test can still change it, for example to make a language fail.
    // The test must not delete it.
    SpyStringFolder* InstallFolder(std::vector<SpyStringFolder::File> inFiles)
    {
        SpyStringFolder* folder = new SpyStringFolder(std::move(inFiles), fLog);
        GStringPoolSupport::SetDefaultStringFileFolder(folder);
        return folder;
    }

    static std::string Current()
    {
        GString language;
        GStringPool::GetLanguage(language);
        return AsciiOf(language);
    }

    GTestSupport::LineEndScope fLineEnd;
    SpyFolderLog fLog;
};

// ---------------------------------------------------------------------------
// Look-up

TEST_F(GStringPoolTest, InitializeMakesEnglishCurrentAndNeutralUnlisted)
{
    EXPECT_EQ(Current(), "enUS");
    EXPECT_EQ(AsciiOf(GStringPool::cNeutral), "Neutral");
    // Compares pointers: English is the current table itself, not a copy with the same texts.
    EXPECT_EQ(GStringPool::sEnglishTable, GStringPool::sCurrentLanguageTable);
    EXPECT_NE(GStringPool::sNeutralTable, nullptr);
    EXPECT_EQ(AsciiListOf(GStringPool::sLanguages), std::vector<std::string>{"enUS"});
    // Asking for the Neutral table by name gives the existing one and, as the next check shows,
    // does not add it to the list of languages.
    EXPECT_EQ(&GStringPool::GetTable(GString("Neutral")), GStringPool::sNeutralTable);
    EXPECT_EQ(AsciiListOf(GStringPool::sLanguages), std::vector<std::string>{"enUS"});
}

TEST_F(GStringPoolTest, NeutralThenCurrentThenEnglish)
{
    // Each id leaves a different table as the first that can answer: id 1 is in Neutral and deDE,
    // id 2 in deDE and enUS, id 3 only in enUS, and id 4 nowhere.
    SetText("Neutral", 1, "neutral");
    SetText("deDE", 1, "deutsch 1");
    SetText("deDE", 2, "deutsch 2");
    SetText("enUS", 2, "english 2");
    SetText("enUS", 3, "english 3");
    ASSERT_TRUE(GStringPool::SetLanguage(GString("deDE")));

    EXPECT_EQ(AsciiOf(GStringPool::GetString(1)), "neutral");  // Neutral beats the current language
    EXPECT_EQ(AsciiOf(GStringPool::GetString(2)), "deutsch 2");
    EXPECT_EQ(AsciiOf(GStringPool::GetString(3)), "english 3");  // missing in deDE
    // The addresses are compared because a missing id returns the shared empty string itself,
    // while a stored empty text would be another object with equal content.
    EXPECT_EQ(&GStringPool::GetString(4), &GString::cEmptyString);

    GString out("stale");
    EXPECT_TRUE(GStringPool::GetString(3, out));
    EXPECT_EQ(AsciiOf(out), "english 3");
    // A miss returns false and also clears the output, so a caller who ignores the result does not
    // go on with the old text.
    EXPECT_FALSE(GStringPool::GetString(4, out));
    EXPECT_TRUE(out.IsEmpty());

    GStringPool::SetLanguage(GString("enUS"));
    EXPECT_EQ(AsciiOf(GStringPool::GetString(1)), "neutral");  // in every language
}

TEST_F(GStringPoolTest, LookupInOneLanguageDoesNotFallBack)
{
    SetText("enUS", 5, "five");
    SetText("deDE", 6, "sechs");
    GString out("stale");
    // Naming a language searches that table alone. Id 5 exists in English, yet the German look-up
    // misses and clears the output.
    EXPECT_FALSE(GStringPool::GetString(GString("deDE"), 5, out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(GStringPool::GetString(GString("deDE"), 6, out));
    EXPECT_EQ(AsciiOf(out), "sechs");
    EXPECT_FALSE(GStringPool::GetString(GString("frFR"), 5, out));
    EXPECT_EQ(&GStringPool::GetString(GString("frFR"), 5), &GString::cEmptyString);
    EXPECT_EQ(AsciiOf(GStringPool::GetString(GString("enUS"), 5)), "five");
}

TEST_F(GStringPoolTest, AnEmptyTextIsATextAndNotAMissingID)
{
    // The empty Neutral text ends the search. If emptiness were taken for "missing", the look-up
    // would go on and find "english".
    SetText("Neutral", 9, "");
    SetText("enUS", 9, "english");
    GString out("stale");
    EXPECT_TRUE(GStringPool::GetString(9, out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(GStringPool::GetString(GString("Neutral"), 9, out));
}

// Each id of a list goes through the usual look-up order, so one list may mix tables: 10 and 11
// come from English and 12 from Neutral. Id 13 is missing and ends the list, so 14 is never
// reached.
TEST_F(GStringPoolTest, StringListStopsAtTheFirstGap)
{
    SetText("enUS", 10, "a");
    SetText("enUS", 11, "b");
    SetText("Neutral", 12, "c");
    SetText("enUS", 14, "e");
    EXPECT_EQ(AsciiListOf(GStringPool::GetStringList(10)), (std::vector<std::string>{"a", "b", "c"}));
    GTable<GString> list;
    list.Append(GString("old"));
    // Starts in the gap itself, which gives an empty list. The old element must go as well.
    GStringPool::GetStringList(13, list);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(GStringPoolTest, FinalizeForgetsEverything)
{
    SetText("enUS", 1, "one");
    SetText("deDE", 1, "eins");
    GStringPool::SetLanguage(GString("deDE"));
    GStringPool::Finalize();
    EXPECT_EQ(Current(), "");
    // Even the name of the neutral table is emptied, so cNeutral is usable only between
    // Initialize() and Finalize().
    EXPECT_TRUE(GStringPool::cNeutral.IsEmpty());
    EXPECT_EQ(GStringPool::sStringPoolTables.GetCount(), 0);
    EXPECT_EQ(GStringPool::sLanguages.GetCount(), 0);
    EXPECT_EQ(GStringPool::sCurrentLanguageTable, nullptr);
    // Look-ups without tables find nothing and do not fail.
    EXPECT_EQ(&GStringPool::GetString(1), &GString::cEmptyString);

    // The pools can be started again after Finalize(), with new tables that hold none of the
    // earlier texts.
    GStringPool::Initialize();
    EXPECT_EQ(Current(), "enUS");
    EXPECT_EQ(&GStringPool::GetString(1), &GString::cEmptyString);
}

// ---------------------------------------------------------------------------
// Languages, read on demand

TEST_F(GStringPoolTest, LanguageWithoutFilesFallsBackToEnglishAndIsSearchedOnce)
{
    // The folder knows German only, so a read for French parses no file.
    InstallFolder({{"deDE", {{1, "eins"}}}});
    EXPECT_FALSE(GStringPool::SetLanguage(GString("frFR")));
    EXPECT_EQ(Current(), "enUS");
    EXPECT_EQ(GStringPool::sCurrentLanguageTable, GStringPool::sEnglishTable);
    // The language was noted as searched the first time, so this call fails without asking the
    // folder again.
    EXPECT_FALSE(GStringPool::SetLanguage(GString("frFR")));
    GString out;
    EXPECT_FALSE(GStringPool::GetString(GString("frFR"), 1, out));
    // Two SetLanguage() calls and one look-up have asked for French, but the folder was read once.
    EXPECT_EQ(fLog.fReads["frFR"], 1);
    EXPECT_EQ(GStringPool::sLanguages.Find(GString("frFR")), -1);
}

TEST_F(GStringPoolTest, LanguageFilesAreReadOnFirstUse)
{
    // German is spread over two files. One read request covers both, so id 3 from the second file
    // is there while the count stays at 1.
    InstallFolder({{"deDE", {{1, "eins"}, {2, "zwei"}}}, {"deDE", {{3, "drei"}}}, {"frFR", {{1, "un"}}}});
    SetText("enUS", 4, "four");
    EXPECT_TRUE(GStringPool::SetLanguage(GString("deDE")));
    EXPECT_EQ(Current(), "deDE");
    EXPECT_EQ(AsciiOf(GStringPool::GetString(3)), "drei");
    EXPECT_EQ(AsciiOf(GStringPool::GetString(4)), "four");
    EXPECT_EQ(fLog.fReads["deDE"], 1);
    // count() is used because [] would add the entry it is meant to find missing.
    EXPECT_EQ(fLog.fReads.count("frFR"), 0u);  // only the language asked for

    // Asking a language directly reads its files too, once.
    EXPECT_EQ(AsciiOf(GStringPool::GetString(GString("frFR"), 1)), "un");
    EXPECT_EQ(AsciiOf(GStringPool::GetString(GString("frFR"), 1)), "un");
    EXPECT_EQ(fLog.fReads["frFR"], 1);
    // Languages are listed in the order in which they entered the pools, with English first from
    // Initialize().
    EXPECT_EQ(AsciiListOf(GStringPool::sLanguages), (std::vector<std::string>{"enUS", "deDE", "frFR"}));
}

TEST_F(GStringPoolTest, EnglishAndNeutralNeverReadFiles)
{
    // The folder does offer an English file, but English and Neutral count as present from the
    // start and do not trigger a read. Id 1 therefore stays missing.
    InstallFolder({{"enUS", {{1, "from file"}}}});
    EXPECT_TRUE(GStringPool::SetLanguage(GString("enUS")));
    GString out;
    GStringPool::GetString(GString("Neutral"), 1, out);
    EXPECT_TRUE(fLog.fReads.empty());
    EXPECT_EQ(&GStringPool::GetString(1), &GString::cEmptyString);
}

TEST_F(GStringPoolTest, WithoutARecordedFolderNothingIsRead)
{
    EXPECT_EQ(GStringPoolSupport::ReadDefaultStringFile(GString("deDE")), 0);
    // With no folder to ask, the language is not available, and the call fails without an error.
    EXPECT_FALSE(GStringPool::SetLanguage(GString("deDE")));
    EXPECT_FALSE(GStringPoolSupport::sDefaultStringFileParamsSet);
    InstallFolder({{"deDE", {{1, "eins"}}}});
    EXPECT_TRUE(GStringPoolSupport::sDefaultStringFileParamsSet);
    // Calls the support function directly. It reads the folder even though the pools have already
    // searched for German in vain, and it returns the number of files parsed.
    EXPECT_EQ(GStringPoolSupport::ReadDefaultStringFile(GString("deDE")), 1);
    GStringPoolSupport::Finalize();
    EXPECT_FALSE(GStringPoolSupport::sDefaultStringFileParamsSet);
    EXPECT_EQ(GStringPoolSupport::ReadDefaultStringFile(GString("deDE")), 0);
}

TEST_F(GStringPoolTest, AFailedReadPassesOnAndIsNotRetried)
{
    SpyStringFolder* folder = InstallFolder({{"deDE", {{1, "eins"}}}});
    // The file exists and would give a text, so the failure comes from the read and not from a
    // missing language.
    folder->fFailingLanguage = "deDE";
    try {
        GStringPool::SetLanguage(GString("deDE"));
        FAIL() << "the read error must reach the caller";
    } catch (const GException& e) {
        // The exception must arrive with its own id, neither swallowed nor replaced by another.
        EXPECT_EQ(e.GetExceptionID(), 40073);
    }
    // The failed switch leaves the language that was current before.
    EXPECT_EQ(Current(), "enUS");
    // The language counts as searched although the read threw. The second call therefore returns
    // false without an exception, and the number of reads stays at 1.
    EXPECT_FALSE(GStringPool::SetLanguage(GString("deDE")));
    EXPECT_EQ(fLog.fReads["deDE"], 1);
}

TEST_F(GStringPoolTest, DeleteLanguage)
{
    InstallFolder({{"deDE", {{1, "eins"}}}});
    SetText("enUS", 1, "one");
    ASSERT_TRUE(GStringPool::SetLanguage(GString("deDE")));
    // Deletes the current language, so the pools must move to the English table; otherwise they
    // would be left pointing at a table that is gone.
    GStringPool::DeleteLanguage(GString("deDE"));
    EXPECT_EQ(Current(), "enUS");
    EXPECT_EQ(AsciiOf(GStringPool::GetString(1)), "one");
    EXPECT_EQ(GStringPool::sLanguages.Find(GString("deDE")), -1);
    // It counts as read: its files are not read again, so it stays unavailable.
    EXPECT_FALSE(GStringPool::SetLanguage(GString("deDE")));
    EXPECT_EQ(fLog.fReads["deDE"], 1);

    // The two tables the look-ups rely on stay.
    GStringPool::DeleteLanguage(GString("enUS"));
    // The fall-back ends at the English table and the look-up begins at the Neutral one. Asking to
    // delete either has no effect, and the texts remain.
    GStringPool::DeleteLanguage(GString("Neutral"));
    EXPECT_EQ(AsciiOf(GStringPool::GetString(1)), "one");
    EXPECT_NE(GStringPool::sStringPoolTables.Find(GString("Neutral")), nullptr);
    EXPECT_NE(GStringPool::sStringPoolTables.Find(GString("enUS")), nullptr);
}

TEST_F(GStringPoolTest, TempLanguageForcer)
{
    InstallFolder({{"deDE", {{1, "eins"}}}, {"frFR", {{1, "un"}}}});
    SetText("enUS", 1, "one");
    {
        // Italian is not available, so the forcer ends up with English. That was current already,
        // so nothing changed and WasForced() is false.
        GStringPool::TempLanguageForcer forcer(GString("itIT"));  // unavailable
        EXPECT_FALSE(forcer.WasForced());
        EXPECT_EQ(Current(), "enUS");
        EXPECT_EQ(AsciiOf(GStringPool::GetString(1)), "one");
    }
    EXPECT_EQ(Current(), "enUS");

    ASSERT_TRUE(GStringPool::SetLanguage(GString("deDE")));
    {
        GStringPool::TempLanguageForcer forcer(GString("frFR"));
        EXPECT_TRUE(forcer.WasForced());
        EXPECT_EQ(AsciiOf(GStringPool::GetString(1)), "un");
        {
            // The same missing language with French current: falling back to English is now a
            // change, so WasForced() is true. The flag reports whether the current language
            // changed, not whether the wanted one was found.
            GStringPool::TempLanguageForcer inner(GString("itIT"));
            EXPECT_TRUE(inner.WasForced());  // frFR gave way to the English fall-back
            EXPECT_EQ(Current(), "enUS");
        }
        // The inner forcer's destructor brings back what was current when it was made, which is
        // frFR and not the deDE from before the outer one.
        EXPECT_EQ(Current(), "frFR");
    }
    EXPECT_EQ(Current(), "deDE");
    EXPECT_EQ(AsciiOf(GStringPool::GetString(1)), "eins");
}

TEST_F(GStringPoolTest, AvailableLanguagesAreMadeOnceUntilFinalize)
{
    // Holds a duplicate and the English that is already there. Both must show up once in the
    // result.
    InstallFolder({{"deDE", {}}, {"frFR", {}}, {"deDE", {}}, {"enUS", {}}});
    SetText("esES", 1, "uno");
    // First the languages of the pools, enUS and esES, then the new ones of the folder in its own
    // order.
    EXPECT_EQ(AsciiListOf(GStringPool::GetAvailableLanguages()), (std::vector<std::string>{"enUS", "esES", "deDE", "frFR"}));
    EXPECT_EQ(GStringPool::GetNumAvailableLanguages(), 4);
    // Adds a language after the list was made. The list is not made again, so the number stays at
    // 4.
    SetText("itIT", 1, "uno");
    EXPECT_EQ(GStringPool::GetNumAvailableLanguages(), 4);  // kept
    EXPECT_EQ(fLog.fListings, 1);

    // Drops the kept list and the tables. The spy folder is recorded in GStringPoolSupport and
    // stays, so the new list has its languages but no longer esES and itIT, which were only in the
    // pools.
    GStringPool::Finalize();
    GStringPool::Initialize();
    EXPECT_EQ(AsciiListOf(GStringPool::GetAvailableLanguages()), (std::vector<std::string>{"enUS", "deDE", "frFR"}));
    EXPECT_EQ(fLog.fListings, 2);
}

// ---------------------------------------------------------------------------
// Compiled-in tables

TEST_F(GStringPoolTest, CompiledInIDsCountOnFromThePreviousRow)
{
    // An id of -1 means "one more than the row before", and the first row then starts at 0. An
    // explicit id restarts the count and may also go down: 1300 is followed by 1301 and 1302, then
    // 7 by 8.
    static const GStringPoolDataStruct cRows[] = {
        {-1, "zero"}, {-1, "one"}, {1300, "points"}, {-1, "picas"}, {-1, "inches"}, {7, "seven"}, {-1, "eight"},
    };
    // The number is the count of rows and must fit the array, since a plain pointer carries no
    // length. The last argument says whether the texts are hexadecimal.
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cRows, 7, false);
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {0, "zero"}, {1, "one"}, {1300, "points"}, {1301, "picas"}, {1302, "inches"}, {7, "seven"}, {8, "eight"},
    };
    for (const auto& entry : expected)
        EXPECT_EQ(AsciiOf(GStringPool::GetString(entry.first)), entry.second) << entry.first;
    // All seven rows gave an entry of their own; none fell on the id of another.
    EXPECT_EQ(GStringPool::sEnglishTable->GetCount(), 7);
}

TEST_F(GStringPoolTest, CompiledInTextsKeepTheirEncodingAndGetPlatformLineEnds)
{
    // Covers the different line ends. A lone CR, a lone LF and a CR LF pair each count as one
    // break, so row 3 gives two breaks, and the two LFs of row 4 stay two.
    static const GStringPoolDataStruct cRows[] = {
        {1, "caf\xE9"}, {2, "a\nb"}, {3, "a\rb\r\nc"}, {4, "\n\n"},
    };
    GStringPoolSupport::AddStringPoolData(GBuffer("deDE"), "WinAnsiEncoding", cRows, 4, false);
    const GStringPoolTable& table = GStringPool::GetTable(GString("deDE"));
    const GStringPoolTable::Entry* entry = table.FindEntryForID(1);
    ASSERT_NE(entry, nullptr);
    // The encoding is kept twice, in the entry and in the text itself, and both must be the one
    // named in the call.
    EXPECT_EQ(entry->fEncoding, GWinAnsiEncoding::GetInstance());
    EXPECT_EQ(GStringTestSupport::EncodingName(entry->fText), "WinAnsiEncoding");
    EXPECT_EQ(Text(entry->fText), u"caf\u00E9");
    EXPECT_EQ(Text(*table.FindStringForID(2)), u"a\r\nb");
    // The CR LF pair already in the text is not doubled.
    EXPECT_EQ(Text(*table.FindStringForID(3)), u"a\r\nb\r\nc");
    EXPECT_EQ(Text(*table.FindStringForID(4)), u"\r\n\r\n");
    // Registering a compiled-in table is enough to list its language.
    EXPECT_EQ(AsciiListOf(GStringPool::sLanguages), (std::vector<std::string>{"enUS", "deDE"}));
}

TEST_F(GStringPoolTest, ACompiledInTextNeverReplacesAnExistingOne)
{
    // A string file read first keeps its text; so does an earlier table.
    InstallFolder({{"deDE", {{1, "from file"}}}});
    // Brings in the file's text for id 1 before the compiled-in rows arrive, so they meet an id
    // that is taken.
    ASSERT_TRUE(GStringPool::SetLanguage(GString("deDE")));
    static const GStringPoolDataStruct cFirst[] = {{1, "compiled"}, {2, "first"}};
    static const GStringPoolDataStruct cSecond[] = {{2, "second"}};
    GStringPoolSupport::AddStringPoolData(GBuffer("deDE"), "WinAnsiEncoding", cFirst, 2, false);
    // The rule also holds between two compiled-in tables: id 2 keeps the text of the table
    // registered first.
    GStringPoolSupport::AddStringPoolData(GBuffer("deDE"), "WinAnsiEncoding", cSecond, 1, false);
    EXPECT_EQ(AsciiOf(GStringPool::GetString(1)), "from file");
    EXPECT_EQ(AsciiOf(GStringPool::GetString(2)), "first");
}

TEST_F(GStringPoolTest, HexadecimalTexts)
{
    // Each pair of digits is one byte, in either letter case. Escapes are looked for in the bytes
    // that result: 5C or A5 followed by 6E is a line end, and followed by 74 a tab. Two
    // backslashes are no escape, so 41 5C 5C 6E keeps the first 5C and joins the second with the
    // 6E.
    static const GStringPoolDataStruct cRows[] = {
        {1, "48656c6C6F"},  // Hello
        {2, "5C6E41"},      // backslash n A
        {3, "5C74"},        // backslash t
        {4, "415C5C6E"},    // A backslash, then backslash n
        {5, "A574"},        // 0xA5 counts as a backslash
        {6, "6E41"},        // n first: no escape
        {7, ""},
        {8, "4142C"},       // a lone last digit is dropped
    };
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cRows, 8, true);
    const std::vector<std::pair<int32_t, std::u16string>> expected = {
        {1, u"Hello"}, {2, u"\r\nA"}, {3, u"\t"}, {4, u"A\\\r\n"}, {5, u"\t"}, {6, u"nA"}, {7, u""}, {8, u"AB"},
    };
    for (const auto& entry : expected)
        EXPECT_EQ(Text(GStringPool::GetString(entry.first)), entry.second) << entry.first;

    // The valid row comes first on purpose. Rows are registered one at a time, so id 20 is in the
    // table when the G in the second row throws.
    static const GStringPoolDataStruct cBad[] = {{20, "4142"}, {21, "4G"}};
    try {
        GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cBad, 2, true);
        FAIL() << "invalid digits must throw";
    } catch (const GException& e) {
        EXPECT_EQ(e.GetExceptionID(), 2452);
    }
    // The rows before the bad one stay registered, and nothing is undone. The bad row itself
    // leaves no entry, not even an empty one.
    EXPECT_EQ(AsciiOf(GStringPool::GetString(20)), "AB");
    EXPECT_EQ(&GStringPool::GetString(21), &GString::cEmptyString);
}

TEST_F(GStringPoolTest, UnknownEncodingRegistersTextsWithoutEncoding)
{
    static const GStringPoolDataStruct cRows[] = {{1, "plain"}};
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "NoSuchEncoding", cRows, 1, false);
    const GStringPoolTable::Entry* entry = GStringPool::sEnglishTable->FindEntryForID(1);
    ASSERT_NE(entry, nullptr);
    // An unknown encoding name is not an error: the text is registered with a null encoding, so
    // users of fEncoding must expect null.
    EXPECT_EQ(entry->fEncoding, nullptr);
    EXPECT_EQ(AsciiOf(entry->fText), "plain");
}

TEST_F(GStringPoolTest, TableCopiesAndAllStrings)
{
    GStringPoolTable table;
    table.SetString(1, GString("one"), GASCIIEncoding::GetInstance());
    // SetDefaultString() fills gaps only. It leaves "one" in place for id 1 and adds id 2, which
    // was free.
    table.SetDefaultString(1, GString("uno"), nullptr);
    table.SetDefaultString(2, GString("two"), nullptr);
    GStringPoolTable copy(table);
    // Changed after the copy was made, so the checks below show that the copy has entries of its
    // own.
    table.SetString(1, GString("changed"), nullptr);
    EXPECT_EQ(AsciiOf(*copy.FindStringForID(1)), "one");
    EXPECT_EQ(copy.FindEntryForID(1)->fEncoding, GASCIIEncoding::GetInstance());
    EXPECT_EQ(copy.FindStringForID(3), nullptr);

    GDict<int32_t, GString> all;
    // An id that the table does not have. GetAllStrings() must empty the dictionary first, or the
    // count below would be 3.
    all.Set(99, GString("stale"));
    copy.GetAllStrings(all);
    EXPECT_EQ(all.GetCount(), 2);
    EXPECT_EQ(AsciiOf(*all.Find(1)), "one");
    EXPECT_EQ(AsciiOf(*all.Find(2)), "two");
}

// ---------------------------------------------------------------------------
// Names of string files, encodings, IETF tags and locales

struct StringFileNameCase {
    const char* fLeaf;
    const char* fExtension;
    const char* fPrefix;
    int32_t fMinimum;
    int32_t fMaximum;
    // The number of characters after the prefix that are read as a version. The limits apply to
    // that number; with all three at 0 there is no version rule.
    int32_t fVersionLength;
    const char* fLanguage;
    bool fIsStringFile;
};

TEST_F(GStringPoolTest, StringFileNames)
{
    // With limits 3 to 5 and length 2, "DQP04deDE" gives 04, which is 4 and fits, and "DQP07deDE"
    // gives 7, which does not. "DQP4xdeDE" reads "4x", stops at the x and gets 4. "DQPxxdeDE" has
    // no digits and counts as 0, so it passes only where the minimum is 0.
    const StringFileNameCase cases[] = {
        {"dqpdeDE", "lng", "DQP", 0, 0, 0, "deDE", true},    // the leaf is upper-cased first
        {"DQPdeDE", "LnG", "DQP", 0, 0, 0, "", true},        // any language
        {"dqpdeDE", "lng", "dqp", 0, 0, 0, "deDE", false},   // a lower-case prefix never matches
        {"DQPdeDE", "txt", "DQP", 0, 0, 0, "deDE", false},
        {"DQPdeDE", "", "DQP", 0, 0, 0, "deDE", false},
        {"DQPfrFR", "lng", "DQP", 0, 0, 0, "deDE", false},
        {"XDQPdeDE", "lng", "DQP", 0, 0, 0, "deDE", false},  // the prefix must come first
        {"DQPxxdeDEyy", "lng", "DQP", 0, 0, 0, "deDE", true}, // the language anywhere
        {"DQ", "lng", "DQP", 0, 0, 0, "", false},
        {"DQP", "lng", "DQP", 0, 0, 0, "", true},
        {"DQPde", "lng", "DQP", 0, 0, 0, "deDE", false},
        {"DQP04deDE", "lng", "DQP", 3, 5, 2, "deDE", true},
        {"DQP07deDE", "lng", "DQP", 3, 5, 2, "deDE", false},
        {"DQP4xdeDE", "lng", "DQP", 3, 5, 2, "deDE", true},  // leading digits only
        {"DQPxxdeDE", "lng", "DQP", 0, 5, 2, "deDE", true},  // no digits: version 0
        {"DQPxxdeDE", "lng", "DQP", 1, 5, 2, "deDE", false},
        {"DQP0deDE", "lng", "DQP", 0, 0, 0, "deDE", true},
        {"DQP\xE9", "lng", "DQP", 0, 0, 0, "", false},      // not ASCII
    };
    for (const StringFileNameCase& c : cases) {
        // The leaf is built as WinAnsi because one case holds the byte E9, which is not ASCII and
        // must make the name fail.
        const GString leaf = GStringTestSupport::WinAnsi(c.fLeaf);
        EXPECT_EQ(GStringPoolSupport::IsStringFileName(leaf, GString(c.fExtension), GString(c.fPrefix), c.fMinimum,
                                                       c.fMaximum, c.fVersionLength, GString(c.fLanguage)),
                  c.fIsStringFile)
            << c.fLeaf << "." << c.fExtension << " prefix " << c.fPrefix << " language " << c.fLanguage;
    }
}

TEST_F(GStringPoolTest, EncodingsByHeaderName)
{
    // The Shift-JIS encoding needs a platform factory. One is installed only if there is none, and
    // only that one is removed at the end.
    const bool madeFactory = GPlatformEncodingFactory::GetInstance() == nullptr;
    if (madeFactory)
        GPlatformEncodingFactory::SetInstance(new PWinPlatformEncodingFactory);

    EXPECT_EQ(GStringPoolSupport::GetEncoding(GBuffer("WinAnsiEncoding")), GWinAnsiEncoding::GetInstance());
    EXPECT_EQ(GStringPoolSupport::GetEncoding(GBuffer("MacRomanEncoding")), GMacRomanEncoding::GetInstance());
    EXPECT_EQ(GStringPoolSupport::GetEncoding(GBuffer("UnicodeEncoding")), GUnicodeEncoding::GetInstance());
    EXPECT_EQ(GStringPoolSupport::GetEncoding(GBuffer("UTF8Encoding")), GUTF8Encoding::GetInstance());
    GEncoding* shiftJIS = GStringPoolSupport::GetEncoding(GBuffer("ShiftJISEncoding"));
    ASSERT_NE(shiftJIS, nullptr);
    EXPECT_EQ(StringOf(shiftJIS->GetASCIIDescription()), "WinPlatformEncoding_CodePage932");
    // The names must match exactly: no other case, no added hyphen and no trailing blank.
    // GASCIIEncoding exists as a class, but its name is not accepted here either.
    for (const char* name : {"UTF-8Encoding", "winansiencoding", "WinAnsiEncoding ", "", "ASCIIEncoding"})
        EXPECT_EQ(GStringPoolSupport::GetEncoding(GBuffer(name)), nullptr) << name;

    if (madeFactory)
        GPlatformEncodingFactory::SetInstance(nullptr);
}

TEST_F(GStringPoolTest, IETFTags)
{
    // In general a hyphen goes in after the second character, which is why "xx" becomes "xx-" and
    // the single "e" stays as it is. The two Chinese languages are told apart by script and not by
    // country.
    const std::pair<const char*, const char*> cases[] = {
        {"enUS", "en-US"}, {"deDE", "de-DE"}, {"zhCN", "zh-Hans"}, {"zhTW", "zh-Hant"}, {"ptBR", "pt-BR"},
        {"xx", "xx-"},     {"e", "e"},        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AsciiOf(GStringPoolSupport::ToIETF(GString(c.first))), c.second) << c.first;
}

struct LocaleCase {
    std::vector<std::string> fLocales;
    std::string fExpected;  // empty: no match
};

TEST_F(GStringPoolTest, BestLanguageForLocales)
{
    // The order counts: frFR stands before frCA, so a French locale without an exact match gets
    // frFR. English is left out to show that it is matched all the same.
    InstallFolder({{"deDE", {}}, {"frFR", {}}, {"zhCN", {}}, {"zhTW", {}}, {"frCA", {}}});
    const LocaleCase cases[] = {
        {{"de-CH", "fr-FR"}, "deDE"},  // a partial match of the first locale beats an exact one of the second
        {{"it-IT", "FR-ca"}, "frCA"},  // exact beats the earlier partial frFR; case is ignored
        {{"fr-BE"}, "frFR"},           // the first partial match
        {{"zh-Hant"}, "zhTW"},
        {{"zh-SG"}, "zhCN"},
        {{"en-GB"}, "enUS"},           // English always counts as available
        {{"it-IT", "ja-JP"}, ""},
        {{"d", "f"}, ""},
        {{}, ""},
    };
    // Locales are tried in order, and for each one an exact match with a language's IETF form
    // comes before a match of the first two letters. "zh-Hant" is the exact form of zhTW, while
    // "zh-SG" matches nothing exactly and takes zhCN, the first Chinese entry.
    for (const LocaleCase& c : cases) {
        GTable<GString> locales;
        for (const std::string& locale : c.fLocales)
            locales.Append(GString(locale.c_str()));
        // A value no match could give, so the last check can tell that a failed search leaves the
        // output alone.
        GString language("untouched");
        const bool found = GStringPoolSupport::GetBestMatchingDefaultAvailableLanguageForLocales(locales, language);
        // The label after << must not read element 0 of an empty list, which the last case has.
        EXPECT_EQ(found, !c.fExpected.empty()) << (c.fLocales.empty() ? "" : c.fLocales[0]);
        EXPECT_EQ(AsciiOf(language), found ? c.fExpected : "untouched") << (c.fLocales.empty() ? "" : c.fLocales[0]);
    }
}

TEST_F(GStringPoolTest, DefaultAvailableLanguagesListEveryFile)
{
    GTable<GString> languages;
    languages.Append(GString("stale"));
    GStringPoolSupport::GetDefaultAvailableLanguages(languages);
    // With no folder recorded there is nothing to list, but the old content is still cleared.
    EXPECT_EQ(languages.GetCount(), 0);
    InstallFolder({{"deDE", {}}, {"deDE", {}}});
    GStringPoolSupport::GetDefaultAvailableLanguages(languages);
    // Duplicates remain at this level, one per file. They are removed only when the pools build
    // their own list of available languages.
    EXPECT_EQ(AsciiListOf(languages), (std::vector<std::string>{"deDE", "deDE"}));
}

TEST_F(GStringPoolTest, ProductPrefixAndClosedFlag)
{
    GStringPoolSupport::SetProductPrefix(GString("DQP"));
    EXPECT_EQ(AsciiOf(GStringPoolSupport::sProductPrefix), "DQP");
    GStringPoolSupport::CloseStringPools();
    EXPECT_TRUE(GStringPoolSupport::sStringPoolsClosed);
    GStringPoolSupport::OpenStringPools();
    EXPECT_FALSE(GStringPoolSupport::sStringPoolsClosed);
    // The prefix is static and must not carry over into other tests.
    GStringPoolSupport::SetProductPrefix(GString());
}

// ---------------------------------------------------------------------------
// Language information cache

class CountedLanguageInfoCache : public GLanguageInfoCache {
public:
    // The counter is held by reference and has to outlive the cache, whose destructor still writes
    // to it.
    explicit CountedLanguageInfoCache(int& ioDeleted) : fDeleted(ioDeleted) {}
    ~CountedLanguageInfoCache() override { ++fDeleted; }

private:
    int& fDeleted;
};

TEST_F(GStringPoolTest, LanguageCacheInstanceIsOwned)
{
    int deleted = 0;
    GLanguageInfoCache* first = new CountedLanguageInfoCache(deleted);
    GLanguageInfoCache::SetInstance(first);
    EXPECT_EQ(GLanguageInfoCache::GetInstance(), first);
    // Setting the instance that is already there must not delete it, or the static pointer would
    // be left pointing at a destroyed object.
    GLanguageInfoCache::SetInstance(first);  // the same one stays
    EXPECT_EQ(deleted, 0);
    // Replacing the instance deletes the one before it, hence a count of 1.
    GLanguageInfoCache::SetInstance(new CountedLanguageInfoCache(deleted));
    EXPECT_EQ(deleted, 1);
    // Has to happen inside the test: if the cache lived on until TearDown(), its destructor would
    // write to a local counter that is gone.
    GLanguageInfoCache::SetInstance(nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(GLanguageInfoCache::GetInstance(), nullptr);
}

TEST_F(GStringPoolTest, LanguageNamesComeFromEachLanguagesTable)
{
    // Id 921032 holds a language's name in Roman script and 921033 the one in Japanese script,
    // each in the language's own table.
    static const GStringPoolDataStruct cCore[] = {{921032, "English"}, {921033, "Eigo"}};
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", cCore, 2, false);
    InstallFolder({{"deDE", {{921032, "Deutsch"}, {921033, "Doitsugo"}}}});
    GLanguageInfoCache cache;
    EXPECT_EQ(cache.GetLanguageScript(), GLanguageInfoCache::cRomanScript);

    GString name("stale");
    // The German names are in the folder only, so asking for the name makes the pools read that
    // language on demand.
    cache.GetLanguageName(GString("deDE"), name);
    EXPECT_EQ(AsciiOf(name), "Deutsch");
    cache.GetLanguageName(GString("itIT"), name);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(AsciiOf(cache.GetLanguageNameJapaneseScript(GString("deDE"))), "Doitsugo");
    // A language without a table gives the shared empty string itself, which is why the addresses
    // are compared.
    EXPECT_EQ(&cache.GetLanguageNameRomanScript(GString("itIT")), &GString::cEmptyString);

    GString id("stale");
    cache.GetLanguageID(GString("English"), id);
    EXPECT_EQ(AsciiOf(id), "enUS");
    // "Eigo" is the Japanese-script name and is not searched while the Roman script is set. The
    // miss also clears the "enUS" of the search before.
    cache.GetLanguageID(GString("Eigo"), id);
    EXPECT_TRUE(id.IsEmpty());
    // Going from a name to an id uses the cache's records plus English. This cache has no records,
    // so German is not found even though its table is loaded by now.
    cache.GetLanguageID(GString("Deutsch"), id);  // only English is known without records
    EXPECT_TRUE(id.IsEmpty());

    // Switches both directions at once: the names given out and the names searched now come from
    // id 921033, so "Eigo" is found and "English" no longer is.
    cache.SetLanguageScript(GLanguageInfoCache::cJapaneseScript);
    cache.GetLanguageName(GString("deDE"), name);
    EXPECT_EQ(AsciiOf(name), "Doitsugo");
    cache.GetLanguageID(GString("Eigo"), id);
    EXPECT_EQ(AsciiOf(id), "enUS");
    cache.GetLanguageID(GString("English"), id);
    EXPECT_TRUE(id.IsEmpty());

    // A value outside the enumeration gives an empty name instead of falling back to one of the
    // two scripts.
    cache.SetLanguageScript(static_cast<GLanguageInfoCache::LanguageScript>(7));
    cache.GetLanguageName(GString("deDE"), name);
    EXPECT_TRUE(name.IsEmpty());
}

TEST_F(GStringPoolTest, EnglishNameIsNotMatchedWhenEnglishHasNoName)
{
    GLanguageInfoCache cache;
    GString id("stale");
    // No text is registered for the English name, so its look-up gives an empty string, equal to
    // the one searched for. That must not count as a match, or an empty name would yield enUS.
    cache.GetLanguageID(GString(""), id);
    EXPECT_TRUE(id.IsEmpty());
}

}  // namespace GStringPoolTestLocal
}  // namespace
