#include "io/GMacRomanEncoding.h"
#include "core/GStaticBuffer.h"

#include <cstdint>

GSharedObject<GMacRomanEncoding> GMacRomanEncoding::sMacRomanEncoding;

namespace {
namespace GMacRomanEncodingLocal {

// The character of each MacRoman byte (0: none).
const uint16_t cMacRomanCharacters[256] = {
#include "io/tables/MacRomanToUnicode.inc"
};

}  // namespace GMacRomanEncodingLocal
}  // namespace

const GBuffer GMacRomanEncoding::sMacRomanDescription =
    MakeStaticBuffer("MacRomanEncoding");

GMacRomanEncoding::GMacRomanEncoding() : GSimpleEncoding(sMacRomanDescription)
{
    AddLatinGlyphNames(cMacRomanColumn);
    AddCharacters(GMacRomanEncodingLocal::cMacRomanCharacters);
}

GMacRomanEncoding::~GMacRomanEncoding() = default;

GMacRomanEncoding* GMacRomanEncoding::GetInstance()
{
    return sMacRomanEncoding.Get();
}

void GMacRomanEncoding::SetInstance(GMacRomanEncoding* inEncoding)
{
    sMacRomanEncoding = inEncoding;
}
