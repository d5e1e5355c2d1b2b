#include "io/GPartialInStream.h"

#include "core/GBuffer.h"
#include "io/GInStreamCloneSupport.h"
#include "io/GMemoryInStream.h"

GPartialInStream::GPartialInStream(GInStream& inSource, int64_t inOffset, int64_t inLength)
    : GPartialInStream(GInStreamCloneSupport::RequireClone(inSource), inOffset, inLength)
{
}

GPartialInStream::GPartialInStream(GInStream* inSource, int64_t inOffset, int64_t inLength)
    : fSource(inSource), fOffset(inOffset), fPosition(inOffset), fLength(inLength < 0 ? -1 : inLength)
{
    // A null source reads as an empty one.
    if (fSource == nullptr)
        fSource = new GMemoryInStream(static_cast<GBuffer*>(nullptr));
    Reset();
}

GPartialInStream::~GPartialInStream()
{
    delete fSource;
}

GInStream* GPartialInStream::CreateClone() const
{
    GPartialInStream* clone = GInStreamCloneSupport::CloneOver<GPartialInStream>(fSource, fOffset, fLength);
    if (clone == nullptr)
        return nullptr;
    clone->Skip(fPosition - fOffset);
    return clone;
}

int64_t GPartialInStream::CutToWindow(int64_t inCount) const
{
    if (fLength < 0)
        return inCount;
    const int64_t left = fOffset + fLength - fPosition;
    return inCount < left ? inCount : left;
}

int32_t GPartialInStream::Read(GBuffer& outBuffer, int32_t inMaxCount)
{
    const int64_t count = CutToWindow(inMaxCount);
    if (count <= 0) {
        outBuffer.Clear();
        return -1;
    }
    const int32_t read = fSource->Read(outBuffer, static_cast<int32_t>(count));
    if (read > 0)
        fPosition += read;
    return read;
}

int64_t GPartialInStream::Skip(int64_t inCount)
{
    const int64_t count = CutToWindow(inCount);
    if (count <= 0)
        return 0;
    const int64_t skipped = fSource->Skip(count);
    if (skipped > 0)
        fPosition += skipped;
    return skipped;
}

void GPartialInStream::Reset()
{
    fSource->Reset();
    if (fOffset > 0)
        fSource->Skip(fOffset);
    fPosition = fOffset;
}

void GPartialInStream::SetPartialLength(int64_t inLength)
{
    fLength = inLength < 0 ? -1 : inLength;
}
