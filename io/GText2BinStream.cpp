#include "io/GText2BinStream.h"

#include "core/GBufferSupport.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GString.h"
#include "core/GStringSupport.h"

namespace {
namespace GT2BLocal {

// The byte-order mark U+FEFF in machine order.
GBuffer MachineOrderMark()
{
    GBuffer mark;
    mark += static_cast<unsigned short>(0xFEFF);
    return mark;
}

bool IsUnicodeEncoding(const GEncoding* inEncoding)
{
    static const GBuffer sUnicodeDescription("UnicodeEncoding");
    return inEncoding->GetASCIIDescription() == sUnicodeDescription;
}

GBuffer InEncoding(const char* inASCII, const GEncoding* inEncoding)
{
    GBuffer bytes;
    GString(inASCII).GetBuffer(bytes, inEncoding);
    return bytes;
}

}  // namespace GT2BLocal
}  // namespace

GText2BinStream::GText2BinStream(GOutStream& inTarget, GEncoding* inEncoding)
    : fTarget(&inTarget),
      fOwnsTarget(false),
      fLineEndNeedsCR(GBufferSupport::sLineEndingNeedsCR),
      fLineEndNeedsLF(GBufferSupport::sLineEndingNeedsLF)
{
    SetEncoding(inEncoding, true);
}

GText2BinStream::GText2BinStream(GOutStream* inTarget, GEncoding* inEncoding)
    : fTarget(inTarget),
      fOwnsTarget(true),
      fLineEndNeedsCR(GBufferSupport::sLineEndingNeedsCR),
      fLineEndNeedsLF(GBufferSupport::sLineEndingNeedsLF)
{
    try {
        SetEncoding(inEncoding, true);
    } catch (...) {
        // The target was handed over: it must not leak when the writer
        // cannot be made.
        delete inTarget;
        throw;
    }
}

GText2BinStream::~GText2BinStream()
{
    if (fOwnsTarget)
        delete fTarget;
}

int32_t GText2BinStream::Write(const GBuffer& inData)
{
    return fTarget->Write(inData);
}

void GText2BinStream::SetEncoding(GEncoding* inEncoding, bool inWriteMark)
{
    if (inEncoding == nullptr)
        throw GSimpleException(GMessageIDs::cGeneralException);
    // The character buffers are made before anything changes, so a failing
    // conversion leaves the writer as it was.
    GBuffer carriageReturn = GT2BLocal::InEncoding("\r", inEncoding);
    GBuffer lineFeed = GT2BLocal::InEncoding("\n", inEncoding);
    GBuffer quote = GT2BLocal::InEncoding("\"", inEncoding);
    fEncoding = inEncoding;
    fCarriageReturn.Swap(carriageReturn);
    fLineFeed.Swap(lineFeed);
    fQuote.Swap(quote);
    if (inWriteMark && GT2BLocal::IsUnicodeEncoding(inEncoding))
        fTarget->Write(GT2BLocal::MachineOrderMark());
}

int32_t GText2BinStream::Write(const GString& inText)
{
    GBuffer bytes;
    inText.GetBuffer(bytes, fEncoding.Get());
    return fTarget->Write(bytes);
}

int32_t GText2BinStream::Write(const char* inText)
{
    return Write(GString(inText));
}

void GText2BinStream::WriteEOL()
{
    if (fLineEndNeedsCR)
        fTarget->Write(fCarriageReturn);
    if (fLineEndNeedsLF)
        fTarget->Write(fLineFeed);
}

int32_t GText2BinStream::WriteQuotedString(const GString& inText)
{
    GString quoted(inText);
    GStringSupport::QuoteString(quoted);
    return Write(quoted);
}
