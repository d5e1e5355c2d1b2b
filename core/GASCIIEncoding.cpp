#include "core/GASCIIEncoding.h"
#include "core/GStaticBuffer.h"

#include "core/GCharCode.h"
#include "io/GUnicodeEncoding.h"

namespace GASCIIEncodingLocal {

// The character set in both directions: 7 to 127 stand for themselves,
// everything else has no ASCII character (0 stands for none).
inline unsigned short ASCIIValue(unsigned int inValue)
{
    return GASCIIEncoding::IsCharacter(inValue) ? static_cast<unsigned short>(inValue) : 0;
}

} // namespace GASCIIEncodingLocal

GSharedObject<GASCIIEncoding> GASCIIEncoding::sTheASCIIEncoding;
const GBuffer GASCIIEncoding::sASCIIDescription = MakeStaticBuffer("ASCIIEncoding");

GASCIIEncoding* GASCIIEncoding::GetInstance()
{
    return sTheASCIIEncoding.Get();
}

void GASCIIEncoding::SetInstance(GASCIIEncoding* inEncoding)
{
    sTheASCIIEncoding = inEncoding;
}

int32_t GASCIIEncoding::ConvertFrom(const GBuffer& inSource, const GEncoding* inSourceEncoding,
                                    GBuffer& outTarget) const
{
    if (!inSourceEncoding) {
        outTarget.Clear();
        return cInvalidSource;
    }
    return inSourceEncoding->ConvertTo(inSource, this, outTarget);
}

// Built aside and handed over, so source and target may be the same buffer.
int32_t GASCIIEncoding::ConvertTo(const GBuffer& inSource, const GUnicodeEncoding* inTag,
                                  GBuffer& outTarget) const
{
    // The default character is sign-extended into the unit.
    const unsigned short replacement =
        static_cast<unsigned short>(static_cast<short>(static_cast<signed char>(sDefaultCharacter)));
    const int32_t length = inSource.GetLength();
    int32_t result = cLossless;
    GBuffer unicode;
    if (length > 0)
        unicode.Allocate(2 * length);
    for (int32_t i = 0; i < length; ++i) {
        unsigned short unit = GASCIIEncodingLocal::ASCIIValue(static_cast<unsigned char>(inSource[i]));
        if (unit == 0) {
            unit = replacement;
            result = cReplaced;
        }
        unicode += unit;
    }
    outTarget.Swap(unicode);
    return result;
}

bool GASCIIEncoding::GetGlyphName(const GCharCode& inCode, GBuffer& outName) const
{
    outName.Clear();
    const GUnicodeEncoding* hub = GUnicodeEncoding::GetInstance();
    if (inCode.GetLength() != 1 || !hub)
        return false;
    const GCharCode character(GASCIIEncodingLocal::ASCIIValue(inCode.Get()[0]));
    return hub->GetGlyphName(character, outName);
}

void GASCIIEncoding::GetCharCode(const GBuffer& inName, GCharCode& outCode) const
{
    outCode.Clear();
    const GUnicodeEncoding* hub = GUnicodeEncoding::GetInstance();
    if (!hub)
        return;
    GCharCode character;
    hub->GetCharCode(inName, character);
    if (character.GetLength() != 2)
        return;
    GBuffer unicode;
    GBuffer ascii;
    character.GetUnicode(unicode);
    if (hub->ConvertTo(unicode, this, ascii) == cLossless && ascii.GetLength() == 1)
        outCode.Set(static_cast<unsigned char>(ascii[0]));
}

const GBuffer& GASCIIEncoding::GetASCIIDescription() const
{
    return sASCIIDescription;
}
