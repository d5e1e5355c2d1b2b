// GRange: the text form, adding and merging, queries, reverse values and
// their resolution, and the class invariants under random use.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/GBuffer.h"
#include "core/GRange.h"
#include "core/GString.h"
#include "core/GTable.h"
#include "tests/support/GStringTestSupport.h"

// The private invariant check, for the tests.
class GRangeTestAccess {
public:
    static bool IsConsistent(const GRange& inRange) { return inRange.CheckConsistency(); }
};

namespace {
namespace GRangeTestLocal {

using GStringTestSupport::Printable;
using GStringTestSupport::Text;

std::string Str(const GString& inText)
{
    return Printable(Text(inText));
}

std::string Print(const GRange& inRange)
{
    GString text;
    inRange.ToString(text);
    return Str(text);
}

class GRangeTest : public GStringTestSupport::GStringTestBase {};

struct ParseCase {
    const char* fText;
    int32_t fResult;
    const char* fPrinted;  // ToString afterwards
    int32_t fCount;        // GetCount afterwards
    int32_t fSequences;
};

const int32_t cMax = INT32_MAX;

// The text form, one line per case: parse, then print back.
const ParseCase cParseCases[] = {
    // Lists, blanks, order and joining
    {"1-5,8,11-13", 0, "1-5,8,11-13", 9, 3},
    {"3 ,1-2", 0, "1-3", 3, 1},
    {"\t1 -\t5 ", 0, "1-5", 5, 1},
    {"5,3,4", 0, "3-5", 3, 1},
    {"3-1", 0, "1-3", 3, 1},
    {"1-3,5-10,2-7", 0, "1-10", 10, 1},
    {"10-12,1-3,5", 0, "1-3,5,10-12", 7, 3},
    {"7,7,7", 0, "7", 1, 1},
    // Values counted from the end
    {"R1", 0, "R1", 1, 1},
    {"r2-R1", 0, "R1-R2", 2, 1},
    {"R5-R3,R2", 0, "R2-R5", 4, 1},
    {"2-R1", 0, "R1-2", 2, 1},  // the ends are ordered by value
    {"R1-", 0, "R1-", cMax, 1},
    // Open ends and negative values
    {"5-", 0, "5-", cMax, 1},
    {"-", 0, "-", cMax, 1},
    {"--3", 0, "--3", cMax, 1},
    {"-3", 0, "-3", 1, 1},
    {"-5--3", 0, "-5--3", 3, 1},
    {"-,4", 0, "-", cMax, 1},
    {"1-3,5-", 0, "1-3,5-", cMax, 2},
    // Digit runs beyond 32 bits read as 2147483647
    {"99999999999", 0, "2147483647", 1, 1},
    {"0-99999999999", 0, "0-2147483647", cMax, 1},
    // Syntax errors keep the items before them
    {"", 2, "", 0, 0},
    {"  \t", 2, "", 0, 0},
    {"R0", 2, "", 0, 0},
    {"1-R0", 2, "", 0, 0},
    {"R", 2, "", 0, 0},
    {"2,R", 2, "2", 1, 1},
    {"-R1", 2, "", 0, 0},
    {"1--", 2, "", 0, 0},
    {"1--R2", 2, "", 0, 0},
    {"1,,2", 2, "1", 1, 1},
    {"1,", 2, "1", 1, 1},
    {",1", 2, "", 0, 0},
    {"1-2-3", 2, "1-2", 2, 1},
    {"4,1-2R", 2, "1-2,4", 3, 2},
    {"5R", 2, "", 0, 0},
    // Invalid characters
    {"1;2", 1, "", 0, 0},
    {"1.5", 1, "", 0, 0},
    {"a", 1, "", 0, 0},
};

TEST_F(GRangeTest, TextFormTable)
{
    for (const ParseCase& c : cParseCases) {
        SCOPED_TRACE(std::string("text \"") + c.fText + "\"");
        GRange range;
        EXPECT_EQ(c.fResult, range.Set(GBuffer(c.fText)));
        EXPECT_EQ(c.fPrinted, Print(range));
        EXPECT_EQ(c.fCount, range.GetCount());
        EXPECT_EQ(c.fSequences, range.GetNumOfSequences());
        EXPECT_TRUE(GRangeTestAccess::IsConsistent(range));
        // The same text through a string and the constructors.
        GRange fromString;
        EXPECT_EQ(c.fResult, fromString.Set(GString(c.fText)));
        EXPECT_TRUE(fromString == range);
        EXPECT_TRUE(GRange(c.fText) == range);
        EXPECT_TRUE(GRange(GString(c.fText)) == range);
        // What parses cleanly prints back to an equal range.
        if (c.fResult == 0) {
            GRange again;
            EXPECT_EQ(0, again.Set(GBuffer(c.fPrinted)));
            EXPECT_TRUE(again == range);
        }
    }
}

TEST_F(GRangeTest, SetClearsSelectAllAndKeepsSequencesOnInvalidCharacters)
{
    GRange range("1-3");
    EXPECT_EQ(1, range.Set(GBuffer("4;5")));
    EXPECT_EQ("1-3", Print(range));

    range.SetSelectAll();
    EXPECT_EQ(1, range.Set(GBuffer("x")));
    EXPECT_FALSE(range.IsSelectAll());
    EXPECT_EQ(0, range.GetNumOfSequences());

    // Characters outside ASCII in a string are invalid ones.
    EXPECT_EQ(1, range.Set(GStringTestSupport::U16(u"1\u20132")));

    // A null text gives the empty range.
    EXPECT_TRUE(GRange(static_cast<const char*>(nullptr)) == GRange::cEmptyRange);
    EXPECT_EQ(0, GRange::cEmptyRange.GetNumOfSequences());
    EXPECT_FALSE(GRange::cEmptyRange.IsSelectAll());
}

TEST_F(GRangeTest, ResolveTurnsReverseValuesIntoValues)
{
    const struct {
        const char* fText;
        int32_t fTotal;
        const char* fResolved;
    } cases[] = {
        {"R1", 10, "10"},
        {"R1,R3-R2,1", 10, "1,8-10"},
        {"2-R1", 10, "2-10"},
        {"r2-R1", 10, "9-10"},
        {"R3-", 10, "8-"},
        {"5-R8", 10, "3-5"},  // R8 is 3: the ends come in order
        {"R12", 10, "-1"},
        {"1-4", 10, "1-4"},   // nothing to resolve
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fText);
        GRange range(c.fText);
        range.Resolve(c.fTotal);
        EXPECT_EQ(c.fResolved, Print(range));
        EXPECT_FALSE(range.HasReverseItems());
        EXPECT_TRUE(GRangeTestAccess::IsConsistent(range));
    }
    EXPECT_TRUE(GRange("R1").HasReverseItems());
    EXPECT_TRUE(GRange("2-R1").HasReverseItems());
    EXPECT_FALSE(GRange("1-5,-").HasReverseItems());
}

// A sequence between a plain and a reverse value covers an unknown stretch
// until it is resolved: it is never merged into another, so resolving keeps
// every value that was added.
TEST_F(GRangeTest, MixedSequencesLoseNothingWhenResolved)
{
    GRange range("1-5,3-R10");
    EXPECT_EQ("1-5,3-R10", Print(range));
    GRange resolved(range);
    resolved.Resolve(12);  // R10 is 3
    EXPECT_EQ("1-5", Print(resolved));
    resolved = range;
    resolved.Resolve(20);  // R10 is 11
    EXPECT_EQ("1-11", Print(resolved));

    // A plain sequence inside the values of a mixed one is still added.
    GRange mixed("5-R1");
    EXPECT_EQ(1, mixed.AddRange(3, 4));
    EXPECT_EQ(0, mixed.AddRange(5, false, 1, true));  // the same mixed sequence again
    mixed.Resolve(10);
    EXPECT_EQ("3-10", Print(mixed));
}

struct AddCase {
    int32_t fFirst;
    int32_t fLast;
    int32_t fResult;
    const char* fAfter;
};

TEST_F(GRangeTest, AddRangeMergesAndJoins)
{
    // Each case starts from {1-3, 5-10}.
    const AddCase cases[] = {
        {2, 7, 3, "1-10"},
        {4, 4, 1, "1-10"},  // a new sequence, joined with both neighbours
        {12, 12, 1, "1-3,5-10,12"},
        {11, 11, 1, "1-3,5-11"},
        {2, 3, 0, "1-3,5-10"},
        {6, 9, 0, "1-3,5-10"},
        {0, 11, 3, "0-11"},
        {7, 3, 3, "1-10"},  // ends given backwards
        {-5, 0, 1, "-5-3,5-10"},
        {-5, -2, 1, "-5--2,1-3,5-10"},
        {8, 20, 3, "1-3,5-20"},
        {-1, 6, 3, "-1-10"},
        {12, 15, 1, "1-3,5-10,12-15"},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.fFirst) + ".." + std::to_string(c.fLast));
        GRange range("1-3,5-10");
        EXPECT_EQ(c.fResult, range.AddRange(c.fFirst, c.fLast));
        EXPECT_EQ(c.fAfter, Print(range));
        EXPECT_TRUE(GRangeTestAccess::IsConsistent(range));
    }
}

