// The UTF-16 encoding: the hub of every text conversion and the keeper of the
// process-wide glyph-name knowledge.
//
// Its text is machine-order UTF-16 without a byte-order mark, counted in
// bytes; every conversion reads length / 2 units (an odd last byte is
// ignored) and treats each unit as one character (surrogates included).
// Besides the conversions into the single-byte targets it maps characters to
// PostScript glyph names and back, knows the compatibility character of a
// character, and puts text into composed form.
//
// Initialize builds the glyph-name and compatibility dictionaries; the look-
// ups answer "none" outside Initialize .. Finalize. The conversions into the
// single-byte targets work at any time. After Initialize everything is
// read-only, so any thread may use the encoding without locks.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GDict.h"
#include "core/GEncoding.h"
#include "core/GSharedObject.h"
#include "core/GTable.h"

class GCharCode;

class GUnicodeEncoding : public GEncoding {
public:
    GUnicodeEncoding() = default;

    // Builds the glyph-name, character-code and compatibility dictionaries
    // from the compiled-in tables; a second call without Finalize does nothing.
    static void Initialize();
    // Frees the dictionaries (those that exist) and forgets them.
    static void Finalize();

    // The installed singleton; null before start-up and after shut-down.
    static GUnicodeEncoding* GetInstance();
    // Acquires the new object (when not null), then releases the old one.
    static void SetInstance(GUnicodeEncoding* inEncoding);

    using GEncoding::ConvertTo;

    // Asks the source encoding to convert the source into UTF-16 (its
    // ConvertTo towards this encoding); a null source encoding gives 4.
    int32_t ConvertFrom(const GBuffer& inSource, const GEncoding* inSourceEncoding,
                        GBuffer& outTarget) const override;
    // UTF-16 into one byte per unit; units without a byte become the default
    // character (result 2).
    int32_t ConvertTo(const GBuffer& inSource, const GPDFDocEncoding* inTag,
                      GBuffer& outTarget) const override;
    // The target's ConvertFromUnicode; a null target gives 4.
    int32_t ConvertTo(const GBuffer& inSource, const GCustomEncoding* inTarget,
                      GBuffer& outTarget) const override;
    int32_t ConvertTo(const GBuffer& inSource, const GWinAnsiEncoding* inTag,
                      GBuffer& outTarget) const override;
    // Units 7 to 127 give their byte, every other unit the default character.
    int32_t ConvertTo(const GBuffer& inSource, const GASCIIEncoding* inTag,
                      GBuffer& outTarget) const override;
    int32_t ConvertTo(const GBuffer& inSource, const GMacRomanEncoding* inTag,
                      GBuffer& outTarget) const override;
    // A copy of the source; result 1.
    int32_t ConvertTo(const GBuffer& inSource, const GUnicodeEncoding* inTag,
                      GBuffer& outTarget) const override;

    // The preferred glyph name of a one- or two-byte code; false and an empty
    // name when it has none.
    bool GetGlyphName(const GCharCode& inCode, GBuffer& outName) const override;
    // The character of a glyph name (exact bytes) as a two-byte code; an
    // empty code for a name that is not in the glyph list.
    void GetCharCode(const GBuffer& inName, GCharCode& outCode) const override;
    // "UnicodeEncoding".
    const GBuffer& GetASCIIDescription() const override;
    // Composes the text in place (EnsureComposedUnicode).
    void Normalize(GBuffer& ioText) const override;
    // Twice the number of 16-bit units before the first zero unit; 0 for null.
    int32_t GetLength(const unsigned char* inText) const override;

    // Every glyph name of a one- or two-byte code, the preferred one first;
    // an empty table when it has none.
    virtual void GetGlyphNameTable(const GCharCode& inCode, GTable<GBuffer>& outNames) const;
    // The compatibility character of a code of at most two bytes (an empty
    // code counts as U+0000): true with the character as a two-byte code in
    // outCompatChar; false (outCompatChar unchanged) when it has none.
    virtual bool GetCompatChar(const GCharCode& inCode, GCharCode& outCompatChar) const;
    // Replaces base characters followed by combining marks by precomposed
    // characters, in place, through the system's string folding; the text
    // stays unchanged when nothing can be composed. Returns the buffer.
    virtual GBuffer& EnsureComposedUnicode(GBuffer& ioText) const;

    // The glyph-name-to-character dictionary itself; null outside
    // Initialize .. Finalize.
    const GDict<GBuffer, unsigned short>* GetCharCodes() const;

private:
    ~GUnicodeEncoding() override = default;

    static GSharedObject<GUnicodeEncoding> sTheUnicodeEncoding;
    // A character with exactly one glyph name, to that name.
    static GDict<unsigned short, GBuffer>* sGlyphNames;
    // A character with two or more glyph names, to its names (preferred first).
    static GDict<unsigned short, GTable<GBuffer>>* sGlyphNameTables;
    // Glyph name (ASCII) to character.
    static GDict<GBuffer, unsigned short>* sCharCodes;
    // Character to its compatibility character.
    static GDict<unsigned short, unsigned short>* sUnicodeCompatCharsDict;
    static const GBuffer sUnicodeDescription;
};
