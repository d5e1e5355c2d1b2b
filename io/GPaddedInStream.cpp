#include "io/GPaddedInStream.h"

#include "core/GBuffer.h"
#include "io/GInStreamCloneSupport.h"
#include "io/GMemoryInStream.h"

GPaddedInStream::GPaddedInStream(GInStream& inSource, uint32_t inBlockSize, unsigned char inPadByte)
    : GPaddedInStream(GInStreamCloneSupport::RequireClone(inSource), inBlockSize, inPadByte)
{
}

GPaddedInStream::GPaddedInStream(GInStream* inSource, uint32_t inBlockSize, unsigned char inPadByte)
    : fSource(inSource), fDelivered(0), fBlockSize(inBlockSize > 0 ? inBlockSize : 1), fPadByte(inPadByte)
{
    // A null source reads as an empty one.
    if (fSource == nullptr)
        fSource = new GMemoryInStream(static_cast<GBuffer*>(nullptr));
    fSource->Reset();
}

GPaddedInStream::~GPaddedInStream()
{
    delete fSource;
}

GInStream* GPaddedInStream::CreateClone() const
{
    GPaddedInStream* clone = GInStreamCloneSupport::CloneOver<GPaddedInStream>(fSource, fBlockSize, fPadByte);
    if (clone == nullptr)
        return nullptr;
    clone->GInStream::Skip(fDelivered);
    return clone;
}

int32_t GPaddedInStream::Read(GBuffer& outBuffer, int32_t inMaxCount)
{
    const int32_t read = fSource->Read(outBuffer, inMaxCount);
    if (read < 1)
        outBuffer.Clear();
    int32_t count = outBuffer.GetLength();
    fDelivered += static_cast<uint32_t>(count);
    while (count < inMaxCount && fDelivered % fBlockSize != 0) {
        outBuffer += fPadByte;
        ++fDelivered;
        ++count;
    }
    return count > 0 ? count : -1;
}

void GPaddedInStream::Reset()
{
    fSource->Reset();
    fDelivered = 0;
}
