// Command lines: the line an external process is started with (programs get
// every argument back exactly; batch files refuse what the command
// interpreter would act on), and the process's own arguments as GCommandArgs
// reads and cleans them.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/GBasicFrameworkCoreLayer.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "platform/GCommandArgs.h"
#include "platform/GExternalProcess.h"
#include "platform/GPathName.h"
#include "platform/win32/PWinExternalProcessImp.h"
#include "platform/win32/PWinProcessInfo.h"
#include "shim/Win32Shim.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/TableText.h"

namespace {
namespace CommandLineTestLocal {

using GStringTestSupport::Printable;
using GStringTestSupport::Text;
using GStringTestSupport::U16;

// Arguments that a naive quoting spoils: backslashes before quotes and at the
// end, quotes, blanks, an empty argument, a server path, non-ASCII text.
const std::vector<std::u16string> cHardArguments = {
    u"C:\\dir\\",    u"a b",      u"say \"hi\"", u"back\\\\\"slash", u"",          u"tab\there",
    u"\\\\srv\\sh", u"end\\\\",  u"\"",         u"\u00fcber \u20ac", u"-x=\"a b\"", u"trail ",
};

// Entry i of the table is text i of the vector. Empty texts are appended like the others, so a
// case with an empty argument really hands one over.
GTable<GString> Table(const std::vector<std::u16string>& inTexts)
{
    GTable<GString> table;
    for (const std::u16string& text : inTexts)
        table.Append(U16(text, false));
    return table;
}

using GTestSupport::U16ListOf;

// 0 when its arguments are exactly the hard arguments.
G_TEST_CHILD(CommandLineHardArguments)
{
    // The child gets its arguments as narrow strings, so the hard arguments are turned into UTF-8
    // before the two lists are compared for count, order and bytes.
    std::vector<std::string> expected;
    for (const std::u16string& argument : cHardArguments)
        expected.push_back(Win32Shim::ToUtf8(argument));
    if (inArguments == expected)
        return 0;
    // On a mismatch the received arguments go to stderr in brackets, which makes an empty argument
    // or a trailing blank visible.
    for (const std::string& argument : inArguments)
        fprintf(stderr, "[%s]\n", argument.c_str());
    return 1;
}

// 0 when GCommandArgs reads the command line the test starts it with as
// cleaned arguments: the program's path, the child's switch, "a", "b"
// (the empty argument dropped), "ab" (from '"abc') and a lone '"'; and
// uncleaned, every argument as given.
G_TEST_CHILD(CommandLineReadOwnArguments)
{
    // Exit code 10 keeps a failed start of the framework layer apart from 1, which means that the
    // arguments differ.
    if (!GBasicFrameworkCoreLayer::Initialize())
        return 10;
    WCHAR program[MAX_PATH * 4];
    // The returned length leaves out the closing NUL, so it serves directly as the length of the
    // expected first argument. The parent has to start the child under this same spelling of the
    // path, because the comparison is exact.
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH * 4);
    const std::vector<std::u16string> expected = {std::u16string(program, length),
                                                  u"--child=CommandLineReadOwnArguments",
                                                  u"a",
                                                  u"b",
                                                  u"ab",
                                                  u"\""};
    // A decoy: "ignored" stands in neither expected list, so the test passes only if this
    // constructor takes its arguments from the process's own command line instead of the array it
    // is given.
    const char* ignored[] = {"ignored"};
    GCommandArgs arguments(1, ignored);
    const std::vector<std::u16string> read = U16ListOf(arguments.Get());
    GTable<GString> uncleaned;
    GCommandArgs::GetUncleaned(uncleaned);
    // Seven arguments against the six cleaned ones: the empty one still stands between "a" and
    // "b", and '"abc' still has its quote and its last letter.
    const std::vector<std::u16string> given = {expected[0], expected[1], u"a", u"", u"b", u"\"abc", u"\""};
    if (read == expected && U16ListOf(uncleaned) == given)
        return 0;
    for (const std::u16string& argument : read)
        fprintf(stderr, "[%s]\n", Printable(argument).c_str());
    for (const std::u16string& argument : U16ListOf(uncleaned))
        fprintf(stderr, "uncleaned [%s]\n", Printable(argument).c_str());
    return 1;
}

class CommandLineTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize()); }
    static void TearDownTestSuite() { GBasicFrameworkCoreLayer::Finalize(); }

    // The helper passes outLine straight through without clearing it, so a test can put a text
    // there first and see whether a refused call touched it.
    static bool Build(const std::u16string& inPath, const std::vector<std::u16string>& inArguments, bool inQuoted,
                      bool inBatch, std::u16string& outLine)
    {
        return PWinExternalProcessImp::BuildCommandLine(inPath, Table(inArguments), inQuoted, inBatch, outLine);
    }

    // Runs this program as a child with the arguments; its exit code.
    static int32_t RunThisProgram(const std::vector<std::u16string>& inArguments, bool inQuoted)
    {
        // The result is -1 when the process does not start and -2 when it is still running after
        // the wait. Both are negative, so they cannot be mistaken for the children's own codes 0,
        // 1 and 10.
        GExternalProcess process;
        if (!process.Run(PWinProcessInfo().GetApplicationPath(), Table(inArguments), false, inQuoted, GPathName()))
            return -1;
        // The exit code is read only after IsRunning has turned false; before that there is no
        // final code to return.
        if (!GTestSupport::WaitFor([&] { return !process.IsRunning(); }))
            return -2;
        return process.GetReturnValue();
    }
};

