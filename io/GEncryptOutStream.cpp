#include "io/GEncryptOutStream.h"

#include "core/GBuffer.h"
#include "core/GException.h"
#include "core/GMessageIDs.h"
#include "core/GStringSupport.h"

GEncryptOutStream::GEncryptOutStream(GOutStream& inTarget) : fTarget(&inTarget), fOwnsTarget(false)
{
}

GEncryptOutStream::GEncryptOutStream(GOutStream* inTarget) : fTarget(inTarget), fOwnsTarget(true)
{
    // Without a target there is nowhere to write: "Invalid value passed a
    // parameter".
    if (fTarget == nullptr)
        throw GSimpleException(GMessageIDs::cInvalidParameter);
}

GEncryptOutStream::~GEncryptOutStream()
{
    if (fOwnsTarget)
        delete fTarget;
}

unsigned char GEncryptOutStream::ScrambleByte(unsigned char inByte)
{
    return static_cast<unsigned char>((inByte ^ GStringSupport::cScrambleXorKey) + GStringSupport::cScrambleAddKey);
}

unsigned char GEncryptOutStream::UnscrambleByte(unsigned char inByte)
{
    return static_cast<unsigned char>((inByte - GStringSupport::cScrambleAddKey) ^ GStringSupport::cScrambleXorKey);
}

int32_t GEncryptOutStream::Write(const GBuffer& inData)
{
    GBuffer scrambled(inData);
    const int32_t length = scrambled.GetLength();
    if (length > 0) {
        unsigned char* bytes = scrambled.GetWritePtr();
        for (int32_t i = 0; i < length; ++i)
            bytes[i] = ScrambleByte(bytes[i]);
    }
    return fTarget->Write(scrambled);
}
