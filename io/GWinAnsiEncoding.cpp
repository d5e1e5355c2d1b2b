#include "io/GWinAnsiEncoding.h"
#include "core/GStaticBuffer.h"

#include <cstdint>

GSharedObject<GWinAnsiEncoding> GWinAnsiEncoding::sWinAnsiEncoding;

namespace {
namespace GWinAnsiEncodingLocal {

// The character of each WinAnsi byte (0: none).
const uint16_t cWinAnsiCharacters[256] = {
#include "io/tables/WinAnsiToUnicode.inc"
};

constexpr unsigned char cBulletByte = 0x95;
constexpr unsigned short cBulletCharacter = 0x2022;

}  // namespace GWinAnsiEncodingLocal
}  // namespace

const GBuffer GWinAnsiEncoding::sWinAnsiDescription = MakeStaticBuffer("WinAnsiEncoding");

GWinAnsiEncoding::GWinAnsiEncoding() : GSimpleEncoding(sWinAnsiDescription)
{
    namespace L = GWinAnsiEncodingLocal;
    const GBuffer bullet = MakeStaticBuffer("bullet");
    // The bullet's own code comes first, so that the name and the character
    // lead back to 0x95 and not to 0x7F or an undefined code.
    AddMapping(L::cBulletByte, bullet, L::cBulletCharacter);
    AddLatinGlyphNames(cWinAnsiColumn);
    // The codes the Latin set leaves without a glyph show a bullet.
    for (int32_t byte = 0x21; byte <= 0xFF; ++byte) {
        if (!HasMapping(static_cast<unsigned char>(byte)))
            AddMapping(static_cast<unsigned char>(byte), bullet);
    }
    AddCharacters(L::cWinAnsiCharacters);
}

GWinAnsiEncoding::~GWinAnsiEncoding() = default;

GWinAnsiEncoding* GWinAnsiEncoding::GetInstance()
{
    return sWinAnsiEncoding.Get();
}

void GWinAnsiEncoding::SetInstance(GWinAnsiEncoding* inEncoding)
{
    sWinAnsiEncoding = inEncoding;
}
