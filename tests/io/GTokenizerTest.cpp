// The stream tokenizer: separators, keywords, integers, reals and words, the
// default separator set, chunked reading and the stream position.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GException.h"
#include "core/GTable.h"
#include "io/GInStreamTokenizer.h"
#include "io/GMemoryInStream.h"
#include "tests/support/BufferText.h"

namespace {
namespace GTokenizerTestLocal {

using GTestSupport::BufferOf;
using GTestSupport::StringOf;

using Tokenizer = GInStreamTokenizer;

struct Token {
    // Keywords carry the value they have in the dictionary; the other kinds are the tokenizer's
    // constants, of which the expected lists below use -1 for a separator and -3 for a word.
    int32_t kind;
    std::string text;
    bool operator==(const Token& inOther) const { return kind == inOther.kind && text == inOther.text; }
};

std::ostream& operator<<(std::ostream& ioStream, const Token& inToken)
{
    return ioStream << "{" << inToken.kind << ", \"" << inToken.text << "\"}";
}

// Every token up to the end (the end itself not included).
std::vector<Token> AllTokens(Tokenizer& ioTokenizer)
{
    std::vector<Token> tokens;
    // The bound turns a tokenizer that does not reach the end into a failure instead of an endless
    // loop.
    for (int guard = 0; guard < 100000; ++guard) {
        const int32_t kind = ioTokenizer.GetNextToken();
        EXPECT_EQ(ioTokenizer.GetCurrentToken(), kind);
        if (kind == Tokenizer::cEndToken) {
            EXPECT_TRUE(ioTokenizer.GetTokenBuffer().IsEmpty());
            return tokens;
        }
        tokens.push_back({kind, StringOf(ioTokenizer.GetTokenBuffer())});
    }
    ADD_FAILURE() << "no end";
    return tokens;
}

// The default separators are filled for each test and emptied afterwards.
class GTokenizerTest : public testing::Test {
protected:
    void SetUp() override { GInStreamTokenizer::Initialize(); }
    // DefaultSeparatorsAreFilledInOrderAndEmptied calls Finalize itself, so this second call then
    // has to cope with a set that is already empty.
    void TearDown() override { GInStreamTokenizer::Finalize(); }

    GDict<GBuffer, uint32_t> fKeywords;
};

TEST_F(GTokenizerTest, DefaultSeparatorsAreFilledInOrderAndEmptied)
{
    const GTable<unsigned char>& separators = GInStreamTokenizer::cDefaultSeparators;
    // Asserted first because the loop indexes seven entries. Order counts as well as content: tab,
    // backspace, vertical tab, CR, LF, the zero byte and space.
    ASSERT_EQ(separators.GetCount(), 7);
    const unsigned char expected[] = {9, 8, 11, 13, 10, 0, 32};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(separators[i], expected[i]) << i;
    GInStreamTokenizer::Finalize();
    EXPECT_TRUE(GInStreamTokenizer::cDefaultSeparators.IsEmpty());
}

TEST_F(GTokenizerTest, WordsNumbersAndSeparators)
{
    const GBuffer data = BufferOf("abc 12\t-3.25");
    Tokenizer tokenizer(data, fKeywords, GInStreamTokenizer::cDefaultSeparators);
    // Before the first read the current token already reads as a word, so this value does not tell
    // whether a token has been read.
    EXPECT_EQ(tokenizer.GetCurrentToken(), Tokenizer::cWordToken) << "before the first token";

    EXPECT_EQ(tokenizer.GetNextToken(), Tokenizer::cWordToken);
    EXPECT_EQ(StringOf(tokenizer.GetTokenBuffer()), "abc");
    EXPECT_EQ(tokenizer.GetNextToken(), Tokenizer::cSeparatorToken);
    EXPECT_EQ(StringOf(tokenizer.GetTokenBuffer()), " ");
    EXPECT_EQ(tokenizer.GetNextToken(), Tokenizer::cIntegerToken);
    EXPECT_EQ(tokenizer.GetInt(), 12);
    EXPECT_EQ(tokenizer.GetNextToken(), Tokenizer::cSeparatorToken);
    EXPECT_EQ(StringOf(tokenizer.GetTokenBuffer()), "\t");
    EXPECT_EQ(tokenizer.GetNextToken(), Tokenizer::cRealToken);
    EXPECT_DOUBLE_EQ(tokenizer.GetReal(), -3.25);
    // The position counts the bytes of the tokens handed out: 3 + 1 + 2 + 1 + 5 = 12. Further
    // reads at the end repeat the end token and leave it there.
    EXPECT_EQ(tokenizer.GetStreamPos(), 12);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tokenizer.GetNextToken(), Tokenizer::cEndToken);
        EXPECT_TRUE(tokenizer.GetTokenBuffer().IsEmpty());
    }
    EXPECT_EQ(tokenizer.GetStreamPos(), 12);
}

