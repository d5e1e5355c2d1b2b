// GString: the framework's text type.
//
// A string is a byte buffer plus a counted reference to the encoding those
// bytes are in. Text stays in the encoding it arrived in (ASCII for numbers
// and literals, the encoding of a file, UTF-8 from a peer) and is converted to
// UTF-16 only when an operation needs characters. There is exactly one stored
// form at a time: converting replaces the bytes and the encoding in place
// (even through const operations: the stored form is a cache of the text),
// and the string stays UTF-16 until it is set anew.
//
// Operations that convert the string itself to composed UTF-16 first:
// GetLength, operator[], SetChar, SetLength, appending a unit, Insert,
// Remove, Replace, ToUpper/ToLower, the Find family, GetSubstring and
// SubstituteParams (plus operator+= of strings in the cases its comment
// names). Comparison, hashing, number reading and GetBuffer work on
// temporary UTF-16 copies and leave the string as it is.
//
// Positions, lengths and counts are 16-bit UTF-16 units from 0; a surrogate
// pair counts as two. Positions within 0 .. length are the caller's duty
// except where an operation says otherwise; out-of-range positions are
// clamped into the text, never used to reach outside it.
//
// The UTF-16 form is machine-order (little-endian) units held by the Unicode
// encoding singleton; "UTF-16" below means a string whose encoding is that
// very object. Byte-taking operations need installed encodings: a null
// encoding argument (for example an encoding used before the framework has
// started) throws GSimpleException 2450, as does any operation that must
// convert while the Unicode encoding is not installed.
//
// Not safe for use by several threads at once, not even through const
// operations only. The encoding reference count is atomic, so separate
// strings that share an encoding may live on different threads.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GEncoding.h"
#include "core/GSharedObject.h"

template <class T>
class GTable;

class GString {
public:
    // The empty string without encoding.
    static const GString cEmptyString;

    // A string holds no pointer into itself: containers may move it by
    // copying its bytes.
    static constexpr bool cBitwiseRelocatable = true;

    // ---- Construction, assignment, destruction ----------------------------

    // No bytes, no encoding.
    GString();
    // The C string's bytes up to its NUL, in ASCII; no normalize step. A null
    // pointer gives the empty text in ASCII.
    GString(const char* inText);
    // The byte-taking constructors and Set overloads end with the normalize
    // flag: true keeps the bytes in the given encoding and applies that
    // encoding's Normalize (UTF-16 text is composed, other encodings keep
    // their bytes); false converts the bytes to UTF-16 at once, without
    // composition (text that must keep its exact code units).
    //
    // Bytes up to the encoding's GetLength (first zero byte; first zero unit
    // for UTF-16); a null text gives no bytes.
    GString(const char* inText, const GEncoding* inEncoding, bool inNormalize = true);
    // Exactly inLength bytes (a negative length counts as 0).
    GString(const unsigned char* inBytes, int32_t inLength, const GEncoding* inEncoding,
            bool inNormalize = true);
    GString(const GBuffer& inBytes, const GEncoding* inEncoding, bool inNormalize = true);
    GString(const GString& inOther);
    // Takes the other string's bytes and encoding; the other becomes empty
    // without encoding.
    GString(GString&& ioOther) noexcept;
    ~GString();

    GString& operator=(const GString& inOther);
    GString& operator=(GString&& ioOther) noexcept;

    void Set(const char* inText, const GEncoding* inEncoding, bool inNormalize = true);
    void Set(const unsigned char* inBytes, int32_t inLength, const GEncoding* inEncoding,
             bool inNormalize = true);
    void Set(const GBuffer& inBytes, const GEncoding* inEncoding, bool inNormalize = true);

    // Byte length 0 (the storage stays); the encoding is let go.
    void Clear();

    // ---- Numbers to text (ASCII) -------------------------------------------

    explicit GString(int32_t inValue);               // "%d"
    explicit GString(uint32_t inValue);              // "%u"
    explicit GString(int64_t inValue);               // decimal
    explicit GString(uint64_t inValue);              // decimal
    // Fixed notation, 6 fraction digits, trailing fraction zeros and a bare
    // point removed: 2.5 gives "2.5", 3.0 gives "3", 1e-9 gives "0".
    explicit GString(double inValue);
    // The value printed with the caller's printf format (GBuffer::Set).
    GString(double inValue, const GBuffer& inFormat);
    // Fixed notation with inDigits fraction digits.
    GString(double inValue, int32_t inDigits);

