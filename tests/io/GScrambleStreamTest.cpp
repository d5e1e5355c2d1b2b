// Scrambling streams: the byte transform of GEncryptOutStream and
// GDecryptInStream, and the scrambled text form built from them with the
// hexadecimal filters.
#include <gtest/gtest.h>

#include <string>

#include "core/GBuffer.h"
#include "core/GString.h"
#include "core/GStringSupport.h"
#include "io/GDecryptInStream.h"
#include "io/GEncryptOutStream.h"
#include "io/GHexDecode.h"
#include "io/GHexEncode.h"
#include "io/GMemoryInStream.h"
#include "io/GMemoryOutStream.h"
#include "io/GUTF8Encoding.h"
#include "tests/support/GStringTestSupport.h"
#include "tests/support/BufferText.h"

namespace {
namespace GScrambleStreamTestLocal {

using GTestSupport::StringOf;

// Every byte value once, in order.
GBuffer AllBytes()
{
    GBuffer bytes;
    // An int counts here because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int value = 0; value < 256; ++value)
        bytes += static_cast<unsigned char>(value);
    return bytes;
}

// An out-stream that keeps its writes and answers each with a set result.
class FixedResultOutStream : public GOutStream {
public:
    explicit FixedResultOutStream(int32_t inResult) : fResult(inResult) {}
    int32_t Write(const GBuffer& inData) override
    {
        // Writes are appended, so fWritten holds the bytes of all calls in order, while the result
        // stays the one given at construction whatever the length was.
        fWritten += inData;
        ++fWrites;
        return fResult;
    }
    void Flush() override { ++fFlushes; }

