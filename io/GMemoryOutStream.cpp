#include "io/GMemoryOutStream.h"

#include "core/GBuffer.h"

GMemoryOutStream::GMemoryOutStream(GBuffer& inTarget) : fTarget(&inTarget), fOwnsTarget(false)
{
}

GMemoryOutStream::GMemoryOutStream(GBuffer* inTarget) : fTarget(inTarget), fOwnsTarget(true)
{
    // A null target gets a buffer of the stream's own.
    if (fTarget == nullptr)
        fTarget = new GBuffer;
}

GMemoryOutStream::~GMemoryOutStream()
{
    if (fOwnsTarget)
        delete fTarget;
}

int32_t GMemoryOutStream::Write(const GBuffer& inData)
{
    const int32_t count = inData.GetLength();
    *fTarget += inData;
    return count;
}
