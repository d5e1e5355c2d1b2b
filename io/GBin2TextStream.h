// GBin2TextStream: the text reader. Reads text from a GBufferedInStream in an
// encoding it is given or finds out from a byte-order mark: white space
// skipping, words, lines, runs up to a terminator, fixed numbers of
// characters and double-quoted strings with escapes. It reads back what
// GText2BinStream writes.
//
// Encoding detection (construction and SetEncoding), at the current position:
// - a given 16-bit encoding (the text "A" takes two bytes in it) reads 16-bit
//   units and consumes a leading mark: FF FE is little-endian, FE FF
//   big-endian text; units in the other byte order than the machine's are
//   swapped as they are read;
// - a given UTF-8 encoding consumes a leading EF BB BF; other encodings read
//   nothing;
// - without an encoding, FF FE and FE FF select the Unicode encoding, EF BB BF
//   the UTF-8 encoding (the mark is consumed), and anything else (an empty
//   source too) the platform encoding, with nothing consumed.
//
// Text is compared and collected in code units: bytes in 8-bit mode, 16-bit
// units in machine order in 16-bit mode. In 8-bit text of a double-byte code
// page (Shift-JIS, GBK, Korean, Big5) the quoted-string reader steps over the
// second byte of each two-byte character, which may be the byte of a
// backslash (0x5C) but is never an escape. An odd last byte of 16-bit text is
// never delivered as a character. The reader pushes bytes it looked at but
// did not use back into its source (up to 512 at a time); a source that
// cannot take them back (a buffering decorator with blocks under 512 bytes)
// would lose text, so that is thrown as GSimpleException 2453 instead.
//
// The stream operations (Read, Unread, SetRollBackPoint, RollBack) are handed
// to the source unchanged and count bytes, not characters; Skip reads and
// drops through Read; Reset does nothing; the reader cannot clone.
//
// Built from a reference it borrows the source; built from a pointer it owns
// it. Used by one thread at a time.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GEncoding.h"
#include "core/GSharedObject.h"
#include "io/GInStream.h"
#include "io/GLeadBytes.h"

class GBufferedInStream;
class GString;

class GBin2TextStream : public GInStream {
public:
    // inEncoding may be null: the encoding is then found out from the text.
    // Throws GSimpleException 2450 when the encoding it settles on is not
    // installed.
    GBin2TextStream(GBufferedInStream& inSource, GEncoding* inEncoding);
    GBin2TextStream(GBufferedInStream* inSource, GEncoding* inEncoding);
    ~GBin2TextStream() override;

    // Null: a text reader cannot clone.
    GInStream* CreateClone() const override;
    // The source's bytes, unchanged.
    int32_t Read(GBuffer& outBuffer, int32_t inMaxCount) override;
    // Does nothing.
    void Reset() override;
    virtual int32_t Unread(int32_t inCount);
    virtual void SetRollBackPoint();
    virtual int32_t RollBack();

    // The encoding in use: the one given, or the one found out.
    GEncoding* GetEncoding() const { return fEncoding.Get(); }
    // Text in 16-bit units, and units that arrive in the other byte order
    // than the machine's.
    bool Is16Bit() const { return fIs16Bit; }
    bool SwapsBytes() const { return fSwapBytes; }
    // A different encoding runs the detection again at the current position
    // (so a mark that follows is recognised and consumed); the encoding in
    // use again does nothing.
    void SetEncoding(GEncoding* inEncoding);

    // Skips white space (space, TAB, LF, CR) or with false only blanks
    // (space, TAB); returns the number of characters skipped.
    int32_t SkipWhitespace(bool inLineEndsToo);
    // Skips any of the given characters; returns the number skipped.
    int32_t SkipChars(const GString& inChars);
    // Reads up to, not including, the first of the given characters, which
    // stays unread. True when the source delivered anything, even when the
    // text is empty. Bytes the encoding rejects give an empty text (and
    // true).
    bool ReadTillTerminator(const GString& inTerminators, GString& outText);
    // Reads one line without its line end and consumes the line end: CR, LF
    // and CR LF each end one line, LF CR two. False only at the end of the
    // source.
    bool ReadLine(GString& outText);
    // Skips white space (line ends too), then reads up to the next white
    // space character, which stays unread.
    bool ReadString(GString& outText);
    // Reads inCount characters (inCount times the character width in bytes).
    // Returns the characters read, -1 at the end; the text is left as it was
    // when nothing arrived.
    int32_t Read(int32_t inCount, GString& outText);
    // Reads a double-quoted string and undoes its escapes: backslash and
    // double quote, apostrophe or backslash give that character, backslash t
    // a TAB, backslash n the platform line end; any other escape stays as
    // written. False, with the stream where it was and an empty text, when
    // the next character is not a double quote; false with the text read so
    // far when the source ends before the closing quote.
    bool ReadQuotedString(GString& outText);

    // What the escape of inUnit (the unit after a backslash) stands for,
    // appended to ioText in units of inCharWidth bytes (machine order); a
    // backslash n gives the line end that inCR and inLF ask for.
    static void AppendEscaped(GBuffer& ioText, unsigned short inUnit, int32_t inCharWidth, bool inCR, bool inLF);

protected:
    // The quoted-string readers of 8-bit and of 16-bit text.
    bool ReadQuotedBytes(GString& outText);
    bool ReadQuotedWords(GString& outText);

private:
    void DetectEncoding(GEncoding* inEncoding);
    void BuildCharacterSets();
    // Pushes bytes back into the source; throws GSimpleException 2453 when
    // the source takes back fewer.
    void PushBack(int32_t inCount);
    // Reads up to inSize bytes into fScratch, swapping whole 16-bit units to
    // machine order when needed; returns the source's result.
    int32_t ReadChunk(int32_t inSize);
    // Code unit inIndex of a buffer in the stream's encoding.
    unsigned short UnitAt(const GBuffer& inText, int32_t inIndex) const;
    // The first unit of fScratch that is (or with false is not) in the set;
    // -1 when there is none.
    int32_t FindInChunk(const GBuffer& inSet, bool inMember) const;
    // Skips units of the set; the number skipped.
    int32_t SkipSet(const GBuffer& inSet);
    // Collects units up to the first unit of the set into the text.
    bool ReadTillSet(const GBuffer& inSet, GString& outText);
    // Reads one code unit; false (nothing consumed) at the end.
    bool ReadUnit(unsigned short& outUnit);
    void AppendUnit(GBuffer& ioText, unsigned short inUnit) const;
    bool ReadQuoted(GString& outText);

    GBuffer fWhitespace;
    GBuffer fBlanks;
    GBuffer fLineTerminators;
    GBuffer fQuote;
    GBuffer fCarriageReturn;
    GBuffer fLineFeed;
    GBuffer fScratch;
    GBuffer fCollected;
    GBuffer fUnit;  // ReadUnit's bytes, kept so that a unit costs no allocation
    GBufferedInStream* fSource;
    bool fOwnsSource;
    GSharedObject<GEncoding> fEncoding;
    bool fSwapBytes;
    bool fIs16Bit;
    int32_t fCharWidth;
    bool fLineEndNeedsCR;
    bool fLineEndNeedsLF;
    GLeadBytes fLeadBytes;
};