TEST_F(GRangeTest, AddVariants)
{
    GRange range;
    EXPECT_EQ(1, range.AddSequence(5, 3));
    EXPECT_EQ("5-7", Print(range));
    EXPECT_EQ(3, range.AddSequence(5, -6));
    EXPECT_EQ("0-7", Print(range));
    EXPECT_EQ(0, range.AddSequence(100, 0));
    EXPECT_EQ(1, range.AddSequence(2147483640, 100));  // cut at the 32-bit limit
    EXPECT_EQ("0-7,2147483640-2147483647", Print(range));

    GRange values;
    GTable<int32_t> table;
    for (int32_t value : {4, 9, 5, 4})
        table.Append(value);
    EXPECT_EQ(1, values.Add(table));
    EXPECT_EQ("4-5,9", Print(values));
    EXPECT_EQ(1, values.AddReverse(2));
    EXPECT_EQ("4-5,9,R2", Print(values));

    // Adding a range adds its sequences with their flags, also to itself.
    GRange other("1-3,R1");
    EXPECT_EQ(1, values.Add(other));
    EXPECT_EQ("1-5,9,R1-R2", Print(values));
    EXPECT_EQ(0, values.Add(values));

    // Select all takes nothing more; adding a select-all range makes select all.
    GRange all;
    all.SetSelectAll();
    EXPECT_EQ(0, all.AddRange(1, 5));
    EXPECT_EQ(0, all.GetNumOfSequences());
    EXPECT_EQ(3, values.Add(all));
    EXPECT_TRUE(values.IsSelectAll());
    EXPECT_EQ(0, values.GetNumOfSequences());
    values.Clear();
    EXPECT_FALSE(values.IsSelectAll());
    EXPECT_TRUE(values == GRange::cEmptyRange);
}

