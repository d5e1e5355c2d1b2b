// String files in folders: a product's folder recorded for on-demand reading,
// reading a folder at once, the name and version rules applied to real
// folders, the order files are read in, wild-card files, the languages a
// folder provides and the language-information cache with its cache file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/GLanguageInfoCache.h"
#include "io/GStringPool.h"
#include "io/GStringPoolSupport.h"
#include "tests/io/GStringFileTestSupport.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/TableText.h"

namespace {
namespace GStringPoolSupportFilesTestLocal {

using GStringFileTestSupport::HasTable;
using GStringFileTestSupport::TextOf;
using GTestSupport::AsciiListOf;
using GTestSupport::AsciiOf;
using GTestSupport::PathOf;

// A one-table WinAnsi string file.
std::string Table(const std::string& inLanguage, const std::string& inEntries)
{
    // The entries are inserted as they are, so each must bring its own line end; otherwise
    // EndStringTable would land on the line of the last entry.
    return "StringTable " + inLanguage + " WinAnsiEncoding\r\n" + inEntries + "EndStringTable\r\n";
}

// Works with real files below fFolder. Most tests read either the copied "encodings" fixture or a
// folder filled through MakeFolder() and Table(), then look at the pools with HasTable() and
// TextOf().
class GStringPoolSupportFilesTest : public GStringFileTestSupport::StringFileTestBase {
protected:
    std::string MakeFolder(const std::string& inName) const
    {
        const std::string folder = fFolder + "/" + inName;
        GTestSupport::MakeFolder(PathOf(folder));
        return folder;
    }
};

TEST_F(GStringPoolSupportFilesTest, RecordedFolderIsReadWhenALanguageIsFirstUsed)
{
    const std::string folder = CopyFixture("encodings");
    // Without the language argument the call only records the folder and its name rules for later.
    // The form with a sixth argument, used further down, reads at once and returns the number of
    // files read.
    GStringPoolSupport::ReadStringFiles(PathOf(folder), GString("DQP"), 0, 0, 0);
    EXPECT_FALSE(HasTable("deDE"));  // nothing read yet

    GPathName recordedFolder;
    GString prefix;
    // Starting at -1 shows that the zeros were really written: untouched, the three values would
    // add up to -3 in the check below.
    int32_t minimum = -1;
    int32_t maximum = -1;
    int32_t length = -1;
    ASSERT_TRUE(GStringPoolSupport::GetDefaultStringFileParams(recordedFolder, prefix, minimum, maximum, length));
    EXPECT_EQ(recordedFolder, PathOf(folder));
    EXPECT_EQ(AsciiOf(prefix), "DQP");
    EXPECT_EQ(minimum + maximum + length, 0);

    // The first use of the language makes the pools read its files from the recorded folder.
    // French stays unread until a text is asked for in it.
    ASSERT_TRUE(GStringPool::SetLanguage(GString("deDE")));
    EXPECT_EQ(GStringTestSupport::Text(GStringPool::GetString(100)), u"Gr\u00f6\u00dfe \u20ac");
    EXPECT_FALSE(HasTable("frFR"));  // only the language asked for
    // "English" in the French file's header names the language "frFR".
    EXPECT_EQ(GStringTestSupport::Text(GStringPool::GetString(GString("frFR"), 100)), u"\u00c9l\u00e8ve \u0153uvre");
    // The folder has no Italian file, so the language cannot be made current.
    EXPECT_FALSE(GStringPool::SetLanguage(GString("itIT")));

    // Drops the record. Reading on demand then has no folder to turn to and reports 0 files
    // instead of failing.
    GStringPoolSupport::Finalize();
    EXPECT_FALSE(GStringPoolSupport::GetDefaultStringFileParams(recordedFolder, prefix, minimum, maximum, length));
    EXPECT_EQ(GStringPoolSupport::ReadDefaultStringFile(GString("esES")), 0);
}

TEST_F(GStringPoolSupportFilesTest, ReadingAFolderAtOnce)
{
    const std::string folder = CopyFixture("encodings");
    // Every file of the product; not "dqXenUS.lng" nor "DQPenUS.txt".
    EXPECT_EQ(GStringPoolSupport::ReadStringFiles(PathOf(folder), GString("DQP"), 0, 0, 0, GString()), 5);
    EXPECT_EQ(TextOf("enUS", 100), u"Caf\u00e9");
    // A prefix in lower case matches nothing: names are compared upper-cased.
    EXPECT_EQ(GStringPoolSupport::ReadStringFiles(PathOf(folder), GString("dqp"), 0, 0, 0, GString()), 0);
    // The result counts files, not strings: one file of the folder matches Japanese.
    EXPECT_EQ(GStringPoolSupport::ReadStringFiles(PathOf(folder), GString("DQP"), 0, 0, 0, GString("jaJP")), 1);
    // A folder that does not exist, like the empty path on the next line, counts as a folder
    // without files and raises no error.
    EXPECT_EQ(GStringPoolSupport::ReadStringFiles(PathOf(folder + "/missing"), GString("DQP"), 0, 0, 0, GString()), 0);
    EXPECT_EQ(GStringPoolSupport::ReadStringFiles(GPathName(), GString("DQP"), 0, 0, 0, GString()), 0);
}

TEST_F(GStringPoolSupportFilesTest, VersionRuleOnRealNames)
{
    const std::string folder = MakeFolder("versions");
    // The two characters after the prefix are the version when the length is 2. With the range 3
    // to 5 used below, 04 passes and 07 does not.
    GTestSupport::WriteContent(folder + "/DQP04deDE.lng", Table("deDE", "String 1, \"version 4\"\r\n"));
    GTestSupport::WriteContent(folder + "/DQP07deDE.lng", Table("deDE", "String 2, \"version 7\"\r\n"));
    // Has no digits after the prefix and so counts as version 0, which is below the minimum of 3.
    // The lower-case prefix does no harm, because the leaf is upper-cased before it is compared.
    GTestSupport::WriteContent(folder + "/dqpdeDE.lng", Table("deDE", "String 3, \"no version\"\r\n"));
    EXPECT_EQ(GStringPoolSupport::ReadStringFiles(PathOf(folder), GString("DQP"), 3, 5, 2, GString("deDE")), 1);
    EXPECT_EQ(TextOf("deDE", 1), u"version 4");
    EXPECT_EQ(TextOf("deDE", 2), u"<none>");
    // Without a version rule every file of the language is read.
    EXPECT_EQ(GStringPoolSupport::ReadStringFiles(PathOf(folder), GString("DQP"), 0, 0, 0, GString("dede")), 3);
}

TEST_F(GStringPoolSupportFilesTest, FilesAreReadInTheOrderOfTheirNames)
{
    const std::string folder = MakeFolder("order");
    // Made in the opposite order of their names: the later name wins.
    GTestSupport::WriteContent(folder + "/DQPdeDE_zz.lng", Table("deDE", "String 1, \"last\"\r\n"));
    GTestSupport::WriteContent(folder + "/DQPdeDE_aa.lng", Table("deDE", "String 1, \"middle\"\r\n"));
    GTestSupport::WriteContent(folder + "/DQPdeDE.lng", Table("deDE", "String 1, \"first\"\r\nString 2, \"two\"\r\n"));
    // Lists without reading. The shortest name comes first, then _aa, then _zz, whatever the order
    // in which the files were made.
    const GTable<GPathName> files =
        GStringPoolSupport::ListStringFiles(PathOf(folder), GString("DQP"), 0, 0, 0, GString("deDE"));
    ASSERT_EQ(files.GetCount(), 3);
    EXPECT_EQ(AsciiOf(files[0].GetLeaf()), "DQPdeDE.lng");
    EXPECT_EQ(AsciiOf(files[2].GetLeaf()), "DQPdeDE_zz.lng");
    // Only records the folder; SetLanguage() on the next line does the reading, which shows that
    // on-demand reading keeps the same order.
    GStringPoolSupport::ReadStringFiles(PathOf(folder), GString("DQP"), 0, 0, 0);
    ASSERT_TRUE(GStringPool::SetLanguage(GString("deDE")));
    // Each file replaces the ids it holds and leaves the others. Id 1 goes from "first" to
    // "middle" to "last", while id 2, which only the first file has, stays "two".
    EXPECT_EQ(TextOf("deDE", 1), u"last");
    EXPECT_EQ(TextOf("deDE", 2), u"two");
}

TEST_F(GStringPoolSupportFilesTest, WildCardFilesAreReadAtOnce)
{
    const std::string folder = MakeFolder("wildcards");
    GTestSupport::WriteContent(folder + "/DQPdeDE.lng", Table("deDE", "String 1, \"product\"\r\n"));
    GTestSupport::WriteContent(folder + "/DQPfrFR.lng", Table("frFR", "String 1, \"produit\"\r\n"));

    // Without a wild-card file the folder is only recorded.
    GStringPoolSupport::ReadStringFilesAndWildCardFiles(PathOf(folder), GString("DQP"), 0, 0, 0);
    EXPECT_FALSE(HasTable("deDE"));
    GPathName recorded;
    GString prefix;
    int32_t minimum = 0, maximum = 0, length = 0;
    EXPECT_TRUE(GStringPoolSupport::GetDefaultStringFileParams(recorded, prefix, minimum, maximum, length));
    // Forgets the folder recorded by the first call. Otherwise the last check could not tell
    // whether the second call had recorded it again.
    GStringPoolSupport::Finalize();

    // The file lacks the product prefix and has its extension in upper case, yet it is picked up.
    // Its id 1 collides with the product's own text, which makes the reading order visible.
    GTestSupport::WriteContent(folder + "/Wcextra.LNG", Table("deDE", "String 1, \"wild card\"\r\nString 9, \"nine\"\r\n"));
    GStringPoolSupport::ReadStringFilesAndWildCardFiles(PathOf(folder), GString("DQP"), 0, 0, 0);
    EXPECT_EQ(TextOf("deDE", 1), u"wild card");  // read after the product's files
    EXPECT_EQ(TextOf("deDE", 9), u"nine");
    // French comes in as well although nobody asked for it: once a wild-card file is there, the
    // product's files are read at once and not on demand.
    EXPECT_EQ(TextOf("frFR", 1), u"produit");
    // Everything has been read already, so no folder is left recorded for later.
    EXPECT_FALSE(GStringPoolSupport::GetDefaultStringFileParams(recorded, prefix, minimum, maximum, length));
}

TEST_F(GStringPoolSupportFilesTest, AvailableLanguagesOfAFolder)
{
    const std::string folder = CopyFixture("encodings");
    GStringPoolSupport::ReadStringFiles(PathOf(folder), GString("DQP"), 0, 0, 0);
    // The static instance takes over the new cache. Listing the languages below stores one record
    // per string file in it.
    GLanguageInfoCache::SetInstance(new GLanguageInfoCache);

    GTable<GString> languages;
    // A leftover entry shows that the list is replaced and not added to.
    languages.Append(GString("stale"));
    GStringPoolSupport::GetDefaultAvailableLanguages(languages);
    EXPECT_EQ(AsciiListOf(languages), (std::vector<std::string>{"deDE", "enUS", "esES", "frFR", "jaJP"}));
    EXPECT_EQ(GLanguageInfoCache::GetInstance()->GetNumLanguageInfos(), 5);
    GStringPoolSupport::GetDefaultAvailableLanguages(languages);
    EXPECT_EQ(GLanguageInfoCache::GetInstance()->GetNumLanguageInfos(), 5);  // parsed once

    // The pools put the languages they already hold first, here enUS, and then add those of the
    // folder that are not yet listed.
    EXPECT_EQ(AsciiListOf(GStringPool::GetAvailableLanguages()),
              (std::vector<std::string>{"enUS", "deDE", "esES", "frFR", "jaJP"}));

    GTable<GString> locales;
    GString best("untouched");
    locales.Append(GString("it-IT"));
    // No Italian file exists, so the call returns false and must leave the caller's string as it
    // was.
    EXPECT_FALSE(GStringPoolSupport::GetBestMatchingDefaultAvailableLanguageForLocales(locales, best));
    EXPECT_EQ(AsciiOf(best), "untouched");
    locales.Append(GString("ja-JP"));
    ASSERT_TRUE(GStringPoolSupport::GetBestMatchingDefaultAvailableLanguageForLocales(locales, best));
    EXPECT_EQ(AsciiOf(best), "jaJP");
    // There is no Canadian French, so this locale matches frFR by its language part alone. It
    // still wins over the exact match for ja-JP because it comes earlier in the list.
    locales.Insert(0, GString("FR-ca"));
    ASSERT_TRUE(GStringPoolSupport::GetBestMatchingDefaultAvailableLanguageForLocales(locales, best));
    EXPECT_EQ(AsciiOf(best), "frFR");
}

TEST_F(GStringPoolSupportFilesTest, LanguageInfoFromStringFiles)
{
    const std::string folder = CopyFixture("encodings");
    GLanguageInfoCache cache;
    cache.SetLanguageScript(GLanguageInfoCache::cRomanScript);
    // Parses the string file into the pools and takes the language's names from the table that
    // results. The returned record belongs to the cache.
    const GLanguageInfo* german = cache.AddLanguageInfo(PathOf(folder + "/DQPdeDE.lng"));
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(AsciiOf(german->GetLanguageID()), "deDE");
    EXPECT_EQ(AsciiOf(german->GetLanguageNameRomanScript()), "Deutsch");
    EXPECT_EQ(GStringTestSupport::Text(german->GetLanguageNameJapaneseScript()), u"\u30c9\u30a4\u30c4\u8a9e");
    // The same file (paths compared as paths) is not parsed again.
    GStringPool::GetTable(GString("deDE")).SetString(921032, GString("changed"), nullptr);
    // The path differs only in case and so names the same file. The cache must answer with the
    // record it has, even though the pool's text for the name was changed in between.
    EXPECT_EQ(cache.AddLanguageInfo(PathOf(folder + "/dqpdede.LNG")), german);
    EXPECT_EQ(cache.GetNumLanguageInfos(), 1);
    // A file without names gives empty names.
    const GLanguageInfo* french = cache.AddLanguageInfo(PathOf(folder + "/DQPfrFR.lng"));
    // A missing name does not stop the record from being made; the name is just empty.
    EXPECT_TRUE(french->GetLanguageNameJapaneseScript().IsEmpty());

    GString id;
    // Searches the names in the script that is set at the moment, here the Roman one.
    cache.GetLanguageID(GString("Deutsch"), id);
    EXPECT_EQ(AsciiOf(id), "deDE");
    cache.SetLanguageScript(GLanguageInfoCache::cJapaneseScript);
    // The same name under the other script finds nothing, and the miss clears the id left by the
    // call before.
    cache.GetLanguageID(GString("Deutsch"), id);
    EXPECT_TRUE(id.IsEmpty());
}

TEST_F(GStringPoolSupportFilesTest, CacheFileRoundTrip)
{
    const std::string folder = CopyFixture("encodings");
    const GPathName cacheFile = PathOf(fFolder + "/cache/languages.txt");
    {
        // The inner scope matters: the destructor writes the cache file, so the cache must be gone
        // before the file is read below.
        GLanguageInfoCache cache;
        cache.SetCacheFile(cacheFile);  // missing: nothing read
        EXPECT_EQ(cache.GetNumLanguageInfos(), 0);
        cache.AddLanguageInfo(PathOf(folder + "/DQPjaJP.lng"));
        cache.AddLanguageInfo(PathOf(folder + "/DQPdeDE.lng"));
    }  // written here, its folder made
    const std::string written = GTestSupport::ReadContent(fFolder + "/cache/languages.txt");
    // Stops the test before substr() if the file is missing or too short to hold a mark.
    ASSERT_GE(written.size(), 2u);
    // The byte-order mark of little-endian UTF-16.
    EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");

    // Clears out the tables left by parsing. From here on a jaJP table could only come from
    // reading the string file again, so HasTable() tells whether the cache did so.
    GStringPool::Finalize();
    GStringPool::Initialize();  // the cache answers without the files
    GLanguageInfoCache cache;
    cache.SetCacheFile(cacheFile);
    ASSERT_EQ(cache.GetNumLanguageInfos(), 2);
    EXPECT_FALSE(HasTable("jaJP"));
    // The path matches a record loaded from the cache file, so the record is returned without
    // touching the string file.
    const GLanguageInfo* japanese = cache.AddLanguageInfo(PathOf(folder + "/DQPjaJP.lng"));
    EXPECT_FALSE(HasTable("jaJP"));
    EXPECT_EQ(cache.GetNumLanguageInfos(), 2);
    EXPECT_EQ(AsciiOf(japanese->GetLanguageID()), "jaJP");
    EXPECT_EQ(GStringTestSupport::Text(japanese->GetLanguageNameJapaneseScript()), u"\u65e5\u672c\u8a9e");
    EXPECT_EQ(AsciiOf(cache.GetLanguageNameRomanScript(GString("deDE"))), "Deutsch");
}

TEST_F(GStringPoolSupportFilesTest, CacheBlocksMissingAKeyAreSkipped)
{
    const std::string cacheFile = fFolder + "/languages.txt";
    // The first block lacks the key for the Japanese name and is dropped. The second has that key
    // with an empty value, which is enough to keep it. The literal is split after \xE7 because the
    // compiler would otherwise take the following "a" as another hexadecimal digit.
    GTestSupport::WriteContent(cacheFile,
                               "#BEGINDICT\r\n\"PathName\" \"C:\\\\a.lng\"\r\n\"LanguageID\" \"deDE\"\r\n"
                               "\"LanguageNameRomanScript\" \"Deutsch\"\r\n#ENDDICT\r\n"
                               "#BEGINDICT\r\n\"PathName\" \"C:\\\\b.lng\"\r\n\"LanguageID\" \"frFR\"\r\n"
                               "\"LanguageNameRomanScript\" \"Fran\xE7" "ais\"\r\n"
                               "\"LanguageNameJapaneseScript\" \"\"\r\n#ENDDICT\r\n");
    GLanguageInfoCache cache;
    cache.SetCacheFile(PathOf(cacheFile));
    // One of the two blocks survives, and the search below shows that it is the French one.
    ASSERT_EQ(cache.GetNumLanguageInfos(), 1);
    GString id;
    cache.SetLanguageScript(GLanguageInfoCache::cRomanScript);
    // The file has no mark, and its byte E7 was read as the WinAnsi letter. The name searched for
    // must be given that encoding to match.
    cache.GetLanguageID(GString("Fran\xE7" "ais", GStringPoolSupport::GetEncoding(GBuffer("WinAnsiEncoding"))), id);
    EXPECT_EQ(AsciiOf(id), "frFR");
    // The record's path is the file's.
    EXPECT_EQ(cache.AddLanguageInfo(PathOf("C:/b.lng")), cache.AddLanguageInfo(PathOf("C:/B.LNG")));
}

}  // namespace GStringPoolSupportFilesTestLocal
}  // namespace