    void Set(int32_t inValue);
    void Set(uint32_t inValue);
    // At least inDigits digits, zero-padded after any sign: (-7, 3) gives "-007".
    void SetInt(int32_t inValue, int32_t inDigits);
    void Set(double inValue);
    void Set(double inValue, const GBuffer& inFormat);
    void Set(double inValue, int32_t inDigits);
    void SetWithHighPrecision(double inValue);

    // ---- Representation and conversion ------------------------------------

    // The stored bytes as they are.
    const GBuffer& GetEncodedBuffer() const { return fBytes; }
    // The encoding reference; empty for a string without encoding.
    const GSharedObject<GEncoding>& GetEncoding() const { return fEncoding; }
    // The encoding's ASCII description ("ASCIIEncoding", "UnicodeEncoding",
    // ...); "NULL" for a string without encoding.
    const GBuffer& GetEncodingName() const;
    // Converts the stored form to composed UTF-16 in place; a string without
    // encoding just gets the Unicode encoding. UTF-16 text stays as it is.
    void EnsureUnicode() const;
    // The normalize step (see the byte-taking constructors).
    void Normalize(bool inNormalize);
    // The text in the target encoding, into outBuffer; returns the conversion
    // result (1 lossless, 2 characters replaced, 4 invalid source, or'ed).
    // UTF-16 output is composed. A string without encoding gives length 0
    // and 1. The string itself does not change.
    int32_t GetBuffer(GBuffer& outBuffer, const GEncoding* inTarget) const;
    GBuffer GetBuffer(const GEncoding* inTarget) const;
    // Whether bytes claimed to be in the encoding are valid in it. Encodings
    // other than ASCII, MacRoman, PDFDoc, UTF-8, Unicode and WinAnsi are taken
    // on trust (true); a null encoding gives false.
    static bool AreCompatible(const GBuffer& inBytes, const GEncoding* inEncoding);

    // ---- Length and units ---------------------------------------------------

    int32_t GetLength() const;
    // Byte length 0; never converts.
    bool IsEmpty() const { return fBytes.IsEmpty(); }
    unsigned short operator[](int32_t inIndex) const;
    void SetChar(int32_t inIndex, unsigned short inUnit);
    // Truncates, or extends with units of unspecified value.
    void SetLength(int32_t inLength);

    // ---- Editing -------------------------------------------------------------

    // Appends the other text. An empty string (or one without encoding)
    // becomes a copy of the other; the same encoding appends bytes; otherwise
    // the result is UTF-16. The seam is not composed again.
    GString& operator+=(const GString& inOther);
    GString& operator+=(unsigned short inUnit);
    // Inserts a UTF-16 copy of the other text before the position.
    void Insert(int32_t inPosition, const GString& inOther);
    // Inserts one unit before the position; outside 0 .. length nothing.
    void Insert(int32_t inPosition, unsigned short inUnit);
    void Remove(int32_t inStart, int32_t inCount);
    // From the start position on replaces every occurrence of inFind by
    // inWith, searching on after each inserted text. True when anything was
    // replaced; an empty inFind replaces nothing. inFind and inWith are
    // converted to UTF-16 in place too.
    bool Replace(int32_t inStart, const GString& inFind, const GString& inWith);
    bool Replace(int32_t inStart, unsigned short inFind, unsigned short inWith);
    // Fixed 16-bit case mapping of every unit (surrogates unchanged); a
    // string without encoding or bytes is left as it is.
    void ToUpper();
    void ToLower();

    // ---- Searching and substrings (positions, -1 when absent) --------------