TEST_F(GRangeTest, CountsNeverOverflow)
{
    GRange all;
    all.SetSelectAll();
    EXPECT_EQ(INT32_MAX, all.GetCount());

    GRange wide;
    wide.AddRange(-2000000000, 2000000000);
    EXPECT_EQ(INT32_MAX, wide.GetCount());
    int32_t first = 0;
    int32_t count = 0;
    wide.GetSequence(0, first, count);
    EXPECT_EQ(-2000000000, first);
    EXPECT_EQ(INT32_MAX, count);

    GRange two;
    two.AddRange(-1500000000, 0);
    two.AddRange(2, 1500000000);
    EXPECT_EQ(INT32_MAX, two.GetCount());

    // An invalid index leaves the outputs alone.
    first = 77;
    count = 88;
    GRange("1-5").GetSequence(1, first, count);
    GRange("1-5").GetSequence(-1, first, count);
    EXPECT_EQ(77, first);
    EXPECT_EQ(88, count);
    GRange("1-5,8").GetSequence(1, first, count);
    EXPECT_EQ(8, first);
    EXPECT_EQ(1, count);
}

TEST_F(GRangeTest, Neighbours)
{
    const GRange range("1-3,5-10");
    const struct {
        int32_t fValue;
        int32_t fNext;
        int32_t fPrevious;
    } cases[] = {
        {3, 5, 2}, {10, 10, 9}, {5, 6, 3}, {1, 2, 1}, {0, 1, 0}, {4, 5, 3}, {11, 11, 10}, {-100, 1, -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fValue);
        EXPECT_EQ(c.fNext, range.GetNext(c.fValue));
        EXPECT_EQ(c.fPrevious, range.GetPrevious(c.fValue));
    }
    EXPECT_EQ(7, GRange::cEmptyRange.GetNext(7));
    EXPECT_EQ(7, GRange::cEmptyRange.GetPrevious(7));

    GRange all;
    all.SetSelectAll();
    EXPECT_EQ(5, all.GetNext(4));
    EXPECT_EQ(3, all.GetPrevious(4));
    EXPECT_EQ(INT32_MAX, all.GetNext(INT32_MAX));
    EXPECT_EQ(INT32_MIN, all.GetPrevious(INT32_MIN));
}

