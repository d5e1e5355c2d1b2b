#include "io/GPaddedInStream.h"

#include "core/GBuffer.h"
#include "core/GException.h"
#include "io/GMemoryInStream.h"

namespace {
namespace GPaddedInStreamLocal {

// "Invalid value passed a parameter".
const int32_t cInvalidParameter = 40017;

GInStream* CloneOf(const GInStream& inSource)
{
    GInStream* const clone = inSource.CreateClone();
    if (clone == nullptr)
        throw GSimpleException(cInvalidParameter);
    return clone;
}

}  // namespace GPaddedInStreamLocal
}  // namespace

GPaddedInStream::GPaddedInStream(GInStream& inSource, uint32_t inBlockSize, unsigned char inPadByte)
    : GPaddedInStream(GPaddedInStreamLocal::CloneOf(inSource), inBlockSize, inPadByte)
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
    GInStream* const source = fSource->CreateClone();
    if (source == nullptr)
        return nullptr;
    GPaddedInStream* clone = new GPaddedInStream(source, fBlockSize, fPadByte);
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
