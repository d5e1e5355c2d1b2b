#include "io/GBufferedInStreamDecorator.h"

#include <algorithm>

#include "io/GInStreamCloneSupport.h"

GBufferedInStreamDecorator::GBufferedInStreamDecorator(GInStream& inSource, int32_t inBlockSize)
    : fBlockSize(inBlockSize),
      fSource(&inSource),
      fOwnsSource(false),
      fInPrevious(false),
      fCursor(0),
      fEnd(0),
      fRollBackCount(-1)
{
}

GBufferedInStreamDecorator::GBufferedInStreamDecorator(GInStream* inSource, int32_t inBlockSize)
    : fBlockSize(inBlockSize),
      fSource(inSource),
      fOwnsSource(true),
      fInPrevious(false),
      fCursor(0),
      fEnd(0),
      fRollBackCount(-1)
{
}

GBufferedInStreamDecorator::~GBufferedInStreamDecorator()
{
    if (fOwnsSource)
        delete fSource;
}

GInStream* GBufferedInStreamDecorator::CreateClone() const
{
    GBufferedInStreamDecorator* clone =
        GInStreamCloneSupport::CloneOver<GBufferedInStreamDecorator>(fSource, fBlockSize);
    if (clone == nullptr)
        return nullptr;
    clone->fCurrent = fCurrent;
    clone->fPrevious = fPrevious;
    clone->fSpare = fSpare;
    clone->fInPrevious = fInPrevious;
    clone->fCursor = fCursor;
    clone->fEnd = fEnd;
    clone->fRollBackCount = fRollBackCount;
    return clone;
}

bool GBufferedInStreamDecorator::Refill()
{
    if (fInPrevious) {
        // Every byte of the newer block had been pushed back: it becomes
        // current again from its start.
        fInPrevious = false;
        fCurrent.Swap(fPrevious);
        fCursor = 0;
        fEnd = fCurrent.GetLength();
        return true;
    }
    if (fSource == nullptr || fSource->Read(fSpare, fBlockSize) < 1)
        return false;
    // current -> previous, spare (the new bytes) -> current, old previous ->
    // spare.
    fPrevious.Swap(fCurrent);
    fCurrent.Swap(fSpare);
    fSpare.Clear();
    fCursor = 0;
    fEnd = fCurrent.GetLength();
    return true;
}

int32_t GBufferedInStreamDecorator::Read(GBuffer& outBuffer, int32_t inMaxCount)
{
    outBuffer.Clear();
    if (inMaxCount <= 0)
        return -1;
    // Room for what the current block holds plus one more block is reserved
    // up front; a larger request grows the buffer as bytes arrive, so a huge
    // maximum over a short source does not allocate its whole size.
    outBuffer.Allocate(static_cast<int32_t>(
        std::min<int64_t>(inMaxCount, int64_t(fEnd - fCursor) + std::max(fBlockSize, 0))));
    int32_t delivered = 0;
    for (;;) {
        const int32_t count = std::min(inMaxCount - delivered, fEnd - fCursor);
        if (count > 0) {
            outBuffer.AppendByteArray(fCurrent.GetRawData() + fCursor, count);
            fCursor += count;
            delivered += count;
        }
        if (delivered >= inMaxCount || !Refill())
            break;
    }
    if (fRollBackCount >= 0)
        fRollBackCount += delivered;
    return delivered > 0 ? delivered : -1;
}

void GBufferedInStreamDecorator::Reset()
{
    if (fSource != nullptr)
        fSource->Reset();
    fCurrent.Clear();
    fPrevious.Clear();
    fInPrevious = false;
    fCursor = 0;
    fEnd = 0;
    fRollBackCount = -1;
}

int32_t GBufferedInStreamDecorator::Unread(int32_t inCount)
{
    if (inCount <= 0)
        return 0;
    int32_t pushed = std::min(inCount, fCursor);
    fCursor -= pushed;
    if (pushed < inCount && !fInPrevious) {
        // Step back into the previous block; the newer one waits in its place.
        fCurrent.Swap(fPrevious);
        fInPrevious = true;
        fEnd = fCurrent.GetLength();
        const int32_t more = std::min(fEnd, inCount - pushed);
        fCursor = fEnd - more;
        pushed += more;
    }
    if (fRollBackCount >= 0) {
        fRollBackCount -= pushed;
        if (fRollBackCount < 0)
            fRollBackCount = -1;
    }
    return pushed;
}

void GBufferedInStreamDecorator::SetRollBackPoint()
{
    fRollBackCount = 0;
}

int32_t GBufferedInStreamDecorator::RollBack()
{
    const int32_t count = fRollBackCount;
    int32_t result = -1;
    if (count > 0)
        result = Unread(count);
    else if (count == 0)
        result = 0;
    fRollBackCount = -1;
    return result;
}