TEST_F(GRangeTest, MembershipAndUnion)
{
    const GRange range("1-3,5-10");
    EXPECT_TRUE(range.IsInRange(1));
    EXPECT_TRUE(range.IsInRange(7));
    EXPECT_FALSE(range.IsInRange(4));
    EXPECT_FALSE(range.IsInRange(11));

    const struct {
        int32_t fFirst;
        int32_t fLast;
        GRange::CompareResult fResult;
    } cases[] = {
        {1, 3, GRange::cEqual},     {2, 3, GRange::cContained},    {5, 10, GRange::cEqual},
        {6, 7, GRange::cContained}, {3, 5, GRange::cNotContained}, {0, 2, GRange::cNotContained},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fResult, range.IsInRange(c.fFirst, c.fLast)) << c.fFirst << ".." << c.fLast;

    GRange all;
    all.SetSelectAll();
    EXPECT_TRUE(all.IsInRange(-5));
    EXPECT_EQ(GRange::cContained, all.IsInRange(1, 3));

    int32_t first = 0;
    int32_t last = 0;
    GRange("5-10,1-3").GetUnion(first, last);
    EXPECT_EQ(1, first);
    EXPECT_EQ(10, last);
    GRange::cEmptyRange.GetUnion(first, last);
    EXPECT_EQ(-1, first);
    EXPECT_EQ(-1, last);
}

TEST_F(GRangeTest, TextOutputForms)
{
    GString text;
    const GRange range("1-3,5,7-9");
    range.ToCompactString(text, 2);
    EXPECT_EQ("1...9", Str(text));
    range.ToCompactString(text, 3);
    EXPECT_EQ("1-3,5,7-9", Str(text));
    range.ToCompactString(text, 1, GString(" to "), 1);
    EXPECT_EQ("2 to 10", Str(text));
    range.ToCompactString(text, 5, GString(" to "), 1, GString("; "));
    EXPECT_EQ("2-4; 6; 8-10", Str(text));
    range.ToCompactString(text, 5, GString(" to "), 1, GString("; "), GStringTestSupport::U16(u"\u2013"));
    EXPECT_EQ(u"2\u20134; 6; 8\u201310", Text(text));
    GRange("5-,R3").ToCompactString(text, 1);
    EXPECT_EQ("5...R3", Str(text));
    GRange("-").ToCompactString(text, 0);
    EXPECT_EQ("...", Str(text));
    GRange::cEmptyRange.ToCompactString(text, -1);
    EXPECT_EQ("", Str(text));

    range.ToString(text, 10);
    EXPECT_EQ("11-13,15,17-19", Str(text));
    range.ToString(text, -1, GString(" "));
    EXPECT_EQ("0-2 4 6-8", Str(text));
    GRange("R2,4-").ToString(text, 1, GString(";"), GString(".."));
    EXPECT_EQ("R3;5..", Str(text));  // the offset applies to reverse values too
    GRange wide;
    wide.Add(INT32_MAX);
    wide.ToString(text, 10);
    EXPECT_EQ("2147483657", Str(text));
}