TEST_F(GTokenizerTest, WordsAreClassifiedByTheirBytes)
{
    fKeywords.Set(GBuffer("begin"), 7u);
    fKeywords.Set(GBuffer("12"), 99u);  // a keyword beats a number
    // The number columns are compared for number tokens: real for both kinds, integer for
    // cIntegerToken alone. In the other rows they are fillers.
    struct Case {
        const char* word;
        int32_t kind;
        int64_t integer;
        double real;
    };
    // A sign alone is an integer of value 0 and a point alone a real of value 0. One leading sign
    // and one point are allowed; an exponent, a second point, a second sign or a letter makes the
    // whole a word.
    const Case cases[] = {
        {"begin", 7, 0, 0.0},
        {"Begin", Tokenizer::cWordToken, 0, 0.0},  // case counts
        {"12", 99, 0, 0.0},
        {"123", Tokenizer::cIntegerToken, 123, 123.0},
        {"+42", Tokenizer::cIntegerToken, 42, 42.0},
        {"-42", Tokenizer::cIntegerToken, -42, -42.0},
        {"+", Tokenizer::cIntegerToken, 0, 0.0},
        {"-", Tokenizer::cIntegerToken, 0, 0.0},
        {".", Tokenizer::cRealToken, 0, 0.0},
        {"1.", Tokenizer::cRealToken, 1, 1.0},
        {".5", Tokenizer::cRealToken, 0, 0.5},
        {"-0.125", Tokenizer::cRealToken, 0, -0.125},
        {"1e5", Tokenizer::cWordToken, 0, 0.0},
        {"1.2.3", Tokenizer::cWordToken, 0, 0.0},
        {"1.x", Tokenizer::cWordToken, 0, 0.0},
        {"+-3", Tokenizer::cWordToken, 0, 0.0},
        {"x1", Tokenizer::cWordToken, 0, 0.0},
        {"9999999999", Tokenizer::cIntegerToken, 9999999999LL, 9999999999.0},
    };
    for (const Case& c : cases) {
        const GBuffer data(c.word);
        Tokenizer tokenizer(data, fKeywords, GInStreamTokenizer::cDefaultSeparators);
        EXPECT_EQ(tokenizer.GetNextToken(), c.kind) << c.word;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(tokenizer.GetTokenBuffer().GetRawData()),
                              static_cast<size_t>(tokenizer.GetTokenBuffer().GetLength())),
                  c.word);
        if (c.kind == Tokenizer::cIntegerToken || c.kind == Tokenizer::cRealToken) {
            if (c.kind == Tokenizer::cIntegerToken) {
                EXPECT_EQ(tokenizer.GetInt64(), c.integer) << c.word;
                // GetInt keeps the low 32 bits: 9999999999 - 2 * 4294967296 = 1410065407, while
                // GetInt64 above gives the full value.
                EXPECT_EQ(tokenizer.GetInt(), static_cast<int32_t>(c.integer)) << c.word << ": 32 bits";
            }
            EXPECT_DOUBLE_EQ(tokenizer.GetReal(), c.real) << c.word;
        }
        EXPECT_EQ(tokenizer.GetNextToken(), Tokenizer::cEndToken) << c.word;
    }
}

