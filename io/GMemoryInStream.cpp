#include "io/GMemoryInStream.h"

#include <algorithm>

#include "core/GBuffer.h"

GMemoryInStream::GMemoryInStream(const GBuffer& inBuffer)
    : fBuffer(&inBuffer), fOwnsBuffer(false), fPosition(0), fRollBackMark(-1)
{
}

GMemoryInStream::GMemoryInStream(GBuffer* inBuffer)
    : fBuffer(inBuffer), fOwnsBuffer(true), fPosition(0), fRollBackMark(-1)
{
    // A null buffer reads as an empty one.
    if (fBuffer == nullptr)
        fBuffer = new GBuffer;
}

GMemoryInStream::~GMemoryInStream()
{
    if (fOwnsBuffer)
        delete fBuffer;
}

GInStream* GMemoryInStream::CreateClone() const
{
    GMemoryInStream* clone = new GMemoryInStream(new GBuffer(*fBuffer));
    clone->fPosition = fPosition;
    clone->fRollBackMark = fRollBackMark;
    return clone;
}

int32_t GMemoryInStream::Read(GBuffer& outBuffer, int32_t inMaxCount)
{
    // The buffer may have shrunk behind a borrowing stream's back: never read
    // beyond its end.
    const int32_t left = std::max(fBuffer->GetLength() - fPosition, 0);
    const int32_t count = std::min(inMaxCount, left);
    if (count <= 0) {
        outBuffer.Clear();
        return -1;
    }
    if (&outBuffer == fBuffer) {
        // Reading a buffer into itself: copy the bytes out first.
        const GBuffer bytes(fBuffer->GetRawData() + fPosition, count);
        outBuffer = bytes;
    } else {
        outBuffer.Set(fBuffer->GetRawData() + fPosition, count);
    }
    fPosition += count;
    return count;
}

int64_t GMemoryInStream::Skip(int64_t inCount)
{
    if (inCount <= 0)
        return 0;
    const int32_t left = std::max(fBuffer->GetLength() - fPosition, 0);
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(inCount, left));
    fPosition += count;
    return count;
}

void GMemoryInStream::Reset()
{
    fPosition = 0;
    fRollBackMark = -1;
}

int32_t GMemoryInStream::Unread(int32_t inCount)
{
    if (inCount <= 0)
        return 0;
    const int32_t count = std::min(inCount, fPosition);
    fPosition -= count;
    return count;
}

void GMemoryInStream::SetRollBackPoint()
{
    fRollBackMark = fPosition;
}

int32_t GMemoryInStream::RollBack()
{
    if (fRollBackMark < 0)
        return -1;
    const int32_t moved = fPosition - fRollBackMark;
    fPosition = fRollBackMark;
    fRollBackMark = -1;
    return moved;
}

int32_t GMemoryInStream::GetLength() const
{
    return fBuffer->GetLength();
}
