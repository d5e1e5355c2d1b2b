// Dumping the string pools as string files: the control file beside the
// executable, the folder of a run, the files per language and encoding with
// their exact lines, and a dump that reads back to the same pools.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/GDict.h"
#include "io/GPrefFileModule.h"
#include "io/GShiftJISEncoding.h"
#include "io/GStringPool.h"
#include "io/GStringPoolSupport.h"
#include "io/GUnicodeEncoding.h"
#include "platform/GFileSystemBase.h"
#include "platform/GProcessInfo.h"
#include "platform/win32/PWinProcessInfo.h"
#include "tests/io/GStringFileTestSupport.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GStringFileWriterTestLocal {

using GStringTestSupport::Text;
using GTestSupport::AsciiOf;
using GTestSupport::PathOf;

// Every table of the pools: language → id → text (UTF-16).
using PoolContent = std::map<std::string, std::map<int32_t, std::u16string>>;

// Flattens the static tables into plain standard containers so that two states of the pools
// compare by value with ==. The copy holds ids and texts but no encodings, so a comparison says
// nothing about fEncoding.
PoolContent ContentOfPools()
{
    PoolContent content;
    GDictConstIterator<GString, GStringPoolTable*> tables(GStringPool::sStringPoolTables);
    while (tables.Next()) {
        // Indexing creates the language's map even when its table holds no entries. An empty table
        // therefore still counts in a comparison, and a language that appears or vanishes makes
        // two contents differ.
        auto& table = content[AsciiOf(tables.GetKey())];
        GDictConstIterator<int32_t, GStringPoolTable::Entry> it(tables.GetValue()->GetEntries());
        while (it.Next())
            table[it.GetKey()] = Text(it.GetValue().fText);
    }
    return content;
}

