// Command lines: CommandLineToArgvW's splitting rules, and the command line of
// a program the layer did not start.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>

#include "KernelTestSupport.h"
#include "shim/Win32Shim.h"
#include "tests/support/AnsiText.h"
#include "tests/support/ChildProcess.h"

namespace ProcessCommandLineTests {

using namespace KernelTestSupport;

namespace {

// Copies each word out of the array before LocalFree releases it, so the result outlives the call.
// The checks are EXPECT because ASSERT cannot be used in a function that returns a value; a failed
// split therefore runs on and gives an empty vector.
std::vector<std::u16string> SplitLine(const std::u16string& inLine)
{
    int count = -1;
    LPWSTR* arguments = CommandLineToArgvW(inLine.c_str(), &count);
    EXPECT_TRUE(arguments);
    std::vector<std::u16string> result;
    for (int i = 0; arguments && i < count; ++i)
        result.push_back(arguments[i]);
    // The count leaves out the closing null, so index count is still within the array.
    if (arguments) {
        EXPECT_EQ(nullptr, arguments[count]) << "the array ends with a null pointer";
    }
    EXPECT_EQ(nullptr, LocalFree(arguments));
    return result;
}

}  // namespace

// Writes its command line to the file of its first argument.
G_TEST_CHILD(WriteCommandLine)
{
    // The temporary stream is flushed and closed at the end of this statement, so the report is
    // complete before the child exits.
    std::ofstream(inArguments.at(0)) << Win32Shim::ToUtf8(GetCommandLineW());
    return 0;
}

TEST(Win32ShimCommandLine, SplitsByTheRulesOfTheCRuntime)
{
    typedef std::vector<std::u16string> Words;
    // Backslashes count in pairs only before a quote: in a\\\"b the first two give one backslash
    // and the third makes the quote literal, while \\server keeps both. A doubled quote inside
    // quotes gives one quote and ends the quoting, so the last blank of "a ""b"" c" splits off c.
    // A leading blank makes the program's name empty.
    const struct {
        std::u16string Line;
        Words Arguments;
    } cases[] = {
        {u"prog a b", {u"prog", u"a", u"b"}},
        {u"prog \t a   b   ", {u"prog", u"a", u"b"}},
        {uR"("C:\Program Files\x.exe" a)", {uR"(C:\Program Files\x.exe)", u"a"}},
        {uR"(C:\dir\"odd" x)", {uR"(C:\dir\"odd")", u"x"}},  // the program: no escapes
        {uR"("prog"x y)", {u"prog", u"x", u"y"}},
        {uR"(prog "a b" c)", {u"prog", u"a b", u"c"}},
        {uR"(prog a"b c"d)", {u"prog", u"ab cd"}},
        {uR"(prog a\\\"b)", {u"prog", uR"(a\"b)"}},
        {uR"(prog "a\\"b c")", {u"prog", uR"(a\b)", u"c"}},
        {uR"(prog a\\b \\server\share)", {u"prog", uR"(a\\b)", uR"(\\server\share)"}},
        {uR"(prog "C:\trail\\")", {u"prog", uR"(C:\trail\)"}},
        {uR"(prog "a""b")", {u"prog", uR"(a"b)"}},
        {uR"(prog "a ""b"" c")", {u"prog", uR"(a "b)", u"c"}},
        {uR"(prog "" x)", {u"prog", u"", u"x"}},
        {uR"(prog "unterminated)", {u"prog", u"unterminated"}},
        {u" prog a", {u"", u"prog", u"a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Arguments, SplitLine(c.Line)) << Win32Shim::ToUtf8(c.Line);
}

TEST(Win32ShimCommandLine, AnEmptyLineGivesTheProgramsPath)
{
    const std::vector<std::u16string> words = SplitLine(u"");
    ASSERT_EQ(1u, words.size());
    EXPECT_EQ(Win32Shim::ToWindowsPath(SelfPath()), words[0]);
    EXPECT_FALSE(CommandLineToArgvW(u"a", nullptr));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
}

// The child gets an argument array, so its command line must be built from it; splitting that line
// has to return the same words. For example, a\\"b comes back only if its quote is written after
// five backslashes.
TEST(Win32ShimCommandLine, AProgramStartedOtherwiseGetsItsArgumentsQuotedBack)
{
    const std::string report = SignalPath(UniqueName("line"));
    const std::vector<std::string> arguments{report, "plain", "with space", "say \"hi\"", "C:\\trail\\",
                                             "", "a\\\\\"b", "tab\there"};
    ASSERT_EQ(0, GTestSupport::RunChild("WriteCommandLine", arguments));
    std::ifstream file(report);
    const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::vector<std::u16string> words = SplitLine(Wide(line));
    // Two words precede the arguments, the program and the --child switch, so eight arguments make
    // ten words. A wrong count stops here, before words[i + 2] could run past the end.
    ASSERT_EQ(arguments.size() + 2, words.size()) << line;
    EXPECT_EQ(Win32Shim::ToWindowsPath(SelfPath()), words[0]) << "the program as a Windows path";
    EXPECT_EQ(u"--child=WriteCommandLine", words[1]);
    for (size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(Wide(arguments[i]), words[i + 2]) << line;
    // This compares the two forms of the test program's own line, not the child's.
    EXPECT_EQ(GTestSupport::AnsiOf(GetCommandLineW()), std::string(GetCommandLineA()));
}

}  // namespace ProcessCommandLineTests
