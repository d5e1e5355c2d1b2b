// The stack dump's frame and line format, and dumps of several threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/GStackDump.h"
#include "tests/support/GExceptionTestSupport.h"
#include "tests/support/CheckingBuild.h"

namespace {
namespace GStackDumpTestLocal {

using GTestSupport::AsciiOf;


class GStackDumpTest : public GStringTestSupport::GStringTestBase {};

// Both markers include their newline, so what lies between them is a run of whole lines.
const char cBegin[] = "=== begin stack dump ===\n";
const char cEnd[] = "=== end stack dump ===\n";

// The frame lines between the begin and end lines; a failure when the dump
// is not framed by them.
std::vector<std::string> FrameLines(const std::string& inDump)
{
    std::vector<std::string> lines;
    const std::string begin(cBegin);
    const std::string end(cEnd);
    // The size check comes before the end comparison: on a dump shorter than the end marker the
    // unsigned subtraction would wrap. It also rejects a dump in which the two markers would
    // overlap.
    if (inDump.compare(0, begin.size(), begin) != 0 || inDump.size() < begin.size() + end.size()
        || inDump.compare(inDump.size() - end.size(), end.size(), end) != 0) {
        // A non-fatal failure: the caller goes on with an empty list, so its loops over the lines
        // check nothing more.
        ADD_FAILURE() << "not framed:\n" << inDump;
        return lines;
    }
    std::istringstream frames(inDump.substr(begin.size(), inDump.size() - begin.size() - end.size()));
    std::string line;
    // The newline closing the last frame gives no extra entry, but a blank line inside the dump is
    // kept and then fails IsFrameLine.
    while (std::getline(frames, line))
        lines.push_back(line);
    return lines;
}

// Address, module label (at most 94 characters and "! ", or the
// placeholder) and symbol (at most 126 characters).
bool IsFrameLine(const std::string& inLine)
{
    static const std::regex cFrame("[0-9A-F]{16}: (<unknown module>|[^\n]{1,94}! )[^\n]{1,126}");
    // The whole line must match, so trailing text beyond the symbol's limit is a failure.
    return std::regex_match(inLine, cFrame);
}

// A global, because qsort hands its comparator no context argument through which to return the
// dump.
std::string gQsortDump;

int CompareAndDump(const void* inFirst, const void* inSecond)
{
    // Only the first comparison takes a dump, while qsort is on the call stack; later ones find
    // the string filled.
    if (gQsortDump.empty())
        gQsortDump = AsciiOf(GDebugSupport::GetStackDump());
    return *static_cast<const int*>(inFirst) - *static_cast<const int*>(inSecond);
}

TEST_F(GStackDumpTest, DumpIsFramedAndEveryFrameIsOneLine)
{
    const std::string dump = AsciiOf(GDebugSupport::GetStackDump());
    const std::vector<std::string> lines = FrameLines(dump);
    // Fatal, so the checks below run only on a dump with at least three frames.
    ASSERT_GE(lines.size(), 3u) << dump;
    bool programSeen = false;
    for (const std::string& line : lines) {
        EXPECT_TRUE(IsFrameLine(line)) << line;
        // The program's own frames are recognised by this module label, so renaming the test
        // binary breaks the check.
        if (line.find("test_core! ") != std::string::npos)
            programSeen = true;
    }
    EXPECT_TRUE(programSeen) << dump;
}

// Frames in a shared library with exported symbols are named, with the
// distance from the symbol's start.
TEST_F(GStackDumpTest, ExportedLibraryFunctionsAreNamed)
{
    if (GTestSupport::cAddressSanitizer)
        GTEST_SKIP() << "under the address sanitizer qsort calls the comparator through the sanitizer's unexported wrapper";
    // A dump left from an earlier run in the same process would keep the comparator from taking a
    // new one.
    gQsortDump.clear();
    int values[] = {3, 1, 2};
    std::qsort(values, 3, sizeof values[0], &CompareAndDump);
    bool named = false;
    for (const std::string& line : FrameLines(gQsortDump)) {
        EXPECT_TRUE(IsFrameLine(line)) << line;
        // One matching line is enough. It needs a libc module, a symbol beginning with qsort, and
        // a decimal distance at the very end of the line.
        if (std::regex_search(line, std::regex("libc[^ ]*! qsort[_a-z]* \\+ [0-9]+ bytes$")))
            named = true;
    }
    EXPECT_TRUE(named) << gQsortDump;
}

TEST_F(GStackDumpTest, ThreadsDumpingAtOnceGetWholeDumps)
{
    // Sized before the threads start and not resized later, so each thread can write its own
    // element without a lock.
    std::vector<std::string> dumps(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < dumps.size(); ++i)
        threads.emplace_back([&, i] {
            // The rounds make the threads overlap for longer; each overwrites the last, so only
            // the fifth dump of every thread is checked.
            for (int round = 0; round < 5; ++round)
                dumps[i] = AsciiOf(GDebugSupport::GetStackDump());
        });
    // Joining must come before the dumps are read, and before the vector that the threads refer to
    // goes away.
    for (auto& thread : threads)
        thread.join();
    for (const std::string& dump : dumps) {
        const std::vector<std::string> lines = FrameLines(dump);
        EXPECT_FALSE(lines.empty());
        for (const std::string& line : lines)
            EXPECT_TRUE(IsFrameLine(line)) << line;
    }
}

}  // namespace GStackDumpTestLocal
}  // namespace
