#include "io/GMacExpertEncoding.h"
#include "core/GStaticBuffer.h"

#include <cstdint>

#include "io/tables/GEncodingTableRows.h"

GSharedObject<GMacExpertEncoding> GMacExpertEncoding::sMacExpertEncoding;

namespace {
namespace GMacExpertEncodingLocal {

// The glyphs of MacExpertEncoding with their codes.
const GMacExpertRow cMacExpertGlyphs[] = {
#include "io/tables/MacExpert.inc"
};

constexpr int32_t cMacExpertGlyphCount = sizeof(cMacExpertGlyphs) / sizeof(cMacExpertGlyphs[0]);

}  // namespace GMacExpertEncodingLocal
}  // namespace

const GBuffer GMacExpertEncoding::sMacExpertDescription =
    MakeStaticBuffer("MacExpertEncoding");

GMacExpertEncoding::GMacExpertEncoding() : GSimpleEncoding(sMacExpertDescription)
{
    namespace L = GMacExpertEncodingLocal;
    AddMacExpertGlyphs(L::cMacExpertGlyphs, L::cMacExpertGlyphCount);
}

GMacExpertEncoding::~GMacExpertEncoding() = default;

GMacExpertEncoding* GMacExpertEncoding::GetInstance()
{
    return sMacExpertEncoding.Get();
}

void GMacExpertEncoding::SetInstance(GMacExpertEncoding* inEncoding)
{
    sMacExpertEncoding = inEncoding;
}
