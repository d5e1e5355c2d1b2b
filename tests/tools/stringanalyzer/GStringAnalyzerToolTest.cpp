// The analyzer's command-line front end on the fixture tree
// tests/data/analyzer: a run that writes the report, relative paths, wrong
// arguments and a file that cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/io/GStringFileTestSupport.h"
#include "tests/support/CapturedOutput.h"
#include "tools/stringanalyzer/GStringAnalyzerTool.h"

namespace {

GTable<GString> Arguments(const std::vector<std::string>& inArguments)
{
    GTable<GString> arguments;
    for (const std::string& argument : inArguments)
        arguments.Append(GString(argument.c_str()));
    return arguments;
}

// The UTF-16 report as ASCII text (its mark dropped).
std::string ReportText(const std::string& inBytes)
{
    std::string text;
    // Starts behind the two-byte mark and takes the low byte of each little-endian unit: FF FE 48
    // 00 gives "H". A unit with a high byte other than 0 becomes "?". The test on i + 1 ends the
    // loop before an odd last byte and copes with an empty report.
    for (size_t i = 2; i + 1 < inBytes.size(); i += 2)
        text += inBytes[i + 1] == 0 ? inBytes[i] : '?';
    return text;
}

class GStringAnalyzerToolTest : public GStringFileTestSupport::StringFileTestBase {
protected:
    void SetUp() override
    {
        // The base class goes first, then the fixture tree is copied, so a run works on the copy.
        StringFileTestBase::SetUp();
        fTree = CopyFixture("analyzer", ".");
    }

    int32_t RunQuietly(const std::vector<std::string>& inArguments)
    {
        // Descriptors 1 and 2 are captured for the length of the run. An exception leaves the
        // result at -1 but still reaches the two Take calls, so the tests can show what was
        // printed up to then.
        GTestSupport::CapturedOutput output(1), errors(2);
        int32_t result = -1;
        try {
            result = GStringAnalyzerTool::Run(Arguments(inArguments));
        } catch (...) {
        }
        fOutput = output.Take();
        fErrors = errors.Take();
        return result;
    }

    std::string fTree;
    std::string fOutput;
    std::string fErrors;
};

TEST_F(GStringAnalyzerToolTest, WritesTheReport)
{
    const std::string report = fFolder + "/out/report.txt";
    ASSERT_EQ(RunQuietly({"--source", fTree + "/src", "--symbols", fTree + "/symbols/Strings.h", "--strings",
                          fTree + "/strings/DQPenUS.lng", "--extra", "Extra", "--report", report}),
              GStringAnalyzerTool::cSuccess)
        << fErrors;
    EXPECT_EQ(fOutput, "Analyzing: a.cpp\nAnalyzing: b.cpp\n");
    const std::string text = ReportText(GTestSupport::ReadContent(report));
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Source File\tString name in source\tType\tString number\tenUS");
    // The columns are file, name, type, number and text, and each row closes with a tab. The
    // unknown name in the next check has neither number nor text, so three tabs follow its type.
    EXPECT_NE(text.find("a.cpp\tMyStrings::kHello\tenum or const\t100\tHello\t\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("b.cpp\tMyStrings::kMissing\tunknown identifier\t\t\t\r\n"), std::string::npos) << text;
}

TEST_F(GStringAnalyzerToolTest, WrongArguments)
{
    // Each case breaks one rule of the command line; the last has a source and a report but an
    // unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--source", fTree + "/src"},                      // no report
        {"--report", fFolder + "/r.txt"},                  // no source
        {"--source", fTree + "/src", "--report"},          // a value missing
        {"--source", fTree + "/src", "--bogus", "x", "--report", fFolder + "/r.txt"},
    };
    for (const auto& arguments : cases) {
        EXPECT_EQ(RunQuietly(arguments), GStringAnalyzerTool::cUsage) << arguments.size();
        EXPECT_NE(fErrors.find("usage: stringanalyzer"), std::string::npos);
    }
    // Wrong arguments must be refused before any output is made, even where a usable report path
    // was given.
    EXPECT_FALSE(GTestSupport::Exists(GTestSupport::PathOf(fFolder + "/r.txt")));
}

TEST_F(GStringAnalyzerToolTest, UnreadableSymbolFileFails)
{
    // The command line is well formed here, so the result is the failure code and not the usage
    // one.
    EXPECT_EQ(RunQuietly({"--source", fTree + "/src", "--symbols", fTree + "/symbols/Missing.h", "--report",
                          fFolder + "/r.txt"}),
              GStringAnalyzerTool::cFailed);
    EXPECT_NE(fErrors.find("stringanalyzer: error"), std::string::npos);
}

}  // namespace
