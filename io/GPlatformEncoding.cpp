#include "io/GPlatformEncoding.h"

#include "core/GBuffer.h"
#include "core/GCharCode.h"
#include "io/GPlatformEncodingFactory.h"
#include "io/GUnicodeEncoding.h"

GPlatformEncoding::GPlatformEncoding() : fModifiers(0)
{
}

GPlatformEncoding::~GPlatformEncoding() = default;

GPlatformEncoding* GPlatformEncoding::GetInstance()
{
    GPlatformEncodingFactory* factory = GPlatformEncodingFactory::GetInstance();
    return factory ? factory->GetPlatformEncoding() : nullptr;
}

bool GPlatformEncoding::GetGlyphName(const GCharCode& inCode, GBuffer& outName) const
{
    outName.Clear();
    if (inCode.GetLength() == 0)
        return false;
    const uint32_t value = static_cast<uint32_t>(inCode);
    int32_t minimalLength = 1;
    while (minimalLength < 4 && (value >> (8 * minimalLength)) != 0)
        ++minimalLength;

    // Leading zero bytes are part of the longer strings: a code page whose
    // characters are longer than their value shows is found that way.
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    GBuffer unit;
    bool found = false;
    for (int32_t length = 4; length >= minimalLength && !found; --length) {
        unsigned char bytes[4];
        for (int32_t i = 0; i < length; ++i)
            bytes[i] = static_cast<unsigned char>(value >> (8 * (length - 1 - i)));
        const int32_t result = ConvertTo(GBuffer(bytes, length), unicode, unit);
        found = unit.GetLength() == 2 && (length == minimalLength || result == cLossless);
    }
    if (!found || unicode == nullptr)
        return false;
    return unicode->GetGlyphName(GCharCode(static_cast<uint16_t>(unit.GetWordAt(0))), outName);
}

void GPlatformEncoding::GetCharCode(const GBuffer& inName, GCharCode& outCode) const
{
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    GCharCode character;
    if (unicode != nullptr)
        unicode->GetCharCode(inName, character);
    GBuffer text;
    GBuffer bytes;
    if (character.GetLength() == 2) {
        character.GetUnicode(text);
        if (ConvertFromUnicode(text, bytes) == cLossless) {
            outCode.Set(bytes);
            return;
        }
    }
    outCode.Clear();
}
