// Code-page tables of the national-language functions: for one single- or
// double-byte code page, every byte and byte pair to UTF-16 and every UTF-16
// unit of the Basic Multilingual Plane back to bytes. Tables are made from
// ICU's converter data (with the published Windows tables over it for the
// OEM and ANSI single-byte code pages) on first use and live as long as the
// process.
#pragma once

#include <cstdint>
#include <vector>

#include "shim/wintypes.h"

namespace Win32ShimNls {

class CodePageTable {
public:
    // How a byte reads on its own.
    enum ByteKind : uint8_t { cByteInvalid = 0, cByteMapped = 1, cByteLead = 2 };
    // How a lead byte reads with the byte after it.
    enum PairKind : uint8_t {
        cPairIllegalTrail = 0,  // the second byte cannot follow: the lead byte alone is invalid
        cPairMapped = 1,
        cPairUnassigned = 2,    // a well-formed pair without a character: both bytes are invalid
    };
    // How a UTF-16 unit writes: its byte count (0 none) and whether the
    // mapping is a best fit (no round trip back to the same unit).
    enum : uint8_t { cEncodeLengthMask = 3, cEncodeBestFit = 4 };

    struct Pair {
        char16_t fUnit;
        uint8_t fKind;
    };

    UINT GetCodePage() const { return fCodePage; }
    bool IsDoubleByte() const { return fDoubleByte; }
    // The unit MultiByteToWideChar writes for an invalid sequence.
    char16_t GetUnicodeDefault() const { return fUnicodeDefault; }
    // The byte WideCharToMultiByte writes when the caller names none.
    unsigned char GetDefaultByte() const { return '?'; }

    ByteKind GetByteKind(unsigned char inByte) const { return static_cast<ByteKind>(fByteKinds[inByte]); }
    char16_t GetByteUnit(unsigned char inByte) const { return fByteUnits[inByte]; }
    // Only for lead bytes.
    const Pair& GetPair(unsigned char inLead, unsigned char inTrail) const
    {
        return fPairs[static_cast<size_t>(fLeadIndex[inLead]) * 256 + inTrail];
    }

    // Byte count of a unit (0: none) with the best-fit flag; the bytes are
    // one byte or lead << 8 | trail.
    uint8_t GetEncodeKind(char16_t inUnit) const { return fEncodeKinds[inUnit]; }
    uint16_t GetEncodeBytes(char16_t inUnit) const { return fEncodeBytes[inUnit]; }

private:
    friend const CodePageTable* FindCodePageTable(UINT inCodePage);
    friend class CodePageTableBuilder;

    UINT fCodePage = 0;
    bool fDoubleByte = false;
    char16_t fUnicodeDefault = u'?';
    uint8_t fByteKinds[256] = {};
    char16_t fByteUnits[256] = {};
    int16_t fLeadIndex[256] = {};
    std::vector<Pair> fPairs;             // 256 entries per lead byte
    std::vector<uint8_t> fEncodeKinds;    // 65536 entries
    std::vector<uint16_t> fEncodeBytes;   // 65536 entries
};

// The table of a concrete code page (not CP_ACP and the like, not UTF-8);
// null when the layer cannot convert it. Thread-safe. Throws std::bad_alloc
// when no memory is left to make the table; the next call makes it.
const CodePageTable* FindCodePageTable(UINT inCodePage);
// The same inside the layer's call boundary: false, with the last error
// ERROR_NOT_ENOUGH_MEMORY, when no memory was left to make the table.
bool LookUpCodePageTable(UINT inCodePage, const CodePageTable*& outTable) noexcept;

// CP_ACP and CP_THREAD_ACP to the ANSI code page, CP_OEMCP to the OEM code
// page, CP_MACCP to the Macintosh code page; other values unchanged.
UINT ResolveCodePage(UINT inCodePage);

// The Macintosh code page of the system locale.
UINT GetMacCodePage();

// Canonical composition of two code points, or -1 when they do not compose
// (the ICU composition data; composition exclusions stay excluded).
int32_t ComposePair(int32_t inFirst, int32_t inSecond);
// False when the code point never composes with the one before it (its NFC
// quick-check value is not "maybe"): ComposePair with it as the second is
// then -1 whatever the first. A table lookup for the Basic Multilingual Plane.
bool MayComposeWithPrevious(int32_t inCodePoint);
// True for a code point of a combining class other than 0 or a nonspacing
// or enclosing mark.
bool IsNonSpacing(int32_t inCodePoint);
// The full canonical decomposition of a code point through its two-part
// decompositions (a base and a mark, or Hangul syllable parts); singletons
// such as U+212B stay as they are. Writes at most cMaxDecomposition code
// points and returns their count.
constexpr int32_t cMaxDecomposition = 16;
int32_t Decompose(int32_t inCodePoint, int32_t* outCodePoints);

// Walks UTF-16 text by code point: a valid surrogate pair is one code point,
// an unpaired surrogate stands for itself.
inline int32_t NextCodePoint(const char16_t* inText, size_t inLength, size_t& ioIndex)
{
    const char16_t unit = inText[ioIndex++];
    if (unit >= 0xD800 && unit <= 0xDBFF && ioIndex < inLength && inText[ioIndex] >= 0xDC00 &&
        inText[ioIndex] <= 0xDFFF)
        return 0x10000 + ((unit - 0xD800) << 10) + (inText[ioIndex++] - 0xDC00);
    return unit;
}

}  // namespace Win32ShimNls