// ---- Lines for programs ---------------------------------------------------------------

TEST_F(CommandLineTest, ProgramArgumentsAreQuotedForTheProgramsRuntime)
{
    struct Case {
        std::vector<std::u16string> fArguments;
        std::u16string fLine;
    };
    // Every part is followed by one blank, so even a line without arguments ends in one. A
    // trailing backslash is doubled, because a single one would turn the closing quote into a
    // literal quote and let the argument run on. For a\"b the one backslash becomes two and the
    // quote gets its own, which makes three backslashes before the quote.
    const Case cases[] = {
        {{u"a", u"b"}, u"\"C:\\Tools\\conv.exe\" \"a\" \"b\" "},
        {{}, u"\"C:\\Tools\\conv.exe\" "},
        {{u""}, u"\"C:\\Tools\\conv.exe\" \"\" "},
        // Backslashes stay single unless a quote follows them.
        {{u"C:\\in dir\\file.pdf"}, u"\"C:\\Tools\\conv.exe\" \"C:\\in dir\\file.pdf\" "},
        {{u"C:\\dir\\"}, u"\"C:\\Tools\\conv.exe\" \"C:\\dir\\\\\" "},
        {{u"a\"b"}, u"\"C:\\Tools\\conv.exe\" \"a\\\"b\" "},
        {{u"a\\\"b"}, u"\"C:\\Tools\\conv.exe\" \"a\\\\\\\"b\" "},
        {{u"line\nend"}, u"\"C:\\Tools\\conv.exe\" \"line\nend\" "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(Printable(test.fLine));
        std::u16string line;
        ASSERT_TRUE(Build(u"C:\\Tools\\conv.exe", test.fArguments, false, false, line));
        EXPECT_EQ(Printable(test.fLine), Printable(line));
    }
}

// The program's own splitting gives back every argument exactly.
TEST_F(CommandLineTest, ProgramLinesSplitBackIntoTheSameArguments)
{
    std::u16string line;
    // The program path has a blank on purpose: without quotes around it the line would split after
    // "C:\Program" and every later argument would move by one.
    ASSERT_TRUE(Build(u"C:\\Program Files\\conv.exe", cHardArguments, false, false, line));
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(nullptr, split);
    // The texts are copied before LocalFree, since CommandLineToArgvW returns the pointers and
    // their texts in one block that a single call releases.
    std::vector<std::u16string> read(split, split + count);
    LocalFree(split);
    // The program's path is the first element of the split line, so 13 texts are expected for the
    // 12 hard arguments.
    std::vector<std::u16string> expected{u"C:\\Program Files\\conv.exe"};
    expected.insert(expected.end(), cHardArguments.begin(), cHardArguments.end());
    EXPECT_EQ(expected, read);
}

// With inQuoted set, only the program's path gets quotes. The first text here holds two arguments,
// -o and a quoted folder, and goes in whole: its two closing backslashes stay two instead of
// becoming four, and "plain" stays bare.
TEST_F(CommandLineTest, ArgumentsMarkedQuotedAreTakenAsTheyStand)
{
    std::u16string line;
    ASSERT_TRUE(Build(u"C:\\conv.exe", {u"-o \"C:\\out dir\\\\\"", u"plain"}, true, false, line));
    EXPECT_EQ(Printable(u"\"C:\\conv.exe\" -o \"C:\\out dir\\\\\" plain "), Printable(line));
}

TEST_F(CommandLineTest, RefusedTextsLeaveTheLineUnchanged)
{
    struct Case {
        std::u16string fPath;
        std::u16string fArgument;
        bool fQuoted;
        bool fBatch;
    };
    // The NUL cases give the length 3 explicitly, because a string built from the literal alone
    // would end at the NUL and hold just "a". The case with "100%" shows that the batch file's own
    // path is checked as well as its arguments.
    const Case cases[] = {
        {u"C:\\a\"b.exe", u"x", false, false},                     // a quote ends the program's name
        {u"C:\\conv.exe", std::u16string(u"a\0b", 3), false, false},  // a NUL ends the line
        {u"C:\\conv.exe", std::u16string(u"a\0b", 3), true, false},
        // The interpreter acts on these even inside quotes.
        {u"C:\\Jobs\\start.bat", u"x\"&calc", false, true},
        {u"C:\\Jobs\\start.bat", u"\"", false, true},
        {u"C:\\Jobs\\start.bat", u"%PATH%", false, true},
        {u"C:\\Jobs\\start.bat", u"!x!", false, true},
        {u"C:\\Jobs\\start.bat", u"a\r\nb", false, true},
        {u"C:\\100%\\start.bat", u"x", false, true},
        // A caller's own quoting must keep joins, pipes and redirections inside quotes.
        {u"C:\\Jobs\\start.bat", u"a&b", true, true},
        {u"C:\\Jobs\\start.bat", u"a|b", true, true},
        {u"C:\\Jobs\\start.bat", u"a>b", true, true},
        {u"C:\\Jobs\\start.bat", u"^a", true, true},
        {u"C:\\Jobs\\start.bat", u"(a)", true, true},
        {u"C:\\Jobs\\start.bat", u"\"a\"&\"b\"", true, true},
        {u"C:\\Jobs\\start.bat", u"\"a&b", true, true},  // an open quote
        {u"C:\\Jobs\\start.bat", u"\"%TEMP%\"", true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(Printable(test.fPath + u" " + test.fArgument));
        // The refused text comes after a good argument or with a bad path, so a line that was
        // written piece by piece into outLine would show up here as a changed text.
        std::u16string line = u"unchanged";
        EXPECT_FALSE(Build(test.fPath, {u"ok", test.fArgument}, test.fQuoted, test.fBatch, line));
        EXPECT_EQ(u"unchanged", line);
    }
}

// ---- Lines for batch files --------------------------------------------------------------

TEST_F(CommandLineTest, BatchFilesRunThroughTheInterpreter)
{
    std::u16string line;
    ASSERT_TRUE(Build(u"C:\\Jobs\\start.BAT", {u"a", u"C:\\dir\\", u"x & y"}, false, true, line));
    EXPECT_EQ(Printable(u"cmd /c \"\"C:\\Jobs\\start.BAT\" \"a\" \"C:\\dir\\\" \"x & y\" \""), Printable(line));

    // The line still holds the first result, so the exact comparison also shows that a successful
    // call replaces the text and does not append to it. The "&" passes here because the caller's
    // own quotes enclose it.
    ASSERT_TRUE(Build(u"C:\\Jobs\\start.bat", {u"\"a & b\"", u"-v"}, true, true, line));
    EXPECT_EQ(Printable(u"cmd /c \"\"C:\\Jobs\\start.bat\" \"a & b\" -v \""), Printable(line));
}

TEST_F(CommandLineTest, BatchFilesAreKnownByTheirExtensionInAnyCase)
{
    // Only the last extension counts, and it has to match as a whole: start.bat.exe is a program,
    // ".batch" is not ".bat", and a file named just "bat" has no extension.
    const std::pair<const char*, bool> cases[] = {
        {"C:/Jobs/start.BAT", true}, {"C:/Jobs/start.bat", true}, {"C:/Jobs/start.Cmd", true},
        {"C:/Jobs/start.exe", false}, {"C:/Jobs/bat", false},     {"C:/Jobs/start.bat.exe", false},
        {"C:/Jobs/start.batch", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.first);
        EXPECT_EQ(test.second, PWinExternalProcessImp::IsBatchFile(GPathName(test.first)));
    }
}

// ---- Through a real program ---------------------------------------------------------------

TEST_F(CommandLineTest, AStartedProgramReceivesEveryArgumentExactly)
{
    // The switch selects the child's function and is not among the arguments that function
    // compares, so it goes in front of the hard arguments and not into their list.
    std::vector<std::u16string> arguments{u"--child=CommandLineHardArguments"};
    arguments.insert(arguments.end(), cHardArguments.begin(), cHardArguments.end());
    EXPECT_EQ(0, RunThisProgram(arguments, false));
}

TEST_F(CommandLineTest, TheProcessReadsItsOwnCommandLineCleanedOrAsGiven)
{
    // The texts are marked as quoted and therefore reach the line raw. The child's runtime then
    // reads "" as an empty argument, \"abc as '"abc' and \" as a lone quote, which are the forms
    // that cleaning treats differently.
    EXPECT_EQ(0, RunThisProgram({u"--child=CommandLineReadOwnArguments", u"a", u"\"\"", u"b", u"\\\"abc", u"\\\""},
                                true));
}

// ---- Cleaning ----------------------------------------------------------------------------------

TEST_F(CommandLineTest, GivenArgumentsAreCleaned)
{
    struct Case {
        std::vector<std::u16string> fGiven;
        std::vector<std::u16string> fCleaned;
    };
    // A text of three or more characters with a leading quote loses both ends, whatever the last
    // character is: '"abc' becomes "ab" and '"a"' becomes "a". The first argument is not spared:
    // two empty texts leave an empty list.
    const Case cases[] = {
        {{u"prog", u"a", u"", u"b"}, {u"prog", u"a", u"b"}},  // the empty one goes, b moves up
        {{u"prog", u"\"abc"}, {u"prog", u"ab"}},              // first and last character go
        {{u"prog", u"\"a\""}, {u"prog", u"a"}},
        {{u"prog", u"\""}, {u"prog", u"\""}},                 // one or two characters stay
        {{u"prog", u"\"\""}, {u"prog", u"\"\""}},
        {{u"prog", u"\"a"}, {u"prog", u"\"a"}},
        {{u"prog", u"a\"bc\""}, {u"prog", u"a\"bc\""}},       // only a leading quote counts
        {{u"", u""}, {}},
        {{}, {}},
    };
    for (const Case& test : cases) {
        // The pointers lead into this copy, so it must stay alive and unchanged while the
        // arguments are built from them.
        std::vector<std::u16string> given = test.fGiven;
        std::vector<const unsigned short*> pointers;
        for (const std::u16string& text : given)
            pointers.push_back(reinterpret_cast<const unsigned short*>(text.c_str()));
        GCommandArgs arguments(static_cast<int>(pointers.size()), pointers.data());
        EXPECT_EQ(test.fCleaned, U16ListOf(arguments.Get()));
    }
}

TEST_F(CommandLineTest, NullTextsCountAsEmpty)
{
    const unsigned short program[] = {'p', 0};
    // The count is 2 but the second pointer is null; it is dropped like an empty text and leaves
    // "p" alone.
    const unsigned short* pointers[] = {program, nullptr};
    GCommandArgs arguments(2, pointers);
    EXPECT_EQ(std::vector<std::u16string>{u"p"}, U16ListOf(arguments.Get()));
    // A null array gives no arguments even though the count says 3. The cast chooses the
    // constructor for wide texts, since a bare nullptr would fit the one for narrow texts too.
    GCommandArgs none(3, static_cast<const unsigned short**>(nullptr));
    EXPECT_EQ(0, none.Get().GetCount());
}

}  // namespace CommandLineTestLocal
}  // namespace
