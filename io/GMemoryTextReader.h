// GMemoryTextReader: the text reader's operations over a text held whole in
// memory. It reads exactly what GBin2TextStream reads from the same bytes
// (the same encoding detection and byte-order marks, code units, white space,
// line ends, quoted strings and escapes, odd last bytes of 16-bit text), but
// walks the bytes in place: no chunks are copied and nothing is pushed back,
// and a quoted string without escapes becomes its GString in one step.
//
// The reader borrows the bytes: they must outlive it and stay unchanged.
// Used by one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "core/GBuffer.h"
#include "core/GEncoding.h"
#include "core/GSharedObject.h"
#include "io/GLeadBytes.h"

class GString;

class GMemoryTextReader {
public:
    // inEncoding may be null: the encoding is then found out from the text,
    // as GBin2TextStream does. Throws GSimpleException 2450 when the encoding
    // it settles on is not installed.
    GMemoryTextReader(const GBuffer& inText, GEncoding* inEncoding);

    GEncoding* GetEncoding() const { return fEncoding.Get(); }

    // As GBin2TextStream's operations of the same names.
    int32_t SkipWhitespace(bool inLineEndsToo);
    bool ReadString(GString& outText);
    bool ReadLine(GString& outText);
    bool ReadQuotedString(GString& outText);

    // ReadLine without the text of the line.
    bool SkipLine();

    // ReadQuotedString, then the text's ASCII bytes into outKey (the key of a
    // dictionary with GBuffer keys). ioText is scratch space; it holds the
    // text only when the key needed it.
    bool ReadQuotedKey(GString& ioText, GBuffer& outKey);

    // A mark to come back to: RollBack returns to it and gives the number of
    // bytes read since it was set.
    void SetRollBackPoint() { fMark = fPos; }
    int32_t RollBack();

private:
    GMemoryTextReader(const GMemoryTextReader&) = delete;
    GMemoryTextReader& operator=(const GMemoryTextReader&) = delete;

    // A few code units of the encoding (white space, line ends).
    struct UnitSet {
        std::vector<unsigned short> fUnits;
        bool Has(unsigned short inUnit) const;
    };

    void DetectEncoding(const GBuffer& inText, GEncoding* inEncoding);
    UnitSet MakeSet(const char* inASCII) const;
    // The code unit at byte position inPos, in machine order.
    unsigned short UnitAt(int32_t inPos) const;
    // The byte position after the last whole code unit.
    int32_t WholeEnd() const;
    bool HasUnit() const { return fPos + fCharWidth <= fLength; }
    int32_t SkipSet(const UnitSet& inSet);
    // Reads up to the first unit of the set; the bytes read, swapped to
    // machine order, go to fCollected. False when nothing was left.
    bool CollectTillSet(const UnitSet& inSet);
    bool ReadTillSet(const UnitSet& inSet, GString& outText);
    void ConsumeLineEnd();
    // Reads the quoted string after its opening quote. With no escape and
    // bytes in machine order the text is left in place: outStart and
    // outLength give it, and fCollected is unused; otherwise outStart is -1
    // and fCollected holds the text. True when the closing quote was read.
    bool ScanQuoted(int32_t& outStart, int32_t& outLength);
    void SetText(int32_t inStart, int32_t inLength, GString& outText) const;

    const unsigned char* fData;
    int32_t fLength;
    int32_t fPos;
    int32_t fMark;
    GSharedObject<GEncoding> fEncoding;
    bool fSwapBytes;
    bool fIs16Bit;
    int32_t fCharWidth;
    bool fASCIIKeysDirect;  // ASCII units are the characters themselves
    bool fLineEndNeedsCR;
    bool fLineEndNeedsLF;
    unsigned short fCR;
    unsigned short fLF;
    UnitSet fWhitespace;
    UnitSet fBlanks;
    UnitSet fLineTerminators;
    GLeadBytes fLeadBytes;
    GBuffer fCollected;
};