TEST_F(GRangeTest, IntersectionAndPartialOrder)
{
    EXPECT_EQ("4-5,8-9", Print(GRange("1-5,8-10").GetIntersection(GRange("4-9"))));
    EXPECT_EQ("", Print(GRange("1-3").GetIntersection(GRange("5-9"))));
    EXPECT_EQ("3", Print(GRange("1-3").GetIntersection(GRange("3-9"))));
    GRange all;
    all.SetSelectAll();
    EXPECT_EQ("4-9", Print(all.GetIntersection(GRange("4-9"))));
    EXPECT_EQ("4-9", Print(GRange("4-9").GetIntersection(all)));
    EXPECT_TRUE(all.GetIntersection(all).IsSelectAll());

    const struct {
        const char* fThis;
        const char* fOther;
        GRange::CompareResult fResult;
    } cases[] = {
        {"2-3", "1-5", GRange::cContained},
        {"1-5", "1-5", GRange::cEqual},
        {"1-5", "1-3", GRange::cNotContained},
        {"1-3,5", "1-3,5,7", GRange::cContained},
        {"1-3,5", "1-5,7", GRange::cContained},
        {"R1", "1-5", GRange::cNotContained},
        {"1", "1-5,R1", GRange::cNotContained},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fResult, GRange(c.fThis).PartialOrderLessThan(GRange(c.fOther))) << c.fThis << " vs " << c.fOther;
    EXPECT_EQ(GRange::cNotContained, all.PartialOrderLessThan(GRange("1-3")));
    EXPECT_EQ(GRange::cContained, GRange("1-3").PartialOrderLessThan(all));
    EXPECT_EQ(GRange::cEqual, all.PartialOrderLessThan(all));
}

TEST_F(GRangeTest, EqualityAndCopies)
{
    GRange range("1-3,R2");
    GRange copy(range);
    EXPECT_TRUE(copy == range);
    copy.Add(9);
    EXPECT_TRUE(copy != range);
    copy = range;
    EXPECT_TRUE(copy == range);
    EXPECT_TRUE(GRange("R1") != GRange("1"));
    GRange all;
    all.SetSelectAll();
    EXPECT_TRUE(all != GRange::cEmptyRange);
    copy = all;
    EXPECT_TRUE(copy.IsSelectAll());
}

TEST_F(GRangeTest, ShiftMovesPlainValues)
{
    GRange range("1-3,R2,5-");
    range.Shift(10);
    EXPECT_EQ("11-13,R2,15-", Print(range));
    range.Shift(-20);
    EXPECT_EQ("-9--7,R2,-5-", Print(range));

    GRange everything("-");
    everything.Shift(5);
    EXPECT_EQ("-", Print(everything));

    // Values pushed beyond the 32-bit range are cut and the sequences
    // added again, so they stay in order and apart.
    GRange high;
    high.Add(5);
    high.AddRange(2147483600, 2147483640);
    high.Shift(100);
    EXPECT_EQ("105,2147483647", Print(high));
    EXPECT_TRUE(GRangeTestAccess::IsConsistent(high));
    high.Shift(INT32_MIN);
    EXPECT_TRUE(GRangeTestAccess::IsConsistent(high));
}

