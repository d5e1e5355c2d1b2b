// A single-byte encoding defined by two mappings per byte: a PostScript glyph
// name and a Unicode character. The glyph names let two such encodings
// convert into each other where Unicode does not help (the glyph-name route
// of GCustomEncoding::ConvertFrom).
//
// Each byte may have a glyph name (its flag says so; the name itself may be
// empty) and a character (its machine-order UTF-16 text, empty when none).
// The reverse look-ups, name to byte and character to byte, keep the first
// byte entered for a name or a character.
//
// The mappings are entered by the constructors of the derived encodings and
// never change afterwards, so any thread may convert at the same time.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/GBuffer.h"
#include "core/GCharCode.h"
#include "core/GDict.h"
#include "core/GEncoding.h"
#include "core/GTable.h"

// Character codes as dictionary keys: codes of one to four bytes hash as
// their value, longer ones by folding their bytes (with the length, so that
// codes of different lengths spread apart). A code holds no pointer into
// itself, so the dictionary may move it by its bytes.
template <>
struct GDictKeyTraits<GCharCode, void> {
    static uint32_t Hash(const GCharCode& inKey)
    {
        const int32_t length = inKey.GetLength();
        if (length <= 4)
            return static_cast<uint32_t>(inKey);
        const unsigned char* bytes = inKey.Get();
        uint32_t hash = static_cast<uint32_t>(length);
        for (int32_t i = 0; i < length; ++i)
            hash = hash * 31u + bytes[i];
        return hash;
    }
    static bool Equal(const GCharCode& inA, const GCharCode& inB) { return inA == inB; }
};

template <>
struct GIsBitwiseRelocatable<GCharCode> : std::true_type {};

struct GLatinCharsetRow;
struct GMacExpertRow;

class GSimpleEncoding : public GCustomEncoding {
public:
    // An empty encoding: no byte has a glyph name or a character.
    explicit GSimpleEncoding(const GBuffer& inDescription = sSimpleDescription);

    // Keeps the base's typed conversions visible beside the override below.
    using GEncoding::ConvertTo;

    // When the name is not empty or inHasName is true, the name becomes the
    // byte's glyph name (its flag is set) and the byte the name's byte unless
    // the name already has one. When the code is not empty, its UTF-16 form
    // becomes the byte's character and the byte the code's byte unless the
    // code already has one.
    void AddMapping(unsigned char inByte, const GBuffer& inName, const GCharCode& inCode, bool inHasName);
    // A glyph name and a UTF-16 character.
    void AddMapping(unsigned char inByte, const GBuffer& inName, unsigned short inUnicode);
    // A glyph name only.
    void AddMapping(unsigned char inByte, const GBuffer& inName);
    // A character only.
    void AddMapping(unsigned char inByte, const GCharCode& inCode);
    void AddMapping(unsigned char inByte, unsigned short inUnicode);

    // True when the byte has a glyph name (flag set) or a character.
    bool HasMapping(unsigned char inByte) const;

    // Each byte becomes its character; a byte without one becomes the
    // default character (one UTF-16 unit) and makes the result 2.
    int32_t ConvertTo(const GBuffer& inSource, const GUnicodeEncoding* inTag,
                      GBuffer& outTarget) const override;
    // Each UTF-16 unit becomes the byte of its character; a unit without a
    // byte becomes the default character and makes the result 2.
    int32_t ConvertFromUnicode(const GBuffer& inSource, GBuffer& outTarget) const override;
    // The glyph name of a one-byte code whose byte has its name flag set (the
    // name may be empty) and true; false and an empty name otherwise.
    bool GetGlyphName(const GCharCode& inCode, GBuffer& outName) const override;
    // The byte of the glyph name as a one-byte code; an empty code when no
    // byte has that name.
    void GetCharCode(const GBuffer& inName, GCharCode& outCode) const override;
    // The description given to the constructor.
    const GBuffer& GetASCIIDescription() const override;

    // "SimpleEncoding".
    static const GBuffer sSimpleDescription;

protected:
    // Ends only through the last Release.
    ~GSimpleEncoding() override;

    // The four code columns of the Latin character set.
    enum LatinColumn : int32_t {
        cStandardColumn,
        cMacRomanColumn,
        cWinAnsiColumn,
        cPDFDocColumn,
    };

    // Fill steps of the derived encodings' constructors. Rows are taken in
    // their table order; a code of 0 means the encoding lacks the glyph.
    // The glyph name of every Latin row that has a code in the column.
    void AddLatinGlyphNames(LatinColumn inColumn);
    // The same, each with the character the Unicode encoding gives its name.
    void AddLatinGlyphs(LatinColumn inColumn);
    // Each row's glyph name with the character the Unicode encoding gives it.
    void AddMacExpertGlyphs(const GMacExpertRow* inRows, int32_t inCount);
    // The character of every byte whose table entry (256 UTF-16 units by
    // byte) is not 0, in byte order.
    void AddCharacters(const uint16_t (&inTable)[256]);
    // A glyph name and the character the Unicode encoding gives it (only the
    // name when the Unicode encoding does not know it or is not installed).
    void AddGlyphWithCharacter(unsigned char inByte, const GBuffer& inName);

private:
    // The row's code in the column; 0 when the encoding lacks the glyph.
    static uint8_t GetLatinCode(const GLatinCharsetRow& inRow, LatinColumn inColumn);

    GBuffer fDescription;
    // Glyph name by byte; a name counts only when the byte's flag is set.
    GTable<GBuffer> fGlyphNames;
    bool fHasGlyphName[256];
    // The (first) byte of each glyph name.
    GDict<GBuffer, unsigned char> fBytesOfGlyphNames;
    // Machine-order UTF-16 text by byte, empty for a byte without character.
    GTable<GBuffer> fUnicodeTexts;
    // The (first) byte of each character, keyed by its two-byte code.
    GDict<GCharCode, unsigned char> fBytesOfCharCodes;
};
