// Default behaviour of every encoding: typed conversions through UTF-16,
// description test, no normalisation, NUL-terminated byte length, the
// process-wide default character, and the conversion of GCustomEncoding that
// falls back to glyph names when the way through UTF-16 loses characters.
#include "core/GEncoding.h"

#include "core/GBuffer.h"
#include "core/GCharCode.h"
#include "io/GUnicodeEncoding.h"

char GEncoding::sDefaultCharacter = '@';

void GEncoding::SetDefaultCharacter(char inCharacter)
{
    sDefaultCharacter = inCharacter;
}

char GEncoding::GetDefaultCharacter()
{
    return sDefaultCharacter;
}

// This encoding's bytes into UTF-16 (slot 7), then UTF-16 into the typed
// target by the Unicode encoding. An invalid source stops after the first
// step and leaves the target as it was. Without an installed Unicode encoding
// (before start-up or after shut-down) the second step cannot run: the
// result is then 4 and the target is left alone as well.
template <class Target>
int32_t GEncoding::ConvertThroughUnicode(const GBuffer& inSource, const Target* inTag,
                                         GBuffer& outTarget) const
{
    const GUnicodeEncoding* hub = GUnicodeEncoding::GetInstance();
    GBuffer unicode;
    const int32_t first = ConvertTo(inSource, hub, unicode);
    if ((first & cInvalidSource) || !hub)
        return cInvalidSource;
    return first | hub->ConvertTo(unicode, inTag, outTarget);
}

int32_t GEncoding::ConvertTo(const GBuffer& inSource, const GPDFDocEncoding* inTag,
                             GBuffer& outTarget) const
{
    return ConvertThroughUnicode(inSource, inTag, outTarget);
}

int32_t GEncoding::ConvertTo(const GBuffer& inSource, const GCustomEncoding* inTag,
                             GBuffer& outTarget) const
{
    return ConvertThroughUnicode(inSource, inTag, outTarget);
}

int32_t GEncoding::ConvertTo(const GBuffer& inSource, const GWinAnsiEncoding* inTag,
                             GBuffer& outTarget) const
{
    return ConvertThroughUnicode(inSource, inTag, outTarget);
}

int32_t GEncoding::ConvertTo(const GBuffer& inSource, const GASCIIEncoding* inTag,
                             GBuffer& outTarget) const
{
    return ConvertThroughUnicode(inSource, inTag, outTarget);
}

int32_t GEncoding::ConvertTo(const GBuffer& inSource, const GMacRomanEncoding* inTag,
                             GBuffer& outTarget) const
{
    return ConvertThroughUnicode(inSource, inTag, outTarget);
}

bool GEncoding::IsOfType(const GBuffer& inDescription) const
{
    return GetASCIIDescription() == inDescription;
}

void GEncoding::Normalize(GBuffer& ioText) const
{
}

int32_t GEncoding::GetLength(const unsigned char* inText) const
{
    if (!inText)
        return 0;
    int32_t length = 0;
    while (inText[length] != 0)
        ++length;
    return length;
}

// Source to UTF-16 by the source encoding, then UTF-16 into this encoding.
// When either step is not lossless, every source character (a 16-bit unit of
// UTF-16 text, else a byte) is mapped by its glyph name instead: the source
// names it, this encoding gives its code for the name. That second way is
// taken only when it maps every character; otherwise the first attempt's
// output and the result of its first step that was not lossless stand.
//
// A source that reached UTF-16 with replacements (result 2) is still
// converted into this encoding, so a failed glyph mapping leaves the text with
// its default characters rather than an empty target. Only an invalid source
// (result 4) leaves the target empty.
//
// The result is built aside and handed over at the end, so a caller may pass
// the same buffer as source and target.
int32_t GCustomEncoding::ConvertFrom(const GBuffer& inSource, const GEncoding* inSourceEncoding,
                                     GBuffer& outTarget) const
{
    GBuffer converted;
    if (!inSourceEncoding) {
        outTarget.Swap(converted);
        return cInvalidSource;
    }

    const GUnicodeEncoding* hub = GUnicodeEncoding::GetInstance();
    GBuffer unicode;
    int32_t failed = inSourceEncoding->ConvertTo(inSource, hub, unicode);
    if (!(failed & cInvalidSource)) {
        const int32_t second = ConvertFromUnicode(unicode, converted);
        if (failed == cLossless) {
            if (second == cLossless) {
                outTarget.Swap(converted);
                return cLossless;
            }
            failed = second;
        }
    }

    GBuffer mapped;
    const bool byUnits = hub && inSourceEncoding == hub;
    const int32_t count = byUnits ? inSource.GetLength() / 2 : inSource.GetLength();
    for (int32_t i = 0; i < count; ++i) {
        const GCharCode character = byUnits
            ? GCharCode(static_cast<unsigned short>(inSource.GetWordAt(i)))
            : GCharCode(static_cast<unsigned char>(inSource[i]));
        GBuffer name;
        GCharCode code;
        inSourceEncoding->GetGlyphName(character, name);
        if (!name.IsEmpty())
            GetCharCode(name, code);
        if (code.GetLength() == 0) {
            outTarget.Swap(converted);
            return failed;
        }
        mapped += code;
    }
    outTarget.Swap(mapped);
    return cLossless;
}
