// Functions over GBuffer, grouped as static members.
//
// Most functions come as twins: the ASCII... form works on bytes, the Uni...
// form on 16-bit units in machine order (the unit count being the byte
// length / 2; an odd last byte is carried along unchanged). The twins behave
// alike unless a comment says otherwise.
//
// Escaped text (the quoted-string form of the dictionary and preference text
// files): TAB is written as backslash t, a line end as backslash n, a double
// quote as backslash double quote and a backslash as two backslashes. When
// reading, the bytes or units 0x5C, 0x80 and 0xA5 all introduce an escape.
//
// None of these functions throws of its own; allocation failures come from
// GAllocator. Like GBuffer itself they hold no locks.
#pragma once

#include <cstdint>

class GBuffer;
class GEncoding;
template <class T>
class GTable;

class GBufferSupport {
public:
    // ---- Platform line end --------------------------------------------------

    // The platform line end: CR when sLineEndingNeedsCR, then LF when
    // sLineEndingNeedsLF. Both false at load, so a converted line end is empty
    // until the platform start-up calls SetLineEnding(true, true) (CR LF).
    static bool sLineEndingNeedsCR;
    static bool sLineEndingNeedsLF;

    static void SetLineEnding(bool inNeedsCR, bool inNeedsLF);

    // ---- Escapes and line ends ----------------------------------------------

    // Escapes the text: TAB becomes backslash t; every line end (CR, LF, CR LF
    // or LF CR) becomes backslash n; a double quote becomes backslash double
    // quote; a backslash (0x5C) becomes two backslashes; everything else is
    // copied.
    static void ASCIIReplaceSpecialChars(GBuffer& ioText);
    static void UniReplaceSpecialChars(GBuffer& ioText);

    // Undoes escapes: an escape character (0x5C, 0x80 or 0xA5) followed by a
    // double quote, an apostrophe or a backslash (0x5C) gives that character;
    // followed by n the platform line end; followed by t a TAB; followed by
    // anything else both stay. Scanning goes on after the second character of
    // every pair. An escape character in the last place is copied unchanged.
    static void ASCIIReplaceEscapeCodes(GBuffer& ioText);
    static void UniReplaceEscapeCodes(GBuffer& ioText);

    // Every CR, LF and CR LF becomes the platform line end; a CR after a LF
    // starts a new line end. Text without line ends is left untouched.
    static void ASCIIPlatformLineEndings(GBuffer& ioText);
    static void UniPlatformLineEndings(GBuffer& ioText);

    // 16-bit text: every line end (CR, LF, CR LF or LF CR) becomes one unit
    // holding GEncoding::GetDefaultCharacter() (sign-extended).
    static void UniReplaceSpecialEndCharsWithDefaultChar(GBuffer& ioText);

    // 16-bit text: removes the first unit 0x1B, the next 0x1B after it and
    // everything between, when both exist. Only the first such pair goes.
    static void RemoveUnicodeLanguageTags(GBuffer& ioText);

    // True for the escape characters 0x5C, 0x80 and 0xA5.
    static bool IsBackSlashCharacter(unsigned char inByte);

    // ---- Byte order -----------------------------------------------------------

    // Makes the bytes owned and swaps the two bytes of every pair. An odd last
    // byte is swapped with the terminator byte after it, so callers pass an
    // even length.
    static void SwapUnicodeBytes(GBuffer& ioText);
    // Turns machine-order 16-bit units into big-endian ones: on this
    // little-endian machine the bytes of every whole unit are swapped (the
    // bytes are made owned first).
    static void SwapBigEndian(GBuffer& ioText);
    // Turns machine-order 16-bit units into little-endian ones: nothing to do
    // on this little-endian machine.
    static void SwapLittleEndian(GBuffer& ioText);

    // ---- Numbers --------------------------------------------------------------

    // The C format of a real with inDigits fraction digits: "%1." followed by
    // the digits of the count and "f" ("%1.12f" for 12). Counts outside 0 to
    // 99 are brought into that range.
    static void GenerateFormatStringForReals(int32_t inDigits, GBuffer& outFormat);

