#include "io/GPDFDocEncoding.h"
#include "core/GStaticBuffer.h"

#include <cstdint>

GSharedObject<GPDFDocEncoding> GPDFDocEncoding::sPDFDocEncoding;

namespace {
namespace GPDFDocEncodingLocal {

// The character of each PDFDoc byte (0: none).
const uint16_t cPDFDocCharacters[256] = {
#include "io/tables/PDFDocToUnicode.inc"
};

}  // namespace GPDFDocEncodingLocal
}  // namespace

const GBuffer GPDFDocEncoding::sPDFDocDescription = MakeStaticBuffer("PDFDocEncoding");

GPDFDocEncoding::GPDFDocEncoding() : GSimpleEncoding(sPDFDocDescription)
{
    // The glyph names follow the Latin set ("fraction" at 0x87, "minus" at
    // 0x8A) while the characters follow what PDF readers show there (U+00F7,
    // U+002D): the name route and the character route may differ.
    AddLatinGlyphNames(cPDFDocColumn);
    AddCharacters(GPDFDocEncodingLocal::cPDFDocCharacters);
}

GPDFDocEncoding::~GPDFDocEncoding() = default;

GPDFDocEncoding* GPDFDocEncoding::GetInstance()
{
    return sPDFDocEncoding.Get();
}

void GPDFDocEncoding::SetInstance(GPDFDocEncoding* inEncoding)
{
    sPDFDocEncoding = inEncoding;
}