    // An empty inText gives 0 whatever the start; a non-empty one in an
    // empty text -1.
    int32_t Find(const GString& inText, int32_t inStart = 0) const;
    int32_t FindFirst(unsigned short inUnit, int32_t inStart = 0) const;
    // The first position holding any of the inCount units of inUnits.
    int32_t FindFirst(const unsigned short* inUnits, int32_t inCount, int32_t inStart) const;
    int32_t FindFirstNot(unsigned short inUnit, int32_t inStart = 0) const;
    // The first position holding none of the units (with no units: the start).
    int32_t FindFirstNot(const unsigned short* inUnits, int32_t inCount, int32_t inStart) const;
    // The last position at or before inEnd holding the unit; an end beyond
    // the text means the whole text.
    int32_t FindLast(unsigned short inUnit, int32_t inEnd = INT32_MAX) const;
    // inLength units from inStart as a new composed UTF-16 string; fewer when
    // the text ends first, empty when the start lies beyond the end. A length
    // of -1 (or any negative length) means "to the end".
    GString GetSubstring(int32_t inStart, int32_t inLength = -1) const;
    // The same units into outString (UTF-16), without composition.
    void GetSubstring(GString& outString, int32_t inStart, int32_t inLength) const;

    // ---- Parameters ------------------------------------------------------------

    // Replaces "%1" .. "%9" by the parameter of that number and each "%s" by
    // the next parameter in turn; references beyond the parameters stay as
    // written, "%" has no escape and inserted text is not scanned again. The
    // result is composed UTF-16. A null parameter counts as an empty text.
    GString& SubstituteParams(const GTable<const GString*>& inParams);
    GString& SubstituteParams(const GString& inParam1);
    GString& SubstituteParams(const GString& inParam1, const GString& inParam2);
    GString& SubstituteParams(const GString& inParam1, const GString& inParam2, const GString& inParam3);
    // String pointers ended by a null pointer.
    GString& SubstituteParams(const GString* inParam1, ...);
    // The number of places naming a parameter ("%1" .. "%9" or "%s").
    int32_t GetNumSubstitutes() const;

    // ---- Comparison and hashing ---------------------------------------------

    // Byte order of the little-endian UTF-16 forms (not a code-unit order).
    static bool IsLessThan(const GString& inFirst, const GString& inSecond);
    // As IsLessThan on lower-cased copies.
    static bool IsLessThanIgnoreCase(const GString& inFirst, const GString& inSecond);
    // The GBuffer hash of the UTF-16 form: equal texts in any encoding hash
    // alike.
    uint32_t GetHash() const;

    // ---- Text to numbers (read from an ASCII copy) ---------------------------

    int32_t GetInt32() const;    // as atol with a 32-bit long
    int64_t GetInt64() const;    // white space, one sign, digits
    uint32_t GetUInt32() const;  // the low 32 bits of GetInt64 ("-1" gives 4294967295)
    double GetReal() const;

private:
    friend bool operator==(const GString& inFirst, const GString& inSecond);
    friend bool operator<(const GString& inFirst, const GString& inSecond);

    // True when the encoding is the installed Unicode singleton.
    bool IsUnicode() const;
    // Replaces bytes and encoding, then applies the normalize step.
    void SetBytes(const unsigned char* inBytes, int32_t inLength, const GEncoding* inEncoding,
                  bool inNormalize);
    // Digits from GBuffer in the ASCII encoding.
    void SetASCIIDigits(GBuffer& ioDigits);
    // The UTF-16 form of the text without changing the string.
    void GetUnicodeCopy(GBuffer& outUnits) const;
    // Case mapping of every unit (upper when inUpper).
    void MapCase(bool inUpper);

    mutable GBuffer fBytes;                      // the text in fEncoding
    mutable GSharedObject<GEncoding> fEncoding;  // empty: a string without encoding
};

bool operator==(const GString& inFirst, const GString& inSecond);
inline bool operator!=(const GString& inFirst, const GString& inSecond) { return !(inFirst == inSecond); }
bool operator<(const GString& inFirst, const GString& inSecond);
inline bool operator>(const GString& inFirst, const GString& inSecond) { return inSecond < inFirst; }
inline bool operator<=(const GString& inFirst, const GString& inSecond) { return !(inFirst > inSecond); }
inline bool operator>=(const GString& inFirst, const GString& inSecond) { return !(inFirst < inSecond); }

// A copy of the first with the second appended by operator+=.
const GString operator+(const GString& inFirst, const GString& inSecond);
