// The source string analyzer on the fixture tree tests/data/analyzer: ids
// fetched directly, through enumerations and constants of a header, through
// a class named as extra name, formulas, identifiers resolved by the second
// pass over the source, unknown identifiers, and the report it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/GSourceStringAnalyzer.h"
#include "tests/io/GStringFileTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/GStringTestSupport.h"

namespace {
namespace GSourceStringAnalyzerTestLocal {

using GTestSupport::AsciiOf;
using GTestSupport::PathOf;
using GTestSupport::StringOf;

// The UTF-16 report as ASCII text (its mark dropped).
std::string ReportText(const std::string& inBytes)
{
    // Each character is two bytes, low byte first. The loop starts at 2 to pass over the mark, and
    // "i + 1 < size" leaves out an odd last byte and gives an empty text for an empty report. A
    // character with a high byte other than zero becomes '?', so it shows up in a comparison.
    std::string text;
    for (size_t i = 2; i + 1 < inBytes.size(); i += 2)
        text += inBytes[i + 1] == 0 ? inBytes[i] : '?';
    return text;
}

// Every test works on its own copy of the fixture tree and builds its analyzer with Make. Results
// and reports are looked at only after AnalyzeCapturing has run the analysis.
class GSourceStringAnalyzerTest : public GStringFileTestSupport::StringFileTestBase {
protected:
    void SetUp() override
    {
        // This override replaces the base's SetUp, so the base's preparation has to be called by
        // hand before the copy.
        StringFileTestBase::SetUp();
        fTree = CopyFixture("analyzer", ".");
    }

    // Hands back an analyzer that has its inputs but has not analyzed yet: one source folder, one
    // header, one string file and one extra name.
    GSourceStringAnalyzer Make() const
    {
        GTable<GPathName> sources;
        sources.Append(PathOf(fTree + "/src"));
        GTable<GPathName> symbols;
        symbols.Append(PathOf(fTree + "/symbols/Strings.h"));
        GTable<GPathName> strings;
        strings.Append(PathOf(fTree + "/strings/DQPenUS.lng"));
        GTable<GBuffer> extra;
        extra.Append(GBuffer("Extra"));
        return GSourceStringAnalyzer(sources, symbols, strings, extra);
    }

    // Analyze; what it printed.
    static std::string AnalyzeCapturing(GSourceStringAnalyzer& ioAnalyzer)
    {
        // The capture must begin before Analyze and be taken after it, so the text holds just what
        // that call printed.
        GTestSupport::CapturedOutput output(1);
        ioAnalyzer.Analyze();
        return output.Take();
    }

    // Set by SetUp; Make derives its source, symbol and string paths from it.
    std::string fTree;
};

TEST_F(GSourceStringAnalyzerTest, SymbolsOfEnumerationsAndConstants)
{
    GSourceStringAnalyzer analyzer = Make();
    EXPECT_EQ(AnalyzeCapturing(analyzer), "Analyzing: a.cpp\nAnalyzing: b.cpp\n");
    // Two names may share a number: kHello and kAgain both give 100.
    const std::pair<const char*, int32_t> defined[] = {
        {"kHello", 100}, {"kWorld", 101}, {"kAgain", 100}, {"kA", 5}, {"kB", 6}, {"kC", 7}, {"kX", 300},
    };
    for (const auto& symbol : defined) {
        // No expected value is -1, so a lookup that reports success without writing the value
        // fails the comparison below.
        int32_t value = -1;
        EXPECT_TRUE(analyzer.GetSymbolValue(GBuffer(symbol.first), value)) << symbol.first;
        EXPECT_EQ(value, symbol.second) << symbol.first;
    }
    int32_t value = 0;
    EXPECT_FALSE(analyzer.GetSymbolValue(GBuffer("kY"), value));  // "long" is no keyword of a definition
}

TEST_F(GSourceStringAnalyzerTest, WhatEachSourceFileAsksFor)
{
    GSourceStringAnalyzer analyzer = Make();
    AnalyzeCapturing(analyzer);
    const GTable<GSourceStringAnalyzer::Result>& results = analyzer.GetResults();
    ASSERT_EQ(results.GetCount(), 2);  // notes.txt is no source file

    const GSourceStringAnalyzer::Result& a = results[0];
    EXPECT_EQ(AsciiOf(a.fFile.GetLeaf()), "a.cpp");
    ASSERT_EQ(a.fDirectIDs.GetCount(), 1);  // 12345 twice, recorded once
    EXPECT_EQ(a.fDirectIDs[0], 12345);
    std::vector<std::string> symbolic;
    // Joining name and value lets one comparison check names, numbers and order. The order is
    // sorted by neither: kX=300 comes before kWorld=101.
    for (int32_t i = 0; i < a.fSymbolicIDs.GetCount(); ++i)
        symbolic.push_back(StringOf(a.fSymbolicIDs[i].fName) + "=" + std::to_string(a.fSymbolicIDs[i].fValue));
    EXPECT_EQ(symbolic, (std::vector<std::string>{"MyStrings::kHello=100", "kX=300", "kWorld=101", "kZ=42"}));
    ASSERT_EQ(a.fFormulas.GetCount(), 1);
    // A formula is kept as its text, not worked out to 16; the report leaves its number column
    // empty.
    EXPECT_EQ(StringOf(a.fFormulas[0]), "0x10");
    ASSERT_EQ(a.fUnknownIdentifiers.GetCount(), 1);
    EXPECT_EQ(StringOf(a.fUnknownIdentifiers[0]), "kY");

    const GSourceStringAnalyzer::Result& b = results[1];
    ASSERT_EQ(b.fSymbolicIDs.GetCount(), 1);
    EXPECT_EQ(StringOf(b.fSymbolicIDs[0].fName), "kB");
    ASSERT_EQ(b.fUnknownIdentifiers.GetCount(), 1);
    // The qualifier stays in the recorded name, as it does for MyStrings::kHello.
    EXPECT_EQ(StringOf(b.fUnknownIdentifiers[0]), "MyStrings::kMissing");
}

TEST_F(GSourceStringAnalyzerTest, Report)
{
    GSourceStringAnalyzer analyzer = Make();
    AnalyzeCapturing(analyzer);
    analyzer.GenerateReport(PathOf(fFolder + "/report/strings.txt"));
    const std::string bytes = GTestSupport::ReadContent(fFolder + "/report/strings.txt");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // Rows of a file come as direct, symbolic, formula, unknown. The text is looked up by number,
    // so 300 gives "Ex", while 42 and 6 have no text and leave the column empty. Each row ends
    // with a tab before CR LF; the heading does not.
    EXPECT_EQ(ReportText(bytes),
              "Source File\tString name in source\tType\tString number\tenUS\r\n"
              "a.cpp\t\tdirect\t12345\tDirect\t\r\n"
              "a.cpp\tMyStrings::kHello\tenum or const\t100\tHello\t\r\n"
              "a.cpp\tkX\tenum or const\t300\tEx\t\r\n"
              "a.cpp\tkWorld\tenum or const\t101\tWorld\t\r\n"
              "a.cpp\tkZ\tenum or const\t42\t\t\r\n"
              "a.cpp\t0x10\tformula\t\t\t\r\n"
              "a.cpp\tkY\tunknown identifier\t\t\t\r\n"
              "b.cpp\tkB\tenum or const\t6\t\t\r\n"
              "b.cpp\tMyStrings::kMissing\tunknown identifier\t\t\t\r\n");
    analyzer.GenerateReport(GPathName());  // nothing for an empty path
}

}  // namespace GSourceStringAnalyzerTestLocal
}  // namespace
