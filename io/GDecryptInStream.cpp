#include "io/GDecryptInStream.h"

#include "core/GBuffer.h"
#include "io/GEncryptOutStream.h"
#include "io/GMemoryInStream.h"

GDecryptInStream::GDecryptInStream(GInStream& inSource) : fSource(&inSource), fOwnsSource(false)
{
}

GDecryptInStream::GDecryptInStream(GInStream* inSource) : fSource(inSource), fOwnsSource(true)
{
    // A null source reads as an empty one.
    if (fSource == nullptr)
        fSource = new GMemoryInStream(static_cast<GBuffer*>(nullptr));
}

GDecryptInStream::~GDecryptInStream()
{
    if (fOwnsSource)
        delete fSource;
}

GInStream* GDecryptInStream::CreateClone() const
{
    return nullptr;
}

int32_t GDecryptInStream::Read(GBuffer& outBuffer, int32_t inMaxCount)
{
    const int32_t result = fSource->Read(outBuffer, inMaxCount);
    const int32_t length = outBuffer.GetLength();
    if (length > 0) {
        unsigned char* bytes = outBuffer.GetWritePtr();
        for (int32_t i = 0; i < length; ++i)
            bytes[i] = GEncryptOutStream::UnscrambleByte(bytes[i]);
    }
    return result;
}

void GDecryptInStream::Reset()
{
}
