// Free functions on text shared by the framework's buffers and strings:
// splitting and joining, search and replace, white space, locale comparison
// and pattern matching, natural order and numbered name suffixes, guessing the
// encoding of raw bytes and choosing one for writing, the escaped and quoted
// text form of the dictionary and preference files, and scrambling.
//
// "The string becomes UTF-16" below means: it is set from a machine-order
// UTF-16 buffer with the Unicode encoding and the normalize flag true, so its
// text ends up composed.
//
// No function throws on bad input of its own (failures are reported by the
// results each function names); running out of memory raises
// GMemoryException. Strings passed in may be converted in place as GString
// does and must not be used by other threads meanwhile.
#pragma once

#include <cstdint>

#include "core/GPair.h"

class GBuffer;
class GEncoding;
class GRange;
class GString;
template <class T>
class GTable;

namespace GStringSupport {

// ---- White space -------------------------------------------------------------

// White space: backspace, tab, line feed, vertical tab, carriage return and
// space (8, 9, 10, 11, 13, 32). Form feed and NUL are not white space.
bool IsWhiteSpace(unsigned char inByte);
bool IsWhiteSpace(unsigned short inUnit);

// Remove white-space units at the start or the end; a text of white space
// only (or no text) is cleared to the empty string without encoding, any other
// result becomes UTF-16. Return the argument.
GString& StripLeadingWhiteSpace(GString& ioText);
GString& StripTrailingWhiteSpace(GString& ioText);

// ---- Splitting, joining, replacing --------------------------------------------

// Empties outItems, then splits inSource at every occurrence of inSeparator;
// every piece is a UTF-16 string. Empty pieces are kept only with
// inKeepEmpty: "a,,b" gives "a", "", "b" with it and "a", "b" without; an
// empty source gives one empty element with it and none without. An empty
// separator does not split: the source is the only piece.
void SeparatedStringToStringTable(const GString& inSource, const GString& inSeparator, GTable<GString>& outItems,
                                  bool inKeepEmpty);
// The items joined by the separator with GString::operator+=; no items give
// the empty string without encoding.
void StringTableToSeparatedString(const GTable<GString>& inItems, const GString& inSeparator, GString& outText);

// Applies every (search, replace) pair in table order, each to the result of
// the ones before; inserted text is not searched again, and an empty search
// text replaces nothing. The text becomes UTF-16.
void SearchAndReplace(GString& ioText, const GTable<GPair<GString, GString>>& inPairs);

// ---- Comparison and matching ----------------------------------------------------

// Locale comparison in the user's default locale (CompareStringW), the flag
// meaning case-sensitive: -1, 0 or 1, or -2 when the system comparison fails.
int32_t Compare(const GString& inFirst, const GString& inSecond, bool inCaseSensitive);

// Whether the text matches the pattern: with inRegExp a regular expression
// (Perl syntax over UTF-8, see GRegExpSupport) searched in the text with
// inPartial or matched against the whole text without; otherwise containment
// (inPartial: an empty pattern is always contained) or equality. With
// inIgnoreCase letters of either case match each other; the syntax of a
// regular expression keeps its meaning ("\D" stays "not a digit"). A pattern
// the regular-expression engine rejects counts as no match. inInvert turns the
// answer round (so a rejected pattern then gives true).
bool MatchStrings(const GString& inPattern, const GString& inText, bool inIgnoreCase, bool inPartial, bool inInvert,
                  bool inRegExp);

// Equality of lower-cased copies (GString::ToLower).
bool IsEqualIgnoreCase(const GString& inFirst, const GString& inSecond);

// Natural order: a run of digits at the same place after equal prefixes is
// compared by value, so "file9" comes before "file10"; "a01" and "a1" are
// equivalent (neither is less). Otherwise GString ordering decides.
bool IsLessThanAlphanumeric(const GString& inFirst, const GString& inSecond);

// Appends " (2)" to the name, or counts a canonical decimal number in final
// parentheses up: "Report" gives "Report (2)", "Report (2)" gives
// "Report (3)", "Report(9)" gives "Report(10)", "Report (02)" gives
// "Report (02) (2)". With a maximum length other than 0 the name part is cut
// so that the whole fits; a maximum below the suffix's length leaves only the
// suffix.
void IncreaseNumericSuffix(GString& ioName, uint32_t inMaxLength);

// True when the first at sign stands after the first unit and before the last
// one and the text holds no space.
bool IsPossibleEmailAddress(const GString& inText);

// ---- Unicode ranges -------------------------------------------------------------------

// The sets of UTF-16 units GetUnicodeRange gives.
enum RangeSpecifier {
    cLatinCapitalsRange = 0,  // "A" .. "Z" (65 .. 90)
    cCJKRange = 1,            // CJK radicals and symbols, kana, ideographs, compatibility forms
    cAllUnitsRange = 2        // 0 .. 0xFFFF
};

// The units of the set as a range (inclusive bounds). cCJKRange holds
// 0x2E80-0x2EFF, 0x3000-0x30FF, 0x31C0-0x4DBF, 0x4E00-0x9FFF, 0xF900-0xFAFF
// and 0xFE30-0xFE4F. Any other value gives the empty range.
GRange GetUnicodeRange(RangeSpecifier inSpecifier);

// ---- Encodings ----------------------------------------------------------------------

// Sets outText to the bytes in the first encoding that reads them losslessly:
// a byte-order mark (FF FE or FE FF) makes the text UTF-16 at once; bytes
// with zero bytes before non-zero ones can only be UTF-16 (tried when the
// candidates include the Unicode encoding; its byte order is guessed from
// where the zero bytes stand); other bytes are tried in the candidates'
// order, trailing zeros dropped. An empty candidate table means the defaults:
// ASCII, WinAnsi, MacRoman, the platform's ANSI code page, PDFDoc, Shift-JIS
// (for 8-bit bytes), then UTF-16. The bytes keep the accepted encoding. False
// and outText cleared when no candidate fits.
bool AssignEncoding(const GBuffer& inBytes, GString& outText, const GTable<GEncoding*>& inCandidates);
bool AssignEncoding(const GBuffer& inBytes, GString& outText);

// Encodes the text with the first candidate (the defaults above when the
// table is empty) that holds it losslessly; false and an empty outBytes when
// none does. Which encoding was chosen is not reported.
bool GetBuffer(const GString& inText, GBuffer& outBytes, const GTable<GEncoding*>& inCandidates);
bool GetBuffer(const GString& inText, GBuffer& outBytes);
// The text in the encoding (GString::GetBuffer; the conversion result is
// dropped).
GBuffer GetBuffer(const GString& inText, const GEncoding* inEncoding);

// ---- Escaped and quoted text ------------------------------------------------------------

// The escaped form of the dictionary and preference text files: tab becomes
// backslash t, every line end (CR, LF, CR LF, LF CR) backslash n, a double
// quote backslash double quote, a backslash two backslashes. The string
// becomes UTF-16.
void ReplaceSpecialChars(GString& ioText);
// The quoted form: a double quote, the escaped text, a double quote. The
// string becomes UTF-16.
void QuoteString(GString& ioText);
// Escaped form back to text: a backslash character (92, 128 or the yen sign
// 165) followed by a double quote, an apostrophe or a backslash gives that
// character, followed by n the platform line end, by t a tab; any other pair
// stays as it is, as does a backslash character at the very end. The string
// becomes UTF-16.
void SetSpecialCharacters(GString& ioText);
// Every line end (CR, LF, CR LF or LF CR) becomes one default character
// (GEncoding::GetDefaultCharacter). The string becomes UTF-16.
void ReplaceSpecialEndCharsWithDefaultChar(GString& ioText);

// ---- Scrambling ---------------------------------------------------------------------------

// The byte transform of scrambled text: every byte b becomes
// ((b XOR cScrambleXorKey) + cScrambleAddKey) mod 256. The scrambling stream
// filters use the same pair, so text scrambled by either reads back with the
// other. This keeps stored values from being readable at a glance and
// nothing more: it is a fixed, keyless transform, no protection of a secret.
constexpr unsigned char cScrambleXorKey = 0xA5;
constexpr unsigned char cScrambleAddKey = 0x3B;

// The text's UTF-8 bytes, scrambled, as lower-case hexadecimal digits (two
// per byte) followed by ">": an ASCII string of 2 x n + 1 characters.
GString Scramble(const GString& inText);
// The inverse of Scramble (white space between the digits is skipped, upper-
// case digits are accepted, ">" ends the data); the empty string without
// encoding when the text holds anything else.
GString DeScramble(const GString& inText);

}  // namespace GStringSupport