// A UTF-16 file with its byte-order mark.
std::string Utf16File(const std::u16string& inText)
{
    std::string bytes = "\xFF\xFE";
    // Low byte first, matching the FF FE mark: U+65E5 becomes the bytes E5 65. Units are copied as
    // they are, so a surrogate pair simply gives four bytes.
    for (char16_t unit : inText) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Gives each test a program folder of its own below fFolder and undoes the process-wide settings a
// dump depends on or changes. The tests place a control file with MakeControlFile(), fill the
// pools with Set(), dump, and find the result through RunFolder().
class GStringFileWriterTest : public GStringFileTestSupport::StringFileTestBase {
protected:
    void SetUp() override
    {
        // The base class goes first because fFolder, used below, comes from it; TearDown() runs in
        // the opposite order.
        StringFileTestBase::SetUp();
        // A process info that is already installed is left alone. The flag remembers which case
        // applied, so that TearDown() removes only an instance made here.
        fMadeProcessInfo = GProcessInfo::GetInstance() == nullptr;
        if (fMadeProcessInfo)
            GProcessInfo::SetInstance(new PWinProcessInfo);
        fApp = fFolder + "/app";
        GTestSupport::MakeFolder(PathOf(fApp));
        // The writer looks for its control file beside the path registered under -5. ControlFile()
        // builds on the same fApp, so the two must change together.
        GFileSystem::AddSpecialPath(-5, PathOf(fApp + "/Program.exe"));
        // A dump leaves the static closed flag set, so each test starts by opening the pools
        // again.
        GStringPoolSupport::OpenStringPools();
    }

    void TearDown() override
    {
        // The special path, the product prefix and the closed flag are static state that would
        // otherwise reach the tests that run after this one.
        GFileSystem::RemoveSpecialPath(-5);
        GStringPoolSupport::SetProductPrefix(GString());
        GStringPoolSupport::OpenStringPools();
        if (fMadeProcessInfo)
            GProcessInfo::SetInstance(nullptr);
        StringFileTestBase::TearDown();
    }

    GPathName ControlFile() const { return PathOf(fApp + "/OrlavexStringFiles.prefs"); }

    // A control file, with the output folder when one is given.
    void MakeControlFile(const std::string& inOutputFolder = std::string()) const
    {
        GPrefFileModule control(ControlFile(), GUnicodeEncoding::GetInstance());
        // An unrelated entry that every control file gets. The dump test reads it back to show
        // that storing the output folder keeps the rest of the file.
        control.Set(GBuffer("Other"), GBuffer("Key"), GString("value"));
        // With an empty argument the key is left out altogether, which is the case where the
        // writer has to choose a folder and store it itself.
        if (!inOutputFolder.empty())
            control.Set(GBuffer("General"), GBuffer("OutputFolder"), GString(inOutputFolder.c_str()));
        control.FlushPrefs();
    }

    // The one run folder below <inOutput>/StringFiles (portable path), or ""
    // when there is none.
    static std::string RunFolder(const std::string& inOutput)
    {
        const std::string parent = inOutput + "/StringFiles";
        std::vector<std::string> runs;
        // The error-code overload turns a missing parent folder into an empty iteration instead of
        // an exception, so "no dump" ends up as an empty result.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(GTestSupport::LinuxOf(parent), ignored))
            runs.push_back(entry.path().filename().string());
        return runs.size() == 1 ? parent + "/" + runs[0] : std::string();
    }

    // GetTable() makes the table of a language that has none yet, so a test can write to any
    // language without preparing it.
    static void Set(const char* inLanguage, int32_t inID, const GString& inText, const GEncoding* inEncoding)
    {
        GStringPool::GetTable(GString(inLanguage)).SetString(inID, inText, inEncoding);
    }

    std::string fApp;
    bool fMadeProcessInfo = false;
};

TEST_F(GStringFileWriterTest, WithoutTheControlFileNothingIsWritten)
{
    GPathName control;
    // The path of the control file is handed back even when the answer is false, as the next check
    // shows.
    EXPECT_FALSE(GStringPoolSupport::NeedToWriteStringFiles(control));
    EXPECT_EQ(control, ControlFile());
    GStringPoolSupport::WriteStringFiles(GString("run"));
    EXPECT_FALSE(GTestSupport::Exists(PathOf(fApp + "/StringFiles")));
    // A call that writes nothing must not close the pools either.
    EXPECT_FALSE(GStringPoolSupport::sStringPoolsClosed);
}

TEST_F(GStringFileWriterTest, DumpBesideTheControlFile)
{
    MakeControlFile();
    GEncoding* const winAnsi = GStringPoolSupport::GetEncoding(GBuffer("WinAnsiEncoding"));
    // The ids are set out of order and the two encodings alternate. The expected files below can
    // then only come from grouping by encoding and sorting by id: 4 and 10 in one file, 3 and 20
    // in the other.
    Set("enUS", 20, GString("Second"), winAnsi);
    // Holds each character that needs an escape. In the file the CR LF pair becomes a single \n,
    // the tab \t, and quotes and backslashes get a backslash in front.
    Set("enUS", 3, GString("Tab\there\r\nline \"quoted\" \\"), winAnsi);
    Set("enUS", 10, GStringTestSupport::U16(u"\u65e5\u672c"), GUnicodeEncoding::GetInstance());
    Set("enUS", 4, GString("Plain"), GUnicodeEncoding::GetInstance());
    GStringPoolSupport::SetProductPrefix(GString("DQP"));

    GStringPoolSupport::WriteStringFiles(GString("nightly"));
    EXPECT_TRUE(GStringPoolSupport::sStringPoolsClosed);

    // The control file now names its own folder as the output folder.
    GPrefFileModule control(ControlFile(), GUnicodeEncoding::GetInstance());
    EXPECT_EQ(GPathName(control.Get(GBuffer("General"), GBuffer("OutputFolder"))), PathOf(fApp));
    EXPECT_EQ(AsciiOf(control.Get(GBuffer("Other"), GBuffer("Key"))), "value");

    const std::string run = RunFolder(fApp);
    ASSERT_FALSE(run.empty());
    const std::string leaf = run.substr(run.rfind('/') + 1);
    const std::string pid = std::to_string(GProcessInfo::GetInstance()->GetCurrentProcessID());
    // rfind() with position 0 tests only the start of the string, so this is a "begins with"
    // check.
    EXPECT_EQ(leaf.rfind("strings from run nightly UTC_", 0), 0u) << leaf;
    // UTC_DDMMYYYY_HHMM_<pid>
    EXPECT_EQ(leaf.size(), std::string("strings from run nightly UTC_").size() + 8 + 1 + 4 + 1 + pid.size()) << leaf;
    // Takes the process id and the character before it: for an id of 1234 these are the last five
    // characters, "_1234".
    EXPECT_EQ(leaf.substr(leaf.size() - pid.size() - 1), "_" + pid);

    // One file per run of one encoding, runs in the order of their header
    // names, entries by id; UTF-16 with its mark.
    EXPECT_EQ(GTestSupport::ReadContent(run + "/DQP__StringFile_enUS_0.lng"),
              Utf16File(u"StringTable enUS UnicodeEncoding\r\n"
                        u"\tString\t4,\t\"Plain\"\r\n"
                        u"\tString\t10,\t\"\u65e5\u672c\"\r\n"
                        u"EndStringTable\r\n"));
    // UnicodeEncoding sorts before WinAnsiEncoding, hence the numbers 0 and 1 in the file names.
    // This file holds single-byte text and has no mark in front.
    EXPECT_EQ(GTestSupport::ReadContent(run + "/DQP__StringFile_enUS_1.lng"),
              "StringTable enUS WinAnsiEncoding\r\n"
              "\tString\t3,\t\"Tab\\there\\nline \\\"quoted\\\" \\\\\"\r\n"
              "\tString\t20,\t\"Second\"\r\n"
              "EndStringTable\r\n");
    // "Neutral" has no entries: no file.
    EXPECT_FALSE(GTestSupport::Exists(PathOf(run + "/DQP__StringFile_Neutral_0.lng")));
}

TEST_F(GStringFileWriterTest, DumpGoesToTheStoredOutputFolderAndReadsBack)
{
    const std::string output = fFolder + "/translations";
    MakeControlFile(output);
    GEncoding* const shiftJIS = GStringPoolSupport::GetEncoding(GBuffer("ShiftJISEncoding"));
    Set("enUS", 1, GStringTestSupport::WinAnsi("Caf\xE9\r\nline two"), GStringPoolSupport::GetEncoding(GBuffer("WinAnsiEncoding")));
    // The byte F1 is a different letter in Mac Roman than in WinAnsi, so a dump or a reader that
    // mixes up the two encodings changes the text and fails the comparison.
    Set("enUS", 2, GString("A\xF1o", GStringPoolSupport::GetEncoding(GBuffer("MacRomanEncoding"))),
        GStringPoolSupport::GetEncoding(GBuffer("MacRomanEncoding")));
    Set("enUS", 3, GStringTestSupport::UTF8("\xC5\x93uvre \xE2\x82\xAC"), GStringPoolSupport::GetEncoding(GBuffer("UTF8Encoding")));
    Set("enUS", 4, GStringTestSupport::U16(u"\u0394\u03b9\tx"), GUnicodeEncoding::GetInstance());
    // Shift-JIS bytes whose second byte is a backslash.
    Set("deDE", 5, GString("\x95\x5C\x8E\xA6", shiftJIS), shiftJIS);
    // A null encoding is allowed for an entry. Its text has to survive the round trip like the
    // others.
    Set("deDE", 6, GString("no encoding"), nullptr);
    Set("Neutral", 7, GString("neutral"), GStringPoolSupport::GetEncoding(GBuffer("WinAnsiEncoding")));
    const PoolContent before = ContentOfPools();

    // Makes seven files, one for each pair of language and encoding: four for enUS, two for deDE
    // (Shift-JIS and no encoding) and one for Neutral.
    GStringPoolSupport::WriteStringFiles(GString("round trip"));
    EXPECT_FALSE(GTestSupport::Exists(PathOf(fApp + "/StringFiles")));
    const std::string run = RunFolder(output);
    ASSERT_FALSE(run.empty());
    // Empties the pools, so whatever the last comparison finds was read from the dump and is not
    // left over from the Set() calls.
    GStringPool::Finalize();
    GStringPool::Initialize();
    // Every file of the dump, whatever its prefix.
    EXPECT_EQ(GStringPoolSupport::ReadStringFiles(PathOf(run), GString(), 0, 0, 0, GString()), 7);
    EXPECT_EQ(ContentOfPools(), before);
}

}  // namespace GStringFileWriterTestLocal
}  // namespace