    GBuffer fWritten;
    int32_t fWrites = 0;
    int32_t fFlushes = 0;

private:
    int32_t fResult;
};

class GScrambleStreamTest : public GStringTestSupport::GStringTestBase {};

TEST_F(GScrambleStreamTest, EncryptingScramblesEveryByteWithTheStoredConstants)
{
    const GBuffer bytes = AllBytes();
    // 1234 differs from the 256 bytes written, so a scrambler that returned its own byte count
    // would be told apart from one that passes the target's result on.
    FixedResultOutStream target(1234);
    GEncryptOutStream scrambler(target);
    EXPECT_EQ(scrambler.Write(bytes), 1234) << "the target's result";
    EXPECT_EQ(StringOf(bytes), StringOf(AllBytes())) << "the caller's bytes stay as they are";
    ASSERT_EQ(target.fWritten.GetLength(), 256);
    for (int value = 0; value < 256; ++value) {
        // Values stored by earlier runs must keep reading back: these are the
        // constants they were scrambled with.
        const unsigned char expected = static_cast<unsigned char>(((value ^ 0xA5) + 0x3B) & 0xFF);
        EXPECT_EQ(target.fWritten[value], expected) << value;
    }
    // Worked by hand for one value: 0x41 ^ 0xA5 = 0xE4, 0xE4 + 0x3B = 0x11F, and the mask leaves
    // 0x1F. It guards against a mistake shared by the formula above and the stream.
    EXPECT_EQ(static_cast<int>(target.fWritten['A']), 0x1F);

    scrambler.Flush();
    EXPECT_EQ(target.fFlushes, 0) << "Flush does not reach the target";
    EXPECT_EQ(scrambler.Skip(5), 0);
}

TEST_F(GScrambleStreamTest, DecryptingUndoesTheScrambleForEveryByte)
{
    // The inner scope ends both writing streams before the buffer they fill becomes the source.
    GBuffer scrambled;
    {
        GMemoryOutStream target(scrambled);
        GEncryptOutStream scrambler(target);
        scrambler.Write(AllBytes());
    }
    GMemoryInStream source(scrambled);
    GDecryptInStream unscrambler(source);
    GBuffer out;
    EXPECT_EQ(unscrambler.Read(out, 100), 100);
    GBuffer all = out;
    // Read replaces the contents of its buffer, hence the copy in all. Asking for more than is
    // left gives the remaining 256 - 100 = 156 bytes, and only the next call reports the end with
    // -1.
    EXPECT_EQ(unscrambler.Read(out, 1000), 156);
    all += out;
    EXPECT_EQ(StringOf(all), StringOf(AllBytes()));
    EXPECT_EQ(unscrambler.Read(out, 10), -1);
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(GScrambleStreamTest, DecryptingNeitherClonesNorResetsItsSource)
{
    // 0x1F is the scrambled 'A': 0x1F - 0x3B gives 0xE4 modulo 256, and 0xE4 ^ 0xA5 = 0x41.
    const GBuffer bytes("\x1f\x1f\x1f");
    GMemoryInStream source(bytes);
    GDecryptInStream unscrambler(source);
    GBuffer out;
    EXPECT_EQ(unscrambler.Read(out, 2), 2);
    EXPECT_EQ(StringOf(out), "AA");
    EXPECT_EQ(unscrambler.CreateClone(), nullptr);
    // Two of the three bytes are used up by now. A Reset that reached the source would make the
    // next Read return 3.
    unscrambler.Reset();
    EXPECT_EQ(unscrambler.Read(out, 5), 1) << "the source goes on where it was";
    EXPECT_EQ(StringOf(out), "A");

    // Built from a pointer it owns the source.
    GDecryptInStream owning(new GMemoryInStream(new GBuffer("\x1f")));
    // Skip reports the bytes really passed, here the single one the source holds, not the 10 asked
    // for.
    EXPECT_EQ(owning.Skip(10), 1);
}

TEST_F(GScrambleStreamTest, TheStringScramblerIsTheseStreamsOverHexadecimalText)
{
    const std::string texts[] = {"", "A", "password", "\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC", "line\r\nend"};
    for (const std::string& text : texts) {
        // Scrambled by hand: UTF-8, the scrambling filter, the encoder with
        // its end marker.
        const GBuffer utf8(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int32_t>(text.size()));
        GBuffer scrambled;
        GMemoryOutStream target(scrambled);
        GEncryptOutStream scrambler(target);
        scrambler.Write(utf8);
        GMemoryInStream source(scrambled);
        GHexEncode encoder(source, true);
        GBuffer hex;
        GBuffer chunk;
        // A chunk of 5 is odd, so reads end in the middle of a digit pair and the encoder has to
        // carry the second digit over to the next call.
        while (encoder.Read(chunk, 5) > 0)
            hex += chunk;

        const GString form = GStringSupport::Scramble(GStringTestSupport::UTF8(text));
        EXPECT_EQ(StringOf(form.GetEncodedBuffer()), StringOf(hex)) << text;
        // Two digits stand for each scrambled byte and one character for the end marker: "A"
        // becomes 1 byte in UTF-8 and 3 characters here.
        EXPECT_EQ(hex.GetLength(), 2 * utf8.GetLength() + 1);

        // And back by hand: decoder, unscrambling filter.
        GMemoryInStream hexSource(hex);
        GHexDecode decoder(hexSource);
        GDecryptInStream unscrambler(decoder);
        GBuffer back;
        // The length of the hexadecimal text is more than twice the number of bytes it stands for,
        // so this one Read can ask for the whole text.
        unscrambler.Read(back, hex.GetLength());
        EXPECT_EQ(StringOf(back), text);
        EXPECT_EQ(GTestSupport::Utf8Of(GStringSupport::DeScramble(form)), text);
    }
    // Decoding ends at the '>' marker, so the "zz" behind it does no harm and 1f gives one
    // character. In the next case the '=' is neither a digit nor the marker, and the result is
    // empty although a valid pair came before it.
    EXPECT_TRUE(GStringSupport::DeScramble(GString("1f>zz")).GetEncodedBuffer().GetLength() == 1);
    EXPECT_TRUE(GStringSupport::DeScramble(GString("1f=")).IsEmpty());
}

}  // namespace GScrambleStreamTestLocal
}  // namespace
