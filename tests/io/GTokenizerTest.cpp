// The stream tokenizer: separators, keywords, integers, reals and words, the
// default separator set, chunked reading and the stream position.
#include <gtest/gtest.h>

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
    void TearDown() override { GInStreamTokenizer::Finalize(); }

    GDict<GBuffer, uint32_t> fKeywords;
};

TEST_F(GTokenizerTest, DefaultSeparatorsAreFilledInOrderAndEmptied)
{
    const GTable<unsigned char>& separators = GInStreamTokenizer::cDefaultSeparators;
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
    struct Case {
        const char* word;
        int32_t kind;
        int64_t integer;
        double real;
    };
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
    EXPECT_DOUBLE_EQ(tokenizer.GetReal(), 7.0);
}

TEST_F(GTokenizerTest, SeparatorsComeOneByOneAndAfterTheWordTheyEnd)
{
    const std::string text("a\r\n\r\nb\0c", 8);
    const GBuffer data = BufferOf(text);
    Tokenizer tokenizer(data, fKeywords, GInStreamTokenizer::cDefaultSeparators);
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

    Tokenizer owning(new GMemoryInStream(new GBuffer("x 1")), fKeywords, GInStreamTokenizer::cDefaultSeparators);
    EXPECT_EQ(AllTokens(owning).size(), 3u);
}

TEST_F(GTokenizerTest, AStreamThatCannotCloneIsRefused)
{
    class Unclonable : public GMemoryInStream {
    public:
        using GMemoryInStream::GMemoryInStream;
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