TEST_F(GTokenizerTest, AnIntegerAfterARealHasNoFraction)
{
    const GBuffer data("1.5 7");
    Tokenizer tokenizer(data, fKeywords, GInStreamTokenizer::cDefaultSeparators);
    EXPECT_EQ(tokenizer.GetNextToken(), Tokenizer::cRealToken);
    EXPECT_DOUBLE_EQ(tokenizer.GetReal(), 1.5);
    tokenizer.GetNextToken();
    EXPECT_EQ(tokenizer.GetNextToken(), Tokenizer::cIntegerToken);
    // The fraction of 1.5 must be gone by now; left over from the first number, it would make this
    // 7.5.
    EXPECT_DOUBLE_EQ(tokenizer.GetReal(), 7.0);
}

// Fractions of many digits read as the double nearest to the digits over
// 10^n, within [0, 1], however many digits there are (from 309 digits on
// both the digits and 10^n are beyond the doubles).
TEST_F(GTokenizerTest, LongFractionsReadAsTheNearestDouble)
{
    // 0.5 and half the distance to the next double: a fraction that starts
    // with these digits rounds up when any later digit is not 0, and to 0.5
    // (the even one) when all are.
    const std::string halfway = "500000000000000055511151231257827021181583404541015625";
    struct Row {
        const char* name;
        // A plain function pointer takes lambdas without captures, so the halfway digits come in
        // as an argument. An empty result means the row cannot be built with that many digits.
        std::string (*digits)(const std::string& inHalfway, size_t inCount);
        double value;
    };
    // Rounding already matters at 20 digits: 1 - 10^-20 is nearer to 1 than to the next double
    // below, which is about 1.1 * 10^-16 away.
    const Row rows[] = {
        {"nines", [](const std::string&, size_t n) { return std::string(n, '9'); }, 1.0},
        {"threes", [](const std::string&, size_t n) { return std::string(n, '3'); }, 1.0 / 3.0},
        {"sevens", [](const std::string&, size_t n) { return std::string(n, '7'); }, 7.0 / 9.0},
        {"tenth", [](const std::string&, size_t n) { return "1" + std::string(n - 1, '0'); }, 0.1},
        {"above halfway",
         [](const std::string& h, size_t n) {
             // The halfway digits number 54 and a final 1 must follow, so 55 is the least count;
             // with 20 the row is skipped. The row below needs no extra digit and could start at
             // 54.
             return n <= h.size() ? std::string() : h + std::string(n - h.size() - 1, '0') + "1";
         },
         std::nextafter(0.5, 1.0)},
        {"halfway",
         [](const std::string& h, size_t n) {
             return n < h.size() ? std::string() : h + std::string(n - h.size(), '0');
         },
         0.5},
    };
    // The counts 308 and 309 sit on either side of the double range, as 10^308 still fits and
    // 10^309 does not.
    for (const size_t count : {size_t(20), size_t(308), size_t(309), size_t(400)}) {
        for (const Row& row : rows) {
            const std::string digits = row.digits(halfway, count);
            if (digits.empty())
                continue;  // the row needs more digits than the count
            const GBuffer data = BufferOf("0." + digits);
            Tokenizer tokenizer(data, fKeywords, GInStreamTokenizer::cDefaultSeparators);
            ASSERT_EQ(tokenizer.GetNextToken(), Tokenizer::cRealToken) << row.name << ", " << count << " digits";
            const double value = tokenizer.GetReal();
            // NaN, the quotient of two infinities, fails both range checks.
            EXPECT_GE(value, 0.0) << row.name << ", " << count << " digits";
            EXPECT_LE(value, 1.0) << row.name << ", " << count << " digits";
            // Compared exactly: EXPECT_DOUBLE_EQ accepts a distance of four doubles and could not
            // tell 0.5 from its neighbour.
            EXPECT_EQ(value, row.value) << row.name << ", " << count << " digits";
        }
    }

    // With a sign and an integer part the fraction adds in the same way; a
    // fraction below the smallest double is 0.
    const GBuffer withSign = BufferOf("-2." + std::string(400, '9') + " 5." + std::string(400, '0') + "1");
    Tokenizer tokenizer(withSign, fKeywords, GInStreamTokenizer::cDefaultSeparators);
    EXPECT_EQ(tokenizer.GetNextToken(), Tokenizer::cRealToken);
    EXPECT_EQ(tokenizer.GetReal(), -3.0);
    tokenizer.GetNextToken();
    EXPECT_EQ(tokenizer.GetNextToken(), Tokenizer::cRealToken);
    EXPECT_EQ(tokenizer.GetReal(), 5.0);
}