// Random adds against a model of the values: the range must hold exactly the
// values added (after resolving reverse ones) and keep its invariants.
TEST_F(GRangeTest, RandomAddsMatchAModel)
{
    const int32_t cTotal = 20;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int32_t> value(1, cTotal);
    std::uniform_int_distribution<int32_t> coin(0, 3);
    for (int round = 0; round < 300; ++round) {
        GRange range;
        std::set<int32_t> model;
        const bool withReverse = round % 2 == 1;
        for (int step = 0; step < 12; ++step) {
            int32_t first = value(random);
            int32_t last = coin(random) == 0 ? first : value(random);
            const bool firstReverse = withReverse && coin(random) == 0;
            const bool lastReverse = withReverse && coin(random) == 0;
            range.AddRange(first, firstReverse, last, lastReverse);
            ASSERT_TRUE(GRangeTestAccess::IsConsistent(range));
            if (firstReverse)
                first = cTotal - first + 1;
            if (lastReverse)
                last = cTotal - last + 1;
            for (int32_t v = std::min(first, last); v <= std::max(first, last); ++v)
                model.insert(v);
        }
        // The text form reads back to the same values.
        GRange text;
        GString printed;
        range.ToString(printed);
        ASSERT_EQ(0, text.Set(printed));

        range.Resolve(cTotal);
        text.Resolve(cTotal);
        EXPECT_TRUE(text == range) << Str(printed);
        ASSERT_TRUE(GRangeTestAccess::IsConsistent(range));
        for (int32_t v = -2; v <= cTotal + 2; ++v)
            ASSERT_EQ(model.count(v) == 1, range.IsInRange(v)) << "value " << v << " in " << Print(range);
        EXPECT_EQ(static_cast<int32_t>(model.size()), range.GetCount());
    }
}

// Random texts never crash and always leave a consistent range.
TEST_F(GRangeTest, RandomTextsLeaveConsistentRanges)
{
    const char cAlphabet[] = "0123456789,,--Rr 9";
    std::mt19937 random(777);
    std::uniform_int_distribution<int> pick(0, sizeof cAlphabet - 2);
    std::uniform_int_distribution<int> length(0, 14);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += cAlphabet[pick(random)];
        GRange range;
        const int32_t result = range.Set(GBuffer(text.c_str()));
        ASSERT_TRUE(result == 0 || result == 2) << text;
        ASSERT_TRUE(GRangeTestAccess::IsConsistent(range)) << text;
        range.Resolve(50);
        ASSERT_TRUE(GRangeTestAccess::IsConsistent(range)) << text;
    }
}

// Every range whose start is open, or whose only value is the open start's
// number, prints to a text that reads back as the same range.
TEST_F(GRangeTest, OpenStartsPrintToTextsThatReadBack)
{
    const int32_t open = GRange::cOpenStart;
    const struct {
        int32_t fFirst;
        bool fFirstReverse;
        int32_t fLast;
        bool fLastReverse;
    } cases[] = {
        {open, false, 5, false},                // from the start to 5
        {open, false, 0, false},                // from the start to 0 ("--0")
        {open, false, -3, false},               // from the start to -3
        {open, false, GRange::cOpenEnd, false}, // everything
        {open, false, 3, true},                 // from the start to R3
        {open, false, open, false},             // the value -2147483647 alone
        {open, false, open + 1, false},
    };
    for (const auto& c : cases) {
        GRange range;
        range.AddRange(c.fFirst, c.fFirstReverse, c.fLast, c.fLastReverse);
        const std::string printed = Print(range);
        SCOPED_TRACE("printed \"" + printed + "\"");
        GRange again;
        EXPECT_EQ(GRange::cParsed, again.Set(GBuffer(printed.c_str())));
        EXPECT_TRUE(again == range);
    }
    // A negative number at or beyond the open start's value reads as that
    // value and prints as a number.
    for (const char* text : {"-2147483647", "-99999999999", "-2147483647,4"}) {
        SCOPED_TRACE(text);
        GRange range(text);
        const std::string printed = Print(range);
        EXPECT_FALSE(printed.empty());
        EXPECT_EQ(GRange::cParsed, GRange().Set(GBuffer(printed.c_str())));
        EXPECT_TRUE(GRange(printed.c_str()) == range);
    }
}

}  // namespace GRangeTestLocal
}  // namespace
