// Stream filters: hexadecimal encoding and decoding (streams and whole
// buffers), padding, windows, added zero digits and connected streams.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GBuffer.h"
#include "core/GBufferSupport.h"
#include "core/GException.h"
#include "core/GTable.h"
#include "io/GAddZeroes.h"
#include "io/GHexDecode.h"
#include "io/GHexEncode.h"
#include "io/GHexSupport.h"
#include "io/GInStreamConnector.h"
#include "io/GMemoryInStream.h"
#include "io/GPaddedInStream.h"
#include "io/GPartialInStream.h"
#include "tests/support/FileTestSupport.h"
#include "tests/io/GStreamTestSupport.h"
#include "tests/support/BufferText.h"
#include "tests/support/LineEndScope.h"

namespace {
namespace GStreamFilterTestLocal {

using GStreamTestSupport::ReadText;
using GTestSupport::BufferOf;
using GTestSupport::StringOf;
using GTestSupport::ThrownID;

// Everything the stream delivers, read in requests of inChunk.
std::string ReadAll(GInStream& ioStream, int32_t inChunk)
{
    std::string all;
    GBuffer out;
    // The bound turns a stream that never reports its end into a test failure instead of an
    // endless loop.
    for (int guard = 0; guard < 100000; ++guard) {
        const int32_t result = ioStream.Read(out, inChunk);
        // Both 0 and a negative result count as the end here, and the read that ends must leave
        // the buffer empty. Callers therefore need requests above 0, since a request for nothing
        // also returns 0.
        if (result < 1) {
            EXPECT_TRUE(out.IsEmpty());
            return all;
        }
        // Read has to replace the buffer's content: if it appended to the earlier piece, the
        // length would exceed the result from the second round on.
        EXPECT_EQ(result, out.GetLength());
        all += StringOf(out);
    }
    ADD_FAILURE() << "the stream never ended";
    return all;
}

// A memory stream that records its destruction in a shared log.
class LoggedStream : public GMemoryInStream {
public:
    LoggedStream(const std::string& inBytes, std::vector<std::string>& ioLog, const char* inName)
        : GMemoryInStream(new GBuffer(BufferOf(inBytes))), fLog(ioLog), fName(inName)
    {
    }
    ~LoggedStream() override { fLog.push_back(fName); }

private:
    // Held by reference and written to in the destructor, so the log must be declared before the
    // streams that use it and outlive them.
    std::vector<std::string>& fLog;
    std::string fName;
};

// A stream that cannot clone.
class UnclonableStream : public GMemoryInStream {
public:
    explicit UnclonableStream(const GBuffer& inBytes) : GMemoryInStream(inBytes) {}
    // The filters answer this differently: GHexDecode can be built over such a stream and passes
    // the null on from its own CreateClone, while GPaddedInStream throws in its constructor.
    GInStream* CreateClone() const override { return nullptr; }
};

// Expected wherever hexadecimal text holds a byte that is not allowed, from the decoder stream as
// well as from GHexSupport.
const int32_t cInvalidData = 2452;
// Expected when a padded stream is built over a source that gives no clone.
const int32_t cInvalidParameter = 40017;

// The platform line end CR LF for the test, restored afterwards.
class GStreamFilterTest : public testing::Test {
protected:
    // The test framework builds a new fixture object for each test, so a line end changed within
    // one test does not reach the next.
    GTestSupport::LineEndScope fLineEnd;
};

// ---- GHexDecode -------------------------------------------------------------------------

TEST_F(GStreamFilterTest, HexDecodingReadsDigitsSkipsWhiteSpaceAndStopsAtTheMarker)
{
    struct Case {
        std::string hex;
        std::string bytes;
    };
    const Case cases[] = {
        {"48 65 6C 6C 6F>", "Hello"},
        {"48656c6c6f", "Hello"},                 // the source's end ends the data
        {"48656c6c6f6", "Hello"},                // a lone last digit is dropped
        {"4>", "\x40"},                          // a lone digit before > is a high half
        {"\t48\r\n65\v6c\b6c 6f>", "Hello"},     // every kind of white space
        {"48>zz", "H"},                          // nothing counts after >
        {"aBcD>", "\xAB\xCD"},
        {"", ""},
        {">", ""},
        {"  \r\n", ""},
    };
    for (const Case& c : cases) {
        // Small requests make the decoder stop and resume between bytes, white space and marker;
        // 1000 takes each text in one go. Source and decoder are built anew for every size.
        for (int32_t chunk : {1, 2, 3, 1000}) {
            const GBuffer text = BufferOf(c.hex);
            GMemoryInStream source(text);
            GHexDecode decoder(source);
            EXPECT_EQ(ReadAll(decoder, chunk), c.bytes) << c.hex << " in requests of " << chunk;
            EXPECT_EQ(ReadText(decoder, chunk), "") << "ended for good";
        }
    }
}

TEST_F(GStreamFilterTest, HexDecodingRejectsEveryOtherByte)
{
    // Form feed is refused although tab, vertical tab and backspace are skipped. Good digits in
    // front do not help: "48 65 zz>" throws in the same Read, because a request of 100 reaches the
    // bad byte.
    for (const char* bad : {"4G", "48 65 zz>", "\f48>", "12-34>", "0x41>"}) {
        const GBuffer text(bad);
        GMemoryInStream source(text);
        GHexDecode decoder(source);
        GBuffer out;
        EXPECT_EQ(ThrownID([&] { decoder.Read(out, 100); }), cInvalidData) << bad;
    }
    // A NUL byte is no white space either.
    const GBuffer text = BufferOf(std::string("41\0" "42>", 5));
    GMemoryInStream source(text);
    GHexDecode decoder(source);
    GBuffer out;
    EXPECT_EQ(ThrownID([&] { decoder.Read(out, 100); }), cInvalidData);
}

TEST_F(GStreamFilterTest, HexDecodingRoundTripsThroughAnyRequestSizeAndSpacing)
{
    std::string bytes;
    // As 37 is odd, 256 steps in a row give every byte value once, so 600 bytes cover them all.
    // The first are 11, 48 and 85, and i = 7 wraps around: 270 & 0xFF = 14.
    for (int i = 0; i < 600; ++i)
        bytes += static_cast<char>((i * 37 + 11) & 0xFF);
    GBuffer hex;
    GHexSupport::SetToHexBuffer(BufferOf(bytes), hex);
    // White space between the digits makes the decoder ask its source again
    // within one Read.
    std::string spaced;
    // A break follows every third digit: a space after digit 0, CR LF after digit 3, a space after
    // digit 6. Breaks thus fall inside a pair of digits as well as between pairs.
    for (int32_t i = 0; i < hex.GetLength(); ++i) {
        spaced += static_cast<char>(hex[i]);
        if (i % 3 == 0)
            spaced += (i % 2 == 0) ? " " : "\r\n";
    }
    // The sizes lie around the decoded length: 599 leaves one byte for a second request, 600 fits
    // exactly and 5000 asks for more than there is.
    for (int32_t chunk : {1, 7, 64, 599, 600, 5000}) {
        const GBuffer text = BufferOf(spaced + ">");
        GMemoryInStream source(text);
        GHexDecode decoder(source);
        EXPECT_EQ(ReadAll(decoder, chunk), bytes) << "requests of " << chunk;
    }
}

TEST_F(GStreamFilterTest, HexDecoderCountsOfZeroResetAndClones)
{
    const GBuffer text("4865 6c>");
    GMemoryInStream source(text);
    GHexDecode decoder(source);
    GBuffer out("old");
    // A request for nothing still clears the old content. It returns 0 while data may follow and
    // -1 once the end has been reached, as checked further down.
    EXPECT_EQ(decoder.Read(out, 0), 0) << "nothing asked before the end";
    EXPECT_TRUE(out.IsEmpty());

    EXPECT_EQ(ReadText(decoder, 1), "H");
    // Made after "H", the clone takes over the position, so both it and the decoder still have
    // "el" to deliver.
    std::unique_ptr<GInStream> clone(decoder.CreateClone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(ReadAll(*clone, 10), "el");
    EXPECT_EQ(ReadAll(decoder, 10), "el") << "the clone reads its own copy";
    EXPECT_EQ(decoder.Read(out, 0), -1) << "nothing asked after the end";

    // Reset has to forget the end marker as well as go back to the start; otherwise nothing more
    // would be delivered.
    decoder.Reset();
    EXPECT_EQ(ReadAll(decoder, 10), "Hel");

    UnclonableStream unclonable(text);
    GHexDecode overUnclonable(unclonable);
    // A decoder's clone needs a clone of its source, so the caller must be ready for null.
    EXPECT_EQ(overUnclonable.CreateClone(), nullptr);
}

// ---- GHexEncode -------------------------------------------------------------------------

TEST_F(GStreamFilterTest, HexEncodingGivesTwoLowerCaseDigitsPerByteInAnyRequestSize)
{
    // The explicit length keeps the leading NUL, which must give two digits, "00", and not end the
    // text.
    const GBuffer bytes = BufferOf(std::string("\x00\xAB\xFF", 3));
    for (bool marker : {false, true}) {
        // Odd sizes split the two digits of a byte: a request of 1 delivers the first digit, and
        // the second must be held back for the next Read.
        for (int32_t chunk : {1, 2, 3, 4, 5, 6, 7, 100}) {
            GMemoryInStream source(bytes);
            GHexEncode encoder(source, marker);
            std::string all;
            GBuffer out;
            int32_t result;
            // With a request of 6 and the marker on, all seven characters of "00abff>" may come
            // from one Read, so a caller must not rely on the request as a hard upper limit.
            while ((result = encoder.Read(out, chunk)) > 0) {
                // Only the end marker may go one beyond the request.
                EXPECT_LE(result, chunk + (marker ? 1 : 0));
                all += StringOf(out);
            }
            EXPECT_EQ(all, marker ? "00abff>" : "00abff") << "requests of " << chunk;
            EXPECT_EQ(encoder.Read(out, chunk), -1);
        }
    }
}

TEST_F(GStreamFilterTest, HexEncodingOfNothing)
{
    const GBuffer empty;
    GMemoryInStream source(empty);
    GHexEncode marked(source, true);
    // An empty source still gets its end marker, but once only: the next read delivers nothing.
    EXPECT_EQ(ReadText(marked, 10), ">");
    EXPECT_EQ(ReadText(marked, 10), "");

    GHexEncode plain(new GMemoryInStream(new GBuffer), false);
    EXPECT_EQ(ReadText(plain, 10), "");

    // A request for no characters changes nothing.
    const GBuffer bytes("A");
    GMemoryInStream one(bytes);
    GHexEncode encoder(one, true);
    GBuffer out("old");
    // The request must neither use up the byte nor write the marker; the full "41>" still follows.
    EXPECT_EQ(encoder.Read(out, 0), 0);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(ReadAll(encoder, 10), "41>");
}

TEST_F(GStreamFilterTest, HexEncoderClonesKeepTheHeldBackDigitAndResetStartsAgain)
{
    const GBuffer bytes = BufferOf("\x12\x34");
    GMemoryInStream source(bytes);
    GHexEncode encoder(source, true);
    // The encoder has taken the byte 0x12 and delivered "1"; the "2" waits inside it.
    EXPECT_EQ(ReadText(encoder, 1), "1");
    std::unique_ptr<GInStream> clone(encoder.CreateClone());
    ASSERT_NE(clone, nullptr);
    // The clone has its own copy of the waiting "2" and its own place in the source, so reading it
    // to the end takes nothing from the encoder.
    EXPECT_EQ(ReadAll(*clone, 2), "234>");
    EXPECT_EQ(ReadAll(encoder, 3), "234>");
    // The held back digit must be dropped along with the position, or a digit of the earlier run
    // would come before "1234>".
    encoder.Reset();
    EXPECT_EQ(ReadAll(encoder, 100), "1234>");
}

// ---- GHexSupport ------------------------------------------------------------------------

TEST_F(GStreamFilterTest, HexBuffersAreAppended)
{
    GBuffer text("id:");
    // The digits go behind the existing "id:", and no end marker is written, unlike GHexEncode
    // with its marker on.
    GHexSupport::SetToHexBuffer(BufferOf(std::string("\x00\xAB\xFF", 3)), text);
    EXPECT_EQ(StringOf(text), "id:00abff");
    GHexSupport::SetToHexBuffer(GBuffer(), text);
    EXPECT_EQ(StringOf(text), "id:00abff") << "nothing appended for no bytes";

    GBuffer bytes("x");
    // Decoding appends too: 41 42 43 become "ABC" behind "x", and the 44 after the marker is not
    // decoded.
    GHexSupport::SetFromHexBuffer(GBuffer("41 42\n43>44"), bytes);
    EXPECT_EQ(StringOf(bytes), "xABC");
    EXPECT_EQ(ThrownID([&] { GHexSupport::SetFromHexBuffer(GBuffer("4G"), bytes); }), cInvalidData);
}

TEST_F(GStreamFilterTest, HexArraysDecodeAndUndoTheTabAndLineEndEscapes)
{
    struct Case {
        const char* digits;
        std::string bytes;
    };
    // In 5C5C6E the second backslash is no escape letter and stays; the 6E after it then makes a
    // line end with it, leaving one backslash. In 5C746E the tab uses up the only backslash, so
    // the 6E remains an "n".
    const Case cases[] = {
        {"48656C6C6f", "Hello"},
        {"5C6E41", "\r\nA"},           // backslash n: the platform line end
        {"5C74", "\t"},                // backslash t: TAB
        {"A56E", "\r\n"},              // the yen sign and 0x80 count as backslashes
        {"8074", "\t"},
        {"6E74", "nt"},                // the first byte is never the second half
        {"5C5C6E", "\\\r\n"},          // judged against the byte decoded just before
        {"5C746E", "\tn"},
        {"5C41", "\\A"},
        {"414", "A"},                  // a lone last digit is dropped
        {"", ""},
    };
    for (const Case& c : cases) {
        GBuffer out("old");
        // The count is of digits, not of decoded bytes. The result replaces "old", whereas
        // SetFromHexBuffer appends.
        GHexSupport::SetFromHexArray(reinterpret_cast<const unsigned char*>(c.digits),
                                     static_cast<int32_t>(std::string(c.digits).size()), out);
        EXPECT_EQ(StringOf(out), c.bytes) << c.digits;
    }

    // The same digits now give LF alone, so the line end is looked up at each call. The fixture's
    // scope puts the setting back after the test.
    GBufferSupport::SetLineEnding(false, true);
    GBuffer out;
    GHexSupport::SetFromHexArray(reinterpret_cast<const unsigned char*>("5C6E"), 4, out);
    EXPECT_EQ(StringOf(out), "\n") << "the platform line end of the moment";

    out = "kept";
    // A space is an error here, though the decoder stream skips it. "41" before it is valid, yet
    // the target keeps its old content, so a failed call leaves no partial result.
    EXPECT_EQ(ThrownID([&] { GHexSupport::SetFromHexArray(reinterpret_cast<const unsigned char*>("41 2"), 4, out); }),
              cInvalidData);
    EXPECT_EQ(StringOf(out), "kept");
    // A null pointer with a count above 0 empties the target without an exception.
    GHexSupport::SetFromHexArray(nullptr, 4, out);
    EXPECT_TRUE(out.IsEmpty());
}

// ---- Padding, windows, zero digits, connections ------------------------------------------

TEST_F(GStreamFilterTest, PaddedStreamRoundsUpToTheBlockSize)
{
    struct Case {
        std::string source;
        uint32_t block;
        int32_t chunk;
        std::string delivered;
    };
    // Padding fills up the last block only: 6 bytes in blocks of 4 make 8, so two '*' follow. 4
    // bytes already fit and get none, and an empty source stays empty. For "a" in blocks of 5,
    // requests of 2 spread the four '*' over several reads.
    const Case cases[] = {
        {"abcdef", 4, 100, "abcdef**"}, {"abcdef", 4, 3, "abcdef**"}, {"abcdef", 4, 1, "abcdef**"},
        {"abcd", 4, 100, "abcd"},       {"", 4, 100, ""},             {"abc", 1, 100, "abc"},
        {"abc", 0, 100, "abc"},  // a block size of 0 counts as 1
        {"a", 5, 2, "a****"},
    };
    for (const Case& c : cases) {
        const GBuffer bytes = BufferOf(c.source);
        GMemoryInStream source(bytes);
        GPaddedInStream padded(source, c.block, '*');
        EXPECT_EQ(ReadAll(padded, c.chunk), c.delivered) << c.source << " block " << c.block << " chunk " << c.chunk;
    }

    const GBuffer bytes("abcdef");
    GMemoryInStream source(bytes);
    GPaddedInStream padded(source, 4, 0);
    GBuffer out;
    // One request takes the 6 source bytes and the 2 padding bytes together; a caller need not
    // read again for the padding.
    EXPECT_EQ(padded.Read(out, 100), 8);
    EXPECT_EQ(padded.Read(out, 100), -1);
    EXPECT_EQ(ReadText(source, 2), "ab") << "the padded stream reads a clone of its source";
}

TEST_F(GStreamFilterTest, PaddedStreamClonesAndResets)
{
    const GBuffer bytes("abcdef");
    GMemoryInStream source(bytes);
    // Moves the source away from its start, to show that the padded stream does not begin at "d".
    source.Skip(3);
    GPaddedInStream padded(source, 4, '*');
    EXPECT_EQ(ReadText(padded, 5), "abcde") << "the clone of the source is reset";
    std::unique_ptr<GInStream> clone(padded.CreateClone());
    ASSERT_NE(clone, nullptr);
    // The clone must carry the count of bytes delivered as well as the position: 5 are out, so "f"
    // and two '*' complete the 8.
    EXPECT_EQ(ReadAll(*clone, 100), "f**");
    padded.Reset();
    EXPECT_EQ(ReadAll(padded, 100), "abcdef**");

    UnclonableStream unclonable(bytes);
    // The constructor itself needs the clone, so the failure comes before there is a stream to
    // read.
    EXPECT_EQ(ThrownID([&] { GPaddedInStream failed(unclonable, 4, 0); }), cInvalidParameter);
}

TEST_F(GStreamFilterTest, PartialStreamShowsItsWindow)
{
    const GBuffer bytes("abcdefg");
    GMemoryInStream source(bytes);
    // Offset 2 and length 3 show "cde" of the source.
    GPartialInStream window(source, 2, 3);
    EXPECT_EQ(ReadText(window, 2), "cd");
    // Of the 3 bytes 2 are used, so a request of 2 is cut to 1, although the source itself goes
    // on.
    EXPECT_EQ(ReadText(window, 2), "e");
    EXPECT_EQ(ReadText(window, 2), "");
    // A length of -1 lifts the limit. The window goes on from where it stopped, so "fg" follows
    // and "cde" is not repeated.
    window.SetPartialLength(-1);
    EXPECT_EQ(ReadAll(window, 100), "fg");

    window.Reset();
    // The limit was lifted above, so it is set again before the skips are tried.
    window.SetPartialLength(3);
    EXPECT_EQ(window.Skip(0), 0);
    EXPECT_EQ(window.Skip(-5), 0);
    // Skip returns how far it really moved: 10 is cut to the 3 bytes of the window, and the next
    // call finds nothing left. Counts of 0 or less do not move it.
    EXPECT_EQ(window.Skip(10), 3) << "skips end at the window's end";
    EXPECT_EQ(window.Skip(10), 0);

    window.Reset();
    EXPECT_EQ(ReadText(window, 1), "c");
    std::unique_ptr<GInStream> clone(window.CreateClone());
    ASSERT_NE(clone, nullptr);
    // One of the 3 bytes was read before cloning, so clone and window each have 2 left and use
    // them up separately.
    EXPECT_EQ(ReadAll(*clone, 100), "de");
    EXPECT_EQ(ReadAll(window, 100), "de");

    GPartialInStream toTheEnd(new GMemoryInStream(new GBuffer("abcdefg")), 5, -1);
    EXPECT_EQ(ReadAll(toTheEnd, 100), "fg");
}

TEST_F(GStreamFilterTest, ZeroDigitsFollowTheSource)
{
    struct Case {
        int32_t zeroes;
        int32_t alreadyAdded;
        int32_t chunk;
        std::string delivered;
    };
    // The number still to add is the first value less the second: 3 - 1 gives two zeroes. For 2
    // and 5 the difference is negative and must count as none.
    const Case cases[] = {
        {3, 0, 10, "ab000"}, {3, 0, 3, "ab000"}, {3, 0, 1, "ab000"},
        {3, 1, 10, "ab00"},  {0, 0, 10, "ab"},   {2, 5, 10, "ab"},  // never more added than asked
    };
    for (const Case& c : cases) {
        const GBuffer bytes("ab");
        GMemoryInStream source(bytes);
        GAddZeroes zeroes(source, c.zeroes, c.alreadyAdded);
        EXPECT_EQ(ReadAll(zeroes, c.chunk), c.delivered) << c.zeroes << "/" << c.alreadyAdded << "/" << c.chunk;
    }

    const GBuffer bytes("ab");
    GMemoryInStream source(bytes);
    GAddZeroes zeroes(source, 3, 1);
    // The two source bytes and one zero fill the request. With the one counted as added at the
    // start, 2 of 3 are now done, so the clone has a single zero left.
    EXPECT_EQ(ReadText(zeroes, 3), "ab0");
    std::unique_ptr<GInStream> clone(zeroes.CreateClone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(ReadAll(*clone, 10), "0");
    // Reset sets the count of added digits to 0, not back to the 1 given to the constructor;
    // otherwise "ab00" would come.
    zeroes.Reset();
    EXPECT_EQ(ReadAll(zeroes, 10), "ab000") << "after Reset every digit is still to add";

    GAddZeroes alone(static_cast<GInStream*>(nullptr), 2, 0);
    // A null source counts as an empty one, so the zeroes come at once.
    EXPECT_EQ(ReadAll(alone, 10), "00");
}

TEST_F(GStreamFilterTest, ConnectorReadsItsStreamsOneAfterAnother)
{
    // Declared outside the block because the streams write their names into it while the block is
    // being left.
    std::vector<std::string> log;
    {
        GTable<GInStream*> streams;
        streams.Append(new LoggedStream("ab", log, "first"));
        streams.Append(new LoggedStream("", log, "second"));
        streams.Append(new LoggedStream("cd", log, "third"));
        GInStreamConnector connector(streams, true);
        // One request runs across the members, and the empty one in the middle must not be taken
        // for the end.
        EXPECT_EQ(ReadText(connector, 10), "abcd");
        EXPECT_EQ(ReadText(connector, 10), "");

        connector.Reset();
        // Stops within the third member, so the clone below has to take over which member is
        // current as well as the position in it.
        EXPECT_EQ(ReadText(connector, 3), "abc");
        std::unique_ptr<GInStream> clone(connector.CreateClone());
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(ReadAll(*clone, 1), "d");
        EXPECT_EQ(ReadText(connector, 3), "d");
        EXPECT_EQ(ReadText(connector, 0), "");
        // Reading a member to its end does not delete it; the members live as long as the
        // connector, which Reset and cloning rely on.
        EXPECT_TRUE(log.empty());
    }
    // Exactly three names also show that destroying the clone, which happened just before, left no
    // entry and deleted none of the original members.
    EXPECT_EQ(log, (std::vector<std::string>{"third", "second", "first"})) << "owned members go last first";

    GTable<GInStream*> none;
    GInStreamConnector empty(none, true);
    EXPECT_EQ(ReadText(empty, 10), "");

    // Borrowed members stay with the caller.
    log.clear();
    {
        LoggedStream member("xy", log, "member");
        GTable<GInStream*> streams;
        // The member lies on the stack, so the connector below must be told with false not to
        // delete it.
        streams.Append(&member);
        {
            GInStreamConnector connector(streams, false);
            EXPECT_EQ(ReadAll(connector, 1), "xy");
        }
        // The connector is gone but the member is not; its own name enters the log only when this
        // outer block ends, after the check.
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(GStreamFilterTest, FiltersBuiltFromPointersDeleteTheirSources)
{
    std::vector<std::string> log;
    // Nothing is read: building and deleting must be enough to release the source. Each filter is
    // deleted before the next is made, so the names appear in the order of the statements.
    delete new GHexEncode(new LoggedStream("", log, "encode"), true);
    delete new GHexDecode(new LoggedStream("", log, "decode"));
    delete new GAddZeroes(new LoggedStream("", log, "zeroes"), 1, 0);
    delete new GPaddedInStream(new LoggedStream("", log, "padded"), 4, 0);
    delete new GPartialInStream(new LoggedStream("", log, "partial"), 0, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"encode", "decode", "zeroes", "padded", "partial"}));

    log.clear();
    // Declared after the log and therefore destroyed before it, so its last entry still finds the
    // log alive.
    LoggedStream borrowed("", log, "borrowed");
    // Given a reference instead of a pointer, these filters must leave the stream alone; deleting
    // it would destroy an object on the stack.
    delete new GHexEncode(borrowed, true);
    delete new GHexDecode(borrowed);
    delete new GAddZeroes(borrowed, 1, 0);
    EXPECT_TRUE(log.empty());
}

}  // namespace GStreamFilterTestLocal
}  // namespace