TEST_F(GTokenizerTest, SeparatorsComeOneByOneAndAfterTheWordTheyEnd)
{
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    const std::string text("a\r\n\r\nb\0c", 8);
    const GBuffer data = BufferOf(text);
    Tokenizer tokenizer(data, fKeywords, GInStreamTokenizer::cDefaultSeparators);
    // CR LF stays two tokens, and the zero byte separates like the others.
    const std::vector<Token> expected = {
        {-3, "a"},  {-1, "\r"}, {-1, "\n"}, {-1, "\r"}, {-1, "\n"},
        {-3, "b"},  {-1, std::string(1, '\0')}, {-3, "c"},
    };
    EXPECT_EQ(AllTokens(tokenizer), expected);
    EXPECT_EQ(tokenizer.GetStreamPos(), 8) << "every token's text counts";

    // The caller's own separator set; the default ones become ordinary bytes.
    GTable<unsigned char> commas;
    commas.Append(static_cast<unsigned char>(','));
    const GBuffer csv("a b,,c");
    Tokenizer byCommas(csv, fKeywords, commas);
    // Two commas in a row give two separator tokens with no empty word between them, so a caller
    // that wants empty fields has to notice the pair. The space now belongs to the word.
    const std::vector<Token> fields = {{-3, "a b"}, {-1, ","}, {-1, ","}, {-3, "c"}};
    EXPECT_EQ(AllTokens(byCommas), fields);

    const GBuffer empty;
    Tokenizer none(empty, fKeywords, GInStreamTokenizer::cDefaultSeparators);
    EXPECT_EQ(none.GetNextToken(), Tokenizer::cEndToken);
    EXPECT_EQ(none.GetStreamPos(), 0);
}

TEST_F(GTokenizerTest, WordsCrossTheReadingChunks)
{
    // Words of 1,000 bytes and more run over the 1,024-byte chunks.
    std::string text;
    std::vector<Token> expected;
    // With its space, the first word fills bytes 0 to 1000. The next four start at 1001, 2003,
    // 3006 and 4010 and so run over the chunk borders at 1024, 2048, 3072 and 4096.
    for (int i = 0; i < 5; ++i) {
        const std::string word(1000 + i, static_cast<char>('a' + i));
        text += word + " ";
        expected.push_back({Tokenizer::cWordToken, word});
        expected.push_back({Tokenizer::cSeparatorToken, " "});
    }
    text += "1234567";
    expected.push_back({Tokenizer::cIntegerToken, "1234567"});
    const GBuffer data = BufferOf(text);
    GMemoryInStream source(data);
    Tokenizer tokenizer(source, fKeywords, GInStreamTokenizer::cDefaultSeparators);
    EXPECT_EQ(AllTokens(tokenizer), expected);
    EXPECT_EQ(tokenizer.GetStreamPos(), static_cast<int32_t>(text.size()));
    GBuffer out;
    EXPECT_EQ(source.Read(out, 3), 3) << "the tokenizer reads a clone of the stream";

    // Built from pointers that the test does not delete afterwards: the stream passes to the
    // tokenizer and the buffer to the stream. The three tokens are a word, a space and an integer.
    Tokenizer owning(new GMemoryInStream(new GBuffer("x 1")), fKeywords, GInStreamTokenizer::cDefaultSeparators);
    EXPECT_EQ(AllTokens(owning).size(), 3u);
}

TEST_F(GTokenizerTest, AStreamThatCannotCloneIsRefused)
{
    class Unclonable : public GMemoryInStream {
    public:
        using GMemoryInStream::GMemoryInStream;
        // A stream given by reference is read through a clone, so a null clone leaves the
        // constructor nothing to read and it throws.
        GInStream* CreateClone() const override { return nullptr; }
    };
    const GBuffer data("x");
    Unclonable source(data);
    try {
        Tokenizer tokenizer(source, fKeywords, GInStreamTokenizer::cDefaultSeparators);
        ADD_FAILURE() << "no exception";
    } catch (const GException& exception) {
        EXPECT_EQ(exception.GetExceptionID(), 40017);
    }
}

}  // namespace GTokenizerTestLocal
}  // namespace
