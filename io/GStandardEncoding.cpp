#include "io/GStandardEncoding.h"

GSharedObject<GStandardEncoding> GStandardEncoding::sStandardEncoding;

namespace {
namespace GStandardEncodingLocal {

GBuffer MakeStaticBuffer(const char* inText)
{
    GBuffer buffer;
    buffer.SetFromStatic(inText);
    return buffer;
}

}  // namespace GStandardEncodingLocal
}  // namespace

const GBuffer GStandardEncoding::sStandardDescription =
    GStandardEncodingLocal::MakeStaticBuffer("StandardEncoding");

GStandardEncoding::GStandardEncoding() : GSimpleEncoding(sStandardDescription)
{
    AddLatinGlyphs(cStandardColumn);
}

GStandardEncoding::~GStandardEncoding() = default;

GStandardEncoding* GStandardEncoding::GetInstance()
{
    return sStandardEncoding.Get();
}

void GStandardEncoding::SetInstance(GStandardEncoding* inEncoding)
{
    sStandardEncoding = inEncoding;
}
