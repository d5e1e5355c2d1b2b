#include "io/GStandardEncoding.h"
#include "core/GStaticBuffer.h"

GSharedObject<GStandardEncoding> GStandardEncoding::sStandardEncoding;

const GBuffer GStandardEncoding::sStandardDescription =
    MakeStaticBuffer("StandardEncoding");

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
