// The 7-bit ASCII encoding: the encoding of every number and literal a
// string makes. Bytes and UTF-16 units 7 to 127 are characters of the same
// value; 0 to 6 and everything from 128 up have no representation and become
// the default character (result 2).
//
// One process-wide instance is installed by the framework start-up and
// removed by its shut-down; strings hold counted references, so a replaced
// instance lives on until the last string using it is gone.
#pragma once

#include <cstdint>

#include "core/GBuffer.h"
#include "core/GEncoding.h"
#include "core/GSharedObject.h"

class GASCIIEncoding : public GEncoding {
public:
    GASCIIEncoding() = default;

    // Keeps the base's typed conversions visible beside the override below.
    using GEncoding::ConvertTo;

    // Asks the source encoding to convert itself towards ASCII.
    int32_t ConvertFrom(const GBuffer& inSource, const GEncoding* inSourceEncoding,
                        GBuffer& outTarget) const override;
    // One UTF-16 unit per byte.
    int32_t ConvertTo(const GBuffer& inSource, const GUnicodeEncoding* inTag,
                      GBuffer& outTarget) const override;
    // Glyph names of one-byte codes, through the Unicode encoding.
    bool GetGlyphName(const GCharCode& inCode, GBuffer& outName) const override;
    // The one-byte code of a glyph name whose character is ASCII.
    void GetCharCode(const GBuffer& inName, GCharCode& outCode) const override;
    const GBuffer& GetASCIIDescription() const override;

    // Whether a byte or UTF-16 unit is an ASCII character of this system
    // (7 to 127); every other one becomes the default character.
    static bool IsCharacter(unsigned int inValue) { return inValue >= 7 && inValue <= 127; }

    // The installed instance; null before start-up and after shut-down.
    static GASCIIEncoding* GetInstance();
    // Acquires the new instance (when not null), then releases the previous one.
    static void SetInstance(GASCIIEncoding* inEncoding);

    static GSharedObject<GASCIIEncoding> sTheASCIIEncoding;
    static const GBuffer sASCIIDescription;

private:
    // Ends only through the last Release.
    ~GASCIIEncoding() override = default;
};