    // Compact text of a real number: at most five fraction digits (rounded)
    // for 0.1 <= |x| <= 9999.99999, six significant digits (truncated) for
    // 1e-16 < |x| < 0.1, "%1.5lf" above (limited to +-1e50); trailing fraction
    // zeros and a bare point removed; 0 is "0". inAppendSpace appends one
    // space.
    static void RealToBuffer(double inValue, GBuffer& outText, bool inAppendSpace);

    // Roman numerals: one M per thousand without limit, then the hundreds,
    // tens and units with the subtractive forms (CM, CD, XC, XL, IX, IV).
    // 0 gives an empty buffer.
    static GBuffer IntToRomanNumeralUpper(uint32_t inValue);
    static GBuffer IntToRomanNumeralLower(uint32_t inValue);

    // ---- Pascal strings, stripping, conversion --------------------------------

    // Cuts the bytes to 255 when there are more, puts the length in front as
    // one byte and returns GetPtr().
    static const unsigned char* ConvertToPString(GBuffer& ioText);

    // Remove white-space bytes (GStringSupport::IsWhiteSpace: 8, 9, 10, 11,
    // 13, 32) at the start or at the end; return the buffer.
    static GBuffer& StripLeadingWhiteSpace(GBuffer& ioText);
    static GBuffer& StripTrailingWhiteSpace(GBuffer& ioText);
    // Removes trailing NUL bytes, or with inUnits trailing NUL 16-bit units
    // (an odd last byte goes first, so the length becomes even).
    static GBuffer& StripTrailingZeroes(GBuffer& ioText, bool inUnits);

    // The text read in the given encoding, converted to machine-order UTF-16
    // (composed) through GString. A null encoding throws GSimpleException 2450
    // (as GString does). The C-string form reads up to the encoding's end of
    // text.
    static GBuffer GetUnicodeBuffer(const char* inText, const GEncoding* inEncoding);
    static GBuffer GetUnicodeBuffer(const GBuffer& inText, const GEncoding* inEncoding);

    // ---- Separated lists ------------------------------------------------------

    // Splits at every byte found in inSeparators. A field is appended when it
    // is not empty or inKeepEmpty asks for empty fields; the field after the
    // last separator is handled alike. The output is emptied first.
    static void SeparatedBufferToBufferTable(const GBuffer& inText, const GTable<unsigned char>& inSeparators,
                                             GTable<GBuffer>& outFields, bool inKeepEmpty);
    // The elements joined by the separator (empty for an empty table).
    static void BufferTableToSeparatedBuffer(const GTable<GBuffer>& inFields, const GBuffer& inSeparator,
                                             GBuffer& outText);
    // Self-describing list: the escape byte '#' and the separator byte '|',
    // then the elements separated by '|', every '|' and '#' inside an element
    // preceded by '#'. An empty table gives an empty buffer.
    static void MergeIntoSeparatedBuffer(const GTable<GBuffer>& inFields, GBuffer& outText);
    // Reads the self-describing list: byte 0 is the escape byte, byte 1 the
    // separator. Input of two bytes or fewer gives no element (so a table of
    // one empty element does not come back). The table is emptied first.
    static void SplitSeparatedBuffer(const GBuffer& inText, GTable<GBuffer>& outFields);

    // ---- Bits -----------------------------------------------------------------

    // Copies inBitCount bits from source bit inSourceBit to destination bit
    // inDestBit. Bit n of a buffer is bit n mod 8 (0 the least significant) of
    // byte n / 8. Nothing happens for a negative source bit or one at or
    // beyond the source's end, a negative destination bit or a count below 1;
    // a run past the source's end is shortened. A destination too short for
    // the last bit is lengthened with zero bytes. Destination bits outside the
    // run keep their values. Source and destination may be the same buffer.
    static void CopyBitBlock_LBE_LBE(const GBuffer& inSource, int32_t inSourceBit, int32_t inBitCount,
                                     GBuffer& ioDest, int32_t inDestBit);
};
